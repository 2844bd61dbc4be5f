// A view's background work: its result arrives on the owner's thread, only from the work that is
// still the job's, never after the job is gone.
#include "views/common/background_job.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace {

/// Runs the event loop until done() or two seconds have passed.
template <typename Done> bool settle(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

/// Work that waits for the gate (or for a stop) and then answers value.
auto gated(std::atomic<bool>& gate, int value) {
    return [&gate, value](std::stop_token stop) {
        while (!gate && !stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return value;
    };
}

} // namespace

TEST(BackgroundJob, HandsTheResultOverOnTheOwnersThread) {
    BackgroundJob job;
    std::thread::id worked_on;
    std::thread::id handed_on;
    int got = 0;
    job.start(
        [&](std::stop_token) {
            worked_on = std::this_thread::get_id();
            return 42;
        },
        [&](int result) {
            handed_on = std::this_thread::get_id();
            got = result;
        });
    ASSERT_TRUE(settle([&] { return got != 0; }));
    EXPECT_EQ(got, 42);
    EXPECT_EQ(handed_on, std::this_thread::get_id());
    EXPECT_NE(worked_on, std::this_thread::get_id());
}

TEST(BackgroundJob, CancelledReplacedOrDestroyedWorkHandsNothingOver) {
    std::vector<int> got;
    std::atomic<bool> gate{false};
    {
        BackgroundJob job;
        // Finished and queued, then cancelled before the loop runs: dropped.
        job.start([](std::stop_token) { return 1; }, [&](int r) { got.push_back(r); });
        QThread::msleep(20);
        job.cancel();
        // Waiting for a gate when it is replaced: asked to stop, and dropped.
        job.start(gated(gate, 2), [&](int r) { got.push_back(r); });
        job.start([](std::stop_token) { return 3; }, [&](int r) { got.push_back(r); });
        ASSERT_TRUE(settle([&] { return !got.empty(); }));
        // Finished and queued when the job goes.
        job.start([](std::stop_token) { return 4; }, [&](int r) { got.push_back(r); });
        QThread::msleep(20);
    }
    settle([] { return false; });
    EXPECT_EQ(got, std::vector<int>{3});
}

TEST(BackgroundJob, WaitHandsOverAtOnceAndDoneMayStartTheNextWork) {
    BackgroundJob job;
    std::vector<int> got;
    job.start([](std::stop_token) { return 1; },
              [&](int r) {
                  got.push_back(r);
                  job.start([](std::stop_token) { return 2; },
                            [&](int next) { got.push_back(next); });
              });
    job.wait();
    EXPECT_EQ(got, std::vector<int>{1});
    EXPECT_TRUE(job.started());
    ASSERT_TRUE(settle([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
    // The queued call of the first run finds nothing more to hand over.
    settle([] { return false; });
    EXPECT_EQ(got.size(), 2u);
}

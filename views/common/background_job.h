#pragma once

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

/// A view's work on a thread of its own, with the one cancellation rule every view follows:
/// the work receives a stop token and polls it between units of work; the owner cancels by
/// starting other work, by cancel() or by destroying the job, each of which asks the work to
/// stop and waits for its thread before it returns. The result is handed to `done` on the
/// thread that owns the job (the GUI thread) through a queued call, and only while the job
/// lives and that work is still its own: never after its owner is gone, never from cancelled
/// work. The work reads through a reader of its own (a copy of the view's source), never the
/// owner's.
class BackgroundJob {
  public:
    BackgroundJob() : receiver_(std::make_unique<QObject>()) {}
    ~BackgroundJob() { cancel(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    /// Cancels the work before, then runs work(stop_token) on a thread of its own and hands its
    /// result to done(result) on this thread once it is in. Work that was asked to stop hands
    /// over nothing. done may start other work.
    template <typename Work, typename Done> void start(Work work, Done done) {
        using Result = std::invoke_result_t<Work&, std::stop_token>;
        cancel();
        const uint64_t run = run_;
        auto slot = std::make_shared<Slot<Result>>();
        deliver_ = [slot, done = std::move(done)]() mutable {
            std::optional<Result> result;
            {
                const std::lock_guard<std::mutex> lock(slot->mutex);
                result.swap(slot->result);
            }
            if (result) {
                done(std::move(*result));
            }
        };
        QObject* receiver = receiver_.get();
        thread_ = std::jthread(
            [this, slot, run, receiver, work = std::move(work)](std::stop_token stop) mutable {
                Result result = work(stop);
                if (stop.stop_requested()) {
                    return;
                }
                {
                    const std::lock_guard<std::mutex> lock(slot->mutex);
                    slot->result.emplace(std::move(result));
                }
                // The receiver goes with the job, and a call still queued for it then goes
                // with it; a call for cancelled work finds another run.
                QMetaObject::invokeMethod(
                    receiver, [this, run] { deliver(run); }, Qt::QueuedConnection);
            });
    }

    /// Asks the work to stop and waits for it; nothing of it is handed over afterwards.
    void cancel() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        ++run_;
        deliver_ = nullptr;
    }

    /// Waits for the work to end and hands its result over now, when it has not been yet.
    void wait() {
        if (thread_.joinable()) {
            thread_.join();
        }
        deliver(run_);
    }

    /// True from start() until the work's thread has been waited for or cancelled.
    bool started() const { return thread_.joinable(); }

  private:
    template <typename Result> struct Slot {
        std::mutex mutex;
        std::optional<Result> result;
    };

    void deliver(uint64_t run) {
        if (run == run_ && deliver_) {
            // done may start other work, which replaces deliver_ while this one runs.
            std::function<void()> deliver = std::move(deliver_);
            deliver_ = nullptr;
            deliver();
        }
    }

    /// Owned by the owner's thread: the run of the present work, counted up by every start and
    /// cancel, and what hands its result over.
    uint64_t run_ = 0;
    std::function<void()> deliver_;
    const std::unique_ptr<QObject> receiver_;
    std::jthread thread_;
};

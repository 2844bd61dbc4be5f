#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class DriveSource;
class QObject;

/// How a view follows the changes of its drive: a change listener (scan/drive_source.h) that
/// hands each change to the thread that made the follower (the GUI thread), where on_change
/// runs from the event loop, never inside the call that told the change (a scan, a paint that
/// found the tree file replaced). The listener may be called on any thread (a watcher of the
/// drive); it only queues the call. Changes told while one waits to be taken in are taken in
/// once: a burst of changes makes one on_change. A change taken in while a scan runs underneath
/// (its message pump dispatching) waits until the scan is over. Nothing runs after the follower
/// is gone.
class ChangeFollower {
  public:
    /// How often a change that waits for a scan to end looks again, in milliseconds.
    static constexpr int retry_ms = 50;

    explicit ChangeFollower(std::function<void()> on_change);
    ~ChangeFollower();
    ChangeFollower(const ChangeFollower&) = delete;
    ChangeFollower& operator=(const ChangeFollower&) = delete;

    /// Listens to the source from now on, and no longer to what it listened to before. A
    /// source that has heard of a change since it was opened (revision() above 0) counts as
    /// changed at once.
    void follow(DriveSource& source);
    /// Listens to the drive's changes themselves, for a view that reads no DriveSource.
    void follow_drive(char drive_letter);
    /// Listens to the changes of every drive from A to Z (the disk gauges).
    void follow_every_drive();
    /// Listens to nothing.
    void stop();
    /// True while a change waits to be taken in.
    bool pending() const { return pending_->load(); }

  private:
    std::function<void()> listener();
    void take_in();

    std::function<void()> on_change_;
    std::unique_ptr<QObject> receiver_;
    std::shared_ptr<std::atomic<bool>> pending_;
    std::vector<int> keys_;
};

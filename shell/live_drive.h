#pragma once

#include "scan/scan_options.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class LiveWatch;
class WatchLock;

/// The GUI's live drive: while it is on, the current drive is watched (scan/live_watch.h) once
/// it has a complete scan, so that every open view of it follows the disk. The watcher's rescans
/// tell the drive's change listeners (scan/drive_changes.h) from its applying thread; the views
/// hand that to the GUI thread through their ChangeFollower.
///
/// When another process (brimscan watch) holds the drive's watch lock, no second watcher is
/// started: once a second the newest complete scan of the drive is looked up on the GUI thread,
/// and a new one is told to the drive's listeners, so the views still follow.
///
/// Lives on the GUI thread; everything but the watcher's own threads runs there.
class LiveDrive : public QObject {
  public:
    /// scan: the options of the watcher's rescans (their listener, before-scan and stop hooks
    /// are left off; the drive's exclusions are asked for once, when the watcher starts).
    /// current_drive names the drive to watch ('A' to 'Z', or 0 for none); it is asked once a
    /// second and at each call below. on_status runs on the GUI thread whenever status_text() has
    /// changed.
    LiveDrive(ScanOptions scan, std::function<char()> current_drive,
              std::function<void()> on_status);
    ~LiveDrive() override;

    /// Watches the current drive while on, from its first complete scan on; stops what it
    /// watched before when the drive changes or on is false.
    void set_on(bool on);
    /// Looks again at once (the current drive or its scans changed).
    void update() { tick(); }
    /// Stops the watcher (its stop brings the tree file up to date) until resume(); for Regen
    /// Tree and Rescan This Directory, which write the tree file themselves. Calls nest.
    void pause();
    void resume();
    /// Stops watching for good (quitting).
    void stop();

    /// What the frame's title says of the drive after its name: "C live", "C partly live (12
    /// directories unwatched)", "C watched by process 4242", "C not watched: the reason";
    /// empty while off, for no drive, for a drive without a complete scan yet, and while paused.
    /// In UTF-8, as the installed translation gives it.
    std::string status_text() const;

  private:
    void tick();
    void end_watch();

    ScanOptions scan_;
    std::function<char()> current_drive_;
    std::function<void()> on_status_;
    QTimer timer_;
    char letter_ = 0;
    bool on_ = false;
    int paused_ = 0;
    std::unique_ptr<WatchLock> lock_;
    std::unique_ptr<LiveWatch> watch_;
    /// Another process watches: its pid, and the newest scan id last seen.
    int other_ = 0;
    std::pair<int64_t, int64_t> other_scan_{0, 0}; // the newest scan's id and time
    /// Why the drive could not be watched (the lock file cannot be used).
    std::string problem_;
    std::string shown_;
};

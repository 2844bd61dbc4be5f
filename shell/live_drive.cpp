/*
 * Keeps at most one watcher running for the current drive and turns its state into a line of text.
 * Switching, pausing, resuming and a one-second timer all lead to tick(), which drops the old
 * watch when the drive has changed, tries to take the drive's lock, starts a LiveWatch when it
 * holds the lock and otherwise follows the other process through the scan database. It then
 * compares status_text() with the text last shown and runs on_status_ only when they differ.
 */
#include "shell/live_drive.h"

#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "platform/drives.h"
#include "platform/gui/translated_text.h"
#include "scan/drive_changes.h"
#include "scan/live_watch.h"

namespace {

// The id of the drive's newest complete scan and when it finished (a live scan's last
// change: its rows change in place); id 0 when there is none or no database.
std::pair<int64_t, int64_t> newest_scan_id(char letter) {
    std::string error;
    std::unique_ptr<ScanDatabase> database =
        ScanDatabase::open_for_reading(scan_database_path(), error, 200);
    if (!database) {
        return {0, 0};
    }
    const std::optional<ScanSummary> scan = newest_complete_scan(*database, letter, error);
    return scan ? std::pair{scan->id, scan->finished_ns} : std::pair<int64_t, int64_t>{0, 0};
}

} // namespace

LiveDrive::LiveDrive(ScanOptions scan, std::function<char()> current_drive,
                     std::function<void()> on_status)
    : scan_(std::move(scan)), current_drive_(std::move(current_drive)),
      on_status_(std::move(on_status)) {
    scan_.listener = nullptr;
    scan_.before_scan = nullptr;
    scan_.stop_requested = nullptr;
    scan_.tree_file_problem = nullptr;
    scan_.database_problem = nullptr;
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

LiveDrive::~LiveDrive() {
    stop();
}

void LiveDrive::set_on(bool on) {
    on_ = on;
    if (on_) {
        timer_.start();
    } else {
        timer_.stop();
        end_watch();
    }
    // When on_ is false this tick sees drive 0, which resets letter_ and empties the status text,
    // so on_status_ runs if a text was shown.
    tick();
}

void LiveDrive::pause() {
    // Two pauses need two resumes: the count goes 1, 2, 1, 0, and only at 0 can the tick in
    // resume() start a new watcher.
    ++paused_;
    end_watch();
    tick();
}

void LiveDrive::resume() {
    if (paused_ > 0) {
        --paused_;
    }
    tick();
}

// Unlike set_on(false) this runs no tick, so on_status_ is not called; that matters when the
// destructor comes this way.
void LiveDrive::stop() {
    timer_.stop();
    on_ = false;
    end_watch();
}

// The watcher goes before the lock, so that the writing its stop does is still done under the
// lock. Clearing problem_ lets a later tick try a failed lock again.
void LiveDrive::end_watch() {
    watch_.reset(); // stops it: the tree file is brought up to date
    lock_.reset();
    other_ = 0;
    other_scan_ = {0, 0};
    problem_.clear();
}

void LiveDrive::tick() {
    const char drive = on_ && current_drive_ ? current_drive_() : 0;
    if (drive != letter_) {
        end_watch();
        letter_ = drive;
    }
    if (on_ && letter_ != 0 && paused_ == 0) {
        if (watch_ && watch_->status().state == LiveState::not_watched) {
            // It stopped on a fault; the reason stays shown until the drive or the option
            // changes.
        } else if (!watch_ && problem_.empty()) {
            const std::optional<std::string> root = drive_root(letter_);
            const std::pair<int64_t, int64_t> newest = newest_scan_id(letter_);
            if (root && newest.first != 0) {
                // A lock that is not held is made anew at each tick, so the attempt is repeated
                // and this process can take over when the other lets go.
                if (!lock_ || !lock_->held()) {
                    lock_ = std::make_unique<WatchLock>(*root);
                }
                if (lock_->held()) {
                    other_ = 0;
                    LiveWatchOptions options;
                    options.scan = scan_;
                    // The drive's patterns are read here, on the GUI thread, where the settings
                    // that hold them are read; the rescans use this copy.
                    if (scan_.drive_exclusions) {
                        options.scan.drive_exclusions =
                            [patterns = scan_.drive_exclusions(letter_)](char) { return patterns; };
                    }
                    options.own_files = {lock_->path()};
                    watch_ = std::make_unique<LiveWatch>(letter_, std::move(options));
                } else if (!lock_->error().empty()) {
                    // While problem_ is set the ticks do not try again; end_watch() clears it.
                    problem_ = lock_->error();
                } else {
                    // Another process watches: each of its batches changes the newest scan's
                    // time, or makes a new one.
                    other_ = lock_->holder() > 0 ? lock_->holder() : -1;
                    // The first sight of the other process's scan is only remembered. After that a
                    // change in either part is told: {7, 100} followed by {7, 160} is the same
                    // scan with newer rows, {8, 200} a new scan.
                    if (other_scan_.first != 0 && newest != other_scan_) {
                        drive_changes::tell(letter_);
                    }
                    other_scan_ = newest;
                }
            }
        }
    }
    const std::string text = status_text();
    if (text != shown_) {
        shown_ = text;
        if (on_status_) {
            on_status_();
        }
    }
}

std::string LiveDrive::status_text() const {
    if (!on_ || letter_ == 0 || paused_ > 0) {
        return {};
    }
    const std::string drive(1, letter_);
    if (!problem_.empty()) {
        return filled_in(translated_utf8("LiveDrive", "%1 not watched: %2"), {drive, problem_});
    }
    // other_ is -1 when the lock names no process id, so any value but 0 means that another
    // process watches.
    if (other_ != 0) {
        return other_ > 0 ? filled_in(translated_utf8("LiveDrive", "%1 watched by process %2"),
                                      {drive, std::to_string(other_)})
                          : filled_in(translated_utf8("LiveDrive", "%1 watched by another process"),
                                      {drive});
    }
    if (!watch_) {
        return {};
    }
    const LiveStatus status = watch_->status();
    switch (status.state) {
    case LiveState::starting:
        return filled_in(translated_utf8("LiveDrive", "%1 starting to watch"), {drive});
    case LiveState::live:
        return filled_in(translated_utf8("LiveDrive", "%1 live"), {drive});
    case LiveState::partly_live:
        return filled_in(
            status.unwatched == 1
                ? translated_utf8("LiveDrive", "%1 partly live (%2 directory unwatched)")
                : translated_utf8("LiveDrive", "%1 partly live (%2 directories unwatched)"),
            {drive, std::to_string(status.unwatched)});
    case LiveState::not_watched:
        return filled_in(translated_utf8("LiveDrive", "%1 not watched: %2"),
                         {drive, status.reason});
    }
    return {};
}

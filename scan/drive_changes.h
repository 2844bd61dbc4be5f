#pragma once

#include <cstdint>
#include <functional>

/// Who hears that a drive's directories have changed: its tree file rewritten, a scan of it
/// recorded or replaced in the scan database. Whatever makes such a change tells it here once
/// the change is whole and in place (scan_drive, rescan_subtree, remove_subtree, trash_subtree);
/// the views hear it through the change listeners of their DriveSource (scan/drive_source.h)
/// and read the drive again.
///
/// Threads: a change may be told on any thread: the GUI thread, which runs the scans, rescans
/// and moves to the trash, or a watcher's applying thread (scan/live_watch.h), whose rescans
/// tell it. Each listener runs on the thread that tells, one at a time under the
/// layer's one lock, so that once stop() has returned a listener never runs again. A listener
/// therefore returns soon and never waits for another thread (which may be waiting for the
/// lock to add or remove a listener); one that touches a window hands the work to the window's
/// thread with a queued call (views/common/change_follower.h). On its own thread a listener may
/// add and remove listeners, and destroy the source it listens to.
namespace drive_changes {

using Listener = std::function<void()>;

/// Registers a listener of drive_letter's changes ('A' to 'Z'); owner, when given, is what
/// stop_all_of() and tell_owner() name it by. Returns the key that stops it.
int listen(char drive_letter, Listener listener, const void* owner = nullptr);
/// Stops the listener of the key; a key already stopped stops nothing.
void stop(int key);
/// Stops every listener of the owner.
void stop_all_of(const void* owner);

/// Tells every listener of the drive that its directories have changed; revision() of the
/// drive counts up first.
void tell(char drive_letter);
/// Tells the owner's listeners alone (a source that found its directories changed).
void tell_owner(const void* owner);

/// The changes told of the drive in this process so far.
uint64_t revision(char drive_letter);

} // namespace drive_changes

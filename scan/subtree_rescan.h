#pragma once

#include "platform/trash.h"
#include "scan/scan_options.h"

#include <cstdint>
#include <string>

/// Bringing one directory's subtree up to date without walking the whole drive again: after a
/// change below a directory (rescan_subtree) or once a directory has left the drive
/// (remove_subtree, what moving it to the trash needs).
///
/// The tree file is rewritten where the scan writes it, through the same temporary file and
/// rename (platform/file_replacement.h), byte for byte as a full scan of the drive would write
/// it now, provided nothing changed outside the subtree since the last scan: the records
/// before and after the subtree are taken from the present tree file, the subtree's come from
/// a walk of it, and the tree lines, the cumulative sizes and the tree file's own directory are
/// worked out again by the scan's own passes. Where that cannot be exact, the drive is scanned
/// whole instead (SubtreeUpdate::full_scan): an own size above 32 bits outside the subtree that
/// neither the present file nor the base scan lets one work out (the scan database's rows have
/// every size whole, so only a rescan without it meets this), a directory whose name may change
/// with its sibling's removal, a base scan that noted no names of files with several links, a file
/// of the walk with more links than the walk and the base scan know of.
///
/// The directory walked again is the deepest one of the path that exists and has a record of
/// its own (a directory too deep for a record, or new since the scan, is walked with its
/// nearest recorded ancestor; so is one below a mount point). A directory that is gone and had
/// a record of its own has its records taken out without any walk.
///
/// In the scan database a new complete scan of the drive is stored (unless
/// options.record_in_database is off): the rows outside the subtree copied from the drive's
/// newest complete scan, the subtree's from the walk (or none), every ancestor's totals worked
/// out again, the largest files outside the subtree kept and those found by the walk added.
/// The old scan stays as history. A file with several names, some inside the subtree and some
/// outside, counts once, where a full scan now counts it: the old scan's notes of its names
/// (linked_name) say where the others lie, and its figures as the walk finds them change the
/// rows and the tree file records of those names too (scan/rescan_links.h). The directories
/// above the subtree are listed once more for their newest modification times (the parent of a
/// directory taken out has changed), their other figures kept. When the
/// database has no complete scan of the drive's present root holding the directory, or its
/// newest one is older than the tree file (a scan made without the database), or it cannot
/// be used, only the tree file is rewritten and options.database_problem hears why; the views
/// then show the tree file, which is the newer.
///
/// The walk leaves out what the drive's newest complete scan of its present root left out (the
/// patterns recorded with it), or, without such a scan, what options.exclude names, so that
/// the result is what a full scan with those patterns gives; the new scan records them too. A
/// directory that they leave out, or one below such a directory, is brought up to date by a
/// full scan.
///
/// Failures of the tree file's passes end the program as a scan's do (scan/drive_scan.h).
struct SubtreeUpdate {
    /// False when nothing was changed; message then says why (naming the path).
    bool done = false;
    std::string message;
    /// The native path of the directory walked again; empty when records were only taken out.
    std::string walked;
    /// The drive was scanned whole.
    bool full_scan = false;
    /// Directories walked (records of the walk in the tree file).
    int64_t directories = 0;
    /// options.stop_requested stopped the walk: nothing was changed, and message is empty.
    bool stopped = false;
};

/// Walks the directory at native_path (an absolute path on the drive) again and puts its
/// subtree in place of the old one; a path that no longer exists is taken out as remove_subtree
/// does. The drive's root is scanned whole. No symbolic link is ever followed: the directory
/// walked is opened from the drive's root level by level (O_NOFOLLOW), each level checked to be
/// the directory its parent's listing showed (same device, same inode), and the walk starts
/// from that descriptor, so that a name swapped for a link meanwhile brings nothing of the
/// link's target in. A path with a component that is a symbolic link is refused, and so is one
/// whose levels change while they are opened; the message names the path and why, and the
/// tree file and the database stay as they were.
SubtreeUpdate rescan_subtree(char drive_letter, const std::string& native_path,
                             const ScanOptions& options = ScanOptions{});

/// Takes the subtree of native_path, which must no longer exist, out of the tree file and out of
/// the newest scan; a path through a symbolic link is refused as by rescan_subtree.
SubtreeUpdate remove_subtree(char drive_letter, const std::string& native_path,
                             const ScanOptions& options = ScanOptions{});

/// What moving a directory to the trash did: the move (platform/trash.h) and, once it moved, the
/// subtree taken out of the tree file and the newest scan.
struct TrashedSubtree {
    TrashOutcome trash;
    SubtreeUpdate update;
};

/// Moves the directory at native_path to the trash, refusing what move_to_trash refuses and a
/// directory that holds the scan database, and then takes it out as remove_subtree does; when
/// the trash lies on the drive (the home trash below a drive that is the home directory), the
/// trash is walked again as rescan_subtree does, since a full scan now finds the directory
/// there. When the move fails nothing is changed.
TrashedSubtree trash_subtree(char drive_letter, const std::string& native_path,
                             const ScanOptions& options = ScanOptions{});

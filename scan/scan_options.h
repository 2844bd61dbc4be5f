#pragma once

#include "scan/scan_listener.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The directories that the listing threads of a scan list ahead of its records at most, unless
/// the caller says otherwise (ScanOptions::walk_ahead); their bytes are bounded too (about
/// 125,000 ordinary directories' entries), which by default is the bound that holds.
constexpr int64_t default_walk_ahead = 144 << 10;

/// How a scan reads the drive: by the walk of its directories, or from the inode tables and
/// directory blocks of the ext4 file system whose root it is (scan/ext4_tables.h), which gives
/// the same records and rows.
enum class ScanMethod {
    /// The walk, for now: the tables only when asked for.
    automatic,
    /// The tables when the drive allows them (the whole of a mounted ext4 file system whose
    /// device the process may read), else the walk, with the reason.
    tables,
    /// The walk, always.
    walk,
};

/// What a scan needs from the program around it, passed to every scan by its caller. The
/// defaults do nothing: no listener, no wait dialog, one listing thread per processor.
struct ScanOptions {
    /// Called by open_or_scan just before it scans a drive whose tree file it could not open:
    /// the GUI shows the wait dialog here (command 1102). Empty: nothing.
    std::function<void()> before_scan;
    /// Receives the progress of the scan; nullptr: nobody listens.
    ScanListener* listener = nullptr;
    /// Asked by scan_drive on the scanning thread after every directory of the walk and while
    /// it waits for listings (the wait dialog's Cancel answers it between two pumps): true
    /// stops the scan. The scan then ends without a trace: the earlier tree file stays byte for
    /// byte, and the database keeps its earlier scans and records none as complete. Empty:
    /// the scan runs to its end.
    std::function<bool()> stop_requested;
    /// Threads that list directories during the walk: 0 or 1 lists on the scanning thread itself,
    /// a negative number picks one per processor the process may run on (walk_thread_count).
    /// Records are written in the same order whatever the number.
    int walk_threads = -1;
    /// Directories that the listing threads may list ahead of the records written before they
    /// keep to those written next: memory traded for speed. At least 1; the records are the
    /// same whatever the number.
    int64_t walk_ahead = default_walk_ahead;
    /// Called with one line that names the path and the system's reason when the scan fails
    /// ("cannot create /srv/data/BRIM: Permission denied"), after the failure's own report and
    /// before the program ends. Empty: nothing (brimscan writes the line to standard error).
    std::function<void(const std::string& line)> failure_detail;
    /// Called, on the scanning thread and in walk order, with the native path of every
    /// directory that the scan could not read (permission denied): it counts as empty in the
    /// tree file, as before. Empty: nobody is told (brimscan reports them after the scan).
    std::function<void(const std::string& native_path)> unreadable_directory;
    /// Patterns of what the walk leaves out (platform/path_exclusion.h), matched against paths
    /// below the drive's root: a directory matched is listed with nothing below it, flagged
    /// excluded in the database; a file matched counts nowhere. The scan database keeps them
    /// with the scan ("exclude" in its options). Empty: nothing is left out.
    std::vector<std::string> exclude;
    /// When set, the patterns of the drive being scanned, in place of exclude: asked by
    /// scan_drive and the subtree updates once for each scan, with its drive letter (Brimview
    /// keeps the patterns per drive). Empty: exclude serves every drive.
    std::function<std::vector<std::string>(char drive_letter)> drive_exclusions;
    /// Whether scan_drive also records the scan in the scan database (scan_database_path()).
    bool record_in_database = true;
    /// The host the scan is recorded as describing (scan.host). Empty: this machine's own
    /// name, as gethostname gives it.
    std::string host;
    /// Called once with one line that names the database's path and the reason when the scan
    /// cannot be recorded there; the scan goes on and writes its tree file all the same.
    /// Empty: nobody is told (brimscan writes the line to standard error).
    std::function<void(const std::string& line)> database_problem;
    /// Called by open_drive_source with one line when the drive's own BRIM or tree file is
    /// passed over because another user owns it or may write it: its path and the reason, and
    /// the per-user directory used instead. Empty: nobody is told (the GUI tells the user
    /// once in a message box, brimscan writes the line to standard error once).
    std::function<void(const std::string& line)> tree_file_problem;
    /// How scan_drive reads the drive (see ScanMethod).
    ScanMethod method = ScanMethod::automatic;
    /// Called once, on the scanning thread before the walk begins, with one line that says
    /// why the scan walks the directories when it was to read the file system's own tables
    /// ("/srv is not the root of its file system"). The scan records the reason with its
    /// options. Empty: nobody is told (brimscan writes the line to standard error).
    std::function<void(const std::string& line)> method_fallback;
};

/// The options with the patterns of the drive's scans in exclude (options.drive_exclusions
/// asked, when it is set).
inline ScanOptions options_for_drive(const ScanOptions& options, char drive_letter) {
    ScanOptions for_drive = options;
    if (options.drive_exclusions) {
        for_drive.exclude = options.drive_exclusions(drive_letter);
    }
    return for_drive;
}

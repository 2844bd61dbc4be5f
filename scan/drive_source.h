#pragma once

#include "db/scan_reader.h"
#include "scan/scan_options.h"
#include "treefile/directory_source.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// A directory's place and figures without its listing line, for what takes in a whole drive at
/// once (an order of the listing, the space map). The figures are in the source's measure.
struct DirectoryOutline {
    /// The parent's index; −1 for the root and when the source does not know it (a tree file).
    int64_t parent = -1;
    /// 0 for the root, 1 for the top-level directories, 1 more per level below.
    int level = 0;
    int64_t own = 0;
    /// As Directory::cumulative: 0 when nothing below the directory holds a byte.
    int64_t cumulative = 0;
    /// As Directory::subtree: the whole subtree's bytes, only when `exact`.
    int64_t subtree = 0;
    bool exact = false;
};

/// The largest figures of a drive's directories, for the widths of the columns that show them.
struct WidestFigures {
    int64_t own_apparent = 0;
    int64_t own_disk = 0;
    int64_t files = 0;
    int depth = 0;
};

/// The directories one view of a drive shows, whichever store holds them: a view or a brimscan
/// command opens the source once (open_drive_source) and asks it everything, never which kind it
/// is. Directory k is the k-th of the drive's pre-order, record 0 the root.
///
/// A source serves one thread at a time. A thread of its own reads through open_copy().
class DriveSource : public DirectorySource {
  public:
    using OutlineVisit = std::function<bool(int64_t k, const DirectoryOutline& outline)>;
    using ChangeListener = std::function<void()>;

    DriveSource(char drive_letter, Measure chosen);
    /// Stops the source's change listeners.
    ~DriveSource() override;
    DriveSource(const DriveSource&) = delete;
    DriveSource& operator=(const DriveSource&) = delete;

    char drive() const { return drive_; }
    /// The measure the user chose, and the one the figures are in: apparent sizes from a source
    /// without disk usage.
    Measure chosen_measure() const { return chosen_; }
    Measure measure() const { return has_disk_usage() ? chosen_ : Measure::apparent; }
    /// True when the figures are the scan's own 64-bit ones, every cumulative figure held and
    /// none capped to a field (Directory::exact).
    virtual bool exact() const = 0;
    virtual bool has_disk_usage() const = 0;
    /// How the names are written, and the character that separates them in a chart name.
    virtual NameEncoding name_encoding() const = 0;
    virtual char separator() const = 0;

    /// Why the drive's recorded scan is not shown although it was asked for: the database's
    /// path and the reason. Empty when it is shown, and when there is simply none to show.
    const std::string& fallback_reason() const { return fallback_reason_; }
    /// The scan database the directories come from, to open it again (a server's address may
    /// hold a password: messages name it by sql::shown_database_name); empty when they do not.
    virtual std::string database_path() const { return {}; }
    /// The recorded scan shown; nothing when the directories are not a recorded scan.
    virtual const ScanSummary* recorded_scan() const { return nullptr; }
    /// When the directories were taken, nanoseconds since 1970: the end of the scan, or when
    /// the tree file was written; −1 when unknown.
    virtual int64_t taken_ns() const = 0;

    /// Directory k's whole path as shown, in UTF-8 ("C:\WINDOWS\SYSTEM" from a tree file,
    /// "/home/ann/src" from a recorded scan); empty when k cannot be read.
    virtual std::string shown_path(int64_t k) = 0;
    /// The same for a directory just handed over by read() as directory k: no second read when
    /// the directory carries its path.
    virtual std::string shown_path_of(int64_t k, const Directory& directory) = 0;
    /// Directory k's path as the charts name it, in name_encoding(): "(ROOT)" for the root,
    /// otherwise the names from its top-level directory down joined with separator(). A tree
    /// file's record that cannot be read halts through check_io; a recorded scan's gives empty.
    virtual std::string chart_name(int64_t k) = 0;
    /// The native path of a directory that read() handed over, whose shown path is shown_path,
    /// for the file manager, the clipboard and the commands that act on it; empty when it cannot
    /// be told (a recorded name that is not UTF-8 shows U+FFFD in its shown path).
    virtual std::string native_path_of(const Directory& directory,
                                       const std::string& shown_path) = 0;

    /// Hands directories first to end − 1 to visit without their listing lines; the codes of
    /// read().
    virtual int read_outline(int64_t first, int64_t end, const OutlineVisit& visit);
    /// The widest figures of every directory when the source knows them without a read of each;
    /// nothing otherwise (problem then says why, or stays empty).
    virtual std::optional<WidestFigures> widest_figures(std::string& problem) {
        problem.clear();
        return std::nullopt;
    }
    /// The largest files of the scan, largest first; nothing when the source keeps no files.
    /// error names the database and the reason when they cannot be read.
    virtual std::optional<std::vector<LargeFile>> largest_files(std::string& error) {
        error.clear();
        return std::nullopt;
    }
    /// Keeps the store behind the source open until release(), so that a run of reads (one
    /// paint) opens it once; the I/O code of the open, 0 when the store stays open anyway.
    virtual int hold_open() { return 0; }
    /// Ends hold_open(); the I/O code of the close.
    virtual int release() { return 0; }
    /// Why the last read failed, in words that name the store; empty when the source has none
    /// (a tree file's failures are I/O codes for the run time's report).
    virtual std::string read_problem() const { return {}; }
    /// The I/O code of the last read's failure to open the store behind the source (a tree file
    /// is opened for each read); 0 when it opened or stays open.
    virtual int open_failure() const { return 0; }
    /// The same directories through a reader of their own, for another thread: opened here, read
    /// there. Nothing when they cannot be opened again.
    virtual std::unique_ptr<DriveSource> open_copy() const = 0;

    /// Listeners of the source's changes: each runs when the directories behind the source
    /// change, whether the source found it (tell_changed(): a tree file replaced under it) or
    /// whoever changed the drive told it (scan/drive_changes.h: a scan, a rescan, a move to the
    /// trash, later a watcher of the drive). A listener runs on the thread that tells the change,
    /// under the layer's lock: today always the GUI thread, but a watcher may tell from a thread
    /// of its own, so a listener that touches a window hands the work to the window's thread
    /// with a queued call and never waits for another thread (views/common/change_follower.h).
    /// The directories this source hands over stay those it opened: a view that hears of a
    /// change opens the drive's source again. add returns the key that removes the listener;
    /// a key whose source has gone removes nothing. The source's listeners stop with it.
    int add_change_listener(ChangeListener listener);
    static void remove_change_listener(int key);
    /// Says that the directories behind this source have changed: revision() counts up and the
    /// source's listeners run.
    void tell_changed();
    /// The changes heard since the source was opened: those it told and those told of its drive.
    uint64_t revision() const;

    /// Set by whoever opened the source: why the recorded scan was not shown.
    void set_fallback_reason(std::string reason) { fallback_reason_ = std::move(reason); }

  private:
    char drive_;
    Measure chosen_;
    std::string fallback_reason_;
    /// The drive's revision when the source was opened, and the changes it told itself.
    uint64_t drive_revision_at_open_ = 0;
    std::atomic<uint64_t> told_ = 0;
};

/// What to do when the drive has no tree file.
enum class WithoutTreeFile {
    /// Scan the drive first (open_or_scan: under the wait dialog in the GUI).
    scan,
    /// Scan it only when the database holds no scan of it either.
    scan_unless_recorded,
    /// Show the drive's recorded scan whenever it was made, or nothing (count() −1).
    show_recorded,
};

/// What a view asks of its drive's source.
struct SourceRequest {
    Measure measure = Measure::apparent;
    WithoutTreeFile without_tree_file = WithoutTreeFile::scan;
    /// Only the tree file, whatever the database holds (brimscan --tree-file).
    bool tree_file_only = false;
    /// The newest recorded scan however old: the tree file holds no files to prefer.
    bool newest_recorded = false;
    /// The most directories a recorded scan may hold to be shown; a larger one leaves the tree
    /// file to show.
    int64_t most_directories = INT64_MAX;
    /// Tell options.database_problem (when set) of a database that cannot be read.
    bool tells_database_problem = true;
};

/// The directories a view of the drive shows, decided once: the drive's newest complete scan of
/// its present root in the scan database, when it finished no earlier than the tree file was
/// written; otherwise the drive's tree file (fallback_reason() then says why when the database
/// cannot be read). A drive without a tree file is scanned first as request says; a scan that
/// options.stop_requested stops leaves it a tree file source of count() −1. The tree file
/// is the one the layer trusts (platform/brim_dir.h): a drive's own tree file that another
/// user owns or may write is neither shown nor compared by its time, and options'
/// tree_file_problem hears why. Another host's drive (other_host_drive) shows its newest
/// complete scan, however old and however large, and is never scanned: without one (or with
/// request.tree_file_only) it is a source of count() −1. Never null.
std::unique_ptr<DriveSource> open_drive_source(char drive_letter, const ScanOptions& options,
                                               const SourceRequest& request);

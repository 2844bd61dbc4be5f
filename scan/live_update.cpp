/*
 * Keeps the rows of a drive's live scan in step with directories that changed, by listing those
 * directories again instead of the whole drive. A batch goes through apply: it gets the live scan,
 * loads the rows it needs into a cache, changes them there, and writes them with one
 * update_live_scan call before it tells the drive's views. Where a listing no longer fits the
 * shape the rows describe, the batch ends in a rescan and the changed figures are dropped. The
 * other methods move the live scan along: adopting a newer complete scan, keeping it as a
 * snapshot, or touching its time. They share the database opened on first use, and a live scan id
 * of 0 means there is none yet.
 */
#include "scan/live_update.h"

#include "db/live_scan.h"
#include "db/scan_copy.h"
#include "db/scan_options_text.h"
#include "db/scan_reader.h"
#include "db/scan_writer.h"
#include "platform/dir_search.h"
#include "platform/directory_vocabulary.h"
#include "platform/drive_place.h"
#include "platform/drives.h"
#include "platform/file_replacement.h"
#include "platform/path_exclusion.h"
#include "scan/dir_listing.h"
#include "scan/drive_changes.h"
#include "scan/drive_scan.h"
#include "treefile/tree_file.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Wall-clock time since the epoch, because it is stored with scans; durations are measured with
// the steady clock instead.
int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A row of the live scan as the batch changes it.
struct Row {
    // Rows are numbered in pre-order: a directory's subtree occupies the indexes from its own up
    // to index + cum_dirs, which lets apply step from child to child.
    int64_t index = 0;
    // Negative for the root, which ends the climb through the ancestors.
    int64_t parent = -1;
    int64_t cum_dirs = 1;
    std::string name;
    uint8_t attr = 0;
    int64_t own_apparent = 0;
    int64_t own_disk = 0;
    int64_t files = 0;
    int64_t cum_apparent = 0;
    int64_t cum_disk = 0;
    int64_t newest_mtime = 0;
    int64_t flags = 0;
    // Set when the row is loaded and left alone afterwards, so that cum_apparent minus
    // was_apparent is the change the whole batch made to this subtree.
    int64_t was_apparent = 0; // cum_apparent before the batch
    int64_t was_disk = 0;
    // Rows loaded merely for comparison keep this false and are not written back.
    bool changed = false;
};

// A changed directory, where the live scan has it.
struct Work {
    std::string path;
    // The path's components below the drive's root; empty for the root itself.
    std::vector<std::string> names;
    ScanPlace place;
};

// Thrown inside apply: the batch cannot be applied in place (rescan) or the database failed.
struct NotInPlace {
    // A rescan carries an empty error; a failed outcome carries the database's message.
    LiveUpdater::Outcome outcome;
    std::string error;
};

// Joins the first count names, so one less than all of them gives the parent: {"a", "b", "c"} with
// 2 gives "a/b", and 0 gives the empty string. count must not exceed names.size().
std::string relative_of(const std::vector<std::string>& names, size_t count) {
    std::string relative;
    for (size_t k = 0; k < count; ++k) {
        relative += (k == 0 ? "" : "/") + names[k];
    }
    return relative;
}

// A file's whole path as the largest files name it: the root's path, the names, the file.
std::string file_path(const std::string& root, const std::string& relative,
                      const std::string& name) {
    // A slash is added only where one is missing: "/" with "" and "x" gives "/x", "/srv" with
    // "a/b" and "x" gives "/srv/a/b/x". With an empty name the result is the directory with its
    // closing slash, the form apply uses as a key.
    std::string path = root;
    if (!relative.empty()) {
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += relative;
    }
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + name;
}

// Larger apparent size first, equal sizes by path, so files with different paths have one definite
// order.
bool ranks_above(const LargeFile& a, const LargeFile& b) {
    return a.apparent != b.apparent ? a.apparent > b.apparent : a.path < b.path;
}

// Compares position by position, so the same files in another order count as different.
bool same_files(const std::vector<LargeFile>& a, const std::vector<LargeFile>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const LargeFile& x, const LargeFile& y) {
                          return x.path == y.path && x.apparent == y.apparent && x.disk == y.disk &&
                                 x.mtime == y.mtime;
                      });
}

// The attribute byte a listing gives a directory of this name and mode.
uint8_t directory_attr(const std::string& name, mode_t mode) {
    // For example ".cache" with mode 0555 gets the directory, hidden and read-only bits; only the
    // owner's write permission counts. The result is compared with the stored attribute byte, so
    // it has to follow the same rule as the listing.
    uint8_t attr = attr_bits::directory;
    if (!name.empty() && name[0] == '.') {
        attr |= attr_bits::hidden;
    }
    if ((mode & S_IWUSR) == 0) {
        attr |= attr_bits::read_only;
    }
    return attr;
}

// The flags that say a directory's contents are not part of the scan. A change in them would add
// or remove whole subtrees, which cannot be done by adjusting figures.
constexpr int64_t shape_flags = directory_flags::mount_point | directory_flags::excluded;

} // namespace

LiveUpdater::LiveUpdater(char drive_letter, std::string root)
    : letter_(drive_letter), root_(std::move(root)) {}

LiveUpdater::~LiveUpdater() = default;

// Does nothing once the database is open. After a failure database_ stays null, so the next call
// tries again.
bool LiveUpdater::open(std::string& error) {
    if (database_) {
        return true;
    }
    database_ = ScanDatabase::open_for_writing(scan_database_path(), error);
    return database_ != nullptr;
}

// Applies one batch of changed directories. Outcome::applied means the rows were written and the
// out parameters hold the differences; rescan means the batch does not fit the rows; failed means
// error holds the reason. The out parameters are cleared first and filled only after the write
// succeeded.
LiveUpdater::Outcome LiveUpdater::apply(const std::set<std::string>& changed,
                                        std::vector<WatchedChange>& changes, int64_t& apparent,
                                        int64_t& disk, std::string& error) {
    changes.clear();
    apparent = 0;
    disk = 0;
    error.clear();
    if (!open(error)) {
        return Outcome::failed;
    }
    const int64_t now = now_ns();
    const std::optional<int64_t> live =
        make_live_scan(*database_, letter_, root_, live_, now, scans_kept_per_drive(), error);
    // Here and below, an absent result with an empty error is no database failure but a sign that
    // only a new scan will help.
    if (!live) {
        return error.empty() ? Outcome::rescan : Outcome::failed;
    }
    // The live scan may have been made just now or be another one than last time; its age then
    // starts again.
    if (*live != live_) {
        live_ = *live;
        live_since_ns_ = now;
    }
    const std::optional<ScanSummary> scan = complete_scan(*database_, live_, error);
    if (!scan) {
        return error.empty() ? Outcome::rescan : Outcome::failed;
    }

    ListedDir root_self;
    RecordingFilter filter; // every file is a candidate for the largest
    const std::string tree_file = native_path(tree_file_path(letter_));
    // The patterns come from the options stored with the scan, so the new listing leaves out what
    // those options left out and the figures stay comparable.
    const auto exclusion = std::make_shared<const PathExclusion>(
        exclusion_of_options(scan->options), "", tree_dir_below_root(root_, tree_file));
    const ListingBase base = open_listing_base(root_, 0, &filter, root_self, exclusion);
    // Closes the base on every way out, exceptions included. It is declared before the cursor,
    // which is therefore destroyed first, while the base's descriptor is still open.
    struct BaseCloser {
        const ListingBase& base;
        ~BaseCloser() { close_listing_base(base); }
    } closer{base};
    if (base.fd < 0) {
        return Outcome::rescan;
    }
    DirCursor cursor(base.fd, base.descriptors_per_cursor, base.error);
    ScanRows rows(*database_, live_);
    std::map<int64_t, Row> cache;
    // Loads a row on first use and returns the cached one after that, so all steps of the batch
    // see each other's changes. The references stay valid while more rows are loaded, because a
    // std::map does not move its elements.
    const auto row_of = [&](int64_t index) -> Row& {
        auto found = cache.find(index);
        if (found != cache.end()) {
            return found->second;
        }
        Row row;
        bool read = false;
        rows.read_one(index, [&](const ScannedDirectory& d) {
            row = Row{d.index,        d.parent,       d.cum_dirs,     std::string(d.native_name),
                      d.attr,         d.own_apparent, d.own_disk,     d.files,
                      d.cum_apparent, d.cum_disk,     d.newest_mtime, d.flags,
                      d.cum_apparent, d.cum_disk,     false};
            read = true;
        });
        // The index is not in the scan, or the read itself failed; the text in rows.error() tells
        // the two apart.
        if (!read) {
            throw NotInPlace{rows.error().empty() ? Outcome::rescan : Outcome::failed,
                             rows.error()};
        }
        return cache.emplace(index, std::move(row)).first->second;
    };

    try {
        std::vector<Work> work;
        for (const std::string& path : changed) {
            std::string problem;
            std::optional<DrivePlace> place = place_on_drive(letter_, path, problem);
            // A path that now belongs to another root is not covered by these rows.
            if (!place || place->root != root_) {
                return Outcome::rescan;
            }
            std::optional<ScanPlace> found = find_scan_directory(rows, place->names, problem);
            if (!found) {
                // New since the scan: its parent's listing changed too.
                if (!problem.empty()) {
                    error = problem;
                    return Outcome::failed;
                }
                return Outcome::rescan;
            }
            work.push_back(Work{path, std::move(place->names), *found});
        }
        // The deepest first, so that a directory's newest time takes its children's new ones.
        std::sort(work.begin(), work.end(), [](const Work& a, const Work& b) {
            return a.place.depth != b.place.depth ? a.place.depth > b.place.depth
                                                  : a.place.index < b.place.index;
        });

        int64_t files_change = 0;
        std::map<std::string, std::vector<LargeFile>> listed_files; // by directory path
        for (const Work& w : work) {
            Row& row = row_of(w.place.index);
            if ((row.flags & shape_flags) != 0) {
                continue; // nothing below it is the drive's
            }
            std::string problem;
            // Directories with linked names are not updated in place, whether the names are in the
            // stored rows, as here, or turn up in the new listing below.
            if (holds_linked_names(*database_, live_, w.place.index, problem)) {
                throw NotInPlace{problem.empty() ? Outcome::rescan : Outcome::failed, problem};
            }
            const std::string relative = relative_of(w.names, w.names.size());
            ListedDir self = root_self;
            if (!w.names.empty()) {
                // The directory is examined through its parent and without following a symbolic
                // link, so a link, a file or another file system now standing at that name leads
                // to a rescan instead of being listed.
                const int parent_fd = cursor.move_to(relative_of(w.names, w.names.size() - 1));
                struct stat st {};
                if (parent_fd < 0 ||
                    fstatat(parent_fd, w.names.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISDIR(st.st_mode) || st.st_dev != root_self.device) {
                    throw NotInPlace{Outcome::rescan, {}};
                }
                const uint8_t attr = directory_attr(w.names.back(), st.st_mode);
                if (attr != row.attr) {
                    row.attr = attr;
                    row.changed = true;
                }
                self = ListedDir{attr,
                                 false,
                                 false,
                                 static_cast<int64_t>(st.st_blocks) * 512,
                                 static_cast<int64_t>(st.st_mtim.tv_sec),
                                 static_cast<uint64_t>(st.st_dev),
                                 static_cast<uint64_t>(st.st_ino),
                                 static_cast<uint32_t>(st.st_mode)};
            }
            // Every subdirectory of a short DOS path gets a row of its own: the listing
            // then holds this directory alone.
            const DirectorySummary summary =
                list_recorded_subdir(RecordedSubdir{"C:\\", relative, self}, cursor, base);
            // The cursor opens the directory by name after the stat above, and the name may have
            // changed hands in between. Comparing inode and device makes sure the figures belong
            // to the directory that was examined.
            struct stat listed {};
            const int listed_fd = cursor.current();
            if (summary.failure != 0 || summary.own.size() != 1 || listed_fd < 0 ||
                fstat(listed_fd, &listed) != 0 ||
                static_cast<uint64_t>(listed.st_ino) != self.inode ||
                static_cast<uint64_t>(listed.st_dev) != self.device) {
                throw NotInPlace{Outcome::rescan, {}};
            }
            const OwnFigures& own = summary.own.front();
            if (own.flags != row.flags || !own.linked().empty()) {
                throw NotInPlace{Outcome::rescan, {}};
            }
            // The subdirectories must be those the rows hold, with nothing below them moved.
            std::map<std::string, RecordedSubdir> listed_dirs;
            for (size_t i = 0; i < summary.subdirs.size(); ++i) {
                RecordedSubdir sub = summary.subdirs.make(i);
                // The rows hold single names, so only the last component serves as the key: "a/b"
                // becomes "b".
                const size_t slash = sub.relative_path.rfind('/');
                std::string name = slash == std::string::npos ? sub.relative_path
                                                              : sub.relative_path.substr(slash + 1);
                listed_dirs.emplace(std::move(name), std::move(sub));
            }
            int64_t newest = own.newest_mtime;
            size_t children = 0;
            // Visits the direct children only, by jumping over each child's subtree. With index 5
            // and end 12, a child at 6 with cum_dirs 4 is followed by the one at 10, and with
            // cum_dirs 2 there the loop ends at 12 with two children.
            for (int64_t child = w.place.index + 1; child < w.place.end;) {
                Row& c = row_of(child);
                const auto found = listed_dirs.find(c.name);
                // The row's directory was removed or renamed, so the numbering of the rows no
                // longer fits.
                if (found == listed_dirs.end()) {
                    throw NotInPlace{Outcome::rescan, {}};
                }
                const ListedDir& sub = found->second.self;
                const int64_t sub_shape = (sub.mount_point ? directory_flags::mount_point : 0) |
                                          (sub.excluded ? directory_flags::excluded : 0);
                if ((c.flags & shape_flags) != sub_shape) {
                    throw NotInPlace{Outcome::rescan, {}};
                }
                if (c.attr != sub.attr) {
                    c.attr = sub.attr;
                    c.changed = true;
                }
                newest = std::max(newest, c.newest_mtime);
                ++children;
                // At least 1, so that a stored count of zero cannot keep the loop in place.
                child += std::max<int64_t>(c.cum_dirs, 1);
            }
            // Each row was found in the listing, so a differing count means a new subdirectory. An
            // older newest time also needs a rescan: the ancestors take theirs by maximum, which
            // can raise a time but not lower it.
            if (children != listed_dirs.size() || newest < row.newest_mtime) {
                throw NotInPlace{Outcome::rescan, {}};
            }
            // Only the directory's own part is compared. If own_apparent goes from 100 to 130,
            // then 30 is added to its cumulative size and to each ancestor's; an ancestor later in
            // the same batch adds just its own difference, so nothing counts twice.
            const int64_t add_apparent = own.apparent - row.own_apparent;
            const int64_t add_disk = own.disk - row.own_disk;
            files_change += own.files - row.files;
            row.own_apparent = own.apparent;
            row.own_disk = own.disk;
            row.files = own.files;
            row.cum_apparent += add_apparent;
            row.cum_disk += add_disk;
            row.newest_mtime = newest;
            row.changed = true;
            for (int64_t up = row.parent; up >= 0;) {
                Row& above = row_of(up);
                above.cum_apparent += add_apparent;
                above.cum_disk += add_disk;
                above.newest_mtime = std::max(above.newest_mtime, newest);
                above.changed = true;
                up = above.parent;
            }
            // The entry is made even when the directory has no candidates left; its mere presence
            // removes the directory's old files from the largest ones further down.
            std::vector<LargeFile>& files = listed_files[file_path(root_, relative, "")];
            // In the tree file's own directory, names that is_replacement_name matches to the tree
            // file are kept out of the largest files.
            const bool tree_dir_here =
                file_path(root_, relative, "") == tree_file.substr(0, tree_file.rfind('/') + 1);
            const std::string tree_name = tree_file.substr(tree_file.rfind('/') + 1);
            for (const FileCandidate& file : own.candidates()) {
                if (tree_dir_here && is_replacement_name(file.native_name, tree_name)) {
                    continue;
                }
                files.push_back(LargeFile{file_path(root_, relative, file.native_name),
                                          file.apparent, file.disk, file.mtime});
            }
        }

        LiveScanUpdate update;
        update.scan = live_;
        // Everything up to here changed only the cache, so a batch given up earlier has written
        // none of its figures.
        for (const auto& [index, row] : cache) {
            if (row.changed) {
                update.rows.push_back(LiveRowFigures{index, row.attr, row.own_apparent,
                                                     row.own_disk, row.files, row.cum_apparent,
                                                     row.cum_disk, row.newest_mtime, row.flags});
            }
        }
        if (!listed_files.empty()) {
            const std::vector<LargeFile> before = largest_files(*database_, live_, error);
            if (!error.empty()) {
                return Outcome::failed;
            }
            std::vector<LargeFile> now_largest;
            for (const LargeFile& file : before) {
                // Keeps the closing slash to match the keys: "/srv/a/x" gives "/srv/a/". Files in
                // subdirectories that were not listed again have another key and stay.
                const std::string dir = file.path.substr(0, file.path.rfind('/') + 1);
                if (listed_files.find(dir) == listed_files.end()) {
                    now_largest.push_back(file);
                }
            }
            for (auto& [dir, files] : listed_files) {
                std::move(files.begin(), files.end(), std::back_inserter(now_largest));
            }
            std::sort(now_largest.begin(), now_largest.end(), ranks_above);
            if (now_largest.size() > ScanWriter::largest_files_kept) {
                now_largest.resize(ScanWriter::largest_files_kept);
            }
            // The list is handed over only when it differs; otherwise update.largest stays as it
            // was constructed.
            if (!same_files(before, now_largest)) {
                update.largest = std::move(now_largest);
            }
        }
        // Row 0 is the root, whose cumulative figures are the drive's totals. It is loaded here if
        // no directory of the batch reached it.
        const Row& root_row = row_of(0);
        update.files = scan->files + files_change;
        update.apparent_bytes = root_row.cum_apparent;
        update.disk_bytes = root_row.cum_disk;
        // The time taken at the start of apply, before any directory was listed, not the time of
        // the write.
        update.finished_ns = now;
        const auto write_start = std::chrono::steady_clock::now();
        if (!update_live_scan(*database_, update, error)) {
            return Outcome::failed;
        }
        // Covers the database write alone, without the listing, and keeps its old value when the
        // write fails.
        last_write_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - write_start)
                             .count();

        std::set<std::string> paths;
        for (const Work& w : work) {
            paths.insert(w.path);
        }
        std::map<std::string, const Work*> by_path;
        for (const Work& w : work) {
            by_path[w.path] = &w;
        }
        std::string last;
        for (const std::string& path : paths) {
            if (!last.empty() && path.starts_with(last == "/" ? last : last + "/")) {
                continue;
            }
            last = path;
            const Row& row = row_of(by_path[path]->place.index);
            changes.push_back(WatchedChange{path, false, row.cum_apparent - row.was_apparent,
                                            row.cum_disk - row.was_disk});
        }
        apparent = root_row.cum_apparent - root_row.was_apparent;
        disk = root_row.cum_disk - root_row.was_disk;
    } catch (const NotInPlace& not_in_place) {
        // The rows in the cache go away with the return, and changes, apparent and disk still hold
        // their cleared values.
        error = not_in_place.error;
        return not_in_place.outcome;
    }
    // The views of the drive read the live scan again.
    drive_changes::tell(letter_);
    return Outcome::applied;
}

// Makes the drive's newest complete scan the live one. Having no such scan counts as success and
// leaves live_ unchanged; false is returned only with a database error.
bool LiveUpdater::adopt_newest(std::string& error) {
    if (!open(error)) {
        return false;
    }
    const std::optional<ScanSummary> newest = newest_complete_scan(*database_, letter_, error);
    if (!newest) {
        return error.empty();
    }
    if (newest->id == live_) {
        return true;
    }
    if (!replace_live_scan(*database_, live_, newest->id, error)) {
        return false;
    }
    live_ = newest->id;
    // A start time already running is kept, so adopting a newer scan does not restart the live
    // scan's age; only a cleared one is set.
    if (live_since_ns_ == 0) {
        live_since_ns_ = now_ns();
    }
    return true;
}

// Without a live scan there is nothing to keep, which counts as success and does not open the
// database.
bool LiveUpdater::keep_snapshot(std::string& error) {
    if (live_ == 0) {
        return true;
    }
    if (!open(error) || !keep_live_scan_as_snapshot(*database_, live_, error)) {
        return false;
    }
    // Cleared only after the snapshot was kept; a failure leaves the age running. It is set again
    // when adopt_newest takes another scan or apply gets a different live id.
    live_since_ns_ = 0;
    return true;
}

// Passes the current time to the live scan without listing anything or changing live_since_ns_;
// with no live scan it succeeds at once.
bool LiveUpdater::touch(std::string& error) {
    if (live_ == 0) {
        return true;
    }
    return open(error) && touch_live_scan(*database_, live_, now_ns(), error);
}

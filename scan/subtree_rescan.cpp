#include "scan/subtree_rescan.h"

#include "db/scan_copy.h"
#include "db/scan_options_text.h"
#include "db/scan_reader.h"
#include "platform/cp437.h"
#include "platform/dir_cursor.h"
#include "platform/dir_search.h"
#include "platform/drive_place.h"
#include "platform/drives.h"
#include "platform/file_replacement.h"
#include "platform/io_codes.h"
#include "platform/path_exclusion.h"
#include "platform/run_time.h"
#include "scan/drive_changes.h"
#include "scan/drive_scan.h"
#include "scan/rescan_links.h"
#include "scan/scan_pump.h"
#include "scan/scan_recording.h"
#include "scan/scan_result.h"
#include "scan/size_pass.h"
#include "scan/tree_access.h"
#include "scan/tree_format.h"
#include "scan/tree_walk.h"
#include "scan/unreadable_watch.h"
#include "treefile/directory_source.h"
#include "treefile/record_blocks.h"
#include "treefile/tree_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Joins the first count names, so callers can ask for the path of an ancestor; count must not
// exceed names.size(), and a count of 0 gives an empty string.
std::string join_names(const std::vector<std::string>& names, size_t count, char separator) {
    std::string joined;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += names[i];
    }
    return joined;
}

// The native path of the first count names below the drive's root.
std::string native_of(const std::string& root, const std::vector<std::string>& names,
                      size_t count) {
    return root + (root == "/" || count == 0 ? "" : "/") + join_names(names, count, '/');
}

// One directory of the path below the root, as its parent's listing shows it now: its device
// is the root's, since a mount point ends the levels.
struct Level {
    std::string dos_name;
    uint8_t attr = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
};

// How much of the path exists now, from the root down, each level reached without following
// a link; the listing of the deepest directory reached comes with it.
struct Reached {
    uint64_t root_device = 0;
    uint64_t root_inode = 0;
    std::vector<Level> levels;
    std::vector<DirEntry> last_listing;
    // The index of the name that is a symbolic link in its parent's listing, which ends the
    // levels; unset when none is.
    std::optional<size_t> link;
};

Reached reach(const std::string& root, const std::vector<std::string>& names) {
    Reached reached;
    const int root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) {
        return reached;
    }
    struct stat root_st {};
    if (fstat(root_fd, &root_st) == 0) {
        reached.root_device = static_cast<uint64_t>(root_st.st_dev);
        reached.root_inode = static_cast<uint64_t>(root_st.st_ino);
    }
    {
        DirCursor cursor(root_fd, 64);
        for (size_t i = 0; i < names.size(); ++i) {
            const int fd = cursor.current();
            if (fd < 0) {
                reached.last_listing.clear();
                break;
            }
            reached.last_listing = list_directory_fd(fd, false);
            const DirEntry* entry = nullptr;
            for (const DirEntry& listed : reached.last_listing) {
                if (listed.native_name == names[i]) {
                    entry = &listed;
                }
            }
            // A link, a file or another file system ends what the walk would reach.
            if (entry == nullptr || !is_recorded_directory(entry->attr) || entry->mount_point) {
                if (entry != nullptr && S_ISLNK(entry->mode)) {
                    reached.link = i;
                }
                break;
            }
            reached.levels.push_back(Level{entry->name, entry->attr, entry->device, entry->inode});
            if (i + 1 < names.size() && cursor.enter(names[i]) < 0) {
                reached.last_listing.clear();
                break;
            }
        }
    }
    close(root_fd);
    return reached;
}

// A directory open as a descriptor of its own, closed when the object goes.
class OpenDirectory {
  public:
    explicit OpenDirectory(int fd) : fd_(fd) {}
    ~OpenDirectory() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Why a directory of the path could not be opened without following a link, by the errno.
std::string why_not_opened(int error) {
    if (error == ELOOP || error == ENOTDIR) {
        return "is no longer a directory (a symbolic link or a file took its place, and a "
               "rescan never follows a link)";
    }
    return std::string("cannot be opened: ") + std::strerror(error);
}

// Opens the directory that the first count names lead to from the drive's root, level by
// level relative to the one above (O_NOFOLLOW, so that no symbolic link is followed whatever
// is renamed meanwhile), and checks each level to be the directory that reached lists there
// (its device, which is the drive's, and inode). The descriptor, which the caller closes;
// −1 with problem set (the path of the level and why) when a level cannot be opened or is
// another directory now.
int open_levels(const std::string& root, const std::vector<std::string>& names,
                const Reached& reached, size_t count, std::string& problem) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        problem = root + " cannot be opened: " + std::strerror(error);
        return -1;
    }
    uint64_t device = reached.root_device;
    uint64_t inode = reached.root_inode;
    for (size_t level = 0;; ++level) {
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            const int error = errno;
            problem =
                native_of(root, names, level) + " cannot be examined: " + std::strerror(error);
            close(fd);
            return -1;
        }
        if (static_cast<uint64_t>(st.st_dev) != device) {
            problem = native_of(root, names, level) + " is on another file system than it was";
            close(fd);
            return -1;
        }
        if (static_cast<uint64_t>(st.st_ino) != inode) {
            problem = native_of(root, names, level) + " was replaced by another directory";
            close(fd);
            return -1;
        }
        if (level == count) {
            return fd;
        }
        const int below =
            openat(fd, names[level].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below < 0) {
            const int error = errno;
            problem = native_of(root, names, level + 1) + " " + why_not_opened(error);
            close(fd);
            return -1;
        }
        close(fd);
        fd = below;
        device = reached.levels[level].device;
        inode = reached.levels[level].inode;
    }
}

// The newest modification time of each directory from the root down along names (count of
// them), as the walk gives a directory's own row: the directory's and its entries'.
std::vector<int64_t> newest_along(const std::string& root, const std::vector<std::string>& names,
                                  size_t count) {
    std::vector<int64_t> newest;
    const int root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) {
        return newest;
    }
    {
        DirCursor cursor(root_fd, 64);
        // Runs count + 1 times, the root being the first, so that an element's index is the depth
        // of its directory. If a level cannot be entered the result is shorter, and callers must
        // check its size before indexing.
        for (size_t i = 0; i <= count; ++i) {
            const int fd = cursor.current();
            if (fd < 0) {
                break;
            }
            ListedSelf self;
            int64_t latest = 0;
            for (const DirEntry& entry : list_directory_fd(fd, false, nullptr, &self)) {
                latest = std::max(latest, entry.mtime);
            }
            // A directory with no entries has latest 0 and so gets its own time.
            newest.push_back(std::max(latest, self.mtime));
            if (i < count && i < names.size() && cursor.enter(names[i]) < 0) {
                break;
            }
        }
    }
    close(root_fd);
    return newest;
}

// A count of 0 gives the root with its backslash, as in "C:\", and a count of 2 gives "C:\A\B";
// whoever appends a name must add a separator in the second case but not in the first.
std::string dos_path_of_levels(char letter, const std::vector<Level>& levels, size_t count) {
    std::string path = std::string(1, letter) + ":\\";
    for (size_t i = 0; i < count; ++i) {
        path += (i > 0 ? "\\" : "") + levels[i].dos_name;
    }
    return path;
}

// Where the subtree lies in the present tree file: the records [first, end) that the update
// replaces and, unless they are only taken out, the directory walked in their place.
struct SubtreeRecords {
    int64_t first = 0;
    int64_t end = 0;
    // The directory is gone and had a record of its own: its records go without a walk.
    bool taken_out = false;
    // The names of the path down to the directory whose records these are.
    size_t levels = 0;
    // The walked directory's DOS path and attribute byte; unset when taken_out.
    std::string dos_path;
    uint8_t attr = 0;
};

// Locates the records to replace: those of the directory that is gone when it is the only
// level of the path missing and has a record, otherwise those of the deepest directory of the
// path that exists and has a record of its own. Nothing when only the root has one.
std::optional<SubtreeRecords> locate_subtree(TreeFile& old, char letter,
                                             const std::vector<std::string>& names,
                                             const Reached& reached) {
    const int64_t n = old.count();
    // The DOS paths whose records could be replaced, from the root down, and the path that is
    // gone when it was the only level missing.
    std::vector<std::string> candidates;
    for (size_t i = 1; i <= reached.levels.size(); ++i) {
        candidates.push_back(dos_path_of_levels(letter, reached.levels, i));
    }
    std::optional<std::string> removed;
    if (reached.levels.size() + 1 == names.size()) {
        const std::string dos_name = cp437_from_utf8(names.back());
        bool collides = false;
        for (const DirEntry& entry : reached.last_listing) {
            collides = collides || cp437_from_utf8(entry.native_name) == dos_name;
        }
        if (!collides) {
            removed = dos_path_of_levels(letter, reached.levels, reached.levels.size()) +
                      (reached.levels.empty() ? "" : "\\") + dos_name;
        }
    }
    std::vector<int64_t> found(candidates.size(), -1);
    int64_t removed_at = -1;
    check_io(for_each_record(old, 0, n,
                             [&](int64_t k, const TreeRecord& record) {
                                 const std::string_view path = record.path.view();
                                 for (size_t i = 0; i < candidates.size(); ++i) {
                                     if (path.size() <= max_record_path && path == candidates[i]) {
                                         found[i] = k;
                                     }
                                 }
                                 if (removed && path == *removed) {
                                     removed_at = k;
                                 }
                             }),
             0, "read ");

    SubtreeRecords subtree;
    if (removed_at >= 0) {
        subtree.first = removed_at;
        subtree.taken_out = true;
        subtree.levels = names.size();
    } else {
        for (size_t i = candidates.size(); i > 0 && subtree.levels == 0; --i) {
            if (found[i - 1] > 0 && candidates[i - 1].size() <= max_record_path) {
                subtree.first = found[i - 1];
                subtree.levels = i;
                subtree.dos_path = candidates[i - 1];
                subtree.attr = reached.levels[i - 1].attr;
            }
        }
        if (subtree.levels == 0) {
            return std::nullopt;
        }
    }
    TreeRecord head;
    check_io(old.read(subtree.first, head), subtree.first, "read ");
    const std::string prefix = head.path.str();
    subtree.end = subtree.first + 1;
    check_io(for_each_record(old, subtree.first + 1, n,
                             [&](int64_t k, const TreeRecord& record) {
                                 if (!in_subtree(prefix, record.path.view())) {
                                     return false;
                                 }
                                 subtree.end = k + 1;
                                 return true;
                             }),
             0, "read ");
    return subtree;
}

// True own sizes of records whose 32-bit field is saturated, by their index in the tree file.
using OwnSizes = std::map<int64_t, int64_t>;

// Plans the records kept around the subtree: the true own sizes of the saturated ones, worked
// out from the cumulative sizes around them (total = own + the totals of the children), read
// as the tree map reads them, or taken from given (by record) where known. Nothing when one
// outside the subtree cannot be worked out (its own and cumulative fields both hide it); hidden
// then has the paths of all such records.
std::optional<OwnSizes> plan_kept_own_sizes(TreeFile& file, const SubtreeRecords& subtree,
                                            const std::map<std::string, int64_t>& given,
                                            std::set<std::string>& hidden) {
    struct Sum {
        int64_t bytes = 0;
        bool known = true;
    };
    OwnSizes sizes;
    std::vector<Sum> below(2);
    size_t deepest = 0;
    bool exact = true;
    const int code =
        for_each_record_backwards(file, 0, file.count(), [&](int64_t k, const TreeRecord& record) {
            const size_t depth = k == 0 ? 0 : static_cast<size_t>(path_depth(record.path.view()));
            Sum children;
            for (size_t m = depth + 1; m <= deepest; ++m) {
                children.bytes = add_saturated(children.bytes, below[m].bytes);
                children.known = children.known && below[m].known;
                below[m] = Sum{};
            }
            deepest = std::min(deepest, depth);
            const int64_t field = record.own_size.get();
            const int64_t total = cumulative_size_of(record.cum_size_text.view());
            // A blank field (nothing below holds a byte), a damaged one and one capped at the
            // largest total it shows tell nothing of the subtree's bytes.
            const bool shown = total > 0 && total < max_cum_size_shown;
            Sum mine;
            const auto known = field < max_field_size ? given.end() : given.find(record.path.str());
            if (known != given.end()) {
                sizes[k] = known->second;
                mine = Sum{add_saturated(known->second, children.bytes), children.known};
            } else if (field < max_field_size) {
                mine = Sum{add_saturated(field, children.bytes), children.known};
                if (!children.known && shown) {
                    mine = Sum{total, true};
                }
            } else if (shown && children.known) {
                sizes[k] = total - children.bytes;
                mine = Sum{total, true};
            } else {
                mine.known = false;
                if (k < subtree.first || k >= subtree.end) {
                    exact = false;
                    hidden.insert(record.path.str());
                }
            }
            if (k > 0) {
                if (below.size() <= depth) {
                    below.resize(depth + 1);
                }
                below[depth].bytes = add_saturated(below[depth].bytes, mine.bytes);
                below[depth].known = below[depth].known && mine.known;
                deepest = std::max(deepest, depth);
            }
            return true;
        });
    if (code != io::ok) {
        run_time_error(code);
    }
    if (!exact) {
        return std::nullopt;
    }
    return sizes;
}

// The records of a tree file taken over into the new one: the provisional line a walk would
// give each (format_tree makes it final again), the own size above 32 bits noted.
class RecordCopier {
  public:
    RecordCopier(TreeFile& from, TreeFile& to, ScanResult& scan, const OwnSizes& sizes)
        : from_(from), to_(to), scan_(scan), sizes_(sizes) {}

    // Copies records [first, end) of the old file to the new one from record next on, which it
    // moves past them.
    void copy(int64_t first, int64_t end, int64_t& next) {
        std::vector<TreeRecord> block;
        const auto write_out = [&] {
            write_block(to_, next, block);
            next += static_cast<int64_t>(block.size());
            block.clear();
        };
        const int code = for_each_record(from_, first, end, [&](int64_t k, const TreeRecord& kept) {
            if (block.empty()) {
                scan_pump();
            }
            TreeRecord& record = block.emplace_back(kept);
            if (k > 0) {
                const std::string_view path = record.path.view();
                record.tree_line.set(provisional_tree_line(path_depth(path), last_component(path)));
            }
            if (const auto found = sizes_.find(k); found != sizes_.end()) {
                scan_.set_own_size(next + static_cast<int64_t>(block.size()) - 1, record,
                                   found->second);
            }
            if (block.size() == records_per_block) {
                write_out();
            }
        });
        if (code != io::ok) {
            run_time_error(code);
        }
        if (!block.empty()) {
            write_out();
        }
    }

  private:
    TreeFile& from_;
    TreeFile& to_;
    ScanResult& scan_;
    const OwnSizes& sizes_;
};

// One directory of the subtree's walk, held for the database until the rows before the subtree
// are recorded: where a file of several links counts depends on the walk.
struct HeldDirectory {
    std::string relative; ///< from the drive's root
    uint8_t attr = 0;
    std::vector<OwnFigures> rows;
};

// Appends the walk of the subtree to the new tree file as the scan's walk would, and holds
// every directory for the database with its path from the drive's root.
class SubtreeAppender final : public WalkSink {
  public:
    SubtreeAppender(TreeFile& file, int64_t first, ScanResult& scan, std::string relative_start,
                    std::vector<HeldDirectory>* held, RecordingFilter* filter,
                    const ScanOptions& options)
        : file_(file), next_(first), scan_(scan), relative_start_(std::move(relative_start)),
          held_(held), filter_(filter), unreadable_(options.unreadable_directory),
          listener_(options.listener), stop_requested_(options.stop_requested) {}

    void directory(const WalkedDirectory& found) override {
        scan_pump([this] { flush(); });
        TreeRecord& record = pending_.emplace_back();
        record.tree_line.set(
            provisional_tree_line(path_depth(found.dos_path), last_component(found.dos_path)));
        record.attr.set(std::string(1, static_cast<char>(found.attr)));
        record.path.set(found.dos_path);
        scan_.set_own_size(next_ + static_cast<int64_t>(pending_.size()) - 1, record,
                           found.own_bytes);
        record.file_count.set(saturate_count(found.files));
        ++walked_;
        if (pending_.size() == records_per_block) {
            flush();
        }
        if (held_ != nullptr && found.own != nullptr && !found.own->empty()) {
            const std::string& below =
                found.relative_path != nullptr ? *found.relative_path : std::string();
            HeldDirectory& held = held_->emplace_back();
            held.relative = below.empty() ? relative_start_ : relative_start_ + "/" + below;
            held.attr = found.attr;
            held.rows = std::move(*found.own);
            bound_candidates(held.rows);
        }
        unreadable_.directory(found.dos_path, found.own_bytes, found.files);
        if (listener_ != nullptr) {
            listener_->scan_progress(ScanProgress{ScanStage::walking, "", walked_});
        }
        ask_to_stop();
    }
    void finished() override {
        flush();
        unreadable_.finished();
    }
    void waiting() override {
        scan_pump([this] { flush(); });
        ask_to_stop();
    }
    bool stopped() const override { return stopped_; }

    // Counts written records alone, so it is the place for the following record only after
    // finished() has run.
    int64_t next() const { return next_; }
    int64_t walked() const { return walked_; }

  private:
    // Only so many files can be among the largest: as the walk goes on, the listers offer none
    // at or below the smallest of the largest held so far.
    void bound_candidates(const std::vector<OwnFigures>& rows) {
        if (filter_ == nullptr) {
            return;
        }
        const auto smaller = [](int64_t a, int64_t b) { return a > b; };
        for (const OwnFigures& own : rows) {
            for (const FileCandidate& file : own.candidates()) {
                if (largest_.size() < ScanWriter::largest_files_kept) {
                    largest_.push_back(file.apparent);
                    std::push_heap(largest_.begin(), largest_.end(), smaller);
                } else if (file.apparent > largest_.front()) {
                    std::pop_heap(largest_.begin(), largest_.end(), smaller);
                    largest_.back() = file.apparent;
                    std::push_heap(largest_.begin(), largest_.end(), smaller);
                }
            }
        }
        if (largest_.size() == ScanWriter::largest_files_kept) {
            filter_->least_wanted_file.store(largest_.front() - 1, std::memory_order_relaxed);
        }
    }

    void ask_to_stop() { stopped_ = stopped_ || (stop_requested_ && stop_requested_()); }
    void flush() {
        if (!pending_.empty()) {
            write_block(file_, next_, pending_);
            next_ += static_cast<int64_t>(pending_.size());
            pending_.clear();
        }
    }

    TreeFile& file_;
    int64_t next_;
    ScanResult& scan_;
    std::string relative_start_;
    std::vector<HeldDirectory>* held_;
    RecordingFilter* filter_;
    std::vector<int64_t> largest_; ///< a min-heap of the largest candidates' sizes
    UnreadableWatch unreadable_;
    ScanListener* listener_;
    const std::function<bool()>& stop_requested_;
    bool stopped_ = false;
    std::vector<TreeRecord> pending_;
    int64_t walked_ = 0;
};

// The drive's newest complete scan of its present root, with the place of a directory in it.
struct BaseScan {
    std::unique_ptr<ScanDatabase> database;
    ScanSummary scan;
    std::unique_ptr<ScanRows> source;
    ScanPlace place;
};

std::optional<BaseScan> find_base_scan(char letter, const std::string& root,
                                       const std::vector<std::string>& names, int64_t not_before_ns,
                                       std::string& problem) {
    BaseScan base;
    const std::string path = scan_database_path();
    base.database = ScanDatabase::open_for_reading(path, problem);
    if (base.database == nullptr) {
        return std::nullopt;
    }
    const std::optional<ScanSummary> scan = newest_complete_scan(*base.database, letter, problem);
    if (!scan || scan->root != root) {
        if (problem.empty()) {
            problem = path + ": no complete scan of " + root + " to bring up to date";
        }
        return std::nullopt;
    }
    if (scan->finished_ns < not_before_ns) {
        // The tree file was written after it (a scan without the database): a scan made from
        // this one would mix its old rows with the tree file's newer walk.
        problem = path + ": the newest scan of " + root +
                  " is older than the tree file; scan the drive to bring it up to date";
        return std::nullopt;
    }
    base.scan = *scan;
    base.source = std::make_unique<ScanRows>(*base.database, scan->id);
    const std::optional<ScanPlace> place = find_scan_directory(*base.source, names, problem);
    if (!place) {
        if (problem.empty()) {
            problem = path + ": the newest scan of " + root + " has no directory " +
                      join_names(names, names.size(), '/');
        }
        return std::nullopt;
    }
    base.place = *place;
    return base;
}

// The DOS path of the record that holds the directory at relative (native names below the
// root, "/" between): its own, or its nearest ancestor's when its path is too long for a record.
// A name that code page 437 gives alike to a sibling has a suffix this cannot know: the path
// then names no record, which the caller finds out.
std::string record_path_of(char letter, const std::string& relative) {
    std::string path = std::string(1, letter) + ":\\";
    size_t start = 0;
    bool first = true;
    while (start < relative.size()) {
        size_t slash = relative.find('/', start);
        if (slash == std::string::npos) {
            slash = relative.size();
        }
        const std::string longer =
            path + (first ? "" : "\\") + cp437_from_utf8(relative.substr(start, slash - start));
        if (longer.size() > max_record_path) {
            break;
        }
        path = longer;
        first = false;
        start = slash + 1;
    }
    return path;
}

// The record of an update in the database: a new complete scan of the drive made from its newest
// one, the rows before and after the subtree copied from it (the ancestors' newest times listed
// again, the files of several links counted again where a full scan counts them now, the largest
// files outside the subtree kept with their directories' rows), the walk's rows between them,
// held until the walk is over. A row that cannot be copied stops the recording,
// options.database_problem hearing why.
class RescanRecord {
  public:
    using KeptFiles = std::map<std::string, std::vector<FileCandidate>>;

    RescanRecord(char letter, BaseScan base, std::unique_ptr<ScanRecording> recording,
                 KeptFiles kept_files, std::vector<int64_t> newest_above, RescanLinks links,
                 const ScanOptions& options)
        : letter_(letter), base_(std::move(base)), rows_(*base_.source),
          kept_files_(std::move(kept_files)), newest_above_(std::move(newest_above)),
          links_(std::move(links)), options_(options), recording_(std::move(recording)) {}

    // What holds the walk's directories, and what the walk's listers share; nullptr once the
    // recording has stopped.
    std::vector<HeldDirectory>* held() { return recording_ ? &held_ : nullptr; }
    RecordingFilter* filter() { return recording_ ? recording_->filter() : nullptr; }

    // Once the walk is over: false when a file of several links it found has a name that
    // neither the walk nor the base scan places (RescanLinks::placed).
    bool placed() {
        for (const HeldDirectory& held : held_) {
            for (const OwnFigures& own : held.rows) {
                links_.walked(own.linked());
            }
        }
        changes_ = links_.apparent_changes();
        return links_.placed();
    }

    // Records the rows before the subtree, the walk's, and those after it.
    void record() {
        record_rows(0, base_.place.index);
        if (recording_) {
            for (HeldDirectory& held : held_) {
                std::vector<OwnFigures>& rows = held.rows;
                static const std::string no_dos_path;
                const WalkedDirectory walked{no_dos_path, held.attr, 0, 0, &held.relative, &rows};
                recording_->directory(walked);
            }
        }
        held_.clear();
        record_rows(base_.place.end, base_.source->count());
    }

    // The change of the own size of the records outside the subtree, by DOS path, where a file
    // of several links has another size now (the tree file counts every name); known once
    // record() has copied the rows.
    const std::map<std::string, int64_t>& record_changes() const { return record_changes_; }

    // The own sizes the tree file gives the records at these DOS paths, from the base scan:
    // the bytes of every name in the directories each holds (its own and those too deep for a
    // record of their own). Only the paths whose rows were found are given.
    std::map<std::string, int64_t> record_own_sizes(const std::set<std::string>& paths) {
        std::map<std::string, int64_t> sizes;
        ScanRowCopier rows(*base_.source);
        rows.copy(0, base_.source->count(),
                  [&](const ScannedDirectory& row, const std::string& relative) {
                      const std::string path = record_path_of(letter_, relative);
                      if (paths.contains(path)) {
                          OwnFigures figures;
                          links_.fill(row.index, row, figures);
                          sizes[path] = add_saturated(sizes[path], figures.apparent);
                      }
                      return true;
                  });
        return sizes;
    }

    // Marks the new scan complete: once the tree file is in place.
    void finish() {
        if (recording_) {
            recording_->finish();
        }
    }

  private:
    void record_rows(int64_t from, int64_t to) {
        if (!recording_) {
            return;
        }
        const int64_t place = base_.place.index;
        const bool copied =
            rows_.copy(from, to, [&](const ScannedDirectory& row, const std::string& relative) {
                std::vector<OwnFigures> own(1);
                OwnFigures& figures = own.front();
                figures.attr = row.attr;
                figures.flags = row.flags;
                links_.fill(row.index, row, figures);
                const auto depth = static_cast<size_t>(row.depth);
                if (row.index < place && row.index + row.cum_dirs > place &&
                    depth < newest_above_.size()) {
                    figures.newest_mtime = newest_above_[depth];
                }
                if (const auto kept = kept_files_.find(relative); kept != kept_files_.end()) {
                    for (FileCandidate& file : kept->second) {
                        if (!links_.offers(row.index, file.native_name)) {
                            figures.extras().candidates.push_back(std::move(file));
                        }
                    }
                }
                if (const auto change = changes_.find(row.index); change != changes_.end()) {
                    record_changes_[record_path_of(letter_, relative)] += change->second;
                }
                static const std::string no_dos_path;
                const WalkedDirectory walked{no_dos_path, row.attr,  row.own_apparent,
                                             row.files,   &relative, &own};
                recording_->directory(walked);
                return true;
            });
        if (!copied) {
            if (options_.database_problem) {
                options_.database_problem(rows_.error());
            }
            recording_.reset();
        }
    }

    char letter_;
    BaseScan base_;
    ScanRowCopier rows_;
    KeptFiles kept_files_;
    std::vector<int64_t> newest_above_;
    RescanLinks links_;
    const ScanOptions& options_;
    std::unique_ptr<ScanRecording> recording_;
    std::vector<HeldDirectory> held_;
    std::map<int64_t, int64_t> changes_;
    std::map<std::string, int64_t> record_changes_;
};

// What plan_rescan_record found.
struct RescanPlan {
    std::unique_ptr<RescanRecord> record;
    // The base scan was recorded before the database noted the names of files with several
    // links: only a whole scan counts them right.
    bool needs_full_scan = false;
};

// Plans the record of an update of the directory that the first `levels` names lead to, from
// the drive's newest complete scan; no record when there is none to make it from (a scan of
// another root, one older than the tree file written at tree_file_ns, one without the
// directory, a database that cannot be read), options.database_problem then hearing why.
RescanPlan plan_rescan_record(char letter, const std::string& root,
                              const std::vector<std::string>& names, size_t levels,
                              int64_t tree_file_ns, const ScanOptions& options) {
    RescanPlan plan;
    const std::vector<std::string> db_names(names.begin(),
                                            names.begin() + static_cast<long>(levels));
    std::string problem;
    std::optional<BaseScan> base = find_base_scan(letter, root, db_names, tree_file_ns, problem);
    if (!base) {
        if (options.database_problem) {
            options.database_problem(problem);
        }
        return plan;
    }
    std::optional<std::vector<LinkedName>> linked =
        linked_names(*base->database, base->scan.id, problem);
    if (!linked) {
        if (problem.empty()) {
            plan.needs_full_scan = true;
        } else if (options.database_problem) {
            options.database_problem(problem);
        }
        return plan;
    }
    // The update describes the host its base describes, unless it is told another.
    ScanOptions recorded = options;
    if (recorded.host.empty()) {
        recorded.host = base->scan.host;
    }
    // The tree file's directory is listed again once the new file is in place, as a scan does.
    auto recording = std::make_unique<ScanRecording>(letter, root, recorded,
                                                     native_path(tree_file_path(letter)));

    // The largest files outside the subtree go with their directories' rows, by their names.
    RescanRecord::KeptFiles kept_files;
    std::string error;
    const std::string inside = join_names(db_names, db_names.size(), '/') + "/";
    for (const LargeFile& file : largest_files(*base->database, base->scan.id, error)) {
        std::string relative = file.path.substr(std::min(file.path.size(), root.size()));
        relative.erase(0, relative.find_first_not_of('/'));
        if (!relative.starts_with(inside)) {
            const size_t slash = relative.rfind('/');
            const std::string dir = slash == std::string::npos ? "" : relative.substr(0, slash);
            kept_files[dir].push_back(FileCandidate{relative.substr(slash + 1), file.apparent,
                                                    file.disk, file.mtime, false, 0, 0});
        }
    }
    // The directories above the subtree have their own newest times listed again: the old
    // rows hold the subtree's in theirs, and the parent of a directory taken out has changed.
    std::vector<int64_t> newest_above =
        newest_along(root, db_names, db_names.empty() ? 0 : db_names.size() - 1);
    RescanLinks links(std::move(*linked), base->place.index, base->place.end);
    plan.record = std::make_unique<RescanRecord>(letter, std::move(*base), std::move(recording),
                                                 std::move(kept_files), std::move(newest_above),
                                                 std::move(links), options);
    return plan;
}

// Adds to the own size of the records of the new tree file named in changes (by DOS path), in
// records [0, first) and [end, count); false when one is not there.
bool apply_record_changes(TreeFile& file, int64_t count, int64_t first, int64_t end,
                          const std::map<std::string, int64_t>& changes, ScanResult& scan) {
    size_t applied = 0;
    for (int64_t k = 0; k < count && applied < changes.size(); ++k) {
        if (k >= first && k < end) {
            continue;
        }
        TreeRecord record;
        check_io(file.read(k, record), k, "read ");
        const auto change = changes.find(record.path.str());
        if (change == changes.end()) {
            continue;
        }
        scan.set_own_size(k, record, add_saturated(scan.own_size(k, record), change->second));
        write_block(file, k, {record});
        ++applied;
    }
    return applied == changes.size();
}

// Rewrites the tree file: the records before the subtree, the walk of the directory in place
// of its records (none when they are taken out), the records after it, then the format and
// size passes, and the new file put in place of the old one, which is closed. The walk starts
// from start_fd, the directory open_levels opened and checked (−1 when the records are taken
// out). record, when there is one, hears the rows in the same order once the walk is over.
// Returns the records of the new file; nothing when it cannot be written or put in place
// (result.message then says why) or when only a scan of the whole drive counts the files of
// several links right (whole is then set, and nothing has changed).
std::optional<int64_t> rewrite_tree_file(char letter, const DrivePlace& target, TreeFile& old,
                                         const SubtreeRecords& subtree, int start_fd,
                                         const OwnSizes& sizes, RescanRecord* record,
                                         const ScanOptions& options, SubtreeUpdate& result,
                                         bool& whole) {
    TreeFile out;
    FileReplacement replacement;
    if (const int code = replacement.begin(tree_file_path(letter), out.records()); code != io::ok) {
        result.message = "cannot write the tree file " + replacement.native_path() + ": " +
                         replacement.failure_reason();
        return std::nullopt;
    }
    ScanResult scan;
    RecordCopier copier(old, out, scan, sizes);
    int64_t next = 0;
    copier.copy(0, subtree.first, next);
    const int64_t walk_first = next;
    if (!subtree.taken_out) {
        const std::string relative = join_names(target.names, subtree.levels, '/');
        const std::string native_dir = native_of(target.root, target.names, subtree.levels);
        SubtreeAppender sink(out, next, scan, relative, record ? record->held() : nullptr,
                             record ? record->filter() : nullptr, options);
        walk_directories_at(
            subtree.dos_path, start_fd, subtree.attr, sink, walk_thread_count(options.walk_threads),
            record ? record->filter() : nullptr, default_walk_ahead,
            std::make_shared<const PathExclusion>(
                options.exclude, relative,
                tree_dir_below_root(target.root, native_path(tree_file_path(letter)))));
        next = sink.next();
        result.walked = native_dir;
        result.directories = sink.walked();
        // Stopped: the temporary file and the database's record are abandoned.
        if (sink.stopped()) {
            result.stopped = true;
            return std::nullopt;
        }
    }
    const int64_t walk_end = next;
    if (record && !record->placed()) {
        whole = true;
        return std::nullopt;
    }
    copier.copy(subtree.end, old.count(), next);
    old.close();
    if (record) {
        record->record();
        if (!apply_record_changes(out, next, walk_first, walk_end, record->record_changes(),
                                  scan)) {
            whole = true; // a name the code page folds: its record cannot be found
            return std::nullopt;
        }
    }
    if (options.listener != nullptr) {
        options.listener->scan_progress(
            ScanProgress{ScanStage::formatting, "Formatting Tree...", next});
    }
    format_and_calc_sizes(out, letter, next, scan, [&] {
        if (options.listener != nullptr) {
            options.listener->scan_progress(
                ScanProgress{ScanStage::sizing, "Calculating Sizes...", next});
        }
    });
    if (const int code = replacement.commit(); code != io::ok) {
        result.message = "cannot replace the tree file " + replacement.native_path() + ": " +
                         replacement.failure_reason();
        return std::nullopt;
    }
    return next;
}

// The options of an update: those given, with the patterns that the drive's newest complete
// scan of root was made with in place of the given ones, so that the update leaves out what
// that scan left out; the given patterns (options_for_drive) when there is no such scan.
ScanOptions with_recorded_exclusion(char letter, const std::string& root,
                                    const ScanOptions& given) {
    ScanOptions options = options_for_drive(given, letter);
    options.drive_exclusions = nullptr; // decided here, for the full scan it may fall back on too
    if (!given.record_in_database) {
        return options;
    }
    std::string problem;
    const std::unique_ptr<ScanDatabase> database =
        ScanDatabase::open_for_reading(scan_database_path(), problem);
    if (database == nullptr) {
        return options;
    }
    const std::optional<ScanSummary> scan = newest_complete_scan(*database, letter, problem);
    if (scan && scan->root == root) {
        options.exclude = exclusion_of_options(scan->options);
    }
    return options;
}

// True when the exclusion leaves out the directory the names lead to, or one above it.
bool excluded_on_the_way(const std::vector<std::string>& names, const ScanOptions& options) {
    const PathExclusion exclusion(options.exclude);
    std::string dir;
    for (const std::string& name : names) {
        if (exclusion.excludes(dir, name)) {
            return true;
        }
        dir += (dir.empty() ? "" : "/") + name;
    }
    return false;
}

// Brings the subtree at target up to date: locates its records, plans the records kept around
// it and the database's record, rewrites the tree file and completes the record.
SubtreeUpdate update(char letter, const DrivePlace& target, bool must_be_gone,
                     const ScanOptions& given) {
    const ScanOptions options = with_recorded_exclusion(letter, target.root, given);
    SubtreeUpdate result;
    const std::vector<std::string>& names = target.names;
    const std::string native = native_of(target.root, names, names.size());
    const auto full_scan = [&]() {
        if (!scan_drive(letter, options)) {
            result.stopped = true;
            return result;
        }
        result.done = true;
        result.full_scan = true;
        result.walked = target.root;
        return result;
    };
    if (names.empty()) {
        if (must_be_gone) {
            result.message = native + ": the drive's root cannot be taken out of its scan";
            return result;
        }
        return full_scan();
    }
    if (!must_be_gone && excluded_on_the_way(names, options)) {
        // A full scan lists it, or the directory above it, with nothing below: so does this.
        return full_scan();
    }

    const Reached reached = reach(target.root, names);
    if (reached.link) {
        // The path itself is the link, or a directory above it is.
        const std::string link = native_of(target.root, names, *reached.link + 1);
        result.message = native + ": " + (link == native ? std::string() : link + " ") +
                         "is a symbolic link, which a rescan never follows";
        return result;
    }
    if (reached.levels.size() == names.size() && must_be_gone) {
        result.message = native + ": still there";
        return result;
    }

    TreeFile old;
    if (const int code = old.open(letter, true); code != io::ok) {
        result.message = "the tree file of drive " + std::string(1, letter) +
                         ": cannot be read (I/O code " + std::to_string(code) +
                         "); scan the drive first";
        return result;
    }
    if (old.count() <= 0) {
        result.message = "the tree file of drive " + std::string(1, letter) + ": is empty";
        return result;
    }

    const std::optional<SubtreeRecords> subtree = locate_subtree(old, letter, names, reached);
    if (!subtree) {
        return full_scan(); // nothing below the root to walk on its own
    }
    // The directory walked is the one checked, level by level, before anything is written:
    // never one that a name reaches again once a link may have taken its place.
    std::string problem;
    const OpenDirectory start(
        subtree->taken_out ? -1
                           : open_levels(target.root, names, reached, subtree->levels, problem));
    if (!subtree->taken_out && start.fd() < 0) {
        result.message = native + ": " + problem;
        return result;
    }
    RescanPlan plan = options.record_in_database
                          ? plan_rescan_record(letter, target.root, names, subtree->levels,
                                               old.modified_ns(), options)
                          : RescanPlan{};
    if (plan.needs_full_scan) {
        old.close();
        return full_scan();
    }
    std::unique_ptr<RescanRecord> record = std::move(plan.record);
    // An own size above 32 bits that the tree file hides (a directory of more than 2 GiB of
    // files with nothing below it) is taken from the base scan, which has every figure whole.
    std::set<std::string> hidden;
    std::optional<OwnSizes> sizes = plan_kept_own_sizes(old, *subtree, {}, hidden);
    if (!sizes && record) {
        const std::map<std::string, int64_t> given = record->record_own_sizes(hidden);
        std::set<std::string> still_hidden;
        if (given.size() == hidden.size()) {
            sizes = plan_kept_own_sizes(old, *subtree, given, still_hidden);
        }
    }
    if (!sizes) {
        record.reset(); // its scan is abandoned
        old.close();
        return full_scan();
    }
    bool whole = false;
    const std::optional<int64_t> written = rewrite_tree_file(
        letter, target, old, *subtree, start.fd(), *sizes, record.get(), options, result, whole);
    if (whole) {
        record.reset(); // its scan is abandoned
        old.close();
        return full_scan();
    }
    if (!written) {
        return result;
    }
    if (record) {
        record->finish();
    }
    if (options.listener != nullptr) {
        options.listener->scan_progress(ScanProgress{ScanStage::finished, "", *written});
    }
    result.done = true;
    // The new tree file and scan are in place: the views of the drive read them.
    drive_changes::tell(letter);
    return result;
}

} // namespace

// The path need not exist any more: update() then takes its records out or walks the nearest
// directory above it that has a record.
SubtreeUpdate rescan_subtree(char letter, const std::string& native_path,
                             const ScanOptions& options) {
    std::string error;
    const std::optional<DrivePlace> target = place_on_drive(letter, native_path, error);
    if (!target) {
        return SubtreeUpdate{false, error, "", false, 0};
    }
    return update(letter, *target, false, options);
}

// Refuses a directory that is still there, as well as the drive's root.
SubtreeUpdate remove_subtree(char letter, const std::string& native_path,
                             const ScanOptions& options) {
    std::string error;
    const std::optional<DrivePlace> target = place_on_drive(letter, native_path, error);
    if (!target) {
        return SubtreeUpdate{false, error, "", false, 0};
    }
    return update(letter, *target, true, options);
}

// The two parts of the result are separate: trash.moved can be true while update.done is false,
// which means that the directory was moved but the tree file was not brought up to date.
TrashedSubtree trash_subtree(char letter, const std::string& native_path,
                             const ScanOptions& options) {
    TrashedSubtree result;
    result.trash = move_to_trash(letter, native_path, {scan_database_path()});
    if (!result.trash.moved) {
        return result;
    }
    result.update = remove_subtree(letter, native_path, options);
    // A trash on the drive now holds the directory (and its information file): it is walked
    // again too, so that the tree file stays the one a full scan writes.
    const std::string trash_dir =
        result.trash.info_path.substr(0, result.trash.info_path.rfind("/info/"));
    std::string off_drive;
    // A trash outside the drive has no place in this tree file, so the reason given in off_drive
    // is dropped and the result of the removal stands. Otherwise the result of the second update
    // replaces that of the first.
    if (result.update.done && place_on_drive(letter, trash_dir, off_drive)) {
        result.update = rescan_subtree(letter, trash_dir, options);
    }
    return result;
}

#include "scan/dir_totals.h"

#include "db/scan_writer.h"
#include "platform/dir_search.h"
#include "platform/drives.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <sys/stat.h>

namespace {

constexpr uint8_t volume_label = 0x08;

} // namespace

bool is_counted_file(const DirEntry& entry) {
    if (entry.name == "." || entry.name == "..") {
        return false;
    }
    return entry.attr != volume_label && !is_recorded_directory(entry.attr);
}

namespace {

std::string native_of_dos_dir(std::string_view dos_dir) {
    if (dos_dir.size() > 2 && dos_dir.back() == '\\') {
        dos_dir.remove_suffix(1);
    }
    return native_path(dos_dir);
}

// Notes a failure to open or list a directory: most leave it empty, some end the scan.
void note_failure(int error, DirectorySummary& into) {
    if (into.failure == 0) {
        into.failure = listing_failure_code(error);
    }
}

// The flag of a directory that could not be opened or listed, by its errno.
int64_t failure_flag(int error) {
    switch (error) {
    case 0:
        return 0;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return directory_flags::vanished;
    default:
        return directory_flags::unreadable;
    }
}

// Sums the files of one listing as they are read: into the totals of the recorded directory
// and, with recording, into the database row of the listed directory.
class FileSums final : public FileTaker {
  public:
    FileSums(DirectorySummary& into, const RecordingFilter* recording, OwnFigures* own)
        : into_(into), recording_(recording), own_(own) {}

    void file(const ListedFile& file) override {
        into_.own_bytes = add_saturated(into_.own_bytes, file.size);
        ++into_.files;
        if (own_ == nullptr) {
            return;
        }
        own_->newest_mtime = std::max(own_->newest_mtime, file.mtime);
        own_->apparent = add_saturated(own_->apparent, file.size);
        own_->disk = add_saturated(own_->disk, file.disk);
        ++own_->files;
        const bool linked = file.links > 1;
        if (linked) {
            own_->extras().linked.push_back(LinkedFile{file.device, file.inode, file.size,
                                                       file.disk, std::string(file.native_name),
                                                       file.links, file.mtime});
        }
        if (file.size <= recording_->least_wanted_file.load(std::memory_order_relaxed)) {
            return;
        }
        FileCandidate candidate{std::string(file.native_name),
                                file.size,
                                file.disk,
                                file.mtime,
                                linked,
                                file.device,
                                file.inode};
        if (linked) {
            // Another name may have counted it before: the database decides.
            own_->extras().candidates.push_back(std::move(candidate));
            return;
        }
        // Only so many of a directory can be among the largest of the scan, however wide it is.
        if (best_.size() == ScanWriter::largest_files_kept) {
            if (!ranks_above(candidate, best_.front())) {
                return;
            }
            std::pop_heap(best_.begin(), best_.end(), ranks_above);
            best_.pop_back();
        }
        best_.push_back(std::move(candidate));
        std::push_heap(best_.begin(), best_.end(), ranks_above);
    }

    // Hands the candidates to the row, in listing order.
    void finish() {
        if (own_ == nullptr || (best_.empty() && own_->candidates().empty())) {
            return;
        }
        std::vector<FileCandidate>& candidates = own_->extras().candidates;
        std::move(best_.begin(), best_.end(), std::back_inserter(candidates));
        best_ = {};
        std::sort(candidates.begin(), candidates.end(),
                  [](const FileCandidate& a, const FileCandidate& b) {
                      return native_name_order(a.native_name, b.native_name);
                  });
    }

  private:
    // The order of the database's largest files within one directory; the heap's front is the
    // candidate that gives way first.
    static bool ranks_above(const FileCandidate& a, const FileCandidate& b) {
        return a.apparent != b.apparent ? a.apparent > b.apparent : a.native_name < b.native_name;
    }

    DirectorySummary& into_;
    const RecordingFilter* recording_;
    OwnFigures* own_;
    std::vector<FileCandidate> best_;
};

ListedDir listed_dir_of(const SubdirList& list, const SubdirList::Item& item) {
    ListedDir dir;
    dir.attr = item.attr;
    dir.mount_point = item.mount_point;
    dir.excluded = item.excluded;
    dir.disk = item.disk;
    dir.mtime = item.mtime;
    dir.device = list.device_of(item);
    dir.inode = item.inode;
    dir.mode = item.mode;
    return dir;
}

// Starts the database row of a directory from what its parent's listing gave of it.
OwnFigures& begin_own(DirectorySummary& into, int depth, const std::string& name, uint8_t attr,
                      const ListedDir& self) {
    OwnFigures& own = into.own.emplace_back();
    own.depth = depth;
    if (!name.empty()) {
        own.extras().native_name = name;
    }
    own.attr = attr;
    own.disk = self.disk;
    own.newest_mtime = self.mtime;
    own.device = self.device;
    own.inode = self.inode;
    return own;
}

// Lists the open directory fd, described by self, into the totals and, with recording, into the
// database row that begin_own starts at depth with name and attr; gives its subdirectories.
// What a listing needs besides the directory: the threads that examine wide ones, the bind
// mounts, the exclusion.
struct ListingAids {
    StatSplitter* splitter = nullptr;
    const SameDeviceMounts* mounts = nullptr;
    const PathExclusion* exclusion = nullptr;
};

SubdirList list_into(int fd, const ListedDir& self, DirectorySummary& into,
                     RecordingFilter* recording, int depth, const std::string& name, uint8_t attr,
                     const std::string& relative_path, const ListingAids& aids) {
    OwnFigures* own = recording != nullptr ? &begin_own(into, depth, name, attr, self) : nullptr;
    FileSums sums(into, recording, own);
    int error = 0;
    bool refused = false;
    SubdirList subdirs =
        list_subdirectories_fd(fd, self.device, sums, error, refused, aids.splitter, aids.mounts,
                               aids.exclusion, relative_path);
    sums.finish();
    into.may_be_refused = into.may_be_refused || refused;
    if (own != nullptr) {
        own->flags |= failure_flag(error);
        // Listed but not entered (read without search permission): nothing it holds could be
        // examined, so its listing was not read, though the names were.
        if (refused) {
            own->flags |= directory_flags::unreadable;
        }
        for (const SubdirList::Item& item : subdirs.items) {
            if (!item.excluded) {
                own->newest_mtime = std::max(own->newest_mtime, item.mtime);
            }
        }
    }
    note_failure(error, into);
    return subdirs;
}

// A subdirectory to walk below one too deep for a record.
struct DeepSubdir {
    std::string name;
    ListedDir self;
    std::string relative_path; ///< below the cursor's base
};

// The relative path of name in the directory at dir.
std::string path_below(const std::string& dir, std::string_view name) {
    return dir.empty() ? std::string(name) : dir + "/" + std::string(name);
}

// Adds the entries of the open directory fd to the totals, and with recording its row at depth
// (below the summarized directory); gives the subdirectories below it that are walked too.
std::vector<DeepSubdir> add_listing(int fd, DirectorySummary& into, RecordingFilter* recording,
                                    int depth, const DeepSubdir& dir, const ListingAids& aids) {
    std::vector<DeepSubdir> subdirs;
    const SubdirList listed = list_into(fd, dir.self, into, recording, depth, dir.name,
                                        dir.self.attr, dir.relative_path, aids);
    for (size_t i = 0; i < listed.size(); ++i) {
        const SubdirList::Item& item = listed.items[i];
        if ((!item.mount_point && !item.excluded) || recording != nullptr) {
            subdirs.push_back(DeepSubdir{std::string(listed.native_name(i)),
                                         listed_dir_of(listed, item),
                                         path_below(dir.relative_path, listed.native_name(i))});
        }
    }
    // Walked from the back: reversed, so that the database rows come in listing order.
    std::reverse(subdirs.begin(), subdirs.end());
    return subdirs;
}

// The database row of a directory that the walk does not list: a mount point (nothing of it
// counts, as it belongs to another file system), an excluded one (nothing of it counts, as du
// --exclude leaves it out), or one that could not be opened (its own
// blocks count, as its parent's listing gave them).
void add_unlisted_own(DirectorySummary& into, int depth, const DeepSubdir& dir, int64_t flags) {
    OwnFigures& own = begin_own(into, depth, dir.name, dir.self.attr, ListedDir{});
    own.flags = flags;
    if ((flags & (directory_flags::mount_point | directory_flags::excluded)) == 0) {
        own.disk = dir.self.disk;
    }
}

// Adds everything below a directory too deep for a record, the subdirectory of the cursor's
// directory, to the totals of its recorded ancestor. An explicit stack, since such a subtree may
// be nested arbitrarily deep; the cursor goes down and comes back up with it.
void add_unrecorded_subtree(DirCursor& cursor, const DeepSubdir& dir, DirectorySummary& into,
                            RecordingFilter* recording, const ListingAids& aids) {
    const size_t start_depth = cursor.depth();
    if (dir.self.mount_point) {
        add_unlisted_own(into, 1, dir, directory_flags::mount_point);
        return;
    }
    if (dir.self.excluded) {
        add_unlisted_own(into, 1, dir, directory_flags::excluded);
        return;
    }
    const int top = cursor.enter(dir.name);
    if (top < 0) {
        const int error = errno;
        note_failure(error, into);
        if (recording != nullptr) {
            add_unlisted_own(into, 1, dir, failure_flag(error));
        }
        return;
    }
    std::vector<std::vector<DeepSubdir>> pending;
    pending.push_back(add_listing(top, into, recording, 1, dir, aids));
    while (!pending.empty() && into.failure == 0) {
        std::vector<DeepSubdir>& level = pending.back();
        if (level.empty()) {
            pending.pop_back();
            cursor.leave();
            continue;
        }
        const DeepSubdir next = std::move(level.back());
        level.pop_back();
        const int depth = static_cast<int>(pending.size()) + 1;
        if (next.self.mount_point) {
            add_unlisted_own(into, depth, next, directory_flags::mount_point);
            continue;
        }
        if (next.self.excluded) {
            add_unlisted_own(into, depth, next, directory_flags::excluded);
            continue;
        }
        const int fd = cursor.enter(next.name);
        if (fd < 0) {
            const int error = errno;
            note_failure(error, into);
            if (recording != nullptr) {
                add_unlisted_own(into, depth, next, failure_flag(error));
            }
            continue;
        }
        pending.push_back(add_listing(fd, into, recording, depth, next, aids));
    }
    while (cursor.depth() > start_depth) {
        cursor.leave();
    }
}

} // namespace

RecordedSubdir RecordedSubdirs::make(size_t i) const {
    if (i < given.size()) {
        return given[i];
    }
    const size_t k = kept[i - given.size()];
    RecordedSubdir dir{dos_base, relative_base, listed_dir_of(listing, listing.items[k])};
    dir.dos_path += listing.dos_name(k);
    dir.relative_path += listing.native_name(k);
    return dir;
}

int64_t dir_size(std::string_view dos_dir) {
    const std::string native = native_of_dos_dir(dos_dir);
    int64_t total = 0;
    if (!native.empty()) {
        for (const DirEntry& entry : list_directory(native, false)) {
            total = add_saturated(total, entry.size);
        }
    }
    return total;
}

int64_t count_files(std::string_view dos_dir) {
    const std::string native = native_of_dos_dir(dos_dir);
    int64_t files = 0;
    if (!native.empty()) {
        for (const DirEntry& entry : list_directory(native, false)) {
            files += is_counted_file(entry) ? 1 : 0;
        }
    }
    return files;
}

DirectorySummary summarize_directory(const std::string& dos_dir, const std::string& relative_path,
                                     const ListedDir& self, DirCursor& cursor,
                                     RecordingFilter* recording, StatSplitter* splitter,
                                     const SameDeviceMounts* mounts,
                                     const PathExclusion* exclusion) {
    const ListingAids aids{splitter, mounts, exclusion};
    DirectorySummary summary;
    // Read and search for everyone: nothing but a refusal of the system met below can make it
    // unreadable.
    constexpr uint32_t open_to_all = S_IRUSR | S_IXUSR | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
    summary.may_be_refused = (self.mode & open_to_all) != open_to_all;
    const int fd = cursor.move_to(relative_path);
    if (fd < 0) {
        const int error = errno;
        summary.may_be_refused = true;
        note_failure(error, summary);
        if (recording != nullptr) {
            OwnFigures& own = summary.own.emplace_back();
            own.flags = failure_flag(error);
            own.disk = self.disk;
        }
        return summary;
    }
    SubdirList subdirs = list_into(fd, self, summary, recording, 0, "", 0, relative_path, aids);
    const std::string base = dos_dir.ends_with('\\') ? dos_dir : dos_dir + "\\";
    for (size_t i = 0; i < subdirs.size(); ++i) {
        const SubdirList::Item& item = subdirs.items[i];
        if (base.size() + item.dos_length <= max_record_path) {
            summary.subdirs.kept.push_back(static_cast<uint32_t>(i));
        } else if ((!item.mount_point && !item.excluded) || recording != nullptr) {
            add_unrecorded_subtree(cursor,
                                   DeepSubdir{std::string(subdirs.native_name(i)),
                                              listed_dir_of(subdirs, item),
                                              path_below(relative_path, subdirs.native_name(i))},
                                   summary, recording, aids);
        }
    }
    if (!summary.subdirs.kept.empty()) {
        summary.subdirs.dos_base = base;
        summary.subdirs.relative_base = relative_path.empty() ? "" : relative_path + "/";
        summary.subdirs.listing = std::move(subdirs);
    }
    return summary;
}

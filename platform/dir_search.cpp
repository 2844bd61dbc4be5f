#include "platform/dir_search.h"

#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/io_codes.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>

namespace {

// The head of a record that getdents64 fills (glibc declares no type for it); the name, ended
// by a zero byte, follows the type byte.
struct DirentHead {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
};
// The name starts at byte 19 (8 + 8 + 2 + 1). sizeof(DirentHead) would include the padding at its
// end and point past the first characters.
constexpr size_t dirent_name_offset = offsetof(DirentHead, d_type) + 1;

} // namespace

// Letters are folded to lower case, so '_' (0x5F) sorts before them. "ab" comes before "AB1"
// because it is shorter, and "README" before "Readme" by the final byte comparison. Two different
// names never compare equal, so the sorted order does not depend on the order in which the
// directory was read.
bool native_name_order(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') {
            ca = static_cast<unsigned char>(ca + 32);
        }
        if (cb >= 'A' && cb <= 'Z') {
            cb = static_cast<unsigned char>(cb + 32);
        }
        if (ca != cb) {
            return ca < cb;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

namespace {

uint8_t attribute_of(std::string_view name, const struct stat& st) {
    return attribute_of_mode(name, static_cast<uint32_t>(st.st_mode));
}

} // namespace

uint8_t attribute_of_mode(std::string_view name, uint32_t mode) {
    uint8_t attr = 0;
    if (S_ISDIR(mode)) {
        attr |= attr_bits::directory;
    } else if (S_ISREG(mode)) {
        attr |= attr_bits::archive;
    } else if (!S_ISLNK(mode)) {
        attr |= attr_bits::system;
    }
    if (!name.empty() && name[0] == '.') {
        attr |= attr_bits::hidden;
    }
    if ((mode & S_IWUSR) == 0 && !S_ISLNK(mode)) {
        attr |= attr_bits::read_only;
    }
    return attr;
}

namespace {

// What the examination of one entry gave.
void examined(std::string_view raw, int result, const struct stat& st, int& error, bool& refused,
              const auto& take) {
    if (result != 0) {
        // result is 0 or the errno of the stat. Only an errno that listing_failure_code maps to a
        // code, such as EIO, reaches error; ENOENT merely drops the entry. Neither stops the
        // listing, and refused, once set, stays set.
        if (listing_failure_code(result) != 0) {
            error = result;
        }
        refused = refused || result == EACCES || result == EPERM;
        return; // vanished between the listing and the stat
    }
    take(raw, st);
}

// Reads the raw entries of an open directory with getdents64 from where its descriptor stands,
// one name at a time, without "." and "..". One thread at a time reads it.
class RawEntries {
  public:
    explicit RawEntries(int dir_fd) : fd_(dir_fd) {}

    // The next name, ended by a zero byte; nullptr at the end of the listing or once a read
    // failed (error() then says why).
    const char* next() {
        while (true) {
            if (offset_ == filled_) {
                if (ended_) {
                    return nullptr;
                }
                const long n = syscall(SYS_getdents64, fd_, buffer_, sizeof buffer_);
                if (n <= 0) {
                    error_ = n < 0 ? errno : 0; // a read error ends the listing
                    ended_ = true;
                    return nullptr;
                }
                filled_ = n;
                offset_ = 0;
            }
            DirentHead head;
            std::memcpy(&head, buffer_ + offset_, dirent_name_offset);
            const char* raw = buffer_ + offset_ + dirent_name_offset;
            offset_ += head.d_reclen;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) {
                continue;
            }
            return raw;
        }
    }
    bool ended() const { return ended_; }
    int error() const { return error_; }

  private:
    int fd_;
    alignas(8) char buffer_[32768];
    long filled_ = 0;
    long offset_ = 0;
    bool ended_ = false;
    int error_ = 0;
};

// The names of a wide directory that wait for examination on the splitter's threads.
class WaitingNames {
  public:
    // A full batch makes 16384 / 512 = 32 jobs.
    static constexpr size_t most = 16384; // examined together
    static constexpr size_t per_job = 512;

    bool empty() const { return starts_.empty(); }
    bool full() const { return starts_.size() == most; }
    void add(const char* raw) {
        starts_.push_back(names_.size());
        names_.append(raw, std::strlen(raw) + 1);
    }
    // Adds the names that come next in the listing until it is full or the listing ended.
    void fill(RawEntries& entries) {
        while (!full()) {
            const char* raw = entries.next();
            if (raw == nullptr) {
                return;
            }
            add(raw);
        }
    }
    // The jobs that examine the names: per_job names each.
    size_t jobs() const { return (starts_.size() + per_job - 1) / per_job; }
    void prepare() {
        stats_.resize(starts_.size());
        results_.assign(starts_.size(), 0);
    }
    // One job of prepare()d names; any thread.
    void examine_job(int dir_fd, size_t job) {
        const size_t n = starts_.size();
        for (size_t i = job * per_job; i < std::min(n, (job + 1) * per_job); ++i) {
            if (fstatat(dir_fd, names_.data() + starts_[i], &stats_[i], AT_SYMLINK_NOFOLLOW) != 0) {
                results_[i] = errno;
            }
        }
    }
    // Hands the examined names to take in their order, and empties the list.
    void hand_over(int& error, bool& refused, const auto& take) {
        for (size_t i = 0; i < starts_.size(); ++i) {
            const char* raw = names_.data() + starts_[i];
            examined(std::string_view(raw), results_[i], stats_[i], error, refused, take);
        }
        names_.clear();
        starts_.clear();
    }

  private:
    std::string names_; // each ended by a zero byte
    std::vector<size_t> starts_;
    std::vector<struct stat> stats_;
    std::vector<int> results_;
};

// Stats each entry of an open directory from where its descriptor stands; each examined entry
// goes to take(name, stat), in the order of the raw listing. With a splitter, the entries of a
// wide directory beyond the first few thousand are examined on its threads, in lists of
// WaitingNames::most names; while the splitter's threads examine one list, this thread reads
// the names of the next, so that the listing and the examination overlap.
template <typename Take>
void read_entries(int dir_fd, int& error, bool& refused, Take&& take,
                  StatSplitter* splitter = nullptr) {
    constexpr size_t examined_alone = 4096;
    RawEntries entries(dir_fd);
    size_t seen = 0;
    while (splitter == nullptr || seen < examined_alone) {
        const char* raw = entries.next();
        if (raw == nullptr) {
            break;
        }
        ++seen;
        struct stat st {};
        const int result = fstatat(dir_fd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0 ? errno : 0;
        examined(std::string_view(raw), result, st, error, refused, take);
    }
    // A failed read is told where it came in the listing: after the entries read before it.
    bool read_error_told = false;
    if (splitter != nullptr && !entries.ended()) {
        WaitingNames lists[2];
        size_t current = 0;
        lists[current].fill(entries);
        while (!lists[current].empty()) {
            WaitingNames& examining = lists[current];
            WaitingNames& next = lists[1 - current];
            examining.prepare();
            // This thread reads the next names, when there are any, as the others examine
            // these.
            const bool reading = !entries.ended();
            splitter->run_beside(
                examining.jobs(), [&](size_t job) { examining.examine_job(dir_fd, job); },
                [&] {
                    if (reading) {
                        next.fill(entries);
                    }
                });
            if (!reading && entries.error() != 0) {
                error = entries.error(); // the read that ended this list failed
                read_error_told = true;
            }
            examining.hand_over(error, refused, take);
            current = 1 - current;
        }
    }
    if (!read_error_told && entries.error() != 0) {
        error = entries.error();
    }
}

// Leaves entry.name empty: a unique DOS name can be given only once the whole listing is known, in
// name_in_listing_order.
DirEntry entry_of(std::string_view raw, const struct stat& st, dev_t own_device) {
    DirEntry entry;
    entry.native_name = raw;
    entry.attr = attribute_of(entry.native_name, st);
    entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
    entry.mount_point = S_ISDIR(st.st_mode) && st.st_dev != own_device;
    // st_blocks counts units of 512 bytes whatever the block size of the file system.
    entry.disk = static_cast<int64_t>(st.st_blocks) * 512;
    entry.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
    entry.device = static_cast<uint64_t>(st.st_dev);
    entry.inode = static_cast<uint64_t>(st.st_ino);
    entry.links = static_cast<uint64_t>(st.st_nlink);
    entry.mode = static_cast<uint32_t>(st.st_mode);
    return entry;
}

// Starts at the descriptor's current position, so a caller that has read from it before must
// rewind it. error is written only on failure and must be 0 on entry.
std::vector<DirEntry> read_all_entries(int dir_fd, dev_t own_device, int& error) {
    std::vector<DirEntry> found;
    bool refused = false;
    read_entries(dir_fd, error, refused, [&](std::string_view raw, const struct stat& st) {
        found.push_back(entry_of(raw, st, own_device));
    });
    return found;
}

} // namespace

// Sorts the entries into listing order and gives each its DOS name, unique byte for byte.
void name_in_listing_order(std::vector<DirEntry>& found) {
    // Sorting comes first because the order decides who keeps the unsuffixed name. "a?b" sorts
    // before "a\b", and both convert to "a?b": the first keeps it and the second becomes "a?b~2".
    std::sort(found.begin(), found.end(), [](const DirEntry& a, const DirEntry& b) {
        return native_name_order(a.native_name, b.native_name);
    });
    std::unordered_set<std::string> given;
    for (DirEntry& entry : found) {
        std::string dos = cp437_from_utf8(entry.native_name);
        if (given.count(dos) != 0) {
            // Counts up past names already given: when "a?b" and "a?b~2" are both taken, the
            // result is "a?b~3". A later entry whose own name equals a suffixed one gets a further
            // suffix, such as "A~2~2".
            for (int k = 2;; ++k) {
                std::string candidate = dos + "~" + std::to_string(k);
                if (given.count(candidate) == 0) {
                    dos = candidate;
                    break;
                }
            }
        }
        given.insert(dos);
        entry.name = std::move(dos);
    }
}

namespace {

// A DOS name without its unique suffixes ("A~2~3" becomes "A"): names with different stems
// never take part in each other's suffixes.
std::string_view dos_stem(std::string_view dos) {
    while (true) {
        const size_t tilde = dos.rfind('~');
        // Only a '~' followed by nothing but digits, at least one, counts as a suffix: "A~" and
        // "A~x" are their own stems.
        if (tilde == std::string_view::npos || tilde + 1 == dos.size() ||
            dos.find_first_not_of("0123456789", tilde + 1) != std::string_view::npos) {
            return dos;
        }
        dos = dos.substr(0, tilde);
    }
}

// The hash of a native name's DOS stem; the DOS name is the native name itself for plain ASCII.
bool plain(std::string_view native);

// Equal stems always give equal hashes. Different stems may collide, which costs
// list_subdirectories_fd a needless second read but never a wrong name.
uint64_t stem_hash(std::string_view native) {
    if (plain(native)) {
        return std::hash<std::string_view>()(dos_stem(native));
    }
    const std::string dos = cp437_from_utf8(native);
    return std::hash<std::string_view>()(dos_stem(dos));
}

SubdirList::Item item_of(const DirEntry& entry) {
    SubdirList::Item item;
    item.attr = entry.attr;
    item.mount_point = entry.mount_point;
    item.mode = static_cast<uint16_t>(entry.mode);
    item.disk = entry.disk;
    item.mtime = entry.mtime;
    item.inode = entry.inode;
    return item;
}

void add_subdir(SubdirList& subdirs, std::string_view raw, const struct stat& st,
                dev_t own_device) {
    SubdirList::Item& item = subdirs.items.emplace_back();
    item.native_at = static_cast<uint32_t>(subdirs.names.size());
    item.native_length = static_cast<uint16_t>(raw.size());
    item.dos_at = item.native_at;
    item.dos_length = item.native_length;
    item.attr = attribute_of(raw, st);
    item.mount_point = st.st_dev != own_device;
    item.mode = static_cast<uint16_t>(st.st_mode);
    item.disk = static_cast<int64_t>(st.st_blocks) * 512;
    item.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
    item.inode = static_cast<uint64_t>(st.st_ino);
    subdirs.names += raw;
}

// The backslash is excluded although it is ASCII, because the conversion turns it into '?'.
bool plain(std::string_view native) {
    return std::all_of(native.begin(), native.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\'; });
}

// Sorts the subdirectories into listing order and gives each its DOS name, as
// name_in_listing_order does for a whole listing: a plain ASCII name is its own, and as the
// native names are unique, so are they when every name is plain.
void name_subdirs_in_listing_order(SubdirList& subdirs) {
    // Only the items move; their offsets keep pointing at the same places in names, which stays
    // unchanged during the sort.
    std::sort(subdirs.items.begin(), subdirs.items.end(),
              [&](const SubdirList::Item& a, const SubdirList::Item& b) {
                  const std::string_view names(subdirs.names);
                  return native_name_order(names.substr(a.native_at, a.native_length),
                                           names.substr(b.native_at, b.native_length));
              });
    bool all_plain = true;
    for (size_t i = 0; i < subdirs.size() && all_plain; ++i) {
        all_plain = plain(subdirs.native_name(i));
    }
    if (all_plain) {
        return;
    }
    // One name that is not plain sends all of them through here, the plain ones included, because
    // a converted name may collide with a plain one.
    std::unordered_set<std::string> given;
    for (size_t i = 0; i < subdirs.size(); ++i) {
        // A string of its own, not a view: appending to names below may move the buffer that
        // native_name points into.
        std::string dos = cp437_from_utf8(subdirs.native_name(i));
        if (given.count(dos) != 0) {
            for (int k = 2;; ++k) {
                std::string candidate = dos + "~" + std::to_string(k);
                if (given.count(candidate) == 0) {
                    dos = candidate;
                    break;
                }
            }
        }
        SubdirList::Item& item = subdirs.items[i];
        item.dos_at = static_cast<uint32_t>(subdirs.names.size());
        item.dos_length = static_cast<uint16_t>(dos.size());
        subdirs.names += dos;
        given.insert(std::move(dos));
    }
}

} // namespace

int listing_failure_code(int error) {
    switch (error) {
    case EMFILE:
    case ENFILE:
        return io::too_many_open_files;
    case ENOMEM:
        return io::not_enough_memory;
    case EIO:
        return io::read_error;
    // EACCES, ENOENT and ENOTDIR end up here, as does 0.
    default:
        return io::ok;
    }
}

std::vector<DirEntry> list_directory_fd(int dir_fd, bool with_dots, int* error,
                                        ListedSelf* listed_self) {
    std::vector<DirEntry> entries;
    int failure = 0;
    if (error != nullptr) {
        *error = 0;
    }
    struct stat self {};
    // fstat supplies the device that mount points are compared with. The rewind is needed because
    // getdents64 continues from the descriptor's position and would return nothing after an
    // earlier full read.
    if (fstat(dir_fd, &self) != 0 || lseek(dir_fd, 0, SEEK_SET) < 0) {
        if (error != nullptr) {
            *error = errno;
        }
        return entries;
    }
    if (listed_self != nullptr) {
        listed_self->disk = static_cast<int64_t>(self.st_blocks) * 512;
        listed_self->mtime = static_cast<int64_t>(self.st_mtim.tv_sec);
        listed_self->device = static_cast<uint64_t>(self.st_dev);
        listed_self->inode = static_cast<uint64_t>(self.st_ino);
    }
    std::vector<DirEntry> found = read_all_entries(dir_fd, self.st_dev, failure);
    if (error != nullptr) {
        *error = failure;
    }
    // Names are given before "." and ".." are added, so those two take no part in the sorting or
    // the suffixes and always come first.
    name_in_listing_order(found);
    if (with_dots) {
        for (const char* dots : {".", ".."}) {
            DirEntry entry;
            entry.name = dots;
            entry.native_name = dots;
            entry.attr = attr_bits::directory;
            entries.push_back(std::move(entry));
        }
    }
    entries.reserve(entries.size() + found.size());
    std::move(found.begin(), found.end(), std::back_inserter(entries));
    return entries;
}

SubdirList list_subdirectories_fd(int dir_fd, uint64_t own_device, FileTaker& files, int& error,
                                  bool& refused, StatSplitter* splitter,
                                  const SameDeviceMounts* mounts, const PathExclusion* exclusion,
                                  std::string_view relative_dir) {
    if (mounts != nullptr && mounts->empty()) {
        mounts = nullptr;
    }
    if (exclusion != nullptr && exclusion->empty()) {
        exclusion = nullptr;
    }
    const auto excluded = [&](std::string_view name) {
        return exclusion != nullptr && exclusion->excludes(relative_dir, name);
    };
    error = 0;
    SubdirList subdirs;
    subdirs.device = own_device;
    // The stems of the files' DOS names, to tell whether a file could take part in the unique
    // suffix of a subdirectory; usually none does.
    std::vector<uint64_t> file_stems;
    read_entries(
        dir_fd, error, refused,
        [&](std::string_view raw, const struct stat& st) {
            if (S_ISDIR(st.st_mode)) {
                add_subdir(subdirs, raw, st, static_cast<dev_t>(own_device));
                if (mounts != nullptr &&
                    mounts->is_mount_point(dir_fd, raw, st.st_dev, st.st_ino)) {
                    subdirs.items.back().mount_point = true;
                }
                if (excluded(raw)) {
                    subdirs.items.back().excluded = true;
                }
                return;
            }
            if (excluded(raw)) {
                return;
            }
            ListedFile file;
            file.native_name = raw;
            file.attr = attribute_of(raw, st);
            file.size = static_cast<int64_t>(st.st_size);
            file.disk = static_cast<int64_t>(st.st_blocks) * 512;
            file.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
            file.device = static_cast<uint64_t>(st.st_dev);
            file.inode = static_cast<uint64_t>(st.st_ino);
            file.links = static_cast<uint64_t>(st.st_nlink);
            files.file(file);
            file_stems.push_back(stem_hash(raw));
        },
        splitter);
    if (subdirs.empty()) {
        return subdirs;
    }
    bool shared_stem = false;
    if (!file_stems.empty()) {
        std::vector<uint64_t> subdir_stems;
        subdir_stems.reserve(subdirs.size());
        for (size_t i = 0; i < subdirs.size(); ++i) {
            subdir_stems.push_back(stem_hash(subdirs.native_name(i)));
        }
        std::sort(subdir_stems.begin(), subdir_stems.end());
        shared_stem = std::any_of(file_stems.begin(), file_stems.end(), [&](uint64_t h) {
            return std::binary_search(subdir_stems.begin(), subdir_stems.end(), h);
        });
        file_stems = {};
    }
    if (!shared_stem) {
        name_subdirs_in_listing_order(subdirs);
        return subdirs;
    }
    // A file may change a subdirectory's DOS name: the names come from the whole listing, read
    // once more from its start.
    int again = 0;
    if (lseek(dir_fd, 0, SEEK_SET) < 0) {
        error = errno;
        return {};
    }
    std::vector<DirEntry> all = read_all_entries(dir_fd, static_cast<dev_t>(own_device), again);
    if (again != 0) {
        error = again;
    }
    if (exclusion != nullptr) {
        std::erase_if(all, [&](const DirEntry& entry) {
            return (entry.attr & attr_bits::directory) == 0 && excluded(entry.native_name);
        });
    }
    name_in_listing_order(all);
    subdirs = SubdirList{};
    subdirs.device = own_device;
    for (const DirEntry& entry : all) {
        if ((entry.attr & attr_bits::directory) != 0) {
            SubdirList::Item& item = subdirs.items.emplace_back(item_of(entry));
            if (mounts != nullptr &&
                mounts->is_mount_point(dir_fd, entry.native_name, entry.device, entry.inode)) {
                item.mount_point = true;
            }
            item.excluded = excluded(entry.native_name);
            item.native_at = static_cast<uint32_t>(subdirs.names.size());
            item.native_length = static_cast<uint16_t>(entry.native_name.size());
            subdirs.names += entry.native_name;
            item.dos_at = static_cast<uint32_t>(subdirs.names.size());
            item.dos_length = static_cast<uint16_t>(entry.name.size());
            subdirs.names += entry.name;
        }
    }
    return subdirs;
}

// native_dir itself may be a symbolic link to a directory, as the open lacks O_NOFOLLOW; links
// among its entries are still reported as links. An empty result can mean an empty directory or a
// failure, as the errno is not passed on.
std::vector<DirEntry> list_directory(const std::string& native_dir, bool with_dots) {
    int fd = open(native_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    auto entries = list_directory_fd(fd, with_dots);
    close(fd);
    return entries;
}

// "C:\A\*.*" is cut to "C:\A\" and then to "C:\A", which is listed with "." and "..". "C:\*.*" is
// cut to "C:", recognised as a root and listed without them.
bool DirSearch::find_first(std::string_view pattern, uint8_t attr_mask, DirEntry& entry) {
    entries_.clear();
    next_ = 0;
    mask_ = attr_mask;
    std::string_view dir = pattern;
    // The length test must come first: for a shorter pattern size() - 3 would wrap around and
    // substr would throw.
    if (dir.size() >= 3 && dir.substr(dir.size() - 3) == "*.*") {
        dir.remove_suffix(3);
    }
    if (!dir.empty() && dir.back() == '\\') {
        dir.remove_suffix(1);
    }
    bool is_root = dir.size() == 2 && dir[1] == ':';
    std::string native = native_path(dir);
    // entries_ was cleared above, so find_next also returns false after this failure instead of
    // continuing an earlier search.
    if (native.empty()) {
        return false;
    }
    entries_ = list_directory(native, !is_root);
    return find_next(entry);
}

bool DirSearch::find_next(DirEntry& entry) {
    const uint8_t special = attr_bits::hidden | attr_bits::system | attr_bits::directory;
    while (next_ < entries_.size()) {
        const DirEntry& candidate = entries_[next_++];
        // With mask 0x10 a hidden directory (0x12) leaves 0x02 and is skipped, while a plain one
        // (0x10) leaves 0 and is reported. The read-only and archive bits never exclude an entry;
        // "." and ".." need the directory bit in the mask like any directory.
        if ((candidate.attr & special & ~mask_) == 0) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

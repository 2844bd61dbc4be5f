#include "scan/dir_listing.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

rlim_t open_file_limit() {
    rlimit limit{};
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
}

// The fewest descriptors a cursor keeps: the directory it lists and a few above it, so that
// coming back up rarely opens a path again.
constexpr rlim_t least_per_cursor = 4;
// The most a cursor keeps, however high the limit: the deepest half of it spans the depth of
// nearly every tree, and deeper down its anchors bring it back in a few openings, so that
// more would hold descriptors for little.
constexpr rlim_t most_per_cursor = 64;

size_t descriptors_per_cursor(int threads) {
    const rlim_t share = open_file_limit() / 2 / static_cast<rlim_t>(threads + 1);
    return static_cast<size_t>(std::clamp<rlim_t>(share, least_per_cursor, most_per_cursor));
}

} // namespace

int threads_within_file_limit(int threads) {
    const rlim_t cursors = open_file_limit() / 2 / least_per_cursor;
    return static_cast<int>(
        std::min<rlim_t>(static_cast<rlim_t>(threads), std::max<rlim_t>(cursors, 2) - 1));
}

ListingBase open_listing_base(const std::string& native_dir, int threads,
                              RecordingFilter* recording, ListedDir& self,
                              std::shared_ptr<const PathExclusion> exclusion) {
    const int fd = open(native_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return listing_base_at(fd, fd < 0 ? errno : 0, threads, recording, self, std::move(exclusion));
}

ListingBase listing_base_at(int fd, int error, int threads, RecordingFilter* recording,
                            ListedDir& self, std::shared_ptr<const PathExclusion> exclusion) {
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0) {
        self.mode = static_cast<uint32_t>(st.st_mode);
        self.disk = static_cast<int64_t>(st.st_blocks) * 512;
        self.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
        self.device = static_cast<uint64_t>(st.st_dev);
        self.inode = static_cast<uint64_t>(st.st_ino);
    }
    return {fd,
            error,
            descriptors_per_cursor(std::max(threads, 0)),
            recording,
            std::make_shared<const SameDeviceMounts>(SameDeviceMounts::below(fd)),
            exclusion != nullptr && !exclusion->empty() ? std::move(exclusion) : nullptr};
}

void close_listing_base(const ListingBase& base) {
    if (base.fd >= 0) {
        close(base.fd);
    }
}

DirectorySummary list_recorded_subdir(const RecordedSubdir& dir, DirCursor& cursor,
                                      const ListingBase& base, StatSplitter* splitter) {
    if (dir.self.mount_point) {
        DirectorySummary summary;
        summary.may_be_refused = true; // not listed: the watch looks itself
        if (base.recording != nullptr) {
            summary.own.emplace_back().flags = directory_flags::mount_point;
        }
        return summary;
    }
    if (dir.self.excluded) {
        DirectorySummary summary;
        summary.may_be_refused = false; // never read, so nothing refused it
        if (base.recording != nullptr) {
            summary.own.emplace_back().flags = directory_flags::excluded;
        }
        return summary;
    }
    return summarize_directory(dir.dos_path, dir.relative_path, dir.self, cursor, base.recording,
                               splitter, base.mounts.get(), base.exclusion.get());
}

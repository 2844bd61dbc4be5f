/*
 * Walks a directory tree through descriptors, holding the path as two parallel arrays, a name and
 * a descriptor per level, where −1 marks a directory closed to save descriptors. Going down
 * appends a level and then closes what need not stay open; going up just drops the last level, so
 * current() may have to reopen several names before it can answer. move_to combines these and
 * walks only where the old and new paths differ.
 */
#include "platform/dir_cursor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int open_below(int parent_fd, const std::string& name) {
    // O_NOFOLLOW guards the last component only, so name must be a single component without '/'.
    return openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

DirCursor::DirCursor(int base_fd, size_t limit, int base_error)
    : base_(base_fd), base_error_(base_error), window_(std::max<size_t>(limit / 2, 2)),
      anchors_(std::max<size_t>(limit - std::min(limit, window_), 1)) {}

DirCursor::~DirCursor() {
    for (int fd : fds_) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool DirCursor::kept(size_t level) const {
    return level + window_ >= names_.size() || (level + 1) % spacing_ == 0;
}

void DirCursor::give_up_what_is_not_kept() {
    if (names_.size() <= window_) {
        return;
    }
    // Anchors stand at every spacing-th level above the window; when they would be too many,
    // every other one goes.
    while ((names_.size() - window_) / spacing_ > anchors_) {
        // With window_ 4 and anchors_ 4, depth 9 gives 5 / 1 > 4: the spacing becomes 2, levels 1
        // and 3 stay open, and 0, 2 and 4 are closed. The spacing never shrinks again, even when
        // the cursor goes back up.
        spacing_ *= 2;
        for (size_t level = 0; level + window_ < names_.size(); ++level) {
            if (fds_[level] >= 0 && !kept(level)) {
                close(fds_[level]);
                fds_[level] = -1;
            }
        }
    }
    // The level that has just left the window.
    const size_t left = names_.size() - window_ - 1;
    if (fds_[left] >= 0 && !kept(left)) {
        close(fds_[left]);
        fds_[left] = -1;
    }
}

int DirCursor::current() {
    if (names_.empty()) {
        if (base_ < 0) {
            errno = base_error_;
        }
        return base_;
    }
    if (fds_.back() >= 0) {
        return fds_.back();
    }
    // Down again from the nearest directory still open above.
    size_t from = names_.size() - 1;
    while (from > 0 && fds_[from - 1] < 0) {
        --from;
    }
    int parent = from == 0 ? base_ : fds_[from - 1];
    if (parent < 0) {
        errno = base_error_;
        return -1;
    }
    for (size_t level = from; level < names_.size(); ++level) {
        const int fd = open_below(parent, names_[level]);
        if (fd < 0) {
            return -1;
        }
        // At level == from the parent is the base or was open before this call, so it stays.
        // Further down, a parent reopened only as a step is closed once its child is open.
        if (parent != base_ && level > from && !kept(level - 1)) {
            close(parent);
            fds_[level - 1] = -1;
        }
        fds_[level] = fd;
        parent = fd;
    }
    return fds_.back();
}

int DirCursor::enter(const std::string& name) {
    const int parent = current();
    if (parent < 0) {
        return -1;
    }
    const int fd = open_below(parent, name);
    if (fd < 0) {
        return -1;
    }
    names_.push_back(name);
    fds_.push_back(fd);
    give_up_what_is_not_kept();
    return fd;
}

void DirCursor::leave() {
    if (names_.empty()) {
        return;
    }
    if (fds_.back() >= 0) {
        close(fds_.back());
    }
    names_.pop_back();
    fds_.pop_back();
}

int DirCursor::move_to(std::string_view relative_path) {
    std::vector<std::string> target;
    for (size_t start = 0; start < relative_path.size();) {
        size_t end = relative_path.find('/', start);
        if (end == std::string_view::npos) {
            end = relative_path.size();
        }
        // Empty components are dropped: "A//B/" gives A and B.
        if (end > start) {
            target.emplace_back(relative_path.substr(start, end - start));
        }
        start = end + 1;
    }
    size_t shared = 0;
    while (shared < target.size() && shared < names_.size() && target[shared] == names_[shared]) {
        ++shared;
    }
    // From A/B/C to A/D one name is shared: two levels are left, then D is entered.
    while (names_.size() > shared) {
        leave();
    }
    if (shared == target.size()) {
        return current();
    }
    int fd = -1;
    for (size_t level = shared; level < target.size(); ++level) {
        fd = enter(target[level]);
        if (fd < 0) {
            return -1;
        }
    }
    return fd;
}

#include "scan/unreadable_watch.h"

#include "platform/cp437.h"
#include "platform/drives.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool refused(const std::string& native) {
    return !native.empty() && faccessat(AT_FDCWD, native.c_str(), R_OK | X_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM);
}

} // namespace

void UnreadableWatch::directory(std::string_view dos_path, int64_t own_bytes, int64_t files,
                                bool may_be_refused) {
    if (!unreadable_) {
        return;
    }
    if (!candidate_.empty()) {
        // The candidate had nothing below it when this directory is not inside it.
        const bool below = dos_path.size() > candidate_.size() &&
                           dos_path.starts_with(candidate_) &&
                           (candidate_.ends_with('\\') || dos_path[candidate_.size()] == '\\');
        if (!below) {
            check(candidate_);
        }
        candidate_.clear();
    }
    if (own_bytes == 0 && files == 0 && may_be_refused) {
        candidate_ = dos_path;
    }
}

void UnreadableWatch::finished() {
    if (unreadable_ && !candidate_.empty()) {
        check(candidate_);
    }
    candidate_.clear();
}

void UnreadableWatch::check(const std::string& dos_path) {
    const size_t slash = dos_path.rfind('\\');
    if (slash == std::string::npos || slash + 1 == dos_path.size()) {
        const std::string native = native_path(dos_path); // the root
        if (refused(native)) {
            unreadable_(native);
        }
        return;
    }
    // Siblings share their parent, whose native path is looked up once for all of them.
    const std::string parent = dos_path.substr(0, slash == 2 ? 3 : slash);
    if (parent != parent_dos_) {
        parent_dos_ = parent;
        parent_native_ = native_path(parent);
    }
    std::string native = parent_native_;
    if (!native.ends_with('/')) {
        native += '/';
    }
    native += utf8_from_cp437(std::string_view(dos_path).substr(slash + 1));
    if (access(native.c_str(), F_OK) != 0) {
        native = native_path(dos_path); // a name that its code page 437 form does not give back
    }
    if (refused(native)) {
        unreadable_(native);
    }
}

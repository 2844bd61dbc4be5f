#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// A position in a directory tree below a base directory: the path of native names from the
/// base down to the current directory, each opened relative to the one above it with openat
/// (O_NOFOLLOW | O_DIRECTORY), so that no symbolic link is ever followed below the base,
/// whatever is renamed while the cursor moves, and no path length limits the depth.
///
/// The cursor keeps directories of its path open, at most about `limit` of them however deep
/// the path goes: the deepest half of the limit, and above them anchors spaced evenly (the
/// spacing doubles whenever they would outnumber the other half). A directory given up is
/// opened again, name by name, from the nearest one kept above it (or the base) when the cursor
/// comes back to it. Not copyable; closes what it holds when destroyed. One thread at a time.
class DirCursor {
  public:
    /// base_fd stays the caller's and must stay open while the cursor lives; when it is −1,
    /// every move fails with base_error.
    DirCursor(int base_fd, size_t limit, int base_error = 0);
    ~DirCursor();
    DirCursor(const DirCursor&) = delete;
    DirCursor& operator=(const DirCursor&) = delete;

    /// Moves to the directory at relative_path ("" for the base, "A/B" below it), reusing the
    /// open directories the two paths share. Gives the directory's descriptor, which the
    /// cursor owns and keeps valid until it moves again; −1 with errno set when a component
    /// cannot be opened (the cursor then stands at the deepest component it reached).
    int move_to(std::string_view relative_path);
    /// Enters the subdirectory name of the current directory; the result as for move_to (the
    /// cursor stays where it was on failure).
    int enter(const std::string& name);
    /// Goes back to the parent of the current directory; nothing at the base.
    void leave();
    /// The current directory's descriptor, opened again when it was given up; −1 with errno
    /// set when that fails.
    int current();
    /// Number of names between the base and the current directory.
    size_t depth() const { return names_.size(); }

  private:
    bool kept(size_t level) const;
    void give_up_what_is_not_kept();

    int base_;
    int base_error_;
    size_t window_;  // the deepest levels, always kept
    size_t anchors_; // at most this many anchors above them
    size_t spacing_ = 1;
    std::vector<std::string> names_;
    std::vector<int> fds_; // one per name; −1 where the directory was given up
};

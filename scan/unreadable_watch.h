#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// Finds, among the directories that a walk hands over in pre-order, those that could not be
/// read: a listing that the system refused lists nothing, so such a directory has no bytes,
/// no files and no directory below it; of those, the ones that the user may not read and
/// search (permission denied) are passed to the callback by native path, in walk order. A
/// directory that vanished is not one of them. Directories too deep for a record are folded
/// into their ancestor by the walk and not seen here.
class UnreadableWatch {
  public:
    /// An empty callback watches nothing and costs nothing.
    explicit UnreadableWatch(std::function<void(const std::string& native_path)> unreadable)
        : unreadable_(std::move(unreadable)) {}

    /// The next directory of the walk ("C:\" for the root) and its totals; may_be_refused is
    /// false when the walk knows that nothing refused it this directory (see
    /// DirectorySummary::may_be_refused), which spares the check.
    void directory(std::string_view dos_path, int64_t own_bytes, int64_t files,
                   bool may_be_refused = true);
    /// The walk is over.
    void finished();

  private:
    void check(const std::string& dos_path);

    std::function<void(const std::string&)> unreadable_;
    std::string candidate_; ///< the last empty directory, until it is known to have none below
    std::string parent_dos_;
    std::string parent_native_;
};

#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The patterns a scan leaves out: shell globs (fnmatch, no flags: "*" and "?" match a slash
/// too, "[...]" is a set, "\" quotes) matched against an entry's path below the drive's root,
/// as du --exclude and ncdu --exclude match theirs: against the whole path ("src/a.o") and
/// against every part of it that starts after a slash ("a.o"), so that a pattern without a
/// slash matches a name at any depth. A directory matched is left unlisted; a file matched is
/// left out. Immutable once made: the listing threads share one.
class PathExclusion {
  public:
    /// below: the path below the drive's root of the directory that the walk's paths start
    /// from, empty when they start at the root (a rescan of one subtree gives its path).
    /// kept: the path below the root of a directory that is never left out, nor anything in
    /// it (the one that holds the drive's tree file, whose figures the scan works out again
    /// once the file is in place); empty for none.
    explicit PathExclusion(std::vector<std::string> patterns = {}, std::string below = {},
                           std::string kept = {});

    bool empty() const { return patterns_.empty(); }
    const std::vector<std::string>& patterns() const { return patterns_; }

    /// True when the entry `name` of the directory at `dir` (its path below the walk's start,
    /// "/" between names, empty for the start itself) matches a pattern.
    bool excludes(std::string_view dir, std::string_view name) const;

  private:
    std::vector<std::string> patterns_;
    std::string below_;
    std::string kept_;
};

/// The patterns of a pattern file, one a line, as du --exclude-from reads them: every line
/// but the empty ones, a trailing carriage return dropped. False with `error` naming the path
/// and the system's reason when the file cannot be read.
bool read_exclusion_file(const std::string& path, std::vector<std::string>& patterns,
                         std::string& error);

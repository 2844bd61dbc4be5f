#pragma once

#include "db/scan_reader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// Reading one complete scan again to make a new one from it: the place of a directory in the
/// pre-order, and the rows around a subtree handed over with their paths, so that the new scan
/// takes everything outside the subtree from the old one unchanged.

/// A directory's rows in a scan: itself at index, its subtree up to end (exclusive).
struct ScanPlace {
    int64_t index = 0;
    int64_t end = 0;
    int depth = 0;
};

/// The directory reached from the root through the native names (exact bytes; none for the
/// root itself), found by following the pre-order from child to next sibling. Nothing when the
/// scan has no such directory; error is then set when the scan could not be read.
std::optional<ScanPlace>
find_scan_directory(ScanRows& source, const std::vector<std::string>& names, std::string& error);

/// Hands rows of a scan over in pre-order with the native path of each below the root ("" for
/// the root, "usr/share" below it). Ranges are taken in increasing order and may leave out
/// whole subtrees between them: the names of the ancestors carry over.
class ScanRowCopier {
  public:
    using Visit = std::function<bool(const ScannedDirectory& row, const std::string& relative)>;

    explicit ScanRowCopier(ScanRows& source) : source_(source) {}

    /// Rows first to end − 1; false when the scan could not be read (error()) or visit said
    /// stop.
    bool copy(int64_t first, int64_t end, const Visit& visit);
    const std::string& error() const { return error_; }

  private:
    ScanRows& source_;
    std::vector<std::string> names_;
    std::string error_;
};

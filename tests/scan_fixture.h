#pragma once

#include "platform/run_time.h"
#include "scan/drive_scan.h"
#include "scan/scan_options.h"
#include "temp_dir.h"
#include "treefile/tree_record.h"

#include <cstdint>
#include <string>
#include <vector>

// The options that the scans of these tests pass: ScanDrive puts them back to the defaults with
// the walk on the test's own thread, so that reports and pumps come in a fixed order.
ScanOptions& test_scan_options();

// A drive C mapped to a fresh directory, the scan options as above and the expected failures
// exiting with 0. Its scans are asked to put the tree file on the drive
// (BRIMVIEW_TREE_ON_DRIVE=1), where the tests read its bytes, until place_tree_file_by_default.
class ScanDrive {
  public:
    // in_memory puts the drive on a tmpfs of its own when the test may mount one (root), so
    // that trees of tens of thousands of directories are made and removed quickly.
    explicit ScanDrive(bool in_memory = false);
    ~ScanDrive();

    const std::string& root() const { return root_; }
    // True when the drive got its own tmpfs.
    bool in_memory() const { return mounted_; }
    std::string operator/(const std::string& relative) const { return root_ + "/" + relative; }

    // The per-user cache (XDG_CACHE_HOME) while the fixture lives: a directory beside the
    // drive, not made until a test or a scan makes it.
    std::string cache() const { return temp_ / "cache"; }
    // Asks no longer for the tree file on the drive: the scans place it as the user's own would,
    // in the per-user place unless the drive carries a BRIM of its own.
    void place_tree_file_by_default() const;
    // The tree file where a scan writes it when BRIM is not on the drive.
    std::string per_user_tree_file() const;

    // Lets every user reach the drive's root (mode 0755 for it and the directory that holds
    // it), for tests that scan as an ordinary user.
    void open_to_everyone() const;

    void dir(const std::string& relative) const;
    // A\│x├└ (the last child of A, which has a later sibling B) and A\│x├└\├│: names whose
    // bytes in code page 437 are the tree lines' own box-drawing characters.
    void make_box_drawing_names() const;
    // A file of the given apparent size (sparse, so that gigabytes cost nothing).
    void file(const std::string& relative, int64_t size) const;

    // The tree file's bytes, or its records, as the last scan left them: the drive's own, or
    // the one at tree_file.
    std::string tree_bytes(const std::string& tree_file = "") const;
    std::vector<TreeRecord> records(const std::string& tree_file = "") const;

  private:
    TempDir temp_;
    OwnScanDatabase database_;
    std::string root_;
    bool mounted_ = false;
};

// The bytes of a record laid out field by field, independent of TreeRecord.
std::string record_bytes(const std::string& tree_line, const std::string& path, int32_t own_size,
                         const std::string& cum_size_text, char attr, int16_t file_count,
                         int16_t subtree_count);

// Tree lines written with the box-drawing characters as text: "|-" for ├─, "`-" for └─ and
// "| " for │ and a space.
std::string line(const std::string& drawn);

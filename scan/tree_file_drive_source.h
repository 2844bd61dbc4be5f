#pragma once

#include "scan/drive_source.h"
#include "treefile/tree_file.h"

#include <cstdint>
#include <memory>
#include <string>

/// The directories of a drive's tree file: directory k is record k, with the file's own
/// capped figures, code page 437 names and apparent sizes only. The file is opened again for
/// each read and closed after it, so a view never keeps the drive's file open; a copy for
/// another thread keeps the file it opened.
///
/// The source shows the one file it was opened on. A file that has taken the tree file's name
/// since (a scan, a rescan or another program renamed a new one over it) is never read as if
/// it were that file: from the first read that finds it, the source is stale. Its reads then
/// hand over nothing and return io::ok, its names are empty and open_copy() gives nothing; its
/// change listeners hear of it once (tell_changed()), so that the view opens the drive's source
/// again and reads the new file with its own count.
class TreeFileDriveSource final : public DriveSource {
  public:
    /// count records of the drive's tree file, written at written_ns (−1 when there is none),
    /// the file being `version` (all zero when not known: the first file a read finds is then
    /// the source's).
    TreeFileDriveSource(char drive_letter, Measure chosen, int64_t count, int64_t written_ns,
                        FileVersion version = {});
    ~TreeFileDriveSource() override;

    /// The count found when the source was opened.
    int64_t count() override { return count_; }
    /// The codes of TreeFileSource; the code of the open when the file cannot be opened
    /// (open_failure() then holds it too).
    int read(int64_t first, int64_t end, const Visit& visit) override;

    bool exact() const override { return false; }
    bool has_disk_usage() const override { return false; }
    NameEncoding name_encoding() const override { return NameEncoding::cp437; }
    char separator() const override { return '\\'; }
    int64_t taken_ns() const override { return written_ns_; }

    std::string shown_path(int64_t k) override;
    std::string shown_path_of(int64_t k, const Directory& directory) override;
    /// get_dir_name of the record: "WINDOWS\SYSTEM", "(ROOT)".
    std::string chart_name(int64_t k) override;
    /// Through the drive map.
    std::string native_path_of(const Directory& directory, const std::string& shown_path) override;
    std::unique_ptr<DriveSource> open_copy() const override;

    int hold_open() override;
    int release() override;
    int open_failure() const override { return open_failure_; }
    /// True once a file other than the one opened has been found under the tree file's name.
    bool stale() const { return stale_; }

  private:
    /// Opens the drive's tree file in `file`: io::ok when it is the file the source was opened
    /// on; a failure's code (open_failure() then holds it); io::ok with `file` closed and the
    /// source stale when it is another.
    int open_own(TreeFile& file);

    int64_t count_;
    int64_t written_ns_;
    FileVersion version_;
    int open_failure_ = 0;
    bool stale_ = false;
    /// The file held open: a copy's own for its life, a view's from hold_open() to release().
    std::unique_ptr<TreeFile> kept_;
    bool holding_ = false;
};

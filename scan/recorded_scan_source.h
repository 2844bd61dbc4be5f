#pragma once

#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "scan/drive_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// The directories of one complete scan in the scan database, read the way the views read a
/// tree file: directory k is row k of the pre-order. Each directory's listing line is drawn from
/// its depth and its siblings, at any depth: the glyphs of the tree file's listing (two bytes a
/// level below the top) and then its whole name in UTF-8. Every figure is the scan's own 64-bit
/// one. The source holds its own connection to the database.
class RecordedScanSource final : public DriveSource {
  public:
    /// drive_letter: the drive the scan is shown as; 0 for the letter it was recorded under
    /// (another host's drive is charted under a letter of its own here).
    RecordedScanSource(std::unique_ptr<ScanDatabase> database, ScanSummary scan, Measure chosen,
                       char drive_letter = 0);
    ~RecordedScanSource() override;

    int64_t count() override;
    /// A range costs one indexed query, plus one lookup per level above its first directory.
    int read(int64_t first, int64_t end, const Visit& visit) override;

    bool exact() const override { return true; }
    bool has_disk_usage() const override { return true; }
    NameEncoding name_encoding() const override { return NameEncoding::utf8; }
    char separator() const override { return '/'; }
    std::string database_path() const override { return database_->address(); }
    const ScanSummary* recorded_scan() const override { return &scan_; }
    int64_t taken_ns() const override { return scan_.finished_ns; }

    /// The whole native path as shown, in UTF-8 ("/srv/data/usr/share/doc"); empty when k
    /// cannot be read.
    std::string shown_path(int64_t k) override;
    std::string shown_path_of(int64_t k, const Directory&) override { return shown_path(k); }
    /// "usr/share/doc" below the root; empty when k cannot be read (error() then says why).
    std::string chart_name(int64_t k) override;
    std::string native_path_of(const Directory& directory, const std::string& shown_path) override;

    /// The rows as stored: no listing lines are drawn for them.
    int read_outline(int64_t first, int64_t end, const OutlineVisit& visit) override;
    std::optional<WidestFigures> widest_figures(std::string& problem) override;
    std::optional<std::vector<LargeFile>> largest_files(std::string& error) override;
    std::unique_ptr<DriveSource> open_copy() const override;
    std::string read_problem() const override;

    const std::string& error() const { return rows_.error(); }

  private:
    // One directory above the one being read: where its subtree ends in the pre-order and
    // whether a later sibling follows it.
    struct Above {
        int64_t end;
        bool later_sibling;
    };
    bool load_ancestors(int64_t k);

    std::unique_ptr<ScanDatabase> database_;
    ScanSummary scan_;
    ScanRows rows_;
    std::vector<Above> above_;
    std::string line_;
    std::string attr_;
};

/// One pass over every directory row of the scan; nothing when the rows cannot be read
/// (problem then names the database's path and the reason).
std::optional<WidestFigures> widest_directory_figures(ScanDatabase& database, int64_t scan,
                                                      std::string& problem);

/// The complete scans that are the drive's, newest first: those of its letter whose root is the
/// drive's root now; for another host's drive (other_host_drive) those of that host and root,
/// whatever letter they were recorded under. Empty when the letter charts no drive.
std::vector<ScanSummary> drive_scans(ScanDatabase& database, char drive_letter, std::string& error);

/// The drive's newest complete scan of its present root (of drive_scans), when it finished no
/// earlier than
/// not_before_ns (−1: whenever), with the measure chosen. Nothing when there is no such scan
/// or the database cannot be read; problem then names the database's path and the reason (it
/// stays empty when there is simply no database or no such scan).
std::unique_ptr<RecordedScanSource> open_recorded_scan(char drive_letter, int64_t not_before_ns,
                                                       Measure chosen, std::string& problem);

/// Complete scan `id` of an open database (an older scan to compare with); nothing when it is
/// not there or cannot be read (problem says why).
std::unique_ptr<RecordedScanSource> open_recorded_scan(const std::string& database_path, int64_t id,
                                                       Measure chosen, std::string& problem);

#pragma once

#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "scan/scan_options.h"
#include "treefile/directory_source.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The directories of one complete database scan, read the way the views read a tree file:
/// directory k is row k of the pre-order. Each directory's listing line is drawn from its depth
/// and its siblings, at any depth: the glyphs of the tree file's listing (two bytes a level
/// below the top) and then its whole name in UTF-8. Every figure is the scan's own 64-bit one.
/// The database must stay open while the source lives.
class ScanDirectories final : public DirectorySource {
  public:
    ScanDirectories(ScanDatabase& database, ScanSummary scan);

    int64_t count() override;
    /// A range costs one indexed query, plus one lookup per level above its first directory.
    int read(int64_t first, int64_t end, const Visit& visit) override;

    /// Directory k's path as the charts name it, in UTF-8: "(ROOT)" for the root, otherwise the
    /// names from its top-level directory down joined with '/' ("usr/share/doc"). Empty when k
    /// cannot be read (error() then says why).
    std::string chart_name(int64_t k);
    /// Directory k's whole native path as shown, in UTF-8 ("/srv/data/usr/share/doc"); empty
    /// when k cannot be read.
    std::string shown_path(int64_t k);

    const ScanSummary& scan() const { return scan_; }
    const std::string& error() const { return rows_.error(); }

  private:
    // One directory above the one being read: where its subtree ends in the pre-order and
    // whether a later sibling follows it.
    struct Above {
        int64_t end;
        bool later_sibling;
    };
    bool load_ancestors(int64_t k);

    ScanSummary scan_;
    ScanDirectorySource rows_;
    std::vector<Above> above_;
    std::string line_;
    std::string attr_;
};

/// The largest figures of a scan's directories, for the widths of the columns that show them.
struct ScanWidest {
    int64_t own_apparent = 0;
    int64_t own_disk = 0;
    int64_t files = 0;
    int depth = 0;
};

/// One pass over every directory row of the scan; nothing when the rows cannot be read
/// (problem then names the database's path and the reason).
std::optional<ScanWidest> widest_directory_figures(ScanDatabase& database, int64_t scan,
                                                   std::string& problem);

/// A database scan open for a view.
struct DatabaseView {
    std::unique_ptr<ScanDatabase> database;
    std::unique_ptr<ScanDirectories> directories;
};

/// The scan a view of the drive shows from the database: the drive's newest complete scan of
/// its present root, when it finished no earlier than not_before_ns (when the tree file the
/// view would read was written; −1 when there is none). Nothing when there is no such scan or
/// the database cannot be read; problem then names the database's path and the reason (it
/// stays empty when there is simply no database or no such scan).
std::optional<DatabaseView> database_view(char drive_letter, int64_t not_before_ns,
                                          std::string& problem);

/// The same, telling options.database_problem (when set) of a database that cannot be read.
std::optional<DatabaseView> database_view(char drive_letter, int64_t not_before_ns,
                                          const ScanOptions& options);

/*
 * Serves the directory rows of one recorded scan to the views and opens such scans by drive or by
 * id. read() turns stored rows into tree lines: above_ holds the chain of directories over the
 * current row, and load_ancestors() rebuilds it from the stored parents when a range starts below
 * the root. read_outline() passes on stored figures and needs no chain. The source owns its
 * database connection, and open_copy() opens another for the same scan. Both open_recorded_scan
 * functions return nullptr on failure, with the reason, if there is one, in problem.
 */
#include "scan/recorded_scan_source.h"

#include "platform/drives.h"
#include "platform/io_codes.h"
#include "scan/tree_format.h"

#include <algorithm>
#include <sys/stat.h>
#include <utility>

// The base class reads its letter from the parameter scan, which is still whole because bases are
// initialised before scan_ takes it over. rows_ is built from the members database_ and scan_, so
// both must stay declared ahead of it in the class.
RecordedScanSource::RecordedScanSource(std::unique_ptr<ScanDatabase> database, ScanSummary scan,
                                       Measure chosen, char drive_letter)
    : DriveSource(drive_letter != 0 ? drive_letter : scan.drive, chosen),
      database_(std::move(database)), scan_(std::move(scan)), rows_(*database_, scan_.id) {}

RecordedScanSource::~RecordedScanSource() = default;

int64_t RecordedScanSource::count() {
    return rows_.count();
}

// Climbs from row k to row 0 with two single-row lookups a level. Row k itself is left out, since
// read() pushes it when it draws it. above_ is replaced only after the whole climb has worked; on
// false it still holds the former chain.
bool RecordedScanSource::load_ancestors(int64_t k) {
    // Bottom up: each directory above k with the end of its subtree.
    std::vector<int64_t> ends;
    int64_t at = k;
    while (at > 0) {
        int64_t parent = -1;
        // In a pre-order a parent comes before its children, so its index must lie in 0 to at − 1.
        // Insisting on this also makes at shrink on every turn, which ends the loop even on
        // inconsistent rows.
        if (rows_.read_one(at, [&](const ScannedDirectory& row) { parent = row.parent; }) !=
                io::ok ||
            parent < 0 || parent >= at) {
            return false;
        }
        int64_t end = 0;
        if (rows_.read_one(parent, [&](const ScannedDirectory& row) {
                end = row.index + row.cum_dirs;
            }) != io::ok) {
            return false;
        }
        ends.push_back(end);
        at = parent;
    }
    above_.clear();
    // The ends were gathered bottom up but above_ runs from the root down. Going top down also
    // puts the parent's end in back() when a directory is tested: with a parent ending at 10, a
    // child ending at 6 has a later sibling and one ending at 10 has none.
    for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
        const bool later = !above_.empty() && *end < above_.back().end;
        above_.push_back(Above{*end, later});
    }
    return true;
}

int RecordedScanSource::read(int64_t first, int64_t end, const Visit& visit) {
    if (first >= end) {
        return io::ok;
    }
    // A range that starts inside the tree has no earlier rows to take its chain from. When the
    // climb fails, a negative count() means that no rows can be read at all, anything else that a
    // row of the chain was unusable.
    if (first > 0 && !load_ancestors(first)) {
        return count() < 0 ? io::not_open : io::read_error;
    }
    if (first == 0) {
        above_.clear();
    }
    return rows_.read(first, end, [&](int64_t k, const ScannedDirectory& row) {
        const int64_t row_end = row.index + row.cum_dirs;
        Directory directory;
        line_.clear();
        if (row.depth == 0) {
            line_ = "\\ (ROOT)";
            above_.clear();
        } else {
            // The parent chain of a row in pre-order is what is left above it at its depth.
            if (above_.size() > static_cast<size_t>(row.depth)) {
                // A row at depth d has d directories above it. After a row at depth 3 the stack
                // holds four entries; a row at depth 2 cuts it to two, the root and the directory
                // at depth 1.
                above_.resize(static_cast<size_t>(row.depth));
            }
            // Starts at 1 because the root has no column of its own. A row at depth 3 gets two
            // columns here and its own branch below, so tree_prefix is 6, and the name starts at
            // that byte.
            for (size_t m = 1; m < above_.size(); ++m) {
                line_ += above_[m].later_sibling ? tree_glyph::vertical : ' ';
                line_ += ' ';
            }
        }
        // Must be worked out before this row is pushed, while back() is still its parent.
        const bool later_sibling = !above_.empty() && row_end < above_.back().end;
        if (row.depth != 0) {
            line_ += later_sibling ? tree_glyph::branch : tree_glyph::last_branch;
            line_ += tree_glyph::horizontal;
            directory.tree_prefix = static_cast<int>(line_.size());
            line_ += row.name;
        }
        // Pushed for a directory without children too: the next row's depth decides whether the
        // entry stays.
        above_.push_back(Above{row_end, later_sibling});

        attr_.assign(1, row.depth == 0 ? ' ' : static_cast<char>(row.attr));
        directory.tree_line = line_;
        directory.attr = attr_;
        directory.own_size = row.own_apparent;
        // As in the tree file, a cumulative figure is shown blank (0) when nothing below the
        // directory holds a byte.
        directory.cumulative_size = row.cum_apparent == row.own_apparent ? 0 : row.cum_apparent;
        directory.own_disk = row.own_disk;
        directory.cumulative_disk = row.cum_disk == row.own_disk ? 0 : row.cum_disk;
        // The subtree figures keep the total that the cumulative ones blank out: with 500 bytes of
        // its own and 500 in all, a directory has cumulative_size 0 and subtree_size 500.
        directory.subtree_size = row.cum_apparent;
        directory.subtree_disk = row.cum_disk;
        directory.file_count = row.files;
        directory.subtree_count = row.cum_dirs;
        directory.level = row.depth;
        directory.parent = row.parent;
        directory.flags = row.flags;
        directory.encoding = NameEncoding::utf8;
        directory.exact = true;
        directory.has_disk_usage = true;
        return visit(k, directory);
    });
}

std::string RecordedScanSource::shown_path(int64_t k) {
    return rows_.path_of(k).value_or(std::string());
}

std::string RecordedScanSource::chart_name(int64_t k) {
    if (k == 0) {
        return "(ROOT)";
    }
    const std::optional<std::string> whole = rows_.path_of(k);
    const std::optional<std::string> root = rows_.path_of(0);
    // A path no longer than the root's has nothing below the root to name, and the test keeps
    // substr within the string.
    if (!whole || !root || whole->size() <= root->size()) {
        return {};
    }
    std::string name = whole->substr(root->size());
    // Below "/srv/data" the rest starts with a slash, "/usr/share", and loses it. Below the root
    // "/" the cut has taken the slash already and the rest is "usr/share".
    if (name.starts_with('/')) {
        name.erase(0, 1);
    }
    return name;
}

std::optional<WidestFigures> widest_directory_figures(ScanDatabase& database, int64_t scan,
                                                      std::string& problem) {
    problem.clear();
    try {
        sql::Statement query(database.connection(),
                             "SELECT MAX(own_apparent), MAX(own_disk), MAX(files), MAX(depth) "
                             "FROM directory WHERE scan = ?");
        query.bind(1, scan);
        WidestFigures widest;
        // MAX without GROUP BY gives one row even when the scan has no directories, with NULL in
        // it. The figures then keep their defaults, which is a result and not the nullopt of a
        // failed query.
        if (query.step() && !query.column_is_null(0)) {
            widest.own_apparent = query.column_int64(0);
            widest.own_disk = query.column_int64(1);
            widest.files = query.column_int64(2);
            widest.depth = static_cast<int>(query.column_int64(3));
        }
        return widest;
    } catch (const sql::Failure& failure) {
        problem = failure.what();
        return std::nullopt;
    }
}

std::string RecordedScanSource::native_path_of(const Directory&, const std::string& shown_path) {
    // A name that is not UTF-8 shows U+FFFD in the shown path, and the native path is not known
    // (a rescan of the shown path would take the directory out).
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    // One replacement character anywhere in the path, a parent's name included, is enough to
    // return an empty path.
    return shown_path.find(replacement) == std::string::npos ? shown_path : std::string();
}

int RecordedScanSource::read_outline(int64_t first, int64_t end, const OutlineVisit& visit) {
    // The measure is asked for once, so all the rows of one call show the same one.
    const bool disk = measure() == Measure::disk;
    return rows_.read(first, end, [&](int64_t k, const ScannedDirectory& row) {
        DirectoryOutline outline;
        outline.parent = row.parent;
        outline.level = row.depth;
        outline.own = disk ? row.own_disk : row.own_apparent;
        outline.subtree = disk ? row.cum_disk : row.cum_apparent;
        outline.cumulative = outline.subtree == outline.own ? 0 : outline.subtree;
        outline.exact = true;
        return visit(k, outline);
    });
}

std::optional<WidestFigures> RecordedScanSource::widest_figures(std::string& problem) {
    return widest_directory_figures(*database_, scan_.id, problem);
}

std::optional<std::vector<LargeFile>> RecordedScanSource::largest_files(std::string& error) {
    // The leading :: is needed: inside the class the member of the same name hides the free
    // function.
    return ::largest_files(*database_, scan_.id, error);
}

// When the reader reports no error of its own, a failed read is put down to missing rows.
std::string RecordedScanSource::read_problem() const {
    return error().empty()
               ? database_->path() + ": the scan holds fewer directories than its row says"
               : error();
}

// Connects again by address and hands on the letter shown here, which may differ from the recorded
// one. Returns nullptr when the database cannot be opened; the reason is not passed on.
std::unique_ptr<DriveSource> RecordedScanSource::open_copy() const {
    std::string problem;
    std::unique_ptr<ScanDatabase> database =
        ScanDatabase::open_for_reading(database_->address(), problem);
    if (!database) {
        return nullptr;
    }
    return std::make_unique<RecordedScanSource>(std::move(database), scan_, chosen_measure(),
                                                drive());
}

std::vector<ScanSummary> drive_scans(ScanDatabase& database, char drive_letter,
                                     std::string& error) {
    error.clear();
    if (const std::optional<OtherHostDrive> other = other_host_drive(drive_letter)) {
        return complete_scans_of_host(database, other->host, other->root, error);
    }
    const std::optional<std::string> root = drive_root(drive_letter);
    if (!root) {
        return {};
    }
    // A scan of another root under the same letter is another drive.
    std::vector<ScanSummary> scans = complete_scans(database, drive_letter, error);
    // Erasing keeps the order of the rest, so the newest scan stays in front, where
    // open_recorded_scan looks for it.
    std::erase_if(scans, [&](const ScanSummary& scan) { return scan.root != *root; });
    return scans;
}

std::unique_ptr<RecordedScanSource> open_recorded_scan(char drive_letter, int64_t not_before_ns,
                                                       Measure chosen, std::string& problem) {
    problem.clear();
    const bool charted = drive_root(drive_letter) || other_host_drive(drive_letter);
    const std::string path = scan_database_path();
    struct stat st {};
    // A server address is no file, so only a local path is tested with stat.
    if (!charted || path.empty() ||
        (!sql::is_server_address(path) && stat(path.c_str(), &st) != 0)) {
        return nullptr; // no database yet: nothing to say
    }
    std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_reading(path, problem);
    if (!database) {
        return nullptr;
    }
    std::vector<ScanSummary> scans = drive_scans(*database, drive_letter, problem);
    // Only the newest scan needs the test: if it finished too early, so did the older ones.
    if (scans.empty() || scans.front().finished_ns < not_before_ns) {
        return nullptr;
    }
    auto source = std::make_unique<RecordedScanSource>(
        std::move(database), std::move(scans.front()), chosen, drive_letter);
    // Counting the rows now shows an unreadable scan here, while its error can still be copied to
    // the caller before the source is destroyed.
    if (source->count() < 0) {
        problem = source->error();
        return nullptr;
    }
    return source;
}

std::unique_ptr<RecordedScanSource> open_recorded_scan(const std::string& database_path, int64_t id,
                                                       Measure chosen, std::string& problem) {
    problem.clear();
    std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_reading(database_path, problem);
    if (!database) {
        return nullptr;
    }
    std::optional<ScanSummary> scan = complete_scan(*database, id, problem);
    if (!scan) {
        return nullptr;
    }
    // With no letter given, the source is shown under the one the scan was recorded with.
    return std::make_unique<RecordedScanSource>(std::move(database), std::move(*scan), chosen);
}

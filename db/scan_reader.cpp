/*
 * Reads recorded scans back out of a scan database. The free functions either turn a condition on
 * the scan table into ScanSummary values through one shared query path, or read the large_file and
 * linked_name rows of one scan by its id. ScanRows serves one scan's directories by index: count()
 * looks the scan up once and keeps its size and shown root, which path_of() builds on, while
 * read() streams ranges through a prepared statement kept between calls. A database failure
 * arrives as sql::Failure and becomes an error text with an empty result or an io code.
 */
#include "db/scan_reader.h"

#include "db/directory_row.h"
#include "db/shown_name.h"
#include "platform/io_codes.h"

#include <algorithm>
#include <tuple>

// The range is half open: first 10 and end 13 give rows 10, 11 and 12. ORDER BY is essential, as
// the readers find a gap by comparing each row's index with the one they expect next.
const std::string directory_range_sql = directory_row_query(
    DirectoryColumns::all, "WHERE scan = ? AND idx >= ? AND idx < ? ORDER BY idx");

namespace {

// summary_of reads these columns by position, 0 to 12, so a change of their order or number must
// be made in both places. The space at the end lets a condition be appended directly.
constexpr std::string_view scan_columns =
    "SELECT id, drive, root, started, finished, options, directories, files, apparent_bytes, "
    "disk_bytes, complete, host, live FROM scan ";

ScanSummary summary_of(const sql::Statement& row) {
    ScanSummary scan;
    scan.id = row.column_int64(0);
    const std::string_view drive = row.column_bytes(1);
    // An empty drive text becomes '?', as an empty view has no first character to read.
    scan.drive = drive.empty() ? '?' : drive[0];
    scan.root = row.column_bytes(2);
    scan.started_ns = row.column_int64(3);
    scan.finished_ns = row.column_is_null(4) ? 0 : row.column_int64(4);
    scan.options = row.column_bytes(5);
    scan.directories = row.column_int64(6);
    scan.files = row.column_int64(7);
    scan.apparent_bytes = row.column_int64(8);
    scan.disk_bytes = row.column_int64(9);
    scan.complete = row.column_int64(10) != 0;
    scan.host = row.column_bytes(11);
    scan.live = static_cast<ScanLife>(row.column_int64(12));
    return scan;
}

// The condition is pasted into the SQL, so values belong in bind. The result is all or nothing: a
// failure part way drops the rows already read, and only error tells that empty list from one
// where nothing matched.
std::vector<ScanSummary> scans_where(ScanDatabase& database, const std::string& condition,
                                     const std::function<void(sql::Statement&)>& bind,
                                     std::string& error) {
    error.clear();
    std::vector<ScanSummary> scans;
    try {
        sql::Statement query(database.connection(), std::string(scan_columns) + condition);
        bind(query);
        while (query.step()) {
            scans.push_back(summary_of(query));
        }
    } catch (const sql::Failure& failure) {
        error = failure.what();
        scans.clear();
    }
    return scans;
}

// A drive's complete scans, newest first; on a server, those of the host this program takes
// as its own.
std::vector<ScanSummary> drive_scans(ScanDatabase& database, char drive, const char* limit,
                                     std::string& error) {
    const std::string& host = database.host_scope();
    // The order is by id, not by the started or finished times. The parameters are numbered
    // because the host condition comes and goes with host_scope().
    return scans_where(
        database,
        std::string("WHERE drive = ?1 AND complete = 1") + (host.empty() ? "" : " AND host = ?2") +
            " ORDER BY id DESC" + limit,
        [&](sql::Statement& q) {
            q.bind(1, std::string_view(&drive, 1));
            // Without a host the statement has no ?2, so nothing may be bound to it.
            if (!host.empty()) {
                q.bind(2, host);
            }
        },
        error);
}

} // namespace

std::vector<ScanSummary> complete_scans(ScanDatabase& database, char drive, std::string& error) {
    return drive_scans(database, drive, "", error);
}

std::optional<ScanSummary> newest_complete_scan(ScanDatabase& database, char drive,
                                                std::string& error) {
    std::vector<ScanSummary> scans = drive_scans(database, drive, " LIMIT 1", error);
    if (scans.empty()) {
        return std::nullopt;
    }
    return scans.front();
}

std::vector<ScanSummary> complete_scans_of_host(ScanDatabase& database, const std::string& host,
                                                const std::string& root, std::string& error) {
    std::vector<ScanSummary> scans = scans_where(
        database, "WHERE host = ? AND complete = 1 ORDER BY id DESC",
        [&](sql::Statement& q) { q.bind(1, std::string_view(host)); }, error);
    // The query selects by host alone and the root is compared here byte for byte, so "/data" and
    // "/data/" are different roots.
    std::erase_if(scans, [&](const ScanSummary& scan) { return scan.root != root; });
    return scans;
}

std::vector<HostRoot> other_host_roots(ScanDatabase& database, const std::string& this_host,
                                       std::string& error) {
    const std::vector<ScanSummary> scans = scans_where(
        database, "WHERE complete = 1 AND host <> '' AND host <> ? ORDER BY host, id",
        [&](sql::Statement& q) { q.bind(1, std::string_view(this_host)); }, error);
    std::vector<HostRoot> roots;
    for (const ScanSummary& scan : scans) {
        roots.push_back(HostRoot{scan.host, scan.root});
    }
    // The query orders a host's scans by id, so its roots can come as /x, /y, /x. Sorting by host
    // and root brings equal pairs together, which std::unique needs, as it drops only neighbours.
    std::sort(roots.begin(), roots.end(), [](const HostRoot& a, const HostRoot& b) {
        return std::tie(a.host, a.root) < std::tie(b.host, b.root);
    });
    roots.erase(std::unique(roots.begin(), roots.end(),
                            [](const HostRoot& a, const HostRoot& b) {
                                return a.host == b.host && a.root == b.root;
                            }),
                roots.end());
    return roots;
}

// An id that belongs to an unfinished or retired scan gives nothing with an empty error, just like
// an id that does not exist. No host condition applies, even on a server.
std::optional<ScanSummary> complete_scan(ScanDatabase& database, int64_t id, std::string& error) {
    std::vector<ScanSummary> scans = scans_where(
        database, "WHERE id = ? AND complete = 1", [&](sql::Statement& q) { q.bind(1, id); },
        error);
    if (scans.empty()) {
        return std::nullopt;
    }
    return scans.front();
}

std::vector<LargeFile> largest_files(ScanDatabase& database, int64_t scan, std::string& error) {
    error.clear();
    std::vector<LargeFile> files;
    try {
        sql::Statement query(database.connection(),
                             "SELECT path, apparent, disk, mtime FROM large_file WHERE scan = ? "
                             "ORDER BY rank");
        query.bind(1, scan);
        while (query.step()) {
            files.push_back({std::string(query.column_bytes(0)), query.column_int64(1),
                             query.column_int64(2), query.column_int64(3)});
        }
    } catch (const sql::Failure& failure) {
        error = failure.what();
        files.clear();
    }
    return files;
}

std::optional<std::vector<LinkedName>> linked_names(ScanDatabase& database, int64_t scan,
                                                    std::string& error) {
    error.clear();
    std::vector<LinkedName> names;
    try {
        sql::Statement kept(database.connection(), "SELECT linked_names FROM scan WHERE id = ?");
        kept.bind(1, scan);
        // The flag separates "names were not recorded" from "no file had several links": the first
        // returns nothing, the second an empty list. An unknown id also returns nothing, with
        // error empty.
        if (!kept.step() || kept.column_int64(0) == 0) {
            return std::nullopt;
        }
        sql::Statement query(database.connection(),
                             "SELECT dir, name, device, inode, links, apparent, disk, mtime "
                             "FROM linked_name WHERE scan = ? ORDER BY dir, name");
        query.bind(1, scan);
        while (query.step()) {
            names.push_back({query.column_int64(0), std::string(query.column_bytes(1)),
                             static_cast<uint64_t>(query.column_int64(2)),
                             static_cast<uint64_t>(query.column_int64(3)),
                             static_cast<uint64_t>(query.column_int64(4)), query.column_int64(5),
                             query.column_int64(6), query.column_int64(7)});
        }
    } catch (const sql::Failure& failure) {
        error = failure.what();
        return std::nullopt;
    }
    return names;
}

ScanRows::ScanRows(ScanDatabase& database, int64_t scan) : database_(database), scan_(scan) {}

ScanRows::~ScanRows() = default;

// count_ is -2 until the first call, then the number of directories or -1. Both results are kept,
// so a failure is not tried again, and a live scan that grows later still reports its first count.
int64_t ScanRows::count() {
    if (count_ != -2) {
        return count_;
    }
    std::string error;
    const std::optional<ScanSummary> scan = complete_scan(database_, scan_, error);
    if (!scan) {
        error_ = error.empty() ? database_.path() + ": no complete scan " + std::to_string(scan_)
                               : error;
        count_ = -1;
        return count_;
    }
    count_ = scan->directories;
    // root_ is set only here, which is why path_of() calls count() before anything else.
    root_ = shown_name(scan->root);
    return count_;
}

// Climbs from k to the root by parent index, collecting names, then joins them in reverse. With 7
// ("log") under 3 ("var") under a root "/", it collects "log", "var" and returns "/var/log".
// Directory 0 needs no lookup and returns the root's path alone.
std::optional<std::string> ScanRows::path_of(int64_t k) {
    if (count() < 0 || k < 0 || k >= count_) {
        return std::nullopt;
    }
    try {
        sql::Statement lookup(database_.connection(),
                              "SELECT parent, name FROM directory WHERE scan = ? AND idx = ?");
        std::vector<std::string> names;
        for (int64_t at = k; at > 0;) {
            lookup.reset();
            lookup.bind(1, scan_).bind(2, at);
            // A parent at or after its child would mean a damaged scan, and a walk up that
            // never ends.
            if (!lookup.step() || lookup.column_int64(0) >= at) {
                return std::nullopt;
            }
            names.push_back(shown_name(lookup.column_bytes(1)));
            at = lookup.column_int64(0);
        }
        std::string path = root_;
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            // A root such as "/" already ends in a slash, and a second one would give "//var".
            if (!path.ends_with('/')) {
                path += '/';
            }
            path += *name;
        }
        return path;
    } catch (const sql::Failure& failure) {
        error_ = failure.what();
        return std::nullopt;
    }
}

int ScanRows::read(int64_t first, int64_t end, const Visit& visit) {
    // A server hands a statement's rows over all at once: a long range goes a part at a time,
    // so that the memory it takes stays a few megabytes on any scan, the server reading the
    // next part while this one is handed over.
    constexpr int64_t rows_per_server_read = 32768;
    if (database_.is_server() && end - first > rows_per_server_read) {
        try {
            if (!range_) {
                range_ =
                    std::make_unique<sql::Statement>(database_.connection(), directory_range_sql);
            }
            std::vector<std::vector<int64_t>> parts;
            // For first 0 and end 70000 the parts are 0 to 32768, 32768 to 65536 and 65536 to
            // 70000, each end exclusive. expected runs on across them, so a gap at a seam is
            // noticed too.
            for (int64_t from = first; from < end; from += rows_per_server_read) {
                parts.push_back({scan_, from, std::min(end, from + rows_per_server_read)});
            }
            int64_t expected = first;
            bool stopped = false;
            std::string name;
            range_->run_each(parts, [&] {
                ScannedDirectory directory = directory_of_row(*range_);
                if (directory.index != expected) {
                    return false; // a row missing: what came before it was handed over
                }
                // directory.name only points at its text, so the text is held in a string declared
                // outside the callback until the visit is over.
                name = shown_name(directory.native_name);
                directory.name = name;
                ++expected;
                stopped = !visit(directory.index, directory);
                return !stopped;
            });
            // A gap and a visit that stops both end the run by returning false; stopped tells them
            // apart, and only the gap is a read error.
            return stopped || expected == end ? io::ok : io::read_error;
        } catch (const sql::Failure& failure) {
            error_ = failure.what();
            // The failed statement is dropped, so that the next read prepares a new one.
            range_.reset();
            return io::not_open;
        }
    }
    return read_part(first, end, visit);
}

// Reads a range with one query; an empty range succeeds without touching the database. visit must
// not call read() on the same ScanRows, as both would use range_.
int ScanRows::read_part(int64_t first, int64_t end, const Visit& visit) {
    if (first >= end) {
        return io::ok;
    }
    try {
        if (!range_) {
            range_ = std::make_unique<sql::Statement>(database_.connection(), directory_range_sql);
        }
        sql::Statement& range = *range_;
        range.reset();
        range.bind(1, scan_).bind(2, first).bind(3, end);
        int64_t expected = first;
        std::string name;
        while (range.step()) {
            ScannedDirectory directory = directory_of_row(range);
            if (directory.index != expected) {
                break;
            }
            name = shown_name(directory.native_name);
            directory.name = name;
            ++expected;
            if (!visit(directory.index, directory)) {
                // Ends the query at once when visit stops early: in SQLite a half-read SELECT
                // keeps its read transaction open, which holds back checkpoints of the log.
                range.reset();
                return io::ok;
            }
        }
        range.reset();
        // Asking for 0 to 10 of a scan with 8 rows hands over the 8 and returns read_error.
        return expected == end ? io::ok : io::read_error;
    } catch (const sql::Failure& failure) {
        error_ = failure.what();
        range_.reset();
        return io::not_open;
    }
}

int ScanRows::read_one(int64_t k, const std::function<void(const ScannedDirectory&)>& use) {
    // The visit returns true, so a missing row k shows as read_error and cannot pass for an early
    // stop.
    return read(k, k + 1, [&](int64_t, const ScannedDirectory& directory) {
        use(directory);
        return true;
    });
}

/*
 * Copies one scan, with its directories, largest files and linked names, into a PostgreSQL
 * database. The last two lists are read into memory before the transaction opens; the directories
 * are streamed in ranges inside it. That one transaction claims the scan's origin, writes the rows
 * under the new id and retires older scans last, so that other connections see all of it or none.
 */
#include "db/scan_push.h"

#include "db/scan_database.h"
#include "platform/io_codes.h"

#include <unistd.h>

namespace {

// Directory rows sent in one COPY: a few megabytes at a time, whatever the scan's size.
constexpr int64_t rows_per_copy = 20000;

// An empty host means this machine. The scan row, the origin name and the retirement all take the
// host from here, so that they agree.
std::string host_of(const ScanSummary& scan) {
    return scan.host.empty() ? local_host_name() : scan.host;
}

// The scan row, complete as it was where it came from.
int64_t insert_scan_row(sql::Connection& connection, const ScanSummary& scan, bool linked_names) {
    // The row can say complete from the start, since others see it only once push_scan commits,
    // with its directories in place.
    sql::Statement row(connection,
                       "INSERT INTO scan (drive, root, started, finished, options, writer_pid, "
                       "directories, files, apparent_bytes, disk_bytes, complete, linked_names, "
                       "host) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, ?11, ?12)");
    row.bind(1, std::string_view(&scan.drive, 1))
        .bind_blob(2, scan.root)
        .bind(3, scan.started_ns)
        .bind(4, scan.finished_ns)
        .bind(5, scan.options)
        .bind(6, static_cast<int64_t>(getpid()))
        .bind(7, scan.directories)
        .bind(8, scan.files)
        .bind(9, scan.apparent_bytes)
        .bind(10, scan.disk_bytes)
        .bind(11, linked_names ? 1 : 0)
        .bind(12, host_of(scan));
    row.run();
    return connection.last_insert_id();
}

// The directory rows of scan, read a range at a time and copied under id.
bool copy_directories(ScanDatabase& from, const ScanSummary& scan, sql::Connection& to, int64_t id,
                      std::string& error) {
    // A count that differs from the summary's is refused before any row is sent. On false, error
    // is set and the caller leaves its transaction uncommitted.
    ScanRows rows(from, scan.id);
    if (rows.count() != scan.directories) {
        error = rows.error().empty() ? from.path() + ": scan " + std::to_string(scan.id) +
                                           " holds fewer directories than its row says"
                                     : rows.error();
        return false;
    }
    for (int64_t first = 0; first < scan.directories; first += rows_per_copy) {
        // 45,000 directories go as 0 to 20,000, 20,000 to 40,000 and 40,000 to 45,000, each end
        // excluded.
        const int64_t end = std::min(scan.directories, first + rows_per_copy);
        // Values go in by position: the five adds and the ten of the inner loop must match these
        // 15 columns in order.
        sql::CopyIn copy(to, "directory",
                         "scan, idx, parent, depth, name, attr, own_apparent, own_disk, files, "
                         "subdirs, cum_apparent, cum_disk, cum_dirs, newest_mtime, flags",
                         15);
        const int code = rows.read(first, end, [&](int64_t, const ScannedDirectory& d) {
            copy.add(id);
            copy.add(d.index);
            copy.add(d.parent);
            copy.add(d.depth);
            copy.add_bytes(d.native_name);
            for (const int64_t value :
                 {int64_t{d.attr}, d.own_apparent, d.own_disk, d.files, d.subdirs, d.cum_apparent,
                  d.cum_disk, d.cum_dirs, d.newest_mtime, d.flags}) {
                copy.add(value);
            }
            return true;
        });
        if (code != io::ok) {
            error = rows.error().empty() ? from.path() + ": scan " + std::to_string(scan.id) +
                                               " holds fewer directories than its row says"
                                         : rows.error();
            return false;
        }
        // PostgreSQL runs one COPY at a time on a connection, so this one ends before the next
        // begins.
        copy.finish();
    }
    return true;
}

// Retires the host's complete scans of the drive letter beyond the newest keep.
void retire_beyond(sql::Connection& connection, char drive, const std::string& host, int keep) {
    std::vector<int64_t> retired;
    {
        // Newest first, equal finish times by higher id. With keep 2 and four scans, positions 0
        // and 1 stay and 2 and 3 are retired. Finish time decides, not arrival, so an old scan
        // pushed late can be retired at once.
        sql::Statement old(connection, "SELECT id FROM scan WHERE drive = ?1 AND complete = 1 "
                                       "AND host = ?2 ORDER BY finished DESC, id DESC");
        old.bind(1, std::string_view(&drive, 1)).bind(2, host);
        for (int kept = 0; old.step(); ++kept) {
            if (kept >= keep) {
                retired.push_back(old.column_int64(0));
            }
        }
    }
    // Retiring clears the complete mark and deletes the large_file rows; the directory rows are
    // not touched here.
    sql::Statement retire(connection, "UPDATE scan SET complete = 0, writer_pid = 0 WHERE id = ?");
    sql::Statement files(connection, "DELETE FROM large_file WHERE scan = ?");
    for (const int64_t id : retired) {
        retire.bind(1, id).run();
        files.bind(1, id).run();
    }
}

} // namespace

// The key in scan_origin, such as "pc/12/1700000000". The id alone would not do, since two source
// databases can each have a scan 12.
std::string scan_origin_name(const ScanSummary& scan) {
    return host_of(scan) + "/" + std::to_string(scan.id) + "/" + std::to_string(scan.started_ns);
}

// Gives pushed, pushed_before when the origin is already there, or nothing with error set. new_id
// is 0 in every case but pushed.
std::optional<PushOutcome> push_scan(ScanDatabase& from, const ScanSummary& scan, ScanDatabase& to,
                                     int keep, int64_t& new_id, std::string& error) {
    error.clear();
    new_id = 0;
    if (!to.is_server()) {
        error = to.path() + ": scans are pushed to a PostgreSQL database only";
        return std::nullopt;
    }
    // No list and no error is a valid result: the scan row then gets linked_names 0 and no names
    // are copied, whereas an empty list still stores 1.
    const std::optional<std::vector<LinkedName>> names = linked_names(from, scan.id, error);
    std::vector<LargeFile> files;
    if (error.empty()) {
        files = largest_files(from, scan.id, error);
    }
    if (!error.empty()) {
        return std::nullopt;
    }
    try {
        sql::Connection& connection = to.connection();
        sql::Transaction transaction(connection);
        // The origin first: a second push of the same scan at the same time waits here for the
        // first to end, then finds it there.
        sql::Statement origin(connection, "INSERT INTO scan_origin (origin, scan) VALUES (?1, 0) "
                                          "ON CONFLICT (origin) DO NOTHING RETURNING origin");
        origin.bind(1, scan_origin_name(scan));
        // RETURNING gives a row only when the insert took place, so no row means the origin was
        // already there.
        if (!origin.step()) {
            return PushOutcome::pushed_before; // rolled back: nothing written
        }
        origin.reset();
        new_id = insert_scan_row(connection, scan, names.has_value());
        if (!copy_directories(from, scan, connection, new_id, error)) {
            new_id = 0;
            return std::nullopt;
        }
        sql::CopyIn large(connection, "large_file", "scan, rank, path, apparent, disk, mtime", 6);
        for (size_t rank = 0; rank < files.size(); ++rank) {
            large.add(new_id);
            large.add(static_cast<int64_t>(rank));
            large.add_bytes(files[rank].path);
            large.add(files[rank].apparent);
            large.add(files[rank].disk);
            large.add(files[rank].mtime);
        }
        large.finish();
        if (names) {
            sql::CopyIn linked(connection, "linked_name",
                               "scan, dir, name, device, inode, links, apparent, disk, mtime", 9);
            for (const LinkedName& n : *names) {
                linked.add(new_id);
                linked.add(n.directory);
                linked.add_bytes(n.name);
                linked.add(static_cast<int64_t>(n.device));
                linked.add(static_cast<int64_t>(n.inode));
                linked.add(static_cast<int64_t>(n.links));
                linked.add(n.apparent);
                linked.add(n.disk);
                linked.add(n.mtime);
            }
            linked.finish();
        }
        // Replaces the 0 that the origin was claimed with, in the same transaction, so that other
        // connections never read the 0.
        sql::Statement noted(connection, "UPDATE scan_origin SET scan = ?1 WHERE origin = ?2");
        noted.bind(1, new_id).bind(2, scan_origin_name(scan)).run();
        // Runs after the insert, so that the new scan counts among the keep.
        retire_beyond(connection, scan.drive, host_of(scan), keep);
        transaction.commit();
        refresh_server_statistics(connection);
        return PushOutcome::pushed;
    } catch (const sql::Failure& failure) {
        error = failure.what();
        new_id = 0;
        return std::nullopt;
    }
}

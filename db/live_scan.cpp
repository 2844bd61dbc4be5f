/*
 * Keeps one scan of a drive changeable in place beside its snapshots, using two columns of the
 * scan table: complete, which says whether a scan counts, and live, which tells the live scan from
 * a snapshot. make_live_scan reuses or copies the newest scan and returns the id that the update,
 * touch and freeze functions take; replace_live_scan passes the live role to a scan that already
 * exists. The functions that write commit as their last step, so an early return or a database
 * failure leaves before it.
 */
#include "db/live_scan.h"

#include <unistd.h>

namespace {

constexpr int64_t live_value = static_cast<int64_t>(ScanLife::live);
constexpr int64_t snapshot_value = static_cast<int64_t>(ScanLife::snapshot);

// On a server a drive's scans are its own host's (ScanDatabase::host_scope): the condition
// that keeps a query of the drive's scans to them, the host bound as ?index; empty for a file.
std::string of_host(const std::string& host, int index) {
    // The text begins with AND and follows a WHERE condition. The caller binds the host at index
    // under the same test for an empty host, since otherwise the query has no such parameter.
    return host.empty() ? std::string() : " AND host = ?" + std::to_string(index);
}

// Retires the drive's complete scans beyond the newest keep, as finish_scan does.
void retire_beyond(sql::Connection& connection, const std::string& host, char drive, int keep) {
    std::vector<int64_t> ids;
    {
        sql::Statement scans(connection, "SELECT id FROM scan WHERE drive = ?1 AND complete = 1" +
                                             of_host(host, 2) + " ORDER BY id DESC");
        scans.bind(1, std::string_view(&drive, 1));
        if (!host.empty()) {
            scans.bind(2, host);
        }
        // The ids are gathered before anything is changed, so the updates below do not touch rows
        // this query is still reading.
        while (scans.step()) {
            ids.push_back(scans.column_int64(0));
        }
    }
    sql::Statement retire(connection, "UPDATE scan SET complete = 0, writer_pid = 0 WHERE id = ?1");
    sql::Statement files(connection, "DELETE FROM large_file WHERE scan = ?1");
    // A keep of 0 or less counts as 1, so the newest complete scan is not retired.
    for (size_t k = static_cast<size_t>(std::max(keep, 1)); k < ids.size(); ++k) {
        retire.bind(1, ids[k]).run();
        files.bind(1, ids[k]).run();
    }
}

} // namespace

std::optional<int64_t> make_live_scan(ScanDatabase& database, char drive, const std::string& root,
                                      int64_t own_live, int64_t now_ns, int keep,
                                      std::string& error) {
    error.clear();
    try {
        sql::Connection& connection = database.connection();
        const std::string& host = database.host_scope();
        sql::Transaction transaction(connection);
        int64_t newest = 0;
        int64_t life = 0;
        {
            sql::Statement query(connection, "SELECT id, root, live FROM scan WHERE drive = ?1 AND "
                                             "complete = 1" +
                                                 of_host(host, 2) + " ORDER BY id DESC LIMIT 1");
            query.bind(1, std::string_view(&drive, 1));
            if (!host.empty()) {
                query.bind(2, host);
            }
            // No complete scan, or a newest one of another root, gives nothing with error still
            // empty, which tells it from a failure.
            if (!query.step() || query.column_bytes(1) != root) {
                return std::nullopt;
            }
            newest = query.column_int64(0);
            life = query.column_int64(2);
        }
        // Being live is not enough: with own_live 0 and a live newest scan 12, 12 becomes a
        // snapshot and a copy of it goes live. With own_live 12 it is returned unchanged.
        if (life == live_value && newest == own_live) {
            return newest;
        }
        // Must run before the copy is inserted, or it would turn the new live scan into a snapshot
        // too.
        sql::Statement freeze(connection,
                              "UPDATE scan SET live = ?2 WHERE drive = ?1 AND live = ?3" +
                                  of_host(host, 4));
        freeze.bind(1, std::string_view(&drive, 1)).bind(2, snapshot_value).bind(3, live_value);
        if (!host.empty()) {
            freeze.bind(4, host);
        }
        freeze.run();
        // The copy is marked complete at once although its rows follow later; the transaction
        // keeps readers from seeing it half filled.
        sql::Statement copy_scan(
            connection,
            "INSERT INTO scan (drive, root, started, finished, options, writer_pid, directories, "
            "files, apparent_bytes, disk_bytes, complete, linked_names, host, live) "
            "SELECT drive, root, started, ?2, options, ?3, directories, files, apparent_bytes, "
            "disk_bytes, 1, linked_names, host, ?4 FROM scan WHERE id = ?1");
        copy_scan.bind(1, newest)
            .bind(2, now_ns)
            .bind(3, static_cast<int64_t>(getpid()))
            .bind(4, live_value);
        copy_scan.run();
        // Taken before the next inserts, which may change the last id.
        const int64_t live = connection.last_insert_id();
        // Only the scan number changes: idx and parent are copied as they are, so the tree holds
        // together without renumbering, and linked_name.dir below still points at the same idx.
        sql::Statement rows(
            connection,
            "INSERT INTO directory (scan, idx, parent, depth, name, attr, own_apparent, own_disk, "
            "files, subdirs, cum_apparent, cum_disk, cum_dirs, newest_mtime, flags) "
            "SELECT ?2, idx, parent, depth, name, attr, own_apparent, own_disk, files, subdirs, "
            "cum_apparent, cum_disk, cum_dirs, newest_mtime, flags FROM directory WHERE scan = ?1");
        rows.bind(1, newest).bind(2, live).run();
        sql::Statement files(connection,
                             "INSERT INTO large_file (scan, rank, path, apparent, disk, mtime) "
                             "SELECT ?2, rank, path, apparent, disk, mtime FROM large_file "
                             "WHERE scan = ?1");
        files.bind(1, newest).bind(2, live).run();
        sql::Statement names(
            connection,
            "INSERT INTO linked_name (scan, dir, name, device, inode, links, apparent, disk, "
            "mtime) SELECT ?2, dir, name, device, inode, links, apparent, disk, mtime "
            "FROM linked_name WHERE scan = ?1");
        names.bind(1, newest).bind(2, live).run();
        // Has to follow the copying: with keep 1 the scan just copied is itself retired and its
        // large_file rows deleted.
        retire_beyond(connection, host, drive, keep);
        transaction.commit();
        return live;
    } catch (const sql::Failure& failure) {
        error = failure.what();
        return std::nullopt;
    }
}

bool keep_live_scan_as_snapshot(ScanDatabase& database, int64_t scan, std::string& error) {
    error.clear();
    try {
        sql::Connection& connection = database.connection();
        sql::Transaction transaction(connection);
        // A scan that is not live matches no row, and the function still returns true.
        sql::Statement freeze(connection, "UPDATE scan SET live = ?2 WHERE id = ?1 AND live = ?3");
        freeze.bind(1, scan).bind(2, snapshot_value).bind(3, live_value).run();
        transaction.commit();
        return true;
    } catch (const sql::Failure& failure) {
        error = failure.what();
        return false;
    }
}

bool replace_live_scan(ScanDatabase& database, int64_t old_live, int64_t made, std::string& error) {
    error.clear();
    try {
        sql::Connection& connection = database.connection();
        sql::Transaction transaction(connection);
        // Any other live scan of the drive (one a killed watcher left) is the snapshot of its
        // last state.
        sql::Statement others(connection,
                              "UPDATE scan SET live = ?3 WHERE live = ?2 AND id <> ?1 AND id <> ?4 "
                              "AND drive = (SELECT drive FROM scan WHERE id = ?1) AND host = "
                              "(SELECT host FROM scan WHERE id = ?1)");
        // old_live is left out because the retirement below matches it only while it is live.
        others.bind(1, made).bind(2, live_value).bind(3, snapshot_value).bind(4, old_live).run();
        sql::Statement adopt(connection,
                             "UPDATE scan SET live = ?2 WHERE id = ?1 AND complete = 1");
        adopt.bind(1, made).bind(2, live_value).run();
        // Without this test a scan replaced by itself would be adopted and then retired at once.
        if (old_live != made) {
            sql::Statement retire(connection, "UPDATE scan SET complete = 0, writer_pid = 0 "
                                              "WHERE id = ?1 AND live = ?2");
            retire.bind(1, old_live).bind(2, live_value).run();
            // The list is deleted only if the scan is no longer complete, so an old_live that had
            // already become a snapshot, and was not retired above, keeps its files.
            sql::Statement files(connection,
                                 "DELETE FROM large_file WHERE scan = ?1 AND EXISTS (SELECT 1 FROM "
                                 "scan WHERE id = ?1 AND complete = 0)");
            files.bind(1, old_live).run();
        }
        transaction.commit();
        return true;
    } catch (const sql::Failure& failure) {
        error = failure.what();
        return false;
    }
}

bool update_live_scan(ScanDatabase& database, const LiveScanUpdate& update, std::string& error) {
    error.clear();
    try {
        sql::Connection& connection = database.connection();
        sql::Transaction transaction(connection);
        {
            // Both columns are needed: replace_live_scan retires the old live scan by clearing
            // complete and leaves live set. The check shares the transaction with the writes it
            // guards.
            sql::Statement still(connection, "SELECT live, complete FROM scan WHERE id = ?1");
            still.bind(1, update.scan);
            if (!still.step() || still.column_int64(0) != live_value ||
                still.column_int64(1) != 1) {
                error = database.path() + ": scan " + std::to_string(update.scan) +
                        " is no longer the drive's live scan";
                return false;
            }
        }
        // subdirs, cum_dirs, parent and name are not written, so a batch can change figures but
        // not the shape of the tree.
        sql::Statement row(connection,
                           "UPDATE directory SET attr = ?3, own_apparent = ?4, own_disk = ?5, "
                           "files = ?6, cum_apparent = ?7, cum_disk = ?8, newest_mtime = ?9, "
                           "flags = ?10 WHERE scan = ?1 AND idx = ?2");
        for (const LiveRowFigures& figures : update.rows) {
            row.bind(1, update.scan)
                .bind(2, figures.index)
                .bind(3, static_cast<int64_t>(figures.attr))
                .bind(4, figures.own_apparent)
                .bind(5, figures.own_disk)
                .bind(6, figures.files)
                .bind(7, figures.cum_apparent)
                .bind(8, figures.cum_disk)
                .bind(9, figures.newest_mtime)
                .bind(10, figures.flags)
                .run();
        }
        // No value leaves the stored list alone, whereas an empty list deletes it. The list is
        // replaced whole, with ranks counted again from 0, so no old rank is left behind.
        if (update.largest) {
            sql::Statement clear(connection, "DELETE FROM large_file WHERE scan = ?1");
            clear.bind(1, update.scan).run();
            sql::Statement insert(connection,
                                  "INSERT INTO large_file (scan, rank, path, apparent, disk, "
                                  "mtime) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            int64_t rank = 0;
            for (const LargeFile& file : *update.largest) {
                insert.bind(1, update.scan)
                    .bind(2, rank++)
                    .bind_blob(3, file.path)
                    .bind(4, file.apparent)
                    .bind(5, file.disk)
                    .bind(6, file.mtime)
                    .run();
            }
        }
        sql::Statement scan(connection,
                            "UPDATE scan SET finished = ?2, files = ?3, apparent_bytes = ?4, "
                            "disk_bytes = ?5 WHERE id = ?1");
        scan.bind(1, update.scan)
            .bind(2, update.finished_ns)
            .bind(3, update.files)
            .bind(4, update.apparent_bytes)
            .bind(5, update.disk_bytes)
            .run();
        transaction.commit();
        return true;
    } catch (const sql::Failure& failure) {
        error = failure.what();
        return false;
    }
}

bool touch_live_scan(ScanDatabase& database, int64_t scan, int64_t now_ns, std::string& error) {
    error.clear();
    try {
        sql::Connection& connection = database.connection();
        sql::Transaction transaction(connection);
        // finished moves only forward: at 500, a now_ns of 400 matches no row, and the result is
        // still true.
        sql::Statement touch(connection,
                             "UPDATE scan SET finished = ?2 WHERE id = ?1 AND live = ?3 AND "
                             "finished < ?2");
        touch.bind(1, scan).bind(2, now_ns).bind(3, live_value).run();
        transaction.commit();
        return true;
    } catch (const sql::Failure& failure) {
        error = failure.what();
        return false;
    }
}

bool holds_linked_names(ScanDatabase& database, int64_t scan, int64_t index, std::string& error) {
    error.clear();
    try {
        sql::Statement query(database.connection(),
                             "SELECT 1 FROM linked_name WHERE scan = ?1 AND dir = ?2 LIMIT 1");
        query.bind(1, scan).bind(2, index);
        return query.step();
    } catch (const sql::Failure& failure) {
        error = failure.what();
        // On failure the answer is true with error set, so false is given only when the query ran
        // and found no name.
        return true;
    }
}

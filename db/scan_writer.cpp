/*
 * Records one scan into a scan database while the walk that feeds it is still going on.
 * Directories arrive in pre-order: open_ holds the chain from the root to the current one, and a
 * directory whose subtree has ended passes its totals to its parent and moves to closed_, from
 * which batches are written in short transactions. The calls run from begin_scan through the add
 * calls and an optional end_walk to finish_scan, which marks the scan complete in the transaction
 * that writes its final figures. Alongside, rows of dead and retired scans are removed in
 * portions. A database failure sets state_ to failed, and abandon() or the destructor then tries
 * to remove what was written.
 */
#include "db/scan_writer.h"

#include "db/directory_row.h"
#include "platform/saturating_sum.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <signal.h>
#include <unistd.h>

namespace {

// Must match the column lists in insert_directory_sql and copy_rows and the parameters bound in
// bind_row; it is also the distance between two rows' parameters in a statement for several rows.
constexpr int columns_per_row = 15;
// Rows that one statement inserts: several at a time cost SQLite much less per row.
constexpr size_t rows_per_insert = 16;
// Rows of other scans that a scan removes at its end at least (see ScanWriter).
constexpr int64_t leftovers_removed_at_end = 1000;
// Rows of other scans removed at a time while the writer waits for the walk: a few
// milliseconds' work, so that the next rows of the walk wait little.
constexpr int64_t leftovers_removed_when_idle = 5000;
// Frames of the write-ahead log (pages) past which the checkpointer is asked to copy it into
// the database, as SQLite itself does by default; and past which the writer copies it itself,
// as the checkpointer has not kept up.
constexpr int checkpoint_frames = 1000;
constexpr int writer_checkpoint_frames = 16000;

// Builds one INSERT with a group of 15 placeholders per row, so 16 rows take 240 parameters.
// SQLite limits the parameters of one statement, which matters when either number is raised. rows
// must be at least 1, as VALUES needs a group.
std::string insert_directory_sql(size_t rows) {
    std::string sql =
        "INSERT INTO directory (scan, idx, parent, depth, name, attr, own_apparent, own_disk, "
        "files, subdirs, cum_apparent, cum_disk, cum_dirs, newest_mtime, flags) VALUES ";
    for (size_t row = 0; row < rows; ++row) {
        sql += row == 0 ? "(" : ", (";
        for (int column = 0; column < columns_per_row; ++column) {
            sql += column == 0 ? "?" : ", ?";
        }
        sql += ")";
    }
    return sql;
}

// True when a program with this id still runs (on this machine, which is where the database
// lives).
bool is_running(int64_t pid) {
    // kill() gives 0 and negative ids a meaning of their own (process groups), so they must not
    // reach it. Retired scans carry writer_pid 0 and have to count as not running, or nobody would
    // remove them.
    if (pid <= 0) {
        return false;
    }
    // Signal 0 sends nothing and only checks that the process exists. EPERM means that it exists
    // but belongs to another user, so it still counts as running.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

// keep is at least 1, because with 0 finish_scan would retire the very scan it has just completed.
// batch_rows is at least 1, because with 0 each added directory would start a transaction, even
// with no closed row to write.
ScanWriter::ScanWriter(ScanDatabase& database, int keep, int64_t batch_rows)
    : database_(database), keep_(std::max(keep, 1)), batch_rows_(std::max<int64_t>(batch_rows, 1)) {
}

ScanWriter::~ScanWriter() {
    // An idle writer has written nothing, and a done one has its scan finished or already
    // abandoned, so only these two states leave rows to remove.
    if (state_ == State::scanning || state_ == State::failed) {
        abandon();
    }
    stop_checkpointer();
}

void ScanWriter::stop_checkpointer() {
    if (checkpointer_ != nullptr) {
        checkpointer_.reset();
        // The callback holds this, and the connection belongs to the database, not to the writer;
        // left in place, it would be called on a destroyed object at the next commit.
        database_.connection().on_commit({});
    }
}

// Keeps the first message, as later failures may only follow from it. It returns false so that
// callers can fail and return in one statement. The prepared statements and waiting rows go, since
// a failed writer writes no more of its scan.
bool ScanWriter::fail(const std::string& message) {
    if (state_ != State::failed) {
        error_ = message;
    }
    state_ = State::failed;
    insert_.reset();
    insert_many_.reset();
    insert_linked_.reset();
    closed_.clear();
    return false;
}

bool ScanWriter::begin_scan(const ScanStart& start) {
    // A second call fails the writer even while its first scan is still being recorded.
    if (state_ != State::idle) {
        return fail(database_.path() + ": a writer records one scan");
    }
    try {
        sql::Connection& connection = database_.connection();
        {
            // The scan row is committed at once, marked incomplete, so that other writers know
            // it is being written and readers do not see it.
            const std::string host = start.host.empty() ? local_host_name() : start.host;
            // server_host_ stays empty for a file database, and that is what leaves the host
            // condition out of the queries in find_leftovers and finish_scan.
            if (connection.is_server()) {
                server_host_ = host;
            }
            sql::Transaction transaction(connection);
            // writer_pid lets other writers see that this scan is alive. The 1 for linked_names
            // tells the reader that names are recorded, so that an empty list means there were
            // none.
            sql::Statement row(connection,
                               "INSERT INTO scan (drive, root, started, options, writer_pid, "
                               "linked_names, host) VALUES (?, ?, ?, ?, ?, 1, ?)");
            row.bind(1, std::string_view(&start.drive, 1))
                .bind_blob(2, start.root)
                .bind(3, start.started_ns)
                .bind(4, start.options)
                .bind(5, static_cast<int64_t>(getpid()))
                .bind(6, host);
            row.run();
            scan_id_ = connection.last_insert_id();
            transaction.commit();
        }
        drive_ = start.drive;
        // Set once the scan row is committed. If preparing a statement below throws, the writer
        // becomes failed, and abandon() finds the row to remove by scan_id_.
        state_ = State::scanning;
        insert_.emplace(connection, insert_directory_sql(1));
        insert_many_.emplace(connection, insert_directory_sql(rows_per_insert));
        insert_linked_.emplace(connection,
                               "INSERT INTO linked_name (scan, dir, name, device, inode, links, "
                               "apparent, disk, mtime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The log is copied into the database beside the writing, not in its commits. A
        // server keeps its own.
        if (!connection.is_server()) {
            checkpointer_ = std::make_unique<WalCheckpointer>(database_.path());
            // The callback only notes the size of the log; after_commit() acts on it once the
            // transaction is over.
            connection.on_commit([this](int frames) { wal_frames_ = frames; });
        }
        return true;
    } catch (const sql::Failure& failure) {
        return fail(failure.what());
    }
}

// first is the number of parameters before this row, and parameters count from 1: the third row of
// a statement has first 30 and fills 31 to 45.
void ScanWriter::bind_row(sql::Statement& insert, int first, const Pending& row) {
    const DirectoryFigures& f = row.figures;
    insert.bind(first + 1, scan_id_)
        .bind(first + 2, row.index)
        .bind(first + 3, row.parent)
        .bind(first + 4, static_cast<int64_t>(f.depth))
        .bind_blob(first + 5, row.name)
        .bind(first + 6, static_cast<int64_t>(f.attr))
        .bind(first + 7, f.own_apparent)
        .bind(first + 8, f.own_disk)
        .bind(first + 9, f.files)
        .bind(first + 10, row.subdirs)
        .bind(first + 11, row.cum_apparent)
        .bind(first + 12, row.cum_disk)
        .bind(first + 13, row.cum_dirs)
        .bind(first + 14, row.newest_mtime)
        .bind(first + 15, f.flags);
}

// A server takes the rows with COPY, in one round trip per batch.
void ScanWriter::copy_rows() {
    sql::Connection& connection = database_.connection();
    sql::CopyIn rows(connection, "directory",
                     "scan, idx, parent, depth, name, attr, own_apparent, own_disk, files, "
                     "subdirs, cum_apparent, cum_disk, cum_dirs, newest_mtime, flags",
                     columns_per_row);
    // COPY takes values by position, so the order of the add calls must follow the column list
    // above exactly.
    for (const Pending& row : closed_) {
        const DirectoryFigures& f = row.figures;
        rows.add(scan_id_);
        rows.add(row.index);
        rows.add(row.parent);
        rows.add(f.depth);
        rows.add_bytes(row.name);
        rows.add(f.attr);
        for (const int64_t value :
             {f.own_apparent, f.own_disk, f.files, row.subdirs, row.cum_apparent, row.cum_disk,
              row.cum_dirs, row.newest_mtime, f.flags}) {
            rows.add(value);
        }
    }
    // The first COPY is finished before the second begins, as a connection carries one at a time.
    rows.finish();
    closed_.clear();
    sql::CopyIn names(connection, "linked_name",
                      "scan, dir, name, device, inode, links, apparent, disk, mtime", 9);
    for (const LinkedName& n : linked_) {
        names.add(scan_id_);
        names.add(n.directory);
        names.add_bytes(n.name);
        // The unsigned numbers go in as signed ones with the same bits, and linked_names() casts
        // them back.
        names.add(static_cast<int64_t>(n.device));
        names.add(static_cast<int64_t>(n.inode));
        names.add(static_cast<int64_t>(n.links));
        names.add(n.apparent);
        names.add(n.disk);
        names.add(n.mtime);
    }
    names.finish();
    linked_.clear();
}

// Writes the waiting directories and linked names inside the caller's transaction and empties both
// lists before the commit. If that commit fails the rows are gone from memory, which is harmless
// only because the failure ends the scan.
void ScanWriter::write_rows() {
    if (database_.is_server()) {
        copy_rows();
        return;
    }
    size_t at = 0;
    // 35 waiting rows go as two statements of 16 and then three single ones.
    for (; at + rows_per_insert <= closed_.size(); at += rows_per_insert) {
        for (size_t row = 0; row < rows_per_insert; ++row) {
            bind_row(*insert_many_, static_cast<int>(row) * columns_per_row, closed_[at + row]);
        }
        insert_many_->run();
    }
    for (; at < closed_.size(); ++at) {
        bind_row(*insert_, 0, closed_[at]);
        insert_->run();
    }
    closed_.clear();
    for (const LinkedName& n : linked_) {
        // SQLite's integers are signed: device and inode numbers keep their bits.
        insert_linked_->bind(1, scan_id_)
            .bind(2, n.directory)
            .bind_blob(3, n.name)
            .bind(4, static_cast<int64_t>(n.device))
            .bind(5, static_cast<int64_t>(n.inode))
            .bind(6, static_cast<int64_t>(n.links))
            .bind(7, n.apparent)
            .bind(8, n.disk)
            .bind(9, n.mtime);
        insert_linked_->run();
    }
    linked_.clear();
}

// The rows go in within one short transaction, so that the write lock is held only while they
// are written and not while the walk lists directories: another scan writing at the same time
// waits a moment at most. As many rows of scans left for removal go with them.
void ScanWriter::write_closed() {
    sql::Transaction transaction(database_.connection());
    // Counted first, as write_rows() empties closed_.
    const auto rows = static_cast<int64_t>(closed_.size());
    write_rows();
    remove_due_leftovers(rows);
    transaction.commit();
    after_commit();
}

// Chooses who copies the log by its size after the last commit: at 800 frames nobody, at 1200 the
// checkpointer is asked, at 16000 the writer does it itself. It must run after the transaction has
// ended, as SQLite refuses a checkpoint on a connection with a write transaction open.
void ScanWriter::after_commit() {
    if (checkpointer_ == nullptr) {
        return; // SQLite's own checkpoints run
    }
    if (wal_frames_ >= writer_checkpoint_frames) {
        database_.connection().exec("PRAGMA wal_checkpoint(PASSIVE)");
    } else if (wal_frames_ >= checkpoint_frames) {
        checkpointer_->request();
    }
}

// Does one portion of removal and returns true when it may be called again. False means that
// nothing is left, that the walk has ended or that the database failed; state_ tells the last case
// apart.
bool ScanWriter::use_idle_time() {
    if (state_ != State::scanning || walk_ended_) {
        return false;
    }
    try {
        find_leftovers();
        if (leftovers_.empty()) {
            return false;
        }
        sql::Transaction transaction(database_.connection());
        // The rows removed here are a credit, which remove_due_leftovers() takes off the share of
        // later batches.
        removed_ahead_ += remove_leftovers(leftovers_removed_when_idle);
        transaction.commit();
        after_commit();
        return true;
    } catch (const sql::Failure& failure) {
        return fail(failure.what());
    }
}

// Lists the scans to remove, once per writer. Retired and interrupted scans both have complete =
// 0; this writer's own scan does too, hence the condition on its id. Scans retired later are left
// to the next writer.
void ScanWriter::find_leftovers() {
    if (leftovers_found_) {
        return;
    }
    leftovers_found_ = true;
    sql::Connection& connection = database_.connection();
    // On a server, only this host's: another host's process ids mean nothing here.
    const std::string& host = server_host_;
    sql::Statement stale(connection,
                         std::string("SELECT id, writer_pid FROM scan WHERE complete = 0 AND "
                                     "id != ?1") +
                             (host.empty() ? "" : " AND host = ?2") + " ORDER BY id");
    stale.bind(1, scan_id_);
    if (!host.empty()) {
        stale.bind(2, host);
    }
    sql::Statement last(connection, "SELECT max(idx) FROM directory WHERE scan = ?");
    while (stale.step()) {
        if (is_running(stale.column_int64(1))) {
            continue; // another scan being written now
        }
        const int64_t id = stale.column_int64(0);
        last.bind(1, id);
        const bool any = last.step() && !last.column_is_null(0);
        // next and end bound the directory indices still to delete. A highest index of 499 gives 0
        // to 500; a scan without directory rows gets end 0 and goes straight to remove_scan().
        leftovers_.push_back(Leftover{id, 0, any ? last.column_int64(0) + 1 : 0});
        last.reset();
    }
}

// Deletes up to rows directory indices, oldest scan first. With rows 1000, a scan of 600 and one
// of 5000, it deletes the 600, removes the first scan, deletes indices 0 to 399 of the second and
// returns 1000. The count is of indices covered, not of rows found.
int64_t ScanWriter::remove_leftovers(int64_t rows) {
    find_leftovers();
    sql::Connection& connection = database_.connection();
    int64_t removed = 0;
    while (!leftovers_.empty()) {
        Leftover& leftover = leftovers_.front();
        if (leftover.next < leftover.end) {
            // Checked only while directories remain, so a scan already emptied is finished off
            // even when rows is 0.
            if (removed >= rows) {
                break;
            }
            const int64_t end = std::min(leftover.end, leftover.next + (rows - removed));
            sql::Statement range(connection,
                                 "DELETE FROM directory WHERE scan = ? AND idx >= ? AND idx < ?");
            range.bind(1, leftover.id).bind(2, leftover.next).bind(3, end).run();
            removed += end - leftover.next;
            leftover.next = end;
            continue;
        }
        // The scan row goes only after the last range, so that a removal cut short is found again
        // by the next writer.
        remove_scan(leftover.id);
        leftovers_.erase(leftovers_.begin());
    }
    return removed;
}

// Uses up the credit from idle time first. After 5000 rows removed ahead, a batch of 4096 deletes
// no further ranges and leaves a credit of 904; the next batch of 4096 then has 3192 to remove.
void ScanWriter::remove_due_leftovers(int64_t rows) {
    const int64_t ahead = std::min(removed_ahead_, rows);
    removed_ahead_ -= ahead;
    remove_leftovers(rows - ahead);
}

// Closes the directories at depth and below, whose subtrees the next directory ends, each
// adding its cumulative figures to its parent's; they wait in closed_ to be written.
void ScanWriter::close_deeper(int depth) {
    // The deepest goes first: with depths 0, 1, 2 open and a new directory at depth 1, directory 2
    // adds its totals to 1 before 1 adds its own to the root. Rows therefore reach the table
    // children first, and readers must sort by idx.
    while (!open_.empty() && open_.back().figures.depth >= depth) {
        closed_.push_back(std::move(open_.back()));
        const Pending& closed = closed_.back();
        open_.pop_back();
        if (!open_.empty()) {
            Pending& parent = open_.back();
            parent.cum_apparent = add_saturated(parent.cum_apparent, closed.cum_apparent);
            parent.cum_disk = add_saturated(parent.cum_disk, closed.cum_disk);
            parent.cum_dirs = add_saturated(parent.cum_dirs, closed.cum_dirs);
            parent.newest_mtime = std::max(parent.newest_mtime, closed.newest_mtime);
        } else {
            // Only the root has no parent, so its totals are those of the scan. This happens in
            // write_rest(), which closes depth 0.
            root_apparent_ = closed.cum_apparent;
            root_disk_ = closed.cum_disk;
        }
    }
}

bool ScanWriter::add_directory(const DirectoryFigures& figures) {
    if (state_ != State::scanning) {
        return false;
    }
    // The first directory must be the root and no other may have depth 0. After one at depth 2,
    // depths 1 to 3 are accepted and 4 is not, as its parent was never given. Once the walk has
    // ended open_ is empty, so a late directory fails here too.
    const bool in_order = next_index_ == 0 ? figures.depth == 0
                                           : figures.depth >= 1 && !open_.empty() &&
                                                 figures.depth <= open_.back().figures.depth + 1;
    if (!in_order) {
        return fail(database_.path() + ": directory " + std::to_string(next_index_) + " at depth " +
                    std::to_string(figures.depth) + " is out of pre-order");
    }
    try {
        // Must come before the new row is linked: afterwards the last open directory is the new
        // one's parent.
        close_deeper(figures.depth);
        Pending row;
        row.figures = figures;
        row.name.assign(figures.name);
        // The name was copied into the row, and the view into the caller's text is cleared, as
        // that text need not outlive this call.
        row.figures.name = {};
        row.index = next_index_++;
        if (!open_.empty()) {
            row.parent = open_.back().index;
            ++open_.back().subdirs;
        }
        row.cum_apparent = figures.own_apparent;
        row.cum_disk = figures.own_disk;
        row.newest_mtime = figures.newest_mtime;
        files_ = add_saturated(files_, figures.files);
        open_.push_back(std::move(row));
        // Only closed directories count and are written, because the totals of an open one can
        // still grow. The chain of open ones stays in memory until it closes.
        if (static_cast<int64_t>(closed_.size()) >= batch_rows_) {
            write_closed();
        }
        return true;
    } catch (const sql::Failure& failure) {
        return fail(failure.what());
    }
}

namespace {

// The order of the largest files: larger first, equal sizes by their path's bytes.
bool ranks_above(const std::string& a_path, int64_t a_size, const std::string& b_path,
                 int64_t b_size) {
    return a_size != b_size ? a_size > b_size : a_path < b_path;
}

} // namespace

bool ScanWriter::wants_file(int64_t apparent) const {
    return largest_.size() < largest_files_kept || apparent > largest_.front().apparent;
}

// A file is wanted exactly when its size is above this number. While places are free it is -1, so
// that even an empty file passes.
int64_t ScanWriter::least_wanted_file() const {
    return largest_.size() < largest_files_kept ? -1 : largest_.front().apparent;
}

bool ScanWriter::add_file_candidate(std::string_view path, int64_t apparent, int64_t disk,
                                    int64_t mtime) {
    if (state_ != State::scanning) {
        return false;
    }
    // write_rest() has by then moved the list into ranked_ and written it, so a late file would be
    // lost without notice.
    if (walk_ended_) {
        return fail(database_.path() + ": a file offered after the end of the walk");
    }
    // The heap's top is the file that ranks last, the first to give way.
    const auto heap_order = [](const Candidate& a, const Candidate& b) {
        return ranks_above(a.path, a.apparent, b.path, b.apparent);
    };
    Candidate candidate{std::string(path), apparent, disk, mtime};
    if (largest_.size() >= largest_files_kept) {
        // With room for three and sizes 9, 7 and 5 kept, a 6 replaces the 5 and a 4 is dropped.
        // Both return true, which means that nothing failed, not that the file was kept.
        if (!heap_order(candidate, largest_.front())) {
            return true;
        }
        std::pop_heap(largest_.begin(), largest_.end(), heap_order);
        largest_.pop_back();
    }
    largest_.push_back(std::move(candidate));
    std::push_heap(largest_.begin(), largest_.end(), heap_order);
    return true;
}

// Removes every row of a scan within the caller's transaction. The directory rows go in a single
// statement here, which is why remove_leftovers() deletes them in ranges beforehand.
void ScanWriter::remove_scan(int64_t id) {
    sql::Connection& connection = database_.connection();
    for (const char* sql :
         {"DELETE FROM directory WHERE scan = ?", "DELETE FROM large_file WHERE scan = ?",
          "DELETE FROM linked_name WHERE scan = ?", "DELETE FROM scan WHERE id = ?"}) {
        sql::Statement statement(connection, sql);
        statement.bind(1, id).run();
    }
}

bool ScanWriter::add_linked_name(int64_t directory, std::string_view name, uint64_t device,
                                 uint64_t inode, uint64_t links, int64_t apparent, int64_t disk,
                                 int64_t mtime) {
    if (state_ != State::scanning || walk_ended_) {
        return false;
    }
    // The name refers to its directory by index, so the directory must have been added first. The
    // name then waits in linked_ and is written with the next batch or at the end of the walk.
    if (directory < 0 || directory >= next_index_) {
        return fail(database_.path() + ": directory " + std::to_string(directory) +
                    " has no row for the name of a linked file");
    }
    linked_.push_back(
        LinkedName{directory, std::string(name), device, inode, links, apparent, disk, mtime});
    return true;
}

// Only remembers the figures; finish_scan applies them, so this may be called before or after
// end_walk. A second call replaces the first, whatever directory it names.
bool ScanWriter::refresh_directory(int64_t index, int64_t own_apparent, int64_t own_disk,
                                   int64_t files, int64_t newest_mtime) {
    if (state_ != State::scanning) {
        return false;
    }
    if (index < 0 || index >= next_index_) {
        return fail(database_.path() + ": directory " + std::to_string(index) +
                    " to refresh was never added");
    }
    refresh_ = Refresh{index, own_apparent, own_disk, files, newest_mtime};
    return true;
}

// Runs inside finish_scan's transaction, once every row is written: the directory's own
// figures are replaced, and its cumulative figures and those of every directory above it move
// by the difference.
void ScanWriter::apply_refresh(const Refresh& fresh) {
    sql::Connection& connection = database_.connection();
    sql::Statement read(connection,
                        directory_row_query(DirectoryColumns::all, "WHERE scan = ? AND idx = ?"));
    read.bind(1, scan_id_).bind(2, fresh.index);
    if (!read.step()) {
        connection.fail("directory " + std::to_string(fresh.index) + " to refresh is missing");
    }
    const ScannedDirectory stored = directory_of_row(read);
    int64_t parent = stored.parent;
    // If the directory's own bytes went from 100 to 130, the change is 30: its total of 500
    // becomes 530, and a root total of 2000 becomes 2030. The siblings' figures need not be read
    // again.
    const int64_t apparent_change = fresh.own_apparent - stored.own_apparent;
    const int64_t disk_change = fresh.own_disk - stored.own_disk;
    const int64_t files_change = fresh.files - stored.files;
    int64_t cum_apparent = stored.cum_apparent;
    int64_t cum_disk = stored.cum_disk;
    int64_t newest_mtime = stored.newest_mtime;
    // Frees the statement for the parents' rows. The scan id stays bound, so the loop below binds
    // only the index.
    read.reset();
    sql::Statement own(connection, "UPDATE directory SET own_apparent = ?, own_disk = ?, files = ? "
                                   "WHERE scan = ? AND idx = ?");
    own.bind(1, fresh.own_apparent)
        .bind(2, fresh.own_disk)
        .bind(3, fresh.files)
        .bind(4, scan_id_)
        .bind(5, fresh.index);
    own.run();
    sql::Statement cumulative(connection, "UPDATE directory SET cum_apparent = ?, cum_disk = ?, "
                                          "newest_mtime = ? WHERE scan = ? AND idx = ?");
    int64_t index = fresh.index;
    for (;;) {
        cum_apparent = add_saturated(cum_apparent, apparent_change);
        cum_disk = add_saturated(cum_disk, disk_change);
        // The newest time only moves forward: an older time for the refreshed directory leaves the
        // stored one, which may come from elsewhere in its subtree.
        newest_mtime = std::max(newest_mtime, fresh.newest_mtime);
        cumulative.bind(1, cum_apparent)
            .bind(2, cum_disk)
            .bind(3, newest_mtime)
            .bind(4, scan_id_)
            .bind(5, index);
        cumulative.run();
        // The root's parent is -1, which ends the climb. The totals in hand are then the root's
        // and become the scan's figures below.
        if (parent < 0) {
            break;
        }
        index = parent;
        read.bind(2, index);
        if (!read.step()) {
            connection.fail("directory " + std::to_string(index) +
                            " above a refreshed one is missing");
        }
        const ScannedDirectory above = directory_of_row(read);
        parent = above.parent;
        cum_apparent = above.cum_apparent;
        cum_disk = above.cum_disk;
        newest_mtime = above.newest_mtime;
        read.reset();
    }
    root_apparent_ = cum_apparent;
    root_disk_ = cum_disk;
    files_ = add_saturated(files_, files_change);
}

// Writes everything still in memory, inside the transaction of end_walk or finish_scan, whichever
// comes first; walk_ended_ keeps the other from repeating it. Closing at depth 0 ends every open
// directory and settles the root's totals.
void ScanWriter::write_rest() {
    close_deeper(0);
    const auto rows = static_cast<int64_t>(closed_.size());
    write_rows();
    // A minimum, so that small scans also make headway with old rows: a scan of 50 directories
    // still covers 1000, less what was removed in idle time.
    remove_due_leftovers(std::max(rows, leftovers_removed_at_end));
    // A heap has only its top in a known place, so the files are sorted before their positions can
    // serve as ranks.
    std::sort(largest_.begin(), largest_.end(), [](const Candidate& a, const Candidate& b) {
        return ranks_above(a.path, a.apparent, b.path, b.apparent);
    });
    // The ranked list is kept after writing, because apply_refreshed_file() may have to change it.
    ranked_ = std::move(largest_);
    largest_.clear();
    write_largest();
    insert_.reset();
    insert_many_.reset();
    insert_linked_.reset();
    walk_ended_ = true;
}

// The rank is the position in ranked_, from 0, and largest_files() reads in that order. The scan
// must have no large_file rows yet, so a second writing has to delete the first.
void ScanWriter::write_largest() {
    if (database_.is_server()) {
        sql::CopyIn files(database_.connection(), "large_file",
                          "scan, rank, path, apparent, disk, mtime", 6);
        for (size_t rank = 0; rank < ranked_.size(); ++rank) {
            const Candidate& c = ranked_[rank];
            files.add(scan_id_);
            files.add(static_cast<int64_t>(rank));
            files.add_bytes(c.path);
            files.add(c.apparent);
            files.add(c.disk);
            files.add(c.mtime);
        }
        files.finish();
        return;
    }
    sql::Statement file(database_.connection(),
                        "INSERT INTO large_file (scan, rank, path, apparent, disk, "
                        "mtime) VALUES (?, ?, ?, ?, ?, ?)");
    for (size_t rank = 0; rank < ranked_.size(); ++rank) {
        const Candidate& c = ranked_[rank];
        file.bind(1, scan_id_)
            .bind(2, static_cast<int64_t>(rank))
            .bind_blob(3, c.path)
            .bind(4, c.apparent)
            .bind(5, c.disk)
            .bind(6, c.mtime);
        file.run();
    }
}

bool ScanWriter::refresh_file(std::string_view path, int64_t apparent, int64_t disk,
                              int64_t mtime) {
    if (state_ != State::scanning) {
        return false;
    }
    // Only remembered until finish_scan; a later call replaces it.
    refreshed_file_ = Candidate{std::string(path), apparent, disk, mtime};
    return true;
}

// Runs inside finish_scan's transaction, once the largest files are written: the file takes
// its rank by its final size, in place of what the walk saw of it, and the last gives way
// when there are too many.
void ScanWriter::apply_refreshed_file(const Candidate& file) {
    const auto same = std::find_if(ranked_.begin(), ranked_.end(),
                                   [&](const Candidate& c) { return c.path == file.path; });
    const bool was_listed = same != ranked_.end();
    if (was_listed) {
        // The entry from the walk goes first, so that the path is not listed twice. It also frees
        // a place, so a file that shrank stays listed, if need be as the last.
        ranked_.erase(same);
    }
    // Finds the first kept file that the new one ranks above and inserts before it. With room for
    // three and sizes 9, 7 and 5, an unlisted 8 gives 9, 8, 7 and the 5 drops out.
    const auto place = std::find_if(ranked_.begin(), ranked_.end(), [&](const Candidate& c) {
        return ranks_above(file.path, file.apparent, c.path, c.apparent);
    });
    if (place == ranked_.end() && ranked_.size() >= largest_files_kept && !was_listed) {
        return; // ranks below every file kept: nothing changes
    }
    ranked_.insert(place, file);
    if (ranked_.size() > largest_files_kept) {
        ranked_.pop_back();
    }
    // One insertion shifts the ranks after it, so all the rows are deleted and written again.
    sql::Statement old(database_.connection(), "DELETE FROM large_file WHERE scan = ?");
    old.bind(1, scan_id_).run();
    write_largest();
}

// More than a test: without a root it puts the writer into the failed state. Callers therefore ask
// it last, once the state is known to be scanning.
bool ScanWriter::has_root() {
    return next_index_ > 0 ||
           fail(database_.path() + ": a scan without its root directory cannot be complete");
}

// Optional: without it finish_scan writes the rest itself. The scan stays incomplete, and so
// hidden from readers, until finish_scan. A second call returns false without failing the writer.
bool ScanWriter::end_walk() {
    if (state_ != State::scanning || walk_ended_ || !has_root()) {
        return false;
    }
    try {
        sql::Connection& connection = database_.connection();
        {
            sql::Transaction transaction(connection);
            write_rest();
            transaction.commit();
        }
        // Copies the rows into the database file now, while the scan finishes its tree file,
        // rather than when the scan's connection closes.
        if (checkpointer_ != nullptr) {
            checkpointer_->request();
        } else {
            connection.exec("PRAGMA wal_checkpoint(PASSIVE)");
        }
        return true;
    } catch (const sql::Failure& failure) {
        return fail(failure.what());
    }
}

// Does the last writing, the refreshes, the completion and the retiring in one transaction, so
// that readers see either the whole scan or none of it. The refreshes must come before the scan
// row is updated, as they change the totals stored there.
bool ScanWriter::finish_scan(int64_t finished_ns) {
    if (state_ != State::scanning || !has_root()) {
        return false;
    }
    try {
        sql::Connection& connection = database_.connection();
        sql::Transaction transaction(connection);
        if (!walk_ended_) {
            write_rest();
        }
        if (refresh_) {
            apply_refresh(*refresh_);
        }
        if (refreshed_file_) {
            apply_refreshed_file(*refreshed_file_);
        }

        sql::Statement scan(connection,
                            "UPDATE scan SET finished = ?, directories = ?, files = ?, "
                            "apparent_bytes = ?, disk_bytes = ?, complete = 1 WHERE id = ?");
        scan.bind(1, finished_ns)
            .bind(2, next_index_)
            .bind(3, files_)
            .bind(4, root_apparent_)
            .bind(5, root_disk_)
            .bind(6, scan_id_);
        scan.run();

        // The scans beyond the newest keep are retired: no longer complete and written by
        // nobody, they are the next scan's to remove. Their largest files go at once.
        // On a server, of this host's scans of the drive letter only.
        std::vector<int64_t> retired;
        {
            const std::string& host = server_host_;
            sql::Statement old(
                connection, std::string("SELECT id FROM scan WHERE drive = ?1 AND complete = 1") +
                                (host.empty() ? "" : " AND host = ?2") + " ORDER BY id DESC");
            old.bind(1, std::string_view(&drive_, 1));
            if (!host.empty()) {
                old.bind(2, host);
            }
            // This scan is already marked complete in this transaction and so counts as one of
            // those kept. With keep 3 and ids 12, 11, 9 and 8, scan 8 is retired. The ids are
            // collected first, so that the query is over before its rows are changed.
            for (int64_t kept = 0; old.step(); ++kept) {
                if (kept >= keep_) {
                    retired.push_back(old.column_int64(0));
                }
            }
        }
        // With writer_pid 0 no process can pass for its writer, so the next writer's
        // find_leftovers() picks the scan up. Its directory rows stay until then, which keeps this
        // commit short.
        sql::Statement retire(connection,
                              "UPDATE scan SET complete = 0, writer_pid = 0 WHERE id = ?");
        sql::Statement files(connection, "DELETE FROM large_file WHERE scan = ?");
        for (const int64_t id : retired) {
            retire.bind(1, id).run();
            files.bind(1, id).run();
        }
        transaction.commit();
        // Set only after the commit: until then the destructor still has to remove the scan's
        // rows.
        state_ = State::done;
        refresh_server_statistics(connection);
        return true;
    } catch (const sql::Failure& failure) {
        return fail(failure.what());
    }
}

// Gives up the scan: drops all that waits in memory, then deletes the rows already committed in
// one transaction. It does nothing for an idle or finished writer, so a completed scan cannot be
// removed this way.
void ScanWriter::abandon() {
    if (state_ != State::scanning && state_ != State::failed) {
        return;
    }
    insert_.reset();
    insert_many_.reset();
    insert_linked_.reset();
    open_.clear();
    closed_.clear();
    linked_.clear();
    largest_.clear();
    ranked_.clear();
    // A failed writer stays failed, so that its state still tells what happened after the cleaning
    // up.
    state_ = state_ == State::failed ? State::failed : State::done;
    // An id of 0 means that no scan row was inserted. removed_ stops a second attempt when the
    // destructor follows an explicit call on a failed writer.
    if (scan_id_ == 0 || removed_) {
        return;
    }
    removed_ = true;
    try {
        sql::Transaction transaction(database_.connection());
        remove_scan(scan_id_);
        transaction.commit();
    } catch (const sql::Failure&) {
        // The scan row stays incomplete, which readers never show; a later scan removes it.
    }
}

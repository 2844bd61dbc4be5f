#include "db/wal_checkpointer.h"

#include "db/sql_connection.h"

#include <optional>
#include <utility>

WalCheckpointer::WalCheckpointer(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] { run(); });
}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void WalCheckpointer::request() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    wake_.notify_one();
}

void WalCheckpointer::run() {
    std::optional<sql::Connection> connection;
    try {
        // A passive checkpoint never waits for a lock, so the connection needs no busy timeout.
        connection.emplace(path_, sql::OpenMode::read_write, 0);
    } catch (const sql::Failure&) {
        return; // the writer's own close copies the log in the end
    }
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return requested_ || stopping_; });
            if (!requested_) {
                return;
            }
            requested_ = false;
        }
        try {
            connection->exec("PRAGMA wal_checkpoint(PASSIVE)");
        } catch (const sql::Failure&) {
            // Another checkpoint runs, or the disk refused: the log keeps the rows till the
            // next one.
        }
    }
}

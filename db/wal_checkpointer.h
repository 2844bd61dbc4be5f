#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

/// Copies a database's write-ahead log into the database file on a thread and a connection of
/// its own, so that the connection that writes never waits for the copy or for its flush to
/// the disk. Each request() starts a passive checkpoint, which takes what the log holds and
/// never waits for a reader or writer; requests made while one runs give one more after it.
/// A database it cannot open is left alone: its requests do nothing.
class WalCheckpointer {
  public:
    explicit WalCheckpointer(std::string path);
    /// Waits for the checkpoint under way and the one requested last, if any, then closes the
    /// connection.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    void request();

  private:
    void run();

    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

/// A second user of the machine, for what a test asks about users: made with useradd (no home,
/// no login) when the test runs as root, and removed with userdel when the object goes. Not as
/// root there is none: exists() is false and skip_reason() says why, for GTEST_SKIP.
class OtherUser {
  public:
    OtherUser();
    ~OtherUser();
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    bool exists() const { return uid_ != static_cast<uid_t>(-1); }
    const std::string& skip_reason() const { return skip_reason_; }
    const std::string& name() const { return name_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

    /// Runs work in a child process as this user (its groups, gid and uid; umask 022) and
    /// returns what work returned, or −1 when the child did not end normally. work runs
    /// after a fork: it may use system calls and the C library, not the test's threads.
    int run_as(const std::function<int()>& work) const;
    /// Starts work in a child process as this user and returns at once: a racing attacker.
    /// The child runs until stop() (or the object goes), which kills it and waits for it.
    void start_as(const std::function<void()>& work);
    void stop();

  private:
    std::string name_;
    uid_t uid_ = static_cast<uid_t>(-1);
    gid_t gid_ = static_cast<gid_t>(-1);
    std::string skip_reason_;
    pid_t racer_ = -1;
};

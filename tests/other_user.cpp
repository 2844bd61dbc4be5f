#include "other_user.h"

#include <atomic>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<int> made{0};

/// Runs a program and waits for it; its exit status, −1 when it could not run.
int run_program_once(const char* path, const char* const* argv) {
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        execv(path, const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

/// The same, tried again for a while when it fails: useradd and userdel fail at once when
/// another test's holds the lock of the user database.
int run_program(const char* path, const char* const* argv) {
    int status = run_program_once(path, argv);
    for (int attempt = 0; attempt < 40 && status != 0; ++attempt) {
        usleep(50'000);
        status = run_program_once(path, argv);
    }
    return status;
}

/// In a child: becomes the user, or ends.
void become(uid_t uid, gid_t gid) {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
        _exit(126);
    }
    umask(022);
}

} // namespace

OtherUser::OtherUser() {
    if (geteuid() != 0) {
        skip_reason_ = "a second user can be made only by root; run the tests as root to check "
                       "what another user can do";
        return;
    }
    name_ = "brimo" + std::to_string(getpid() % 100000) + "x" + std::to_string(made++);
    const char* argv[] = {"/usr/sbin/useradd", "--no-create-home", "--shell", "/usr/sbin/nologin",
                          "--user-group",      name_.c_str(),      nullptr};
    if (run_program(argv[0], argv) != 0) {
        skip_reason_ = "useradd could not make the user " + name_;
        return;
    }
    if (const passwd* entry = getpwnam(name_.c_str())) {
        uid_ = entry->pw_uid;
        gid_ = entry->pw_gid;
    } else {
        skip_reason_ = "the user " + name_ + " made by useradd is not in the user database";
    }
}

OtherUser::~OtherUser() {
    stop();
    if (!name_.empty() && skip_reason_.empty()) {
        const char* argv[] = {"/usr/sbin/userdel", name_.c_str(), nullptr};
        run_program(argv[0], argv);
    }
}

int OtherUser::run_as(const std::function<int()>& work) const {
    if (!exists()) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        become(uid_, gid_);
        _exit(work());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

void OtherUser::start_as(const std::function<void()>& work) {
    stop();
    if (!exists()) {
        return;
    }
    racer_ = fork();
    if (racer_ == 0) {
        become(uid_, gid_);
        work();
        _exit(0);
    }
}

void OtherUser::stop() {
    if (racer_ > 0) {
        kill(racer_, SIGKILL);
        int status = 0;
        waitpid(racer_, &status, 0);
    }
    racer_ = -1;
}

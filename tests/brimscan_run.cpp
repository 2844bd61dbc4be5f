/*
 * Starts the program in a child process and gathers what it wrote and how it ended. Both runners
 * build the argument list, open pipes or a pseudo-terminal, fork, and let the child redirect its
 * standard streams and environment before execv. The parent then closes its copies of the writing
 * ends, reads until the child's side is closed, and collects the status with waitpid. A pipe or
 * terminal that cannot be opened gives a default result, with exit code -1.
 */
#include "brimscan_run.h"

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Stops at end of file (0) and at an error (-1) alike, which is what lets it serve pipes and
// terminals.
std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

} // namespace

ProgramRun brimscan(const std::vector<std::string>& args, const std::string& drives,
                    bool error_on_terminal, const char* output, bool as_nobody) {
    std::vector<std::string> argv_text{BRIMSCAN_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These point into the strings of argv_text, which must not change or go out of scope before
    // execv. The null pointer at the end is how execv finds the end of the list.
    std::vector<char*> argv;
    for (std::string& arg : argv_text) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        return {};
    }
    int terminal = -1;
    int terminal_side = -1;
    if (error_on_terminal && openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        // The output file is opened before the user is changed, so it is opened with the rights of
        // the test's own user.
        dup2(output != nullptr ? open(output, O_WRONLY) : out_pipe[1], STDOUT_FILENO);
        // The group goes first: after setuid the process would no longer have the right to change
        // it. Exit code 126 marks a failure here, 127 a failed execv.
        if (as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(126);
        }
        dup2(error_on_terminal ? terminal_side : err_pipe[1], STDERR_FILENO);
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        // The tree file on the drive, where the tests read it, unless the test chose.
        setenv("BRIMVIEW_TREE_ON_DRIVE", "1", 0);
        if (drives.empty()) {
            unsetenv("BRIMVIEW_DRIVES");
        } else {
            setenv("BRIMVIEW_DRIVES", drives.c_str(), 1);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held a writing end, read_all would wait for an end of file that could not
    // come.
    close(out_pipe[1]);
    close(err_pipe[1]);
    ProgramRun run;
    run.out = read_all(out_pipe[0]);
    close(out_pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (error_on_terminal) {
        // Closed before the reading for the same reason: the terminal reports its end once no
        // descriptor of this side is open.
        close(terminal_side);
        run.err = read_all(terminal); // ends with EIO once the child has gone
        close(terminal);
    } else {
        run.err = read_all(err_pipe[0]);
    }
    close(err_pipe[0]);
    // A child ended by a signal has no exit status and gives -1.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ProgramRun brimscan_on_terminal(const std::vector<std::string>& args, unsigned short columns,
                                const char* columns_variable) {
    std::vector<std::string> argv_text{BRIMSCAN_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int err_pipe[2];
    if (pipe(err_pipe) != 0) {
        return {};
    }
    struct winsize size {};
    size.ws_col = columns;
    size.ws_row = columns > 0 ? 24 : 0;
    int terminal = -1;
    int terminal_side = -1;
    if (openpty(&terminal, &terminal_side, nullptr, nullptr, &size) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(terminal_side, STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        unsetenv("BRIMVIEW_DRIVES");
        setenv("BRIMVIEW_TREE_ON_DRIVE", "1", 0);
        if (columns_variable != nullptr) {
            setenv("COLUMNS", columns_variable, 1);
        } else {
            unsetenv("COLUMNS");
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(err_pipe[1]);
    close(terminal_side);
    ProgramRun run;
    // The terminal is read while the program writes, so that a long listing never fills it.
    std::string shown = read_all(terminal); // ends with EIO once the child has gone
    close(terminal);
    run.err = read_all(err_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Removes just the "\r" of each pair: "a\r\nb" becomes "a\nb", and the search goes on from the
    // "\n" now at that place.
    for (size_t at = 0; (at = shown.find("\r\n", at)) != std::string::npos;) {
        shown.erase(at, 1);
    }
    run.out = shown;
    return run;
}

/*
 * Forks a child to run a piece of code that may end the process, and hands its standard error
 * through a pipe to the parent, which reads it to the end and then reaps the child.
 */
#include "scan_child.h"

#include <cstdio>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

StartedChild start_child(const std::function<void()>& body, bool as_nobody) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return {};
    }
    // Output still buffered at the fork would be copied into the child and written twice.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[1]);
        if (as_nobody && geteuid() == 0) {
            // The group goes first: after setuid the child may no longer change it.
            if (setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(98);
            }
        }
        body();
        std::fflush(nullptr);
        _exit(99);
    }
    // While the parent held this end open, the read in finish_child would never see end of file.
    close(pipe_ends[1]);
    if (child < 0) {
        close(pipe_ends[0]);
        return {};
    }
    return StartedChild{child, pipe_ends[0]};
}

ChildEnd finish_child(StartedChild child) {
    ChildEnd end;
    if (child.pid < 0) {
        return end;
    }
    char buffer[4096];
    ssize_t n;
    // Drained before waitpid, as a child blocked on a full pipe would never exit.
    while ((n = read(child.error_output, buffer, sizeof buffer)) > 0) {
        end.error_output.append(buffer, static_cast<size_t>(n));
    }
    close(child.error_output);
    int status = 0;
    waitpid(child.pid, &status, 0);
    end.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

ChildEnd run_in_child(const std::function<void()>& body, bool as_nobody) {
    return finish_child(start_child(body, as_nobody));
}

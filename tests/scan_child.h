#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// What a piece of code that ends the program left behind: its exit code (-1 when it was
// killed, 99 when it returned) and everything it wrote to standard error.
struct ChildEnd {
    int exit_code = -1;
    std::string error_output;
};

// Runs body in a child process, as the user nobody when as_nobody is set and the test runs as
// root, and collects how it ended.
ChildEnd run_in_child(const std::function<void()>& body, bool as_nobody = false);

// The same in two steps, for children that run side by side. Start them all from one thread
// while no other thread runs: a child of a process whose other thread held a lock (the
// sanitizer's allocator has one) as it forked can wait for that lock forever.
struct StartedChild {
    pid_t pid = -1;
    int error_output = -1; // the reading end of its standard error
};
StartedChild start_child(const std::function<void()>& body, bool as_nobody = false);
ChildEnd finish_child(StartedChild child);

#pragma once

#include <functional>
#include <string>

// What a piece of code that ends the program left behind: its exit code (-1 when it was
// killed, 99 when it returned) and everything it wrote to standard error.
struct ChildEnd {
    int exit_code = -1;
    std::string error_output;
};

// Runs body in a child process, as the user nobody when as_nobody is set and the test runs as
// root, and collects how it ended.
ChildEnd run_in_child(const std::function<void()>& body, bool as_nobody = false);

#pragma once

#include <functional>
#include <string>

/// The run time's error report for a failed tree file operation: a message box
/// "Runtime error N" (through the installed handler; the GUI installs one), the same line on
/// standard error, and the end of the program with exit code N.
[[noreturn]] void run_time_error(int code);

/// Installs the message box that shows the report's text; an empty function shows none.
void set_run_time_error_box(std::function<void(const std::string& text)> box);

/// Ends the program at once with the exit code, without unwinding (the GUI's windows go with the
/// process). Output written so far is flushed first.
[[noreturn]] void end_program(int exit_code);

/// The exit code with which the program ends after an expected failure (the tree file cannot be
/// made, a record access halts): 0 by default, as the GUI ends there; brimscan sets its own
/// once at start.
int expected_failure_exit_code();
void set_expected_failure_exit_code(int exit_code);

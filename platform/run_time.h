#pragma once

#include <functional>
#include <string>

/// The run time's error report for a failed tree file operation: a message box
/// "Runtime error N" (through the installed handler; the GUI installs one; in UTF-8, translated
/// by core_text), the same line in English on standard error, and the end of the program with
/// exit code N.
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

/// The I/O code (platform/io_codes.h) of what caused an expected failure, noted just before the
/// failure ends the program, so that the exit status can tell its kind; io::ok (0) when none
/// was noted.
void note_failure_code(int code);
int noted_failure_code();

/// Installs what turns the code the program ends with into the exit status of the process,
/// once the hooks have run with the code itself: brimscan gives each kind of failure its own
/// status. Without one (the GUI), the code is the status.
void set_exit_status_map(std::function<int(int exit_code)> map);

/// Work that must be done however the program ends through end_program (every halt and
/// run-time error ends there), before the output is flushed: removing a half-written file,
/// explaining a failure. Hooks run most recent first, each with the exit code; the number
/// returned removes the hook again.
int add_end_program_hook(std::function<void(int exit_code)> hook);
void remove_end_program_hook(int id);

/// The system's error number (errno) as it was when run_time_error began, so that a hook can
/// name the reason of the failed operation; 0 before any run-time error.
int run_time_error_cause();

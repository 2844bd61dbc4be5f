#pragma once

// brimscan run as a program by the tests that link no part of it (BRIMSCAN_PATH names it).

#include <string>
#include <vector>

/// What a run left: its exit status (-1 when it did not end normally) and what it wrote.
struct ProgramRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

/// Runs brimscan with the arguments, without a shell, its output and error output on pipes (or
/// its error output on a terminal, or its output to the file named output), standard input
/// empty, and BRIMVIEW_DRIVES set to drives when given (unset otherwise); as the user nobody
/// when as_nobody is set and the test runs as root. The tree file is asked for on the drive
/// (BRIMVIEW_TREE_ON_DRIVE=1) unless the test has set BRIMVIEW_TREE_ON_DRIVE itself.
ProgramRun brimscan(const std::vector<std::string>& args, const std::string& drives = "",
                    bool error_on_terminal = false, const char* output = nullptr,
                    bool as_nobody = false);

/// Runs brimscan with the arguments with its output on a terminal of its own that says it is
/// `columns` wide (0: a terminal that gives no width), its error output on a pipe, standard
/// input empty, BRIMVIEW_DRIVES unset and BRIMVIEW_TREE_ON_DRIVE as above; COLUMNS is set to
/// columns_variable when given and unset otherwise. What the terminal showed comes back with its
/// "\r\n" line ends as "\n".
ProgramRun brimscan_on_terminal(const std::vector<std::string>& args, unsigned short columns,
                                const char* columns_variable = nullptr);

#pragma once

#include <string>
#include <string_view>

/// The run time's text output window: lines of text out, a line of input in. The core writes
/// through whichever sink is installed; the default writes to standard error and reads standard
/// input. The GUI installs a real window (which also copies every line to standard error).
struct TextOutputSink {
    virtual ~TextOutputSink() = default;
    /// Writes one line (code page 437).
    virtual void write_line(std::string_view line) = 0;
    /// Waits for one line of input ended by Enter; empty at the end of input.
    virtual std::string read_line() = 0;
    /// Ends the program after lines were written; the GUI keeps its window open until the user
    /// closes it (not on the offscreen platform or under CI).
    [[noreturn]] virtual void end(int exit_code) = 0;
};

void set_text_output_sink(TextOutputSink* sink); ///< nullptr restores the default
void text_output_write_line(std::string_view cp437_line);
std::string text_output_read_line();
[[noreturn]] void text_output_end(int exit_code);

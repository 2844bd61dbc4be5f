/*
 * Passes lines of text to the installed sink, or to the standard streams when none is set.
 */
#include "platform/text_output.h"

#include "platform/cp437.h"
#include "platform/run_time.h"

#include <iostream>

namespace {

struct StandardStreams final : TextOutputSink {
    void write_line(std::string_view line) override {
        // Lines arrive in code page 437 and are converted for a UTF-8 terminal.
        std::cerr << utf8_from_cp437(line) << '\n';
        std::cerr.flush();
    }
    std::string read_line() override {
        std::string line;
        std::getline(std::cin, line);
        return line;
    }
    [[noreturn]] void end(int exit_code) override { end_program(exit_code); }
};

StandardStreams standard_streams;
// Not owned: a sink must outlive its installation, or be replaced through set_text_output_sink
// before it is destroyed.
TextOutputSink* installed = &standard_streams;

} // namespace

void set_text_output_sink(TextOutputSink* sink) {
    installed = sink != nullptr ? sink : &standard_streams;
}

void text_output_write_line(std::string_view line) {
    installed->write_line(line);
}

std::string text_output_read_line() {
    return installed->read_line();
}

void text_output_end(int exit_code) {
    installed->end(exit_code);
    end_program(exit_code); // a sink that returned from end still ends the program
}

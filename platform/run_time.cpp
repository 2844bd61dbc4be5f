#include "platform/run_time.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace {
std::function<void(const std::string&)>& error_box() {
    static std::function<void(const std::string&)> box;
    return box;
}
int& failure_exit_code() {
    static int code = 0;
    return code;
}
} // namespace

int expected_failure_exit_code() {
    return failure_exit_code();
}

void set_expected_failure_exit_code(int exit_code) {
    failure_exit_code() = exit_code;
}

void set_run_time_error_box(std::function<void(const std::string& text)> box) {
    error_box() = std::move(box);
}

void run_time_error(int code) {
    const std::string text = "Runtime error " + std::to_string(code);
    std::cerr << text << std::endl;
    if (error_box()) {
        error_box()(text);
    }
    end_program(code);
}

void end_program(int exit_code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(exit_code);
}

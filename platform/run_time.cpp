/*
 * Holds the process-wide state that decides how the program ends. A run-time error saves errno,
 * reports on standard error, then through the box if one is installed, and passes its code to
 * end_program. That runs the registered hooks, flushes output and leaves with the mapped status,
 * so handlers and map must be installed beforehand.
 */
#include "platform/run_time.h"

#include "platform/core_text.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// A local static is built on first use, so a box can be installed even during static
// initialisation.
std::function<void(const std::string&)>& error_box() {
    static std::function<void(const std::string&)> box;
    return box;
}
std::vector<std::pair<int, std::function<void(int)>>>& end_hooks() {
    static std::vector<std::pair<int, std::function<void(int)>>> hooks;
    return hooks;
}
int cause = 0;
int noted_code = 0;
std::function<int(int)>& exit_status_map() {
    static std::function<int(int)> map;
    return map;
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

void note_failure_code(int code) {
    noted_code = code;
}

int noted_failure_code() {
    return noted_code;
}

void set_exit_status_map(std::function<int(int exit_code)> map) {
    exit_status_map() = std::move(map);
}

void set_run_time_error_box(std::function<void(const std::string& text)> box) {
    error_box() = std::move(box);
}

void run_time_error(int code) {
    cause = errno; // before the report's own writes can change it
    const std::string number = std::to_string(code);
    std::cerr << "Runtime error " << number << std::endl;
    if (error_box()) {
        error_box()(filled_in(core_text("RunTime", "Runtime error %1"), {number}));
    }
    end_program(code);
}

void end_program(int exit_code) {
    // Taken out first, so that a hook that ends the program itself does not run again.
    auto hooks = std::move(end_hooks());
    // A moved-from vector has no guaranteed content; clearing makes it surely empty.
    end_hooks().clear();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        it->second(exit_code);
    }
    std::cout.flush();
    std::cerr.flush();
    // _exit skips stdio's own flushing, so buffered C output would be lost without this.
    std::fflush(nullptr);
    _exit(exit_status_map() ? exit_status_map()(exit_code) : exit_code);
}

int add_end_program_hook(std::function<void(int exit_code)> hook) {
    static int next_id = 0;
    // Ids start at 1 and are not reused after removal, so an old id cannot remove a newer hook.
    end_hooks().emplace_back(++next_id, std::move(hook));
    return next_id;
}

void remove_end_program_hook(int id) {
    std::erase_if(end_hooks(), [id](const auto& hook) { return hook.first == id; });
}

int run_time_error_cause() {
    return cause;
}

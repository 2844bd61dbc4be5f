/*
 * Holds one replaceable hook for each window service in a function-local static, so a hook exists,
 * empty, from its first use. The setters overwrite it, and each call tests it again before falling
 * back to the default.
 */
#include "platform/window_services.h"

#include "platform/cp437.h"

#include <iostream>

namespace {
std::function<void()>& pump() {
    static std::function<void()> hook;
    return hook;
}
std::function<void(std::string_view, std::string_view)>& box() {
    static std::function<void(std::string_view, std::string_view)> hook;
    return hook;
}
} // namespace

void pump_messages() {
    if (pump()) {
        pump()();
    }
}

void set_message_pump(std::function<void()> hook) {
    pump() = std::move(hook);
}

void show_message_box(std::string_view text, std::string_view caption) {
    if (box()) {
        box()(text, caption);
        return;
    }
    std::cerr << utf8_from_cp437(caption) << ' ' << utf8_from_cp437(text) << std::endl;
}

void set_message_box(std::function<void(std::string_view, std::string_view)> hook) {
    box() = std::move(hook);
}

#pragma once

#include <functional>
#include <string_view>

/// Services of the window system that the core calls without knowing whether a GUI runs. The
/// GUI fills them when it starts; brimscan and the core's tests leave the defaults.

/// Processes the pending window messages (the scan calls it often; the GUI's pump rate-limits
/// itself). Default: nothing.
void pump_messages();
void set_message_pump(std::function<void()> pump);

/// Shows a message box with an OK button and waits until it is closed. Default: the caption and
/// the text on standard error.
void show_message_box(std::string_view text, std::string_view caption);
void set_message_box(std::function<void(std::string_view text, std::string_view caption)> box);

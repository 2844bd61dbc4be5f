#pragma once

#include "platform/gui/device_context.h"

#include <string>
#include <string_view>
#include <vector>

/// A UTF-8 text broken into the lines of a printed column `width` device units wide, measured
/// in dc's current font: the first line starts at x = 0 and may be width wide, each further
/// one starts at x = indent and may be width − indent wide. A line breaks after the last space
/// or '/' with which it fits (the space itself is left out; the '/' ends the line); a word
/// longer than the line is broken between two characters, never inside one. Every line holds
/// at least one character, so even a column too narrow for any ends. An empty text gives one
/// empty line. The lines hold the text's bytes as they are.
std::vector<std::string> wrap_utf8(const DeviceContext& dc, std::string_view utf8_text, int width,
                                   int indent = 0);

#pragma once

#include <string>
#include <string_view>

/// Native name bytes as UTF-8 text to show: valid UTF-8 stays as it is, and every maximal
/// ill-formed part (a stray continuation byte, a cut sequence, an overlong form, a surrogate, a
/// value past U+10FFFF) becomes one U+FFFD.
std::string shown_name(std::string_view bytes);

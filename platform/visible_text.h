#pragma once

#include <string>

/// A name as it is shown to the user, in UTF-8: every character that would act rather than show
/// becomes '?', the rest stays byte for byte. Those are the control characters (a byte below
/// 0x20, or 0x7F, and the C1 controls U+0080 to U+009F), the marks that steer the direction of
/// the text around them (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and the
/// line and paragraph separators U+2028 and U+2029. A directory name may hold any of them:
/// shown as they are, an escape sequence would reach a terminal, a newline would split a row or
/// a tooltip's line, and a right-to-left override would show "gpj.exe" for "exe.jpg". Bytes
/// that are not UTF-8 stay as they are.
std::string visible_text(const std::string& text);

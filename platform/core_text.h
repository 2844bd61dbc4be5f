#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

/// Texts of the parts shared by brimview and brimscan, as the program shows them. Each text is
/// written in English, in UTF-8, where it is made: core_text(context, text) with literals, which
/// the GUI's catalogue lists as it lists its own texts. brimscan installs no translation, so
/// its output is the English as written; brimview installs its catalogue's.

/// The translation of an English UTF-8 text in the context (a literal; the context names the
/// part that makes it), in UTF-8; the text as given when no translation is installed or it has
/// no entry for the text.
std::string core_text(const char* context, const char* utf8_text);

/// Installs how core_text translates, for the rest of the run (empty: as written). It is called
/// from any thread. Set it once, at the start, before any other thread runs.
void set_core_text_translation(
    std::function<std::string(const char* context, const char* utf8_text)> translate);

/// The text with %1 to %9 replaced by the arguments, in one pass (an argument's own "%2" stays
/// as it is; a "%n" without an argument too): filled_in(core_text(...), {path}).
std::string filled_in(std::string_view text, std::initializer_list<std::string_view> arguments);

#pragma once

#include "platform/core_text.h" // filled_in

#include <QString>

#include <string>
#include <string_view>

/// Texts of the program's tables (menus, dialogs) as the installed translation gives them.
/// The tables keep their texts in code page 437 and mark them for the catalogue with
/// QT_TRANSLATE_NOOP(context, text), the context being the table's name ("Menu", a dialog's
/// resource name); these functions look them up where they become the controls' texts.
/// Without a translation, or without an entry for the text, the text stays exactly as it is.

/// The translation of a code page 437 text in the context, as UTF-16.
QString translated_text(const char* context, std::string_view cp437_text);

/// The translation of a code page 437 text in the context, in code page 437 again (for the
/// controls that keep their texts so): the very bytes given when nothing translates it; a
/// character of a translation that code page 437 lacks becomes '?'.
std::string translated_cp437(const char* context, std::string_view cp437_text);

/// Installs the translation of the program's texts for the user's locale, when there is one:
/// the first of <name>_<language>.qm (QTranslator's search: "brimview_de_DE.qm", then
/// "brimview_de.qm") found in the "translations" folder beside the program, then in
/// ../share/<name>/translations from it. False when none was found: the texts stay as written.
/// Needs the QCoreApplication; the translator lives as long as it.
bool install_translation(const QString& name);

/// The translation of a UTF-8 text in the context, in UTF-8; the text as given when nothing
/// translates it.
std::string translated_utf8(const char* context, const char* utf8_text);

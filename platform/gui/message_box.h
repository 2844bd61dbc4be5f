#pragma once

#include "platform/gui/window_styles.h"

#include <functional>
#include <string>
#include <string_view>

class QWidget;

/// The message box: a caption, a text and buttons (OK only, OK and Cancel, Yes and No), no icon
/// unless asked. Modal to its owner (or to the application without one); returns the id of the
/// button that closed it (IDOK, IDCANCEL, IDYES, IDNO). Closing the box by its close box or
/// Esc answers IDCANCEL for OK/Cancel, IDOK for OK only and IDNO for Yes/No. Texts in code page
/// 437, shown as plain text: a name in them ("<h1>") is never taken for markup.

constexpr unsigned MB_OK = 0x0000;
constexpr unsigned MB_OKCANCEL = 0x0001;
constexpr unsigned MB_YESNO = 0x0004;
constexpr unsigned MB_ICONSTOP = 0x0010;
constexpr unsigned MB_ICONQUESTION = 0x0020;
constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
constexpr unsigned MB_ICONINFORMATION = 0x0040;
constexpr unsigned MB_DEFBUTTON2 = 0x0100; ///< the second button (No, Cancel) is the default

int message_box(QWidget* owner, std::string_view cp437_text, std::string_view cp437_caption,
                unsigned type = MB_OK);

/// What a message box asked (texts in code page 437).
struct MessageBoxRequest {
    std::string text;
    std::string caption;
    unsigned type = MB_OK;
    QWidget* owner = nullptr;
};

/// For tests: while an answerer is installed, every message box calls it instead of showing
/// itself and returns its answer. An empty function restores the real boxes.
using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;
void set_message_box_answerer(MessageBoxAnswerer answerer);

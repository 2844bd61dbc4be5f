#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Dialog resources described in C++. Positions and sizes are in dialog units: one unit is
/// 2 pixels across and 2 pixels down. Texts in code page 437, "&" before a mnemonic letter.
///
/// Control classes: "button" (push button), "BorBtn" (bitmap push button with faces from the
/// bitmaps id + 1000 / + 3000 / + 5000, or a plain push button when there are none), "static"
/// (text, or with SS_ICON an icon named "#n", the resource ":/icons/<n>.png"), "listbox",
/// "BorShade" (style 1 recessed group box, 2 horizontal dip line, 3 vertical dip line),
/// An id of −1 names no control. Every control of a dialog is shown, whatever its style's
/// WS_VISIBLE bit says.
struct ControlResource {
    int id = -1;
    std::string class_name;
    std::string text;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::uint32_t style = 0;
};

struct DialogResource {
    std::string name; ///< looked up without regard to case
    std::string caption;
    std::uint32_t style = 0; ///< WS_CAPTION, WS_SYSMENU (close box), WS_VISIBLE, DS_MODALFRAME
    int x = 0;               ///< relative to the parent's client area
    int y = 0;
    int w = 0; ///< client size
    int h = 0;
    std::vector<ControlResource> controls; ///< in tab order
    std::string class_name;                ///< "bordlg" or empty; both look the same here
};

/// Makes a dialog resource known by its name (a later one of the same name replaces it).
void register_dialog_resource(DialogResource resource);
/// The resource of that name (case ignored), or nullptr.
const DialogResource* find_dialog_resource(std::string_view name);

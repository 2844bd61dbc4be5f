#pragma once

#include <string>
#include <vector>

/// A menu bar described as data: popups of items. Texts in code page 437 with "&" before the
/// mnemonic letter; an item's shortcut key in Qt's portable form ("Ctrl+Q", "F5"; empty for
/// none), which sends the item's command from anywhere in the frame and shows beside the item.
struct MenuItemDescription {
    std::string text;
    int command = 0;
    bool greyed = false;
    std::string shortcut{};
};
struct MenuPopupDescription {
    std::string text;
    std::vector<MenuItemDescription> items;
};
using MenuDescription = std::vector<MenuPopupDescription>;

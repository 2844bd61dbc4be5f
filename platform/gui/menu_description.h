#pragma once

#include <string>
#include <vector>

/// A menu bar described as data: popups of items. Texts in code page 437 with "&" before the
/// mnemonic letter.
struct MenuItemDescription {
    std::string text;
    int command = 0;
    bool greyed = false;
};
struct MenuPopupDescription {
    std::string text;
    std::vector<MenuItemDescription> items;
};
using MenuDescription = std::vector<MenuPopupDescription>;

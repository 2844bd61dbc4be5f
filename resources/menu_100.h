#pragma once

#include "platform/gui/menu_description.h"
#include "platform/gui/window_styles.h"
#include "resources/commands.h"

/// Menu 100, the main frame window's menu bar: "&File", "&Window", "&Options", "&Directory" and
/// "&Help" with their items in order. pri&Nt (1026) and the Directory items start greyed. The
/// window list belongs at the bottom of popup 0 ("&File"). The standard keys: Ctrl+Q for &Exit,
/// Ctrl+P for pri&Nt, F5 for &Regen Tree, F1 for Help &Index.
const MenuDescription& menu_100();

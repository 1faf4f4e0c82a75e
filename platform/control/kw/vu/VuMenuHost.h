// The host's side of popup menus: the menu last shown with TrackPopup, and the user choosing one of
// its items. Tracking journals the menu as a tree: the line "vu.menu track X Y [names]", then one
// line per item ("vu.menu   \"420\" checked=1 reportId=\"...\" text=\"...\""; a separator is "-"),
// a submenu's items indented under their item.
#pragma once

#include <string_view>

#include "kw/com/ComPtr.h"
#include "kw/vu/VuKinds.h"

namespace kw::vu {

// The menu last tracked since the last reset; null when none.
ComPtr<IVuMenu> LastTrackedMenu();

// Raises event 102 with {"name": name} on the item of the last tracked menu whose name is name (a
// "/" path goes into submenus: "Setting/421"). The listeners that heard it; -1 when no menu was
// tracked or there is no such item.
int ChooseMenuItem(std::u16string_view path);

}  // namespace kw::vu

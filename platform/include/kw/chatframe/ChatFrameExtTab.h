// The chat window's side-bar extension-tab point (also known as SidebarTabExtPoint). Sinks
// registered there are IVuElementExt objects (kw/vu/VuElementExt.h), each under the key of its tab
// GUID. The window asks a tab's sink GetProperties(tab, null, {"dwUin"}, &props) for its caption,
// GetControl(tab, 0, {"dwUin"}, parent, &control) for its content, and tells it OnEvent(tab, 1,
// null, {"dwUin"}) when the tab is closed. An event named "default" fired at the point with a tab's
// key asks the window to open or show that tab.
#pragma once

#include "kw/com/Guid.h"

inline constexpr IID IID_IAppChatFrameExtTab = "{8FE711E1-796A-46CB-B734-F31F962369BB}"_guid;

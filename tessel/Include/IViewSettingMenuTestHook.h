// A test hook that lets the host show the view-setting menu and the group setting menu through the module's entry points: the
// menu belongs to the group setting menu of the tool bar, so no class of the object map reaches it
// on its own. Only the test module (libtessel_testhooks.so) serves it, beside the object map, and it
// is never registered.
#pragma once

#include "kw/com/Guid.h"
#include "kw/com/Unknown.h"

inline constexpr CLSID CLSID_ViewSettingMenuTestHook = "{C3A1F0E2-5B47-4D8E-9A26-7E14B09D3C58}"_guid;  // stand-in id

struct IViewSettingMenuTestHook : IUnknown {
  KW_INTERFACE(IUnknown, "{8E2D4B61-0F39-4C7A-B5E8-26A9D17C4F03}");  // stand-in id
  // Builds the group's view-setting menu in a new menu object and tracks it at (x, y). The hook
  // keeps the menu's advisor, so a later choice of an item reaches it.
  virtual HRESULT ShowViewSettingMenu(DWORD groupUin, LONG x, LONG y) = 0;
  // The same for the group setting menu, whose advisor is chosen by the own account's role when
  // it is first shown for the group (as the tool bar does); E_FAIL when none can be chosen.
  virtual HRESULT ShowGroupSettingMenu(DWORD groupUin, LONG x, LONG y) = 0;
};

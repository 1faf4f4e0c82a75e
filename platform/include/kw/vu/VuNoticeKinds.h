// Short notices of the framework: the bubble tip shown beside an element and the extended message
// box with a link line, and the cell image that list cells show (stand-in slots).
//
// A bubble tip is created on an element; its icon prints as "icon", and the element given to
// SetContent becomes its child (so it closes with the tip). Show journals "vu.bubble <element> text=... size=WxH
// close=MS arrow=... at=X,Y" and the tip prints in the tree with those properties.
// An extended message box is created without parent; Show journals "vu.msgboxex title=...
// text=... icon=N buttons=N link=..." and answers 0; kw::vu::ClickMsgBoxExLink raises event 0x65
// on the box shown last.
// A cell image keeps its file and flag; IVuListCtrl::SetCellImage prints it in the row's cells.
#pragma once

#include "kw/vu/VuElement.h"

#define KW_METHODS_IVuBubbleTip(M, D)                      \
  M(D, 191, SetText, (BSTR text), (text))                  \
  M(D, 192, SetTipSize, (long width, long height), (width, height)) \
  M(D, 193, SetAutoClose, (DWORD ms), (ms))                \
  M(D, 194, SetArrowAnchor, (BSTR anchor), (anchor))       \
  M(D, 195, SetPosition, (long x, long y), (x, y))         \
  M(D, 196, Show, (int command), (command))               \
  M(D, 197, SetIcon, (BSTR path), (path))                  \
  M(D, 198, SetContent, (IVuElement * content), (content))

struct IVuBubbleTip : IVuElement {
  KW_INTERFACE(IVuElement, "{22558A5E-1F6A-4FCF-916F-AF7F5CF6D745}");
  KW_DECLARE_METHODS(IVuBubbleTip)
};

#define KW_METHODS_IMsgBoxEx(M, D)                                      \
  M(D, 191, SetTitle, (BSTR title), (title))                            \
  M(D, 192, SetText, (BSTR text), (text))                               \
  M(D, 193, SetIcon, (DWORD icon), (icon))                              \
  M(D, 194, SetButtons, (DWORD buttons), (buttons))                     \
  M(D, 195, SetLinkText, (BSTR text), (text))                           \
  M(D, 196, Show, (IUnknown * owner, DWORD flags, DWORD extra), (owner, flags, extra))

struct IMsgBoxEx : IVuElement {
  KW_INTERFACE(IVuElement, "{1265E0AE-3E9A-4DBD-B348-8C6D7D32895A}");
  KW_DECLARE_METHODS(IMsgBoxEx)
};

#define KW_METHODS_IVuCellImage(M, D)            \
  M(D, 191, SetFile, (BSTR path), (path))        \
  M(D, 192, SetFlag, (BOOL on), (on))            \
  M(D, 193, GetFile, (BSTR * out), (out))

struct IVuCellImage : IVuElement {
  KW_INTERFACE(IVuElement, "{40C0A0B4-33E3-4091-AE36-918F9C09E350}");
  KW_DECLARE_METHODS(IVuCellImage)
};

namespace kw::vu {

// Raises the link event (0x65) on the extended message box shown last; false when none was shown.
bool ClickMsgBoxExLink();

}  // namespace kw::vu

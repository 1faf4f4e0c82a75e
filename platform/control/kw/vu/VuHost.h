// The host's and the tests' side of the UI framework stand-in: the kinds it can make, building and
// reading element trees, raising events and messages on elements, and what the web elements saw.
//
// Every element kind is also mapped in the platform core's manifest under its class id, so that
// CreatePlatformObject(id, id) makes elements too; the mapping is made again after each
// kw::ResetPlatform(). Test settings here (creation failures, scripted results, cookies) are
// emptied by kw::ResetPlatform().
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/com/Variant.h"
#include "kw/vu/VuElement.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/VuKinds.h"

namespace kw::vu {

// ---- kinds --------------------------------------------------------------------------------------

// Makes a new object of the kind and queries it for riid.
using ElementFactory = std::function<HRESULT(REFIID riid, void** out)>;

// Adds (or replaces) a kind; a library that adds kinds calls this once, before they are asked for.
// The kind is mapped in the core's manifest at once and after every reset.
void RegisterElementKind(REFCLSID id, std::string name, ElementFactory factory);
// The kind of a name or of a GUID text; nullopt when unknown. The framework's kinds: Element,
// Panel, Label, HeadButton, Frame, Button, DropDownButton, ToolBar, Menu, MenuItem, Image,
// RichEdit, MemberList, Web (IVuWebBrowser and IVuIE), OtherWeb (IVuOtherWebBrowser); the chat-frame stand-in adds PanelCtrl,
// MsgCtrl, ToolbarCtrl, ProfileCtrl, SubCtrlA, SubCtrlB, PromptCtrl and SideBarCtrl.
std::optional<CLSID> FindElementKind(std::string_view nameOrGuid);
std::string ElementKindName(REFCLSID id);
std::vector<std::string> ElementKindNames();

// Test seam: Util::Vu::CreateObject and CreatePlatformObject of id answer hr (a failure code)
// until reset; S_OK removes the failure again.
void SetCreateFailure(REFCLSID id, HRESULT hr);

// ---- trees --------------------------------------------------------------------------------------

// A new element of kind, named name, created under parent (null: a root). Null on failure.
ComPtr<IVuElement> CreateElement(REFCLSID kind, std::u16string_view name = {}, IVuElement* parent = nullptr);
// The element reached from root by a path of child names, "bar/btnOK" (each step a direct child;
// the empty path is root itself). Null when a step finds nothing.
ComPtr<IVuElement> FindByPath(IUnknown* root, std::u16string_view path);
// The tree under root, one element per line:
//   ToolBar "bar" enabled=1 events=[4099]
//     Button "btnOK" text="OK"
// props in key order; "decorated" marks an element with an outer object.
std::string DumpTree(IUnknown* root);
// A property as the tree prints it (texts quoted); nullopt when unset or not an element.
std::optional<std::string> GetProperty(IUnknown* element, const std::string& key);
// The rectangle that GetScreenRect (and a rich edit's GetRect) answers.
HRESULT SetScreenRect(IUnknown* element, const RECT& rect);

// ---- events and messages -------------------------------------------------------------------------

// Calls the element's listeners of eventId in order with (eventId, the element as others see it,
// param). The number of listeners called, -1 when element is not an element.
int RaiseEvent(IUnknown* element, DWORD eventId, IKwData* param = nullptr);
// PreMessage to every message listener of the element, then OnMessage; TRUE when one handled it.
BOOL RaiseMessage(IUnknown* element, const VUMSG& msg, DWORD wParam = 0, DWORD lParam = 0, DWORD extra = 0);
// The same on the caller's record, which then holds what the listeners wrote into it (VUMSG::out).
BOOL RaiseMessageRecord(IUnknown* element, VUMSG* msg, DWORD wParam = 0, DWORD lParam = 0, DWORD extra = 0);
// The same on the element at path under root (FindByPath); -1 and FALSE when there is none.
int RaiseEvent(IUnknown* root, std::u16string_view path, DWORD eventId, IKwData* param = nullptr);
BOOL RaiseMessage(IUnknown* root, std::u16string_view path, const VUMSG& msg, DWORD wParam = 0, DWORD lParam = 0,
                  DWORD extra = 0);

// ---- kinds' state --------------------------------------------------------------------------------

// Web elements: every cookie set, in order (a cookie set again for the same url and name replaces
// its value in place); the value CallScript answers for a function (VT_EMPTY unless set); the
// element's host sink (null when none).
struct Cookie {
  std::u16string url;
  std::u16string name;
  std::u16string value;
};
std::vector<Cookie> Cookies();
void SetScriptResult(std::u16string_view function, const VARIANT& value);
ComPtr<IIEHostSink> GetHostSink(IUnknown* webElement);

// A click on a link of the web element's page: BeforeNavigate2 to every browser-event sink advised
// on the element's browser (kw/vu/WebBrowserEvents.h), with the element's browser object as the
// navigating browser, or a frame's own browser object when fromFrame. Unless a sink cancelled, the
// element navigates there (a frame's navigation stays in the frame). Journal line
// "web.link URL [(frame)] -> cancelled|goes on". sinks is -1 when webElement is no web element.
struct LinkClick {
  int sinks = -1;
  bool cancelled = false;
};
LinkClick ClickWebLink(IUnknown* webElement, std::u16string_view url, bool fromFrame = false);

// Member lists: a node for a member (replacing one of the same uin) and the selection.
HRESULT AddMemberListNode(IUnknown* list, DWORD uin, const RECT& rect, int iconOffset);
HRESULT SetSelectedUins(IUnknown* list, const std::vector<DWORD>& uins);
// The text of a list control's cell (as a real list shows it); none when never written.
std::optional<std::u16string> CellText(IUnknown* list, long row, long column);

// A tool bar's or menu's items in the order its comparator gives (the priority comparator when
// priority is set): each item goes after every item the comparator places it after, ties keeping
// the order of adding. Without a comparator, the order of adding.
std::vector<std::u16string> SortedItemNames(IUnknown* sortable, bool priority = false);

}  // namespace kw::vu

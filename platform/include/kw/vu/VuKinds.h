// The element kinds of the UI framework. A kind's class id is its interface id: made with
// Util::Vu::CreateObject(id, id, out) or the core's CreatePlatformObject(id, id, out). Each kind
// interface extends IVuElement (kw/vu/VuElement.h); slot numbers continue the element chain's.
#pragma once

#include "kw/com/Variant.h"
#include "kw/vu/VuElement.h"

struct IVuMenu;
struct IVuMenuItem;

// ---- buttons and bars ------------------------------------------------------------------------

// 245, 246 (stand-in slots) the toggle state of a button that stays pressed (FALSE until set).
#define KW_METHODS_IVuButton(M, D)               \
  M(D, 191, SetText, (BSTR text), (text))        \
  M(D, 215, SetIcon, (BSTR path), (path))        \
  M(D, 243, SetState, (DWORD state), (state))    \
  M(D, 244, IsEnabled, (BOOL * enabled), (enabled)) \
  M(D, 245, SetToggle, (BOOL on), (on))          \
  M(D, 246, GetToggle, (BOOL * on), (on))

struct IVuButton : IVuElement {
  KW_INTERFACE(IVuElement, "{70551436-19C4-4F25-BFC8-322D86AE1A9C}");
  KW_DECLARE_METHODS(IVuButton)
};

// State 0 is the normal state.
#define KW_METHODS_IVuDropDownButton(M, D)        \
  M(D, 197, SetIcon, (BSTR path), (path))         \
  M(D, 219, SetState, (DWORD state), (state))

struct IVuDropDownButton : IVuElement {
  KW_INTERFACE(IVuElement, "{43A46F88-100E-47B9-A23E-9CD5D2D59069}");
  KW_DECLARE_METHODS(IVuDropDownButton)
};

// The tool bar's items are its children, in the order they were added (39 adds one, like
// AddChild). It answers IVuSortable and IVuPrioritySortable.
#define KW_METHODS_IVuToolBar(M, D)                                       \
  M(D, 39, AddItem, (IVuElement * item, DWORD flags), (item, flags))      \
  M(D, 192, GetItemCount, (long* count), (count))                         \
  M(D, 193, GetItem, (long index, IVuElement** out), (index, out))

struct IVuToolBar : IVuElement {
  KW_INTERFACE(IVuElement, "{0BE9108E-D36F-41B2-9FAF-6E0A7D53985F}");
  KW_DECLARE_METHODS(IVuToolBar)
};

// ---- ordering of items -----------------------------------------------------------------------

// The comparator of sortable elements: *after = TRUE when first is to be placed after second.
#define KW_METHODS_IKwIUnknownSort(M, D) \
  M(D, 7, Compare, (IUnknown * first, IUnknown * second, BOOL * after), (first, second, after))

struct IKwIUnknownSort : IDispatch {
  KW_INTERFACE(IDispatch, "{B6EA0E2D-7CAD-47F9-B81C-B54C6AF074EB}");
  KW_DECLARE_METHODS(IKwIUnknownSort)
};

// The comparator is kept with a reference: an IKwIUnknownSort, or another object (a menu's item
// source) that the element keeps for its own use.
#define KW_METHODS_IVuSortable(M, D) M(D, 7, SetComparator, (IUnknown * comparator), (comparator))

struct IVuSortable : IDispatch {
  KW_INTERFACE(IDispatch, "{B8823205-8277-432E-A8EC-32AFBF58B5C4}");
  KW_DECLARE_METHODS(IVuSortable)
};

#define KW_METHODS_IVuPrioritySortable(M, D) \
  M(D, 7, SetPriorityComparator, (IUnknown * comparator), (comparator))

struct IVuPrioritySortable : IDispatch {
  KW_INTERFACE(IDispatch, "{96A58355-BC07-4B92-8606-135633D9DAE5}");
  KW_DECLARE_METHODS(IVuPrioritySortable)
};

// ---- menus -------------------------------------------------------------------------------------

// A popup menu (answers IVuSortable). 262 makes a new item (not yet in the menu), 263 appends it,
// 270 shows the menu at (x, y) next to anchor (null: none); showing is journaled as
// "vu.menu track X Y [item names]". An item of the menu raises event 102 when it is chosen.
#define KW_METHODS_IVuMenu(M, D)                                                   \
  M(D, 262, CreateItem, (IVuMenuItem * *out), (out))                               \
  M(D, 263, AppendItem, (IVuMenuItem * item), (item))                              \
  M(D, 270, TrackPopup, (IVuElement * anchor, LONG x, LONG y), (anchor, x, y))

struct IVuMenu : IVuElement {
  KW_INTERFACE(IVuElement, "{99191728-BEDC-4D94-ADB2-B530E6CA691B}");
  KW_DECLARE_METHODS(IVuMenu)
};

// Name (29), enabled (62) and report id (89) are the element chain's.
#define KW_METHODS_IVuMenuItem(M, D)                        \
  M(D, 191, SetText, (BSTR text), (text))                   \
  M(D, 194, SetIcon, (BSTR path), (path))                   \
  M(D, 208, SetCheck, (BOOL checked), (checked))            \
  M(D, 210, SetSubMenu, (IVuMenu * subMenu), (subMenu))     \
  M(D, 212, SetSeparator, (BOOL separator), (separator))

struct IVuMenuItem : IVuElement {
  KW_INTERFACE(IVuElement, "{2E1F0C3A-6B7D-4F52-9A1E-5C3B7D0E9F21}");  // stand-in id
  KW_DECLARE_METHODS(IVuMenuItem)
};

// ---- other kinds -------------------------------------------------------------------------------

// The image element. 194 (stand-in slot) is its state flag: 1 while it has no content, 0 once it has.
// 192 (stand-in slot) shows the picture set last (counted as "applied"); 195 (stand-in slot) scales
// the picture to the element's size (TRUE) or shows it as it is.
#define KW_METHODS_IVuImage(M, D)                    \
  M(D, 192, Apply, (), ())                           \
  M(D, 193, SetImageFile, (BSTR path), (path))       \
  M(D, 194, SetImageState, (DWORD state), (state))   \
  M(D, 195, SetScaleFlag, (BOOL on), (on))

struct IVuImage : IVuElement {
  KW_INTERFACE(IVuElement, "{A280366E-B916-4930-9027-24D7F60134F3}");
  KW_DECLARE_METHODS(IVuImage)
};

// A panel. 191 (stand-in slot) its text; a panel kind that keeps none answers E_NOTIMPL.
#define KW_METHODS_IVuPanel(M, D) M(D, 191, SetText, (BSTR text), (text))

struct IVuPanel : IVuElement {
  KW_INTERFACE(IVuElement, "{FCAA4CE1-0CCE-4D72-BC81-E95F3CCB86D9}");
  virtual HRESULT SetText(BSTR) { return E_NOTIMPL; }
};
// A text label (stand-in slot).
#define KW_METHODS_IVuLabel(M, D) M(D, 191, SetText, (BSTR text), (text))
struct IVuLabel : IVuElement {
  KW_INTERFACE(IVuElement, "{CEE5ADED-CDE8-4977-AB89-F83DD988F4B2}");
  KW_DECLARE_METHODS(IVuLabel)
};
// A head picture button: an image with the head's record as its user data. 197 is the framing
// the button draws around the head (TRUE: framed), 198 its decoration flags, 200 (stand-in slot)
// the head size in pixels.
#define KW_METHODS_IVuHeadButton(M, D)                       \
  M(D, 195, SetUserData, (IKwData * data), (data))           \
  M(D, 196, GetUserData, (IKwData * *out), (out))            \
  M(D, 197, SetHeadFrame, (BOOL on), (on))                   \
  M(D, 198, SetDecoration, (DWORD flags), (flags))           \
  M(D, 200, SetHeadSize, (int size), (size))
struct IVuHeadButton : IVuImage {
  KW_INTERFACE(IVuImage, "{F92CF9E1-B63D-40DC-A4A9-073599FB02A4}");
  KW_DECLARE_METHODS(IVuHeadButton)
};
// A top-level window (stand-in slots). Its GetHwnd (an element slot) is its window handle, which
// PostMessageW and ShowWindow (kw/vu/VuWindows.h) accept while the frame is open; its Destroy
// raises the frame's event 0x1002 and closes it; 207 does the same at once, without the close request (code, when given, is the
// window's exit code). ShowWindow takes the Windows show command (5 shown, 0 hidden, 9 restored).
// 208 shows the frame owned by the open window owner (printed as "owner", the owner's name).
#define KW_METHODS_IVuFrame(M, D)                         \
  M(D, 200, ShowFrame, (), ())                            \
  M(D, 201, ShowWindow, (int command), (command))         \
  M(D, 202, BringToFront, (), ())                         \
  M(D, 203, SetTitle, (BSTR title), (title))              \
  M(D, 204, SetWindowText, (BSTR text), (text))           \
  M(D, 207, CloseFrame, (DWORD * code), (code))          \
  M(D, 208, ShowOwned, (HWND owner, BOOL show), (owner, show))
struct IVuFrame : IVuElement {
  KW_INTERFACE(IVuElement, "{5EF9D731-6286-480C-9084-7EED19371A70}");
  KW_DECLARE_METHODS(IVuFrame)
};
// The dialog window interface every window also answers; it adds nothing to IVuFrame.
#define KW_METHODS_IVuDialogFrame(M, D)
struct IVuDialogFrame : IVuFrame {
  KW_INTERFACE(IVuFrame, "{4FF1A1C0-C91E-4322-A068-77DA38B1C3D4}");
};

// A link of a rich text line: 191 its text.
#define KW_METHODS_IVuLinkItem(M, D) M(D, 191, SetText, (BSTR text), (text))
struct IVuLinkItem : IVuElement {
  KW_INTERFACE(IVuElement, "{6C75C0AE-217A-41AE-8BB0-05E0C300C84E}");
  KW_DECLARE_METHODS(IVuLinkItem)
};

// A line of text with links: 191 its text; 300 (stand-in slot) attaches a link item, whose text
// becomes the line's link (the line raises 0x65 when it is clicked).
#define KW_METHODS_IVuRichText(M, D)                          \
  M(D, 191, SetText, (BSTR text), (text))                     \
  M(D, 300, SetLinkItem, (IVuLinkItem * item), (item))
struct IVuRichText : IVuElement {
  KW_INTERFACE(IVuElement, "{8120B592-654D-4F3D-82EF-0BF35DAA0943}");
  KW_DECLARE_METHODS(IVuRichText)
};

// The rich edit of a message view. 197 and 198 are its two caret operations; 200 its rectangle;
// 220 and 226 the selection (character positions); 274 makes an element-extension host inside it
// (an element, with a reference) for a resource namespace, a type and flags.
#define KW_METHODS_IVuRichEdit(M, D)                                                                  \
  M(D, 197, UpdateCaret, (LONG flags), (flags))                                                       \
  M(D, 198, MoveCaret, (LONG line, LONG pos, BOOL show), (line, pos, show))                           \
  M(D, 200, GetRect, (RECT * out), (out))                                                             \
  M(D, 220, GetSel, (LONG * start, LONG * end), (start, end))                                         \
  M(D, 226, SetSel, (LONG start, LONG end), (start, end))                                             \
  M(D, 274, CreateElementExtHost, (BSTR resourceNamespace, GUID type, DWORD flags, IUnknown** host), \
    (resourceNamespace, type, flags, host))

struct IVuRichEdit : IVuElement {
  KW_INTERFACE(IVuElement, "{51A12AC0-46F0-4CB9-A6CC-BB88A0153DBF}");
  KW_DECLARE_METHODS(IVuRichEdit)
};

// A member list's node (one per member).
#define KW_METHODS_IVuMemberListNode(M, D)         \
  M(D, 3, GetRect, (RECT * out), (out))            \
  M(D, 4, GetIconOffset, (int* offset), (offset))

struct IVuMemberListNode : IUnknown {
  KW_INTERFACE(IUnknown, "{7C4E2B19-3D8A-4F6B-8E21-9A0B5C6D7E12}");  // stand-in id
  KW_DECLARE_METHODS(IVuMemberListNode)
};

// The group member list. 194 the node of a member (an IVuMemberListNode), S_FALSE and null when
// the member has none; 200 the selected members' uins as DWORD items of a new list; 201 switches
// the list to its contact page.
#define KW_METHODS_IVuMemberList(M, D)                                  \
  M(D, 194, FindNodeByUin, (DWORD uin, IUnknown** node), (uin, node))   \
  M(D, 200, GetSelectedUins, (IKwArray * *out), (out))                  \
  M(D, 201, ActivateContactPage, (DWORD page), (page))

struct IVuMemberList : IVuElement {
  KW_INTERFACE(IVuElement, "{61BA68AD-6F19-4B0C-840E-1F7AB6B8D191}");
  KW_DECLARE_METHODS(IVuMemberList)
};

// The element chain of the UI framework and the interfaces every element answers.
//
// Every element is one C++ chain IVuElement : IVuVisualElement : IVuElementBase : IDispatch, so
// its IVuElementBase* and IVuElement* pointers are the same value; beside the chain it answers
// IVuEventSource, IVuElementSecond (message source) and IVuElementThird, and its kind's interface
// (kw/vu/VuKinds.h), which extends IVuElement.
//
// Slot numbers count from 0 over the whole chain (slots 3 to 6 are IDispatch). Where the framework's
// meaning of a slot is its own choice (the flags, the bracket calls), the names here are this
// stand-in's.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Types.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"
#include "kw/vu/VuMethods.h"

struct IVuElement;
struct IVuElementDestroyListener;
struct IVuEventListener;
struct IVuMessageListener;

// ---- listeners the framework calls ------------------------------------------------------------

// An element raised an event: the element as its owner sees it (the outer object of a decorated
// element) and the event's parameter record (null when the event carries none).
#define KW_METHODS_IVuEventListener(M, D) \
  M(D, 7, OnVuEvent, (DWORD eventId, IUnknown* element, IKwData* param), (eventId, element, param))

struct IVuEventListener : IDispatch {
  KW_INTERFACE(IDispatch, "{78B5F698-78D3-46F0-8834-E70176D03440}");
  KW_DECLARE_METHODS(IVuEventListener)
};

// An element is being closed (or destroyed without having been closed).
#define KW_METHODS_IVuElementDestroyListener(M, D) M(D, 7, OnVuElementDestroy, (IUnknown * element), (element))

struct IVuElementDestroyListener : IDispatch {
  KW_INTERFACE(IDispatch, "{F830282F-3599-42C2-83D6-D3F94849F08B}");
  KW_DECLARE_METHODS(IVuElementDestroyListener)
};

// A window message as the framework hands it to message listeners. The message id is the first
// 32-bit word; "value" (the fifth word) is the message's main value, for example the show flag of
// a show message.
struct VUMSG {
  DWORD message = 0;
  DWORD flags = 0;
  DWORD wParam = 0;
  DWORD lParam = 0;
  DWORD value = 0;
  DWORD x = 0;
  DWORD y = 0;
  DWORD time = 0;
  // What listeners answer through the record (stand-in): three words whose meaning is the
  // framework's, zero until a listener writes them.
  DWORD out[3] = {0, 0, 0};
};

// PreMessage goes to every listener before OnMessage goes to any; a listener that sets *handled
// stops the message from reaching the listeners after it in that round.
#define KW_METHODS_IVuMessageListener(M, D)                                                          \
  M(D, 7, OnMessage, (IUnknown * element, VUMSG * msg, DWORD wParam, DWORD lParam, DWORD extra, BOOL * handled), \
    (element, msg, wParam, lParam, extra, handled))                                                  \
  M(D, 8, PreMessage, (IUnknown * element, VUMSG * msg, DWORD wParam, DWORD lParam, DWORD extra, BOOL * handled), \
    (element, msg, wParam, lParam, extra, handled))

struct IVuMessageListener : IDispatch {
  KW_INTERFACE(IDispatch, "{EC31A64F-0B54-4FCA-A0E2-0745503C6078}");
  KW_DECLARE_METHODS(IVuMessageListener)
};

// ---- the element chain --------------------------------------------------------------------------

// 7 Create: attaches the element under parent (null: a root) and marks it created.
// 9 Close: closes the children first (each tells its destroy listeners), then tells this element's
//   destroy listeners and leaves the parent; S_FALSE when already closed.
// 12 SetOuter: the decorating object; kept without a reference. Events, destroy notices and the
//   tree then show the outer object as the element.
// 13 GetElementObject: the element object itself (for a decorator this reaches the inner element).
// 16, 17 bracket the adding of children (counted; a tree shows an open bracket).
// 22 FindChild: the first element of that name among the descendants, depth first, with a
//   reference; S_FALSE and null when there is none.
// 25, 26 destroy listeners; a listener added twice is told twice and must be removed twice.
// 37 Redraw (flags 0); 38 the nearest enclosing window (IVuFrame), S_FALSE and null when none;
// 43 the parent with a reference, S_FALSE and null for a root; 44, 45 the children by index (45:
// with a reference, E_INVALIDARG and null outside the children).
#define KW_METHODS_IVuElementBase(M, D)                                                    \
  M(D, 7, Create, (IVuElement * parent, DWORD flags), (parent, flags))                     \
  M(D, 9, Close, (), ())                                                                   \
  M(D, 12, SetOuter, (IUnknown * outer), (outer))                                          \
  M(D, 13, GetElementObject, (IUnknown * *out), (out))                                     \
  M(D, 16, BeginAddChildren, (), ())                                                       \
  M(D, 17, EndAddChildren, (), ())                                                         \
  M(D, 22, FindChild, (BSTR name, IVuElement * *out), (name, out))                         \
  M(D, 25, AddDestroyListener, (IVuElementDestroyListener * listener), (listener))         \
  M(D, 26, RemoveDestroyListener, (IVuElementDestroyListener * listener), (listener))      \
  M(D, 28, GetName, (BSTR * out), (out))                                                   \
  M(D, 29, SetName, (BSTR name), (name))                                                   \
  M(D, 31, SetStyleName, (BSTR style), (style))                                            \
  M(D, 32, SetItemData, (IKwData * data), (data))                                          \
  M(D, 33, GetItemData, (IKwData * *out), (out))                                           \
  M(D, 37, Redraw, (DWORD flags), (flags))                                                 \
  M(D, 38, GetOwnerWindow, (IUnknown * *window), (window))                                 \
  M(D, 43, GetParent, (IVuElement * *out), (out))                                         \
  M(D, 44, GetChildCount, (long* count), (count))                                          \
  M(D, 45, GetChildAt, (long index, IVuElement** out), (index, out))

struct IVuElementBase : IDispatch {
  KW_INTERFACE(IDispatch, "{A1767715-E4D9-464D-B62A-57142C58B9EE}");
  KW_DECLARE_METHODS(IVuElementBase)
};

// 60 hidden (TRUE hides), 61 and 63 read hidden and enabled back (an element is enabled and shown
// until told otherwise), 62 enabled, 68 and 70 automatic width and height, 108 focusable.
// 84 the mouse cursor over the element ("arrow", "hand"), 85 the inactive mark (TRUE: clicks do
// not look like links), 98 the left offset of its content in pixels, 110 whether the style set by
// name applies (stand-in slots).
// 95, 96 size; 97 the position in the parent (99 reads it back, 0,0 until set); 102 margins (103 reads
// them back, all 0 until set); 104, 105 the width limit (0: none); 106 anchor, a text such as
// "TOPLEFT,RIGHT"; 122 the rectangle on the screen (the one a test gave it, else 0,0 and the size).
#define KW_METHODS_IVuVisualElement(M, D)                  \
  M(D, 60, SetHidden, (BOOL hidden), (hidden))             \
  M(D, 61, IsHidden, (BOOL * hidden), (hidden))            \
  M(D, 62, SetEnabled, (BOOL enabled), (enabled))          \
  M(D, 63, IsEnabled, (BOOL * enabled), (enabled))         \
  M(D, 64, IsVisible, (BOOL * visible), (visible))         \
  M(D, 68, SetAutoWidth, (BOOL on), (on))                  \
  M(D, 70, SetAutoHeight, (BOOL on), (on))                 \
  M(D, 83, SetTip, (BSTR tip), (tip))                      \
  M(D, 84, SetCursor, (BSTR cursor), (cursor))             \
  M(D, 85, SetInactive, (BOOL inactive), (inactive))       \
  M(D, 89, SetReportId, (BSTR reportId), (reportId))       \
  M(D, 95, GetSize, (SIZE * out), (out))                   \
  M(D, 96, SetSize, (SIZE size), (size))                   \
  M(D, 97, SetPos, (LONG x, LONG y), (x, y))               \
  M(D, 98, SetLeftOffset, (LONG offset), (offset))         \
  M(D, 99, GetPos, (POINT * out), (out))                   \
  M(D, 102, SetMargins, (RECT margins), (margins))         \
  M(D, 103, GetMargins, (RECT * out), (out))               \
  M(D, 104, SetWidthLimit, (LONG limit), (limit))          \
  M(D, 105, GetWidthLimit, (LONG * out), (out))            \
  M(D, 106, SetAnchor, (BSTR anchor), (anchor))            \
  M(D, 108, SetFocusable, (BOOL on), (on))                 \
  M(D, 110, SetStyleFlag, (BOOL on), (on))                 \
  M(D, 122, GetScreenRect, (RECT * out), (out))

struct IVuVisualElement : IVuElementBase {
  KW_INTERFACE(IVuElementBase, "{A5DFF81A-B003-4967-A286-87EB38041C7C}");
  KW_DECLARE_METHODS(IVuVisualElement)
};

// 158 lays the element out (counted); 160 layout
// mode; 170 adds child under this element (a child that has a parent moves); 172 floating.
// Stand-in slots: 64 (on the visual chain) whether the element shows: not hidden, nor any
// ancestor; 174 the window handle of the nearest enclosing window (null when there is none);
// 175 closes the element (a window first raises its event 0x1002); 176 automatic size (both
// directions); 177, 178 and 179 lay out, update and invalidate (each counted; the tree tells an
// invalidate, "invalidates", from a redraw, "redraws").
#define KW_METHODS_IVuElement(M, D)                                  \
  M(D, 158, Layout, (), ())                                          \
  M(D, 160, SetLayoutMode, (DWORD mode), (mode))                     \
  M(D, 170, AddChild, (IVuElement * child, DWORD flags), (child, flags)) \
  M(D, 172, SetFloating, (BOOL on), (on))                            \
  M(D, 174, GetHwnd, (HWND * out), (out))                            \
  M(D, 175, Destroy, (), ())                                         \
  M(D, 176, SetAutoSize, (BOOL on), (on))                            \
  M(D, 177, UpdateLayout, (), ())                                    \
  M(D, 178, Update, (), ())                                          \
  M(D, 179, Invalidate, (DWORD flags), (flags))

// Also the id of the framework's standard element.
struct IVuElement : IVuVisualElement {
  KW_INTERFACE(IVuVisualElement, "{0BFBD0C8-507B-46DC-BC8C-D68AF3BAF298}");
  KW_DECLARE_METHODS(IVuElement)
};

// ---- the element's secondary interfaces --------------------------------------------------------

// 7 adds a listener for one event id; a listener added twice for an id is called twice. 11 removes
// every registration of the listener for eventId (VU_ALL_EVENTS: for every id); S_FALSE when there
// was none.
inline constexpr DWORD VU_ALL_EVENTS = 0xFFFFFFFFu;

#define KW_METHODS_IVuEventSource(M, D)                                                                   \
  M(D, 7, AddEventListener, (DWORD eventId, IVuEventListener * listener), (eventId, listener))            \
  M(D, 11, RemoveEventListener, (IVuEventListener * listener, DWORD eventId), (listener, eventId))

struct IVuEventSource : IDispatch {
  KW_INTERFACE(IDispatch, "{6CCBBC7B-5C0A-49AA-B199-6733FDCD7DD4}");
  KW_DECLARE_METHODS(IVuEventSource)
};

// The element's message source (also known as IVuMessageSource). 8 removes one registration.
#define KW_METHODS_IVuElementSecond(M, D)                                              \
  M(D, 7, AddMessageListener, (IVuMessageListener * listener), (listener))             \
  M(D, 8, RemoveMessageListener, (IVuMessageListener * listener), (listener))

struct IVuElementSecond : IDispatch {
  KW_INTERFACE(IDispatch, "{85675A56-F6F5-4D26-8334-888FF31DDE43}");
  KW_DECLARE_METHODS(IVuElementSecond)
};
using IVuMessageSource = IVuElementSecond;

// No operation of it is called by name; decorators forward it whole.
#define KW_METHODS_IVuElementThird(M, D)

struct IVuElementThird : IDispatch {
  KW_INTERFACE(IDispatch, "{24A92AD1-D975-4DA9-91B8-9E9DA9EA9C3B}");
};

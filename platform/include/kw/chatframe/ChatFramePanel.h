// A chat window: its view (the panel control, an element) and the view's logic (the panel logic),
// with the items object through which the logic gives the window its title and icons.
#pragma once

#include "kw/chatframe/ChatFrameComponent.h"
#include "kw/vu/VuKinds.h"

// The window's title bar and task-bar entries.
#define KW_METHODS_IAppChatFrameItems(M, D)          \
  M(D, 3, SetTitle, (BSTR title), (title))           \
  M(D, 4, SetSmallIcon, (BSTR path), (path))         \
  M(D, 5, SetLargeIcon, (BSTR path), (path))

struct IAppChatFrameItems : IUnknown {
  KW_INTERFACE(IUnknown, "{5C7A1E93-2B4D-4F60-8E3A-1D9B0C6F7A24}");  // stand-in id
  KW_DECLARE_METHODS(IAppChatFrameItems)
};

// 9 gives the logic the window's items (kept with a reference), 12 hands them out again (S_FALSE
// and null before); 18 gives a sub-control of the window its logic; 19 and 20 the host's own calls;
// 21 to 23 the window's sizes; 24 and 25 the sizes the host measured for the window and its side
// bar (stand-in slots).
#define KW_METHODS_IAppChatFramePanelLogic(M, D)                                        \
  M(D, 9, InitChatFrameItems, (IAppChatFrameItems * items), (items))                   \
  M(D, 12, GetChatFrameItems, (IAppChatFrameItems * *out), (out))                      \
  M(D, 18, AttachLogic, (IUnknown * subCtrl), (subCtrl))                               \
  M(D, 19, OnPanelCreated, (), ())                                                     \
  M(D, 20, SetPanelMode, (DWORD mode), (mode))                                         \
  M(D, 21, GetMinSize, (BOOL withSidebar, SIZE * size), (withSidebar, size))           \
  M(D, 22, GetDefaultSize, (BOOL withSidebar, SIZE * size), (withSidebar, size))       \
  M(D, 23, GetSidebarDefaultSize, (SIZE * size), (size))                              \
  M(D, 24, GetFrameSize, (BOOL withSidebar, SIZE * out), (withSidebar, out))           \
  M(D, 25, GetSidebarSize, (SIZE * out), (out))

struct IAppChatFramePanelLogic : IAppChatFrameLogic {
  KW_INTERFACE(IAppChatFrameLogic, "{75EE565D-8C63-4E8A-B8C3-7F2D5B9EF2C2}");
  KW_DECLARE_METHODS(IAppChatFramePanelLogic)
};

// A control of a chat window that takes a logic: the panel control and each sub-control. The
// logic is kept with a reference until the control closes.
#define KW_METHODS_IAppChatFrameCtrl(M, D)          \
  M(D, 190, SetLogic, (IUnknown * logic), (logic))  \
  M(D, 191, GetLogic, (IUnknown * *out), (out))

struct IAppChatFrameCtrl : IVuElement {
  KW_INTERFACE(IVuElement, "{2B6C81BD-3D55-4978-B181-AD44C04E1626}");
  KW_DECLARE_METHODS(IAppChatFrameCtrl)
};

#define KW_METHODS_IAppChatFramePanelCtrlBase(M, D)

struct IAppChatFramePanelCtrlBase : IAppChatFrameCtrl {
  KW_INTERFACE(IAppChatFrameCtrl, "{8774A114-B95C-4B0A-9A0D-AE85A618B7EF}");
};

// 194 the markup the window is built from ("file|element" after its path key).
#define KW_METHODS_IAppChatFramePanelCtrl(M, D) M(D, 194, GetDumlResource, (BSTR * out), (out))

struct IAppChatFramePanelCtrl : IAppChatFramePanelCtrlBase {
  KW_INTERFACE(IAppChatFramePanelCtrlBase, "{7C90AC24-62E6-495F-888C-3A4C76F5E196}");
  KW_DECLARE_METHODS(IAppChatFramePanelCtrl)
};

// ---- the panel control's secondary interfaces ----------------------------------------------------

// 10 the window the view is in, with a reference (S_FALSE and null when none).
#define KW_METHODS_IAppChatView(M, D) M(D, 10, GetFrame, (IVuFrame * *out), (out))

struct IAppChatView : IDispatch {
  KW_INTERFACE(IDispatch, "{E9B1C7B6-25E6-4549-9706-F16FB6D46FA6}");
  KW_DECLARE_METHODS(IAppChatView)
};

// A chat-frame event for the window (or the session): 7 with its record, 8 with an object.
#define KW_METHODS_IAppChatFrameEventHandler(M, D)                                             \
  M(D, 7, HandleEvent, (DWORD eventId, IKwData * data), (eventId, data))                       \
  M(D, 8, HandleEventEx, (IUnknown * object, DWORD eventId, DWORD param), (object, eventId, param))

struct IAppChatFrameEventHandler : IDispatch {
  KW_INTERFACE(IDispatch, "{0D3F5C3C-F02F-44BC-ACB9-56D9DAD16C96}");
  KW_DECLARE_METHODS(IAppChatFrameEventHandler)
};

// Marks the element that is a chat window's view; none of its operations is called by name.
#define KW_METHODS_IAppChatFrame(M, D)

struct IAppChatFrame : IDispatch {
  KW_INTERFACE(IDispatch, "{20A49382-0E63-481A-9E55-7C65D991A2AD}");
};

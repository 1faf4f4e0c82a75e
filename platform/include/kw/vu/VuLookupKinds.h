// Element kinds the module reaches only by looking them up by name (GetElementByName): the edit
// control, the list control, the dock panel and one kind no caller names. Each extends IVuElement
// like the kinds of kw/vu/VuKinds.h and is made by its id; their own operations are declared by the
// code that first calls them, until then they add nothing to the element chain.
//
// Kind names (markup and vu-create): EditCtrl, ListCtrl, DockPanel, KindD17D13BB.
#pragma once

#include "kw/vu/VuElement.h"

// The edit's text (190 reads, 191 writes; typed text arrives as 0x1c0) and 110 (stand-in slot) the
// keyboard focus, journaled as "vu.focus \"<name>\"".
#define KW_METHODS_IVuEditCtrl(M, D)                 \
  M(D, 110, SetFocus, (), ())                        \
  M(D, 190, GetText, (BSTR * text), (text))          \
  M(D, 191, SetText, (BSTR text), (text))
#define KW_METHODS_IVuListCtrl(M, D)
#define KW_METHODS_IVuDockPanel(M, D)
#define KW_METHODS_IVuKindD17D13BB(M, D)

// A text edit.
struct IVuEditCtrl : IVuElement {
  KW_INTERFACE(IVuElement, "{8453C5F2-8565-4D1F-A237-B66F8BAFEFAB}");
  KW_DECLARE_METHODS(IVuEditCtrl)
};
// A list of rows and columns.
struct IVuListCtrl : IVuElement {
  KW_INTERFACE(IVuElement, "{B3F779A2-9344-4F86-94F1-2145A95EE3B7}");
};
// A panel that docks its children.
struct IVuDockPanel : IVuElement {
  KW_INTERFACE(IVuElement, "{93154F5C-A602-4F3A-9C62-A69C4EF2393C}");
};
// A control type that is looked up by this id only; nothing tells what it is.
struct IVuKindD17D13BB : IVuElement {
  KW_INTERFACE(IVuElement, "{D17D13BB-843D-462C-94F0-EAE832925B7A}");
};

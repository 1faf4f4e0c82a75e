// Element kinds the module reaches only by looking them up by name (GetElementByName): the edit
// control, the list control, the dock panel and one kind no caller names. Each extends IVuElement
// like the kinds of kw/vu/VuKinds.h and is made by its id; their own operations are declared by the
// code that first calls them, until then they add nothing to the element chain.
//
// Kind names (markup and vu-create): EditCtrl, ListCtrl, DockPanel, KindD17D13BB.
#pragma once

#include "kw/vu/VuElement.h"
#include "kw/vu/VuKinds.h"

// The edit's text (190 reads, 191 writes; typed text arrives as 0x1c0) and 110 (stand-in slot) the
// keyboard focus, journaled as "vu.focus \"<name>\"".
#define KW_METHODS_IVuEditCtrl(M, D)                 \
  M(D, 110, SetFocus, (), ())                        \
  M(D, 190, GetText, (BSTR * text), (text))          \
  M(D, 191, SetText, (BSTR text), (text))
// The list's rows and columns (stand-in slots 300 to 308). A row holds a text and an image per
// column and a record per slot; Sort orders the rows with the comparer (code 2 ascending), writing
// "nColumn" and "bAccend" into the first row's record (slot 0) of every comparison; 16 and 17 of
// the element chain bracket a batch of changes.
#define KW_METHODS_IVuListCtrl(M, D)                                                              \
  M(D, 300, SetSortComparer, (IKwIUnknownSort * comparer), (comparer))                            \
  M(D, 301, InsertColumn, (int index, int width, BSTR icon, BSTR header), (index, width, icon, header)) \
  M(D, 302, SetRowCount, (long count), (count))                                                   \
  M(D, 303, GetRowCount, (long* count), (count))                                                  \
  M(D, 304, SetCellText, (long row, long column, BSTR text), (row, column, text))                 \
  M(D, 305, SetCellImage, (long row, long column, IUnknown* image), (row, column, image))         \
  M(D, 306, SetRowData, (long row, long slot, IKwData* data), (row, slot, data))                  \
  M(D, 307, GetRowData, (long row, long slot, IKwData** data), (row, slot, data))                 \
  M(D, 308, Sort, (IKwIUnknownSort * comparer, long column, long code), (comparer, column, code))
// A list cell's image (made by its id): 191 its file.
#define KW_METHODS_IVuCellImage(M, D) M(D, 191, SetFile, (BSTR path), (path))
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
  KW_DECLARE_METHODS(IVuListCtrl)
};
struct IVuCellImage : IVuElement {
  KW_INTERFACE(IVuElement, "{40C0A0B4-33E3-4091-AE36-918F9C09E350}");
  KW_DECLARE_METHODS(IVuCellImage)
};
// A panel that docks its children.
struct IVuDockPanel : IVuElement {
  KW_INTERFACE(IVuElement, "{93154F5C-A602-4F3A-9C62-A69C4EF2393C}");
};
// A control type that is looked up by this id only; nothing tells what it is.
struct IVuKindD17D13BB : IVuElement {
  KW_INTERFACE(IVuElement, "{D17D13BB-843D-462C-94F0-EAE832925B7A}");
};

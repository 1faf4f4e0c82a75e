// Element kinds the module reaches only by looking them up by name (GetElementByName): the edit
// control, the list control, the dock panel and one kind no caller names. Each extends IVuElement
// like the kinds of kw/vu/VuKinds.h and is made by its id; their own operations are declared by the
// code that first calls them, until then they add nothing to the element chain.
//
// Kind names (markup and vu-create): EditCtrl, ListCtrl, DockPanel, KindD17D13BB.
#pragma once

#include "kw/vu/VuElement.h"
#include "kw/vu/VuKinds.h"
#include "kw/vu/VuNoticeKinds.h"

// The edit's text, a read-only flag, the selection (character positions) and the focus
// (stand-in slots).
#define KW_METHODS_IVuEditCtrl(M, D)                          \
  M(D, 191, SetText, (BSTR text), (text))                     \
  M(D, 192, GetText, (BSTR * out), (out))                     \
  M(D, 193, SetReadOnly, (BOOL readOnly), (readOnly))         \
  M(D, 194, SetSel, (LONG start, LONG end), (start, end))     \
  M(D, 195, SetFocus, (), ())
// Rows of records and cell texts, the selection, columns (index -1 appends), the framework's list
// style values and the row comparator, kept with a reference (stand-in slots). GetNextSelected
// answers the first selected row after `after` (-1: from the start), -1 when there is none. Rows
// print in the tree as "rows", the selection as "selected".
// InsertRow at the row count appends; Sort orders the rows with an IKwIUnknownSort (null: the one
// given to SetSortComparer), writing "nColumn" (int) and "bAccend" (BOOL) into the first record of
// each comparison; sort code 1 asks ascending, any other code descending; rows without a record
// stay after the others; the selection moves with its rows. BeginUpdate/EndUpdate nest; the depth
// prints as "updating" while it is not 0.
#define KW_METHODS_IVuListCtrl(M, D)                                                          \
  M(D, 191, SetRowCount, (long count), (count))                                               \
  M(D, 192, GetRowCount, (long* count), (count))                                              \
  M(D, 193, SetRowData, (long row, long column, IKwData* data), (row, column, data))          \
  M(D, 194, GetRowData, (long row, long column, IKwData** out), (row, column, out))           \
  M(D, 195, SetCellText, (long row, long column, BSTR text), (row, column, text))             \
  M(D, 196, GetNextSelected, (long after, long* next), (after, next))                         \
  M(D, 197, ClearSelection, (), ())                                                           \
  M(D, 198, SelectRow, (long row), (row))                                                     \
  M(D, 199, InsertColumn, (long index, long width, BSTR title), (index, width, title))        \
  M(D, 200, SetListStyle, (DWORD style, DWORD extended), (style, extended))                   \
  M(D, 201, SetSortComparer, (IUnknown * comparer), (comparer))                               \
  M(D, 202, InsertRow, (long index), (index))                                                 \
  M(D, 203, DeleteRow, (long index), (index))                                                 \
  M(D, 204, GetSelectedCount, (long* count), (count))                                         \
  M(D, 205, Sort, (IUnknown * comparer, long column, long code), (comparer, column, code))    \
  M(D, 206, BeginUpdate, (), ())                                                              \
  M(D, 207, EndUpdate, (), ())                                                                \
  M(D, 208, SetCellImage, (long row, long column, IUnknown * image), (row, column, image))    \
  M(D, 209, GetCellImage, (long row, long column, IUnknown * *out), (row, column, out))
// 191 (stand-in slot) adds child (a child that has a parent moves) with its layout record: the
// integer "dock" (the side it docks to) becomes the child's property "dock".
#define KW_METHODS_IVuDockPanel(M, D) \
  M(D, 191, AddDockChild, (IVuElement * child, IKwData * layout), (child, layout))
// The flag bar: 191 (stand-in slot) the member whose value-added-service flags it shows.
#define KW_METHODS_IVuVasFlagBar(M, D) M(D, 191, SetUin, (DWORD uin, BOOL refresh), (uin, refresh))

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
// A panel that docks its children.
struct IVuDockPanel : IVuElement {
  KW_INTERFACE(IVuElement, "{93154F5C-A602-4F3A-9C62-A69C4EF2393C}");
  KW_DECLARE_METHODS(IVuDockPanel)
};
// The bar of a member's value-added-service flags (the kind name stays "KindD17D13BB", the name it
// was first looked up by).
struct IVuVasFlagBar : IVuElement {
  KW_INTERFACE(IVuElement, "{D17D13BB-843D-462C-94F0-EAE832925B7A}");
  KW_DECLARE_METHODS(IVuVasFlagBar)
};
using IVuKindD17D13BB = IVuVasFlagBar;

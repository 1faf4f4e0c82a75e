// Form controls of the UI framework: combo box and its items, check button, radio group and the
// group head image. Each extends IVuElement like the kinds of kw/vu/VuKinds.h and is made by its
// id; slot numbers are the stand-in's.
//
// Kind names (markup and vu-create): ComboBox, ListItem, CheckButton, RadioGroup, HeadImage.
// A combo's value is the text it shows; SetCurSel shows the text of the item at that index. A radio
// group's value is the value text of its selected item (the markup gives the items). Values and
// checks print in the tree as "value" and "checked".
#pragma once

#include "kw/vu/VuElement.h"

struct IVuListItem;

#define KW_METHODS_IVuListItem(M, D)            \
  M(D, 191, SetText, (BSTR text), (text))       \
  M(D, 192, GetText, (BSTR * out), (out))

// An item of a list or combo box.
struct IVuListItem : IVuElement {
  KW_INTERFACE(IVuElement, "{5A1B3A40-1618-42D7-9609-EE66DA0F0943}");
  KW_DECLARE_METHODS(IVuListItem)
};

#define KW_METHODS_IVuComboBox(M, D)                   \
  M(D, 191, AddItem, (IVuListItem * item), (item))     \
  M(D, 192, SetValue, (BSTR text), (text))             \
  M(D, 193, GetValue, (BSTR * out), (out))             \
  M(D, 194, SetCurSel, (LONG index), (index))

struct IVuComboBox : IVuElement {
  KW_INTERFACE(IVuElement, "{E38394B6-6763-4CE6-ADA2-0D2AA1BF28F5}");
  KW_DECLARE_METHODS(IVuComboBox)
};

#define KW_METHODS_IVuCheckButton(M, D)            \
  M(D, 191, SetCheck, (BOOL checked), (checked))   \
  M(D, 192, GetCheck, (BOOL * out), (out))

struct IVuCheckButton : IVuElement {
  KW_INTERFACE(IVuElement, "{A51E769A-A00A-4164-93C4-E4042A97B3ED}");
  KW_DECLARE_METHODS(IVuCheckButton)
};

#define KW_METHODS_IVuRadioGroup(M, D)         \
  M(D, 191, SetValue, (BSTR value), (value))   \
  M(D, 192, GetValue, (BSTR * out), (out))

struct IVuRadioGroup : IVuElement {
  KW_INTERFACE(IVuElement, "{64CC7C7B-4751-4EF6-B38F-4493647115B1}");
  KW_DECLARE_METHODS(IVuRadioGroup)
};

// The group head picture: the group it shows, its decoration, picture and tag picture; Reload
// counts in the tree as "reloads".
#define KW_METHODS_IVuHeadImage(M, D)                                   \
  M(D, 191, SetGroupUin, (DWORD groupUin), (groupUin))                  \
  M(D, 192, SetDecoration, (DWORD decoration), (decoration))            \
  M(D, 193, SetImageFile, (BSTR path), (path))                          \
  M(D, 194, SetTagImage, (BSTR path, DWORD flags), (path, flags))       \
  M(D, 195, Reload, (), ())                                             \
  M(D, 196, SetHeadSize, (int size), (size))

struct IVuHeadImage : IVuElement {
  KW_INTERFACE(IVuElement, "{C37A4B14-E6B7-453F-AB37-81B8D0FED135}");
  KW_DECLARE_METHODS(IVuHeadImage)
};

// The tool bar's extension element: it gives each extension registered at its extension point a
// button of its own in the tool bar it is created in. A decorator (SetOuter) may refuse items or
// change them: the element asks its outer object's InternalCreateItem for every item.
//
// Create(toolBar, 0) attaches the element under the tool bar (as an item without data), then, for
// each extension of the point in list order whose id (IKwExtension::GetExtensionId) is not switched
// off with EnableExtItem(id, FALSE), calls InternalCreateItem(extension, toolBar, styles, &item) on
// its outer (itself when it has none). Its own InternalCreateItem makes a button named by the id's
// GUID text, with the style name registered for the type "Button", and adds it to the tool bar.
// The element's own arguments a2 and a3 are the tool bar and the style record; they are only
// passed on. Journal: "vu.toolbarext create <point> items <n>".
//
// The platform object {6252709A-2E03-4936-A7BC-45CD3F3B73DE} (IVuToolbarExtHost) is told the
// extension element and the group: journal "vu.toolbarext host logic" and "vu.toolbarext host
// group <uin>".
#pragma once

#include "kw/core/Core.h"
#include "kw/vu/VuExtElement.h"

// Stand-in slots after the element-extension element's.
#define KW_METHODS_IVuToolbarExtLogic(M, D)                                                             \
  M(D, 196, GetExtPointId, (GUID * out), (out))                                                        \
  M(D, 197, SetExtPointId, (REFGUID point), (point))                                                   \
  M(D, 198, EnableExtItem, (REFGUID extId, BOOL enable), (extId, enable))                              \
  M(D, 199, InternalCreateItem, (IKwExtension * ext, IUnknown * a2, IKwData * a3, IUnknown * *item),  \
    (ext, a2, a3, item))                                                                               \
  M(D, 200, RegisterItemStyle, (BSTR styleName, BSTR typeName), (styleName, typeName))

struct IVuToolbarExtLogic : IVuExtElement {
  KW_INTERFACE(IVuExtElement, "{E37ED0B2-F298-4CA8-AD1C-FEB8931CFADA}");
  KW_DECLARE_METHODS(IVuToolbarExtLogic)
};

inline constexpr CLSID CLSID_VuToolbarExtHost = "{6252709A-2E03-4936-A7BC-45CD3F3B73DE}"_guid;

struct IVuToolbarExtHost : IUnknown {
  KW_INTERFACE(IUnknown, "{6252709A-2E03-4936-A7BC-45CD3F3B73DE}");
  virtual HRESULT SetExtLogic(IUnknown* extLogic) = 0;  // slot 3
  virtual HRESULT SetGroupUin(DWORD groupUin) = 0;      // slot 4
};

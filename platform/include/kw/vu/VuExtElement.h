// The element-extension element: an element whose content a component supplies through an
// extension id. The owner gives it the extension id, a properties record and two flags, then
// creates it inside a parent (element slot 7). The supplier's item reaches the owner as element
// event 0 with the item record {"pProperties", "guidExtId", "strType"}. Slots from 193 are this
// stand-in's. The chain is IVuExtElement : IVuExtElementBase {CAED0474-...} : IVuElement.
#pragma once

#include "kw/plinth/KwData.h"
#include "kw/vu/VuElement.h"

// The element-logic interface between the element and the extension element in the framework's
// chain; it adds no operation the module calls.
#define KW_METHODS_IVuExtElementBase(M, D)

struct IVuExtElementBase : IVuElement {
  KW_INTERFACE(IVuElement, "{CAED0474-A9CA-4DB9-9448-868A015448B8}");
};

#define KW_METHODS_IVuExtElement(M, D)                                 \
  M(D, 193, SetExtId, (REFGUID extId), (extId))                        \
  M(D, 194, SetProperties, (IKwData * properties), (properties))       \
  M(D, 195, SetFlags, (DWORD first, DWORD second), (first, second))

struct IVuExtElement : IVuExtElementBase {
  KW_INTERFACE(IVuExtElementBase, "{9B6C475B-96A1-4C9C-9294-F8B1F3E5609F}");
  KW_DECLARE_METHODS(IVuExtElement)
};

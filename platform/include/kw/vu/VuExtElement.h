// The element-extension element: an element whose content a component supplies through an
// extension id. The owner gives it the extension id, a properties record and two flags, then
// creates it inside a parent (element slot 7). The supplier's item reaches the owner as element
// event 0 with the item record {"pProperties", "guidExtId", "strType"}. Slots from 193 are this
// stand-in's.
#pragma once

#include "kw/plinth/KwData.h"
#include "kw/vu/VuElement.h"

#define KW_METHODS_IVuExtElement(M, D)                                 \
  M(D, 193, SetExtId, (REFGUID extId), (extId))                        \
  M(D, 194, SetProperties, (IKwData * properties), (properties))       \
  M(D, 195, SetFlags, (DWORD first, DWORD second), (first, second))

struct IVuExtElement : IVuElement {
  KW_INTERFACE(IVuElement, "{9B6C475B-96A1-4C9C-9294-F8B1F3E5609F}");
  KW_DECLARE_METHODS(IVuExtElement)
};

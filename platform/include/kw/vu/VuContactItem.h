// The contact item element of search result lists: one found contact with its text and picture.
// Made by its id (class id = interface id) with CreatePlatformObject; Create(parent, flags) is the
// element chain's.
#pragma once

#include "kw/vu/VuElement.h"

#define KW_METHODS_IVuContactItem(M, D) \
  M(D, 200, SetContactItem, (DWORD uin, BSTR text, BSTR picture), (uin, text, picture))

struct IVuContactItem : IVuElement {
  KW_INTERFACE(IVuElement, "{D81723EE-F3E5-4C68-B2B5-97B269ADA360}");
  KW_DECLARE_METHODS(IVuContactItem)
};

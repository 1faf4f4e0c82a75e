// An element extension: a component's contribution (rows, flags, tabs, controls) to a host element,
// asked with the extension's key GUID.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IVuElement;

struct IVuElementExt : IDispatch {
  KW_INTERFACE(IDispatch, "{6E8A59F8-8025-43DE-95E2-77226FB45028}");
  virtual HRESULT GetProperties(REFGUID key, BSTR propertyName, IKwData* context, IKwData** properties) = 0;  // slot 7
  virtual HRESULT GetControl(REFGUID key, DWORD param, IKwData* context, IUnknown* parent,
                             IVuElement** control) = 0;                                                     // slot 8
  virtual HRESULT OnEvent(REFGUID key, DWORD eventId, IKwData* eventData, IKwData* context) = 0;            // slot 9
};

// The element-extension host: made by id (CreatePlatformObject of IVuElementExtHost), it fills a
// panel with the contact-tip extensions of one point for one owner. The stand-in keeps what it was
// told as properties ("extensionId", "context", "ownerUin", "attached", "resets") and builds nothing
// into the panel; a test or the host raises its event 2 (kExtHostUpdateQuery) with a record holding
// "pUpdateInfo" to ask whether an update concerns the owner, and reads "bRespond" back.
#pragma once

#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"
#include "kw/vu/VuElement.h"

inline constexpr DWORD kExtHostUpdateQuery = 2;

struct IVuElementExtHost : IUnknown {
  KW_INTERFACE(IUnknown, "{CB3C59AC-F5F6-44B5-BB30-31B8860BCF66}");
  virtual HRESULT SetExtensionId(REFGUID point) = 0;
  virtual HRESULT SetContext(IKwData* context) = 0;
  virtual HRESULT SetOwnerUin(DWORD uin, BOOL refresh) = 0;
  virtual HRESULT Attach(IVuElement* panel, DWORD flags) = 0;
  virtual HRESULT Reset(DWORD flags) = 0;
};

namespace kw::vu {

// Every extension host made since the last reset, in order of making (held until the reset).
std::vector<ComPtr<IVuElement>> ExtensionHosts();

}  // namespace kw::vu

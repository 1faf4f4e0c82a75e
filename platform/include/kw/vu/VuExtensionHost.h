// The element-extension host: made by id (CreatePlatformObject of IVuElementExtHost), it fills a
// panel with the contact-tip extensions of one point for one owner. The stand-in keeps what it was
// told as properties ("extensionId", "context", "ownerUin", "attached", "resets"). Attach builds the
// point's extensions into the panel: every component sink of the point that answers IVuElementExt
// is asked for its control for each of ContactTipItemKeys (GetControl(key, 0, context, panel));
// "items" counts the controls made; then the panel raises message 0x44D whose eighth word (time)
// is the controls' desired height added up (journal "vu.exthost build <point> items <n> height <h>").
// Reset closes the controls. An event fired on the
// contact-tip point (FirePlatformEvent) makes every attached host raise its event 2
// (kExtHostUpdateQuery) with {"pUpdateInfo": the fired record, as a record} and, when the owner answers
// "bRespond" TRUE, build its controls again (journal "vu.exthost update <record> bRespond <0|1>").
// A test may raise event 2 itself.
#pragma once

#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/com/Guid.h"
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

// The contact tip's extension point and the items the client's contact tip shows from it (the
// campus section).
inline constexpr GUID ContactTipExtPoint = "{FC924F13-E8D0-47CE-94E6-6B2B9B6BEB26}"_guid;
inline constexpr GUID ContactTipItemKeys[] = {"{9FB1F3DD-A43E-4473-972B-C12ADF02F1A3}"_guid};

// Every extension host made since the last reset, in order of making (held until the reset).
std::vector<ComPtr<IVuElement>> ExtensionHosts();

}  // namespace kw::vu

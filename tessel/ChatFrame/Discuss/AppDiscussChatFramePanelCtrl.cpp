/*
 * Answers the host's request for the window's markup with a newly built resource string.
 */
#include "ChatFrame/Discuss/AppDiscussChatFramePanelCtrl.h"

#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "kw/plinth/KwString.h"

TESSEL_OBJECT_ENTRY(CLSID_AppDiscussChatFramePanelCtrl, CAppDiscussChatFramePanelCtrl);

CAppDiscussChatFramePanelCtrl::CAppDiscussChatFramePanelCtrl() : CVuDelegatingBase(IAppChatFramePanelCtrl::iid) {}

HRESULT CAppDiscussChatFramePanelCtrl::GetDumlResource(BSTR* out) {
  if (!out) return E_INVALIDARG;
  // The text before the bar is the markup file, the text after it the entry wanted from that file.
  const CKwStringW path = PathKeyPlatformDuml() + u"ChatFrame\\NewChatFrame.xml|DiscussChatFramePanelCtrl";
  *out = CKwBSTR(path).Detach();
  // Detach gives the string to the caller, who must free it.
  return *out ? S_OK : E_OUTOFMEMORY;
}

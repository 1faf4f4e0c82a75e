/*
 * Passes creation on to the wrapped element once its anchor is set, and answers E_NOTIMPL to a
 * bind that no outer control handles.
 */
#include "GroupTips/GroupTipInternalCtrl.h"

#include "Frame/ObjectMap.h"
#include "kw/plinth/KwString.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupTipInternalCtrl, CGroupTipInternalCtrl);

HRESULT CGroupTipInternalCtrl::Create(IVuElement* parent, DWORD flags) {
  IVuElement* inner = GetInner();
  if (!inner) return E_FAIL;
  // Set before Create, so the anchor is already in place when the element joins its parent.
  inner->SetAnchor(CKwBSTR(u"TOPLEFT,RIGHT"));
  return inner->Create(parent, flags);
}

HRESULT CGroupTipInternalCtrl::BindAccount(DWORD, DWORD*, DWORD, IPicDownloadSink*) { return E_NOTIMPL; }

// CGroupTipInternalCtrl: the default content object every tip content control wraps. It decorates
// the framework's standard element, anchors it "TOPLEFT,RIGHT" when it is created, and binds to
// nothing: the controls bring their own BindAccount.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "Include/IGroupTipInternalCtrl.h"

class CGroupTipInternalCtrl
    : public CVuDelegatingBase<IVuElement, IGroupTipInternalCtrl, IVuElementSecond, IVuElementThird, IVuEventSource,
                               IProvideClassInfo> {
 public:
  CGroupTipInternalCtrl() : CVuDelegatingBase(IVuElement::iid) {}

  HRESULT Create(IVuElement* parent, DWORD flags) override;
  HRESULT BindAccount(DWORD dwGroupUin, DWORD* pdwLatest, DWORD dwSinceTime, IPicDownloadSink* pSink) override;
};

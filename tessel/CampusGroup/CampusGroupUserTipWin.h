// CKwCampusGroupUserTipWin: the campus member card, the content of a campus member's floating card.
// An element class over the framework's standard element: built once from markup, then filled for
// one (group, member) pair at a time from the group's campus record and the member's cached head;
// the head follows later head downloads of that member.
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/ICampusGroupUserTipWin.h"
#include "kw/com/ComPtr.h"
#include "kw/vu/VuExtensionHost.h"
#include "kw/vu/VuKinds.h"

class CKwCampusGroupUserTipWin
    : public CVuDelegatingBase<IVuElement, ICampusGroupUserTipWin, IVuElementSecond, IVuElementThird, IVuEventSource,
                               IProvideClassInfo> {
 public:
  CKwCampusGroupUserTipWin();
  ~CKwCampusGroupUserTipWin() override;
  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  // IVuElementBase
  HRESULT Create(IVuElement* parent, DWORD flags) override;
  // ICampusGroupUserTipWin
  HRESULT ShowMember(DWORD dwGroupID, DWORD dwUin) override;

  HRESULT OnMessage(IUnknown* source, VUMSG* msg, DWORD wParam, DWORD lParam, DWORD extra, BOOL* handled);
  HRESULT OnCampusGroupUserHeadUpdate(DWORD dwGroupID, DWORD dwUin, IKwData* data);
  HRESULT OnClickMember(IKwData* param);
  HRESULT OnClickCampusInfo(IKwData* param);
  HRESULT OnClickCollegeInfo(IKwData* param);
  HRESULT OnClickRefreshHead(IKwData* param);
  HRESULT OnExtUpdateQuery(IKwData* param);

 private:
  HRESULT BuildCampusMemberCardInfo(IKwData** out);
  HRESULT BuildFallbackCardInfo(IKwData** out);
  HRESULT FillCard(IKwData* info);
  void ReportCampusClick(LPCWSTR function);
  void TearDownExtension();
  bool IsSame(IUnknown* a, IUnknown* b) const;

  BOOL m_bCreated = FALSE;
  DWORD m_dwGroupID = 0;
  DWORD m_dwUin = 0;
  SIZE m_sizeAfterMarkup{};
  // Declared so that they go in the order the card lets go of them: the elements first, then the
  // adapters, then the listener helper.
  CVuEventListenerHelper<CKwCampusGroupUserTipWin> m_vuEvents{this};
  CSinkHolder<CKwCampusGroupUserInfoEvt<CKwCampusGroupUserTipWin>> m_userInfoEvt{this};
  CSinkHolder<CVuMessageListener<CKwCampusGroupUserTipWin>> m_msgListener{this};
  kw::ComPtr<IVuPanel> m_extPanel;
  kw::ComPtr<IVuElementExtHost> m_extHost;
  kw::ComPtr<IVuImage> m_headImage;
  kw::ComPtr<IVuButton> m_refreshIcon;
};

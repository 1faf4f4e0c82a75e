// CGroupTipRichPageLogic: one feed page of the group tip card: a header line (an optional icon, a
// link to the group's web page of that feed kind, a drop-down button) above one tip content
// control, docked into the card's main dock panel; hidden, collapsed or expanded.
#pragma once

#include "Frame/Module.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "Include/IGroupTipPages.h"
#include "kw/vu/VuKinds.h"
#include "kw/vu/VuLookupKinds.h"

class CGroupTipRichPageLogic : public CModuleObject<IGroupTipRichPageLogic, IProvideClassInfo> {
 public:
  HRESULT BindAccount(DWORD dwGroupUin, DWORD* pdwLatest) override;
  HRESULT Create(IVuElement* parent, IVuElement* control, IKwData* header) override;
  HRESULT SetState(DWORD state) override;

  HRESULT OnParentDestroy(IKwData* param);
  HRESULT OnClickHeader(IKwData* param);
  HRESULT OnClickIcon(DWORD eventId, IUnknown* element, IKwData* param);
  HRESULT OnClickLink(IKwData* param);

 private:
  bool SetUpHeader(IKwData* header);
  void SetExpanded(BOOL expand);
  void OpenJumpUrl(const CKwStringW& target);
  // After a failed Create: nothing of the attempt stays, neither the page nor a listener.
  void DropPage();

  kw::ComPtr<IVuElement> m_parent;
  kw::ComPtr<IVuDockPanel> m_dockPanel;
  kw::ComPtr<IVuPanel> m_page;
  kw::ComPtr<IGroupTipInternalCtrl> m_control;
  kw::ComPtr<IVuLabel> m_headerFrame;
  kw::ComPtr<IVuButton> m_iconButton;
  kw::ComPtr<IVuLabel> m_profileLink;
  kw::ComPtr<IVuButton> m_dropDown;
  CKwStringW m_iconUrl;
  CKwStringW m_profileUrl;
  DWORD m_dwGroupUin = 0;
  CVuEventListenerHelper<CGroupTipRichPageLogic> m_vuEvents{this};
};

// CGroupTipBasicPageLogic: the top of the group tip card: the group's name with its code, its memo,
// grade, class and level icon, refilled on every bind, and the clicks on the name (the group's
// settings window), the class and the level icon (their web pages).
#pragma once

#include "Frame/Module.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IGroupTipPages.h"
#include "kw/vu/VuKinds.h"

class CGroupTipBasicPageLogic : public CModuleObject<IGroupTipBasicPageLogic, IProvideClassInfo> {
 public:
  HRESULT BindAccount(DWORD dwGroupUin) override;
  HRESULT Create(IVuElement* parent, DWORD dwReserved) override;

  HRESULT OnParentDestroy(IKwData* param);
  HRESULT OnClickNameAndCode(IKwData* param);
  HRESULT OnClickClass(IKwData* param);
  HRESULT OnClickLevel(DWORD eventId, IUnknown* element, IKwData* param);

 private:
  void DropElements();
  // Empties every text and picture the basic information fills.
  void ClearGroupTexts();
  void ClearLevelIcon();

  kw::ComPtr<IVuElement> m_parent;
  DWORD m_dwGroupUin = 0;
  CVuEventListenerHelper<CGroupTipBasicPageLogic> m_vuEvents{this};
  kw::ComPtr<IVuImage> m_gradeImage;
  kw::ComPtr<IVuLabel> m_nameAndCode;
  kw::ComPtr<IVuLabel> m_memo;
  kw::ComPtr<IVuLabel> m_gradeText;
  kw::ComPtr<IVuLabel> m_class;
  kw::ComPtr<IVuImage> m_levelIcon;
};

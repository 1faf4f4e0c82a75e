// CCustomGroupHeadWndLogic: the window in which the user picks a new head for one group: from the
// group's head history, the system heads, the two pages of the server's head index or a local
// image file. OK checks that the group may use that kind of head, reports the click and hands the
// head to the manager (ICustomGroupHeadWndMgr), which sends it and later closes the window.
#pragma once

#include <vector>

#include "CustomGroupHead/GroupHeadIndex.h"
#include "CustomGroupHead/HeadImageFrames.h"
#include "Frame/Module.h"
#include "Include/ICustomGroupHeadContainer.h"
#include "Include/ICustomGroupHeadWndLogic.h"
#include "Include/ICustomGroupHeadWndMgr.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Callback.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuElement.h"
#include "kw/vu/VuFormKinds.h"
#include "kw/vu/VuKinds.h"
#include "kw/vu/VuNoticeKinds.h"
#include "kw/vu/VuTabKinds.h"

inline constexpr CLSID CLSID_CustomGroupHeadWndLogic = "{484B591B-B8ED-433B-B242-B62137D73EB1}"_guid;

// Click report types of OK (IGroupBtnReportCenter).
inline constexpr int kHeadClickLocal = 16;
inline constexpr int kHeadClickCustom = 17;
inline constexpr int kHeadClickSystem = 18;

// The bundle text id of the box for a CHeadImageFrames::Load answer other than 1.
const char16_t* LocalHeadErrorTextId(int loadResult);

class CCustomGroupHeadWndLogic
    : public CModuleObject<ICustomGroupHeadWndLogic, IVuEventListener, IKwCallback, IProvideClassInfo> {
 public:
  CCustomGroupHeadWndLogic() = default;
  ~CCustomGroupHeadWndLogic() override;

  // ICustomGroupHeadWndLogic
  HRESULT Show(DWORD dwGroupUin, ICustomGroupHeadWndMgr* owner) override;
  HRESULT GetWindow(IVuFrame** out) override;
  HRESULT Activate(IVuFrame* parent) override;
  HRESULT Close(DWORD* arg) override;
  HRESULT SetWaiting(BOOL bWaiting) override;
  HRESULT OnGroupEvent(DWORD code, DWORD dwGroupUin) override;
  HRESULT OnHeadClicked(IKwData* head) override;

  // IVuEventListener
  HRESULT OnVuEvent(DWORD eventId, IUnknown* element, IKwData* param) override;

  // IKwCallback: the head index's notices.
  HRESULT OnCallback(LONG result, IKwData* data) override;

  // Shows the head when its image file exists, and enables OK.
  void Preview(IKwData* head, BOOL bDecorate);

  // Server head pages.
  void InitVipHeadTab();
  HRESULT OnTabPageChanged(IKwData* param);
  HRESULT OnTabButtonPushed(IUnknown* element, IKwData* param);
  void BuildHeadStackPage(IVuElement* page, kw::ComPtr<IVuElement>& pageElement,
                          kw::ComPtr<ICustomGroupHeadContainer>& container,
                          std::vector<kw::ComPtr<IKwData>>& pending);
  void FitPageToHeads(IVuElement* page);

  // Local upload.
  void OnClickUpload();
  bool LoadLocalHeadFile(const CKwStringW& source, CKwStringW& converted);

  // How a loaded local image is written as the head (CHeadImageFrames::SaveHead); tests replace it
  // to see a failed conversion.
  using SaveHeadFn = BOOL (*)(CHeadImageFrames& frames, const CKwStringW& dest);
  static SaveHeadFn& SaveConvertedHead();

  // What tests read.
  const CKwStringW& TempFilePath() const { return m_strTempFile; }
  ICustomGroupHeadContainer* DynamicHeads() const { return m_dynHeads.get(); }
  ICustomGroupHeadContainer* ClassicHeads() const { return m_classicHeads.get(); }

 private:
  void Listen(IUnknown* element, DWORD eventId);
  void Unlisten(IUnknown* element);
  long GetHistoryHeads(IKwArray** out);
  long GetSystemHeads(IKwArray** out);
  void AddHeadListSection(const char16_t* titleId, IKwArray* heads, DWORD maxCount, IVuElement* parent);
  void ResetPreview();
  void OnClick(IUnknown* element);
  void OnClickOK();
  void OnClickCancel();
  void OnClickVipHeadMore();
  void OnVuEvent_ClickNeedToKnow();
  void OnVuEvent_ClickBeAdvGroupLink();
  void ShowRejectBubble(DWORD type);
  void OnWindowClosed();
  void ReleaseElements();

  DWORD m_dwGroupUin = 0;
  ICustomGroupHeadWndMgr* m_pOwner = nullptr;  // not held: the manager holds us
  kw::ComPtr<IVuFrame> m_window;
  kw::ComPtr<IVuElement> m_clientArea;
  kw::ComPtr<IVuRichText> m_prompt;
  kw::ComPtr<IVuHeadImage> m_preview;
  kw::ComPtr<IVuButton> m_btnUpload;
  kw::ComPtr<IVuVisualElement> m_tabContainer;
  kw::ComPtr<IVuTabCtrl> m_tabCtrl;
  kw::ComPtr<ICustomGroupHeadContainer> m_dynHeads;
  kw::ComPtr<ICustomGroupHeadContainer> m_classicHeads;
  kw::ComPtr<IVuElement> m_dynPage;
  kw::ComPtr<IVuElement> m_classicPage;
  // Heads delivered for a page not built yet; the page takes them when it is built.
  std::vector<kw::ComPtr<IKwData>> m_dynPending;
  std::vector<kw::ComPtr<IKwData>> m_classicPending;
  kw::ComPtr<IVuButton> m_btnOK;
  kw::ComPtr<IVuButton> m_btnCancel;
  kw::ComPtr<IVuLabel> m_vipHeadMore;
  kw::ComPtr<IVuBubbleTip> m_bubble;
  kw::ComPtr<IVuElement> m_linkBeAdvGroup;
  kw::ComPtr<IVuElement> m_linkLearnGroupLevel;
  CCustomGroupHeadCsLogic m_indexLogic;
  CKwStringW m_strTempFile;
};

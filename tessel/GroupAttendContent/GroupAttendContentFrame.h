// CGroupAttendContentFrame: the window in which the user edits one group's attend content: the
// members he follows (chosen with the contact selector) and up to five texts. Nothing is stored
// until OK, or Yes in the prompt when the window is closed with changes.
#pragma once

#include "Frame/Module.h"
#include "Include/IGroupAttendContentFrameMgr.h"
#include "kw/com/ComPtr.h"
#include "kw/rbutil/SelectContactSink.h"
#include "kw/vu/VuKinds.h"
#include "kw/vu/VuLookupKinds.h"

inline constexpr CLSID CLSID_GroupAttendContentFrame = "{80407356-76F9-496F-BE8D-527AB75878FA}"_guid;

class CGroupAttendContentFrame : public CModuleObject<IKwIUnknownSort, IGroupAttendContentFrame, IVuEventListener,
                                                      ISCSink, IProvideClassInfo> {
 public:
  static constexpr int kTextCount = 5;

  ~CGroupAttendContentFrame() override;

  // IKwIUnknownSort: *result TRUE when first sorts after second.
  HRESULT Compare(IUnknown* first, IUnknown* second, BOOL* result) override;
  // IGroupAttendContentFrame
  HRESULT Create(DWORD groupUin, IGroupAttendContentFrameMgr* manager) override;
  HRESULT Show() override;
  HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin) override;
  // IVuEventListener
  HRESULT OnVuEvent(DWORD eventId, IUnknown* element, IKwData* param) override;
  // ISCSink
  HRESULT OnInitFrame(IUnknown*) override { return S_OK; }
  HRESULT OnSetEvent(DWORD) override { return S_OK; }
  HRESULT OnSetData(IKwData* data) override;

 private:
  void SetTitle();
  void Listen(IUnknown* element, DWORD eventId);
  void LoadOrSaveUins(bool save);
  void LoadOrSaveTexts(bool save);
  void FillMemberRows(IKwArrayRead* uins);
  void ChooseAttendMembers();
  void OnOK();
  void OnCancel();
  void OnCloseRequest();
  void CloseWindow();

  kw::ComPtr<IGroupAttendContentFrameMgr> m_mgr;
  DWORD m_dwGroupUin = 0;
  kw::ComPtr<IVuFrame> m_frame;
  kw::ComPtr<IVuButton> m_btnSetMember;
  kw::ComPtr<IVuListCtrl> m_lvMember;
  kw::ComPtr<IKwArray> m_attendUins;
  kw::ComPtr<IVuEditCtrl> m_edtText[kTextCount];
  kw::ComPtr<IVuButton> m_btnOK;
  kw::ComPtr<IVuButton> m_btnCancel;
  // Whether all five edits were found and loaded: only then are texts stored.
  bool m_bTextsLoaded = false;
  // The elements this window listens on, to leave them when it goes.
  std::vector<kw::ComPtr<IVuEventSource>> m_sources;
};

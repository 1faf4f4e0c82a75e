// CKwCampusGroupExtMgr: what campus groups add where the client and the group chat window take
// extensions: the campus section and the campus flag of a member's contact tip, the campus tab of
// the chat window's side bar with its dynamic-information element and the choice of the tab a
// campus chat window opens on, and the "webpresence" link that opens a campus group's chat window.
// It keeps nothing between calls but its adapters.
#pragma once

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "kw/core/PlatformComponent.h"

inline constexpr CLSID CLSID_KwCampusGroupExtMgr = "{25BC2A47-59EE-4C41-AFED-1B16CC048B6B}"_guid;

// The extension points and keys the manager answers, fires or checks.
inline constexpr GUID ContactTipExtPoint = "{FC924F13-E8D0-47CE-94E6-6B2B9B6BEB26}"_guid;
inline constexpr GUID CampusContactTipKey = "{9FB1F3DD-A43E-4473-972B-C12ADF02F1A3}"_guid;
inline constexpr GUID ContactTipFlagExtPoint = "{1B9D0380-6E47-4781-97FA-DD1FAF52E3B0}"_guid;
inline constexpr GUID CampusVasFlagKey = "{76891308-57D2-4C0E-8BFF-C799419EFD9D}"_guid;
inline constexpr GUID SidebarTabExtPoint = "{8FE711E1-796A-46CB-B734-F31F962369BB}"_guid;
inline constexpr GUID CampusSidebarTabId = "{E93268B3-1B64-4002-AEA0-11BA5CCA452B}"_guid;

class CKwCampusGroupExtMgr : public CModuleObject<IPlatformComponentEx, IProvideClassInfo> {
 public:
  CKwCampusGroupExtMgr();
  ~CKwCampusGroupExtMgr() override;

  // IPlatformComponentEx
  HRESULT Connect() override;
  HRESULT Disconnect() override;
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  // The contact tip's campus section.
  HRESULT GetContactTipTitle(REFGUID key, BSTR propertyName, IKwData* context, IKwData** props);
  HRESULT CreateContactTipCtrl(REFGUID key, DWORD param, IKwData* context, IUnknown* parent, IVuElement** control);
  HRESULT OnContactTipsControlEvent(REFGUID key, DWORD eventId, IKwData* eventData, IKwData* context);
  HRESULT OnMemberInfoUpdate(DWORD dwGroupID, DWORD dwUin, IKwData* data);
  // The contact tip's campus flag.
  HRESULT GetVasFlagProps(REFGUID key, BSTR propertyName, IKwData* context, IKwData** props);
  HRESULT OnContactTipMenuVASItemEvent(REFGUID key, DWORD eventId, IKwData* eventData, IKwData* context);
  // The side bar's campus tab.
  HRESULT GetSidebarTabProps(REFGUID key, BSTR propertyName, IKwData* context, IKwData** props);
  HRESULT CreateSidebarTabCtrl(REFGUID key, DWORD param, IKwData* context, IUnknown* parent, IVuElement** control);
  HRESULT OnSidebarTabEvent(REFGUID key, DWORD eventId, IKwData* eventData, IKwData* context);
  HRESULT SelectCampusTab(DWORD dwGroupUin);
  HRESULT OnChatFrameEvent(DWORD dwUin, DWORD eventId, IKwData* data);
  HRESULT OnDynInfoPageUpdate(DWORD dwGroupID, IKwData* data);
  // The "webpresence" link.
  HRESULT OnWebPresenceCall(LPCWSTR objectName, DWORD callId, VARIANT arg, VARIANT* result);

 private:
  void SetHandlers();
  void ClearHandlers();

  bool m_bRegistered = false;
  CSinkHolder<CKwCampusGroupUserInfoEvt<CKwCampusGroupExtMgr>> m_memberInfoEvt{this};
  CSinkHolder<CVuElementExt<CKwCampusGroupExtMgr>> m_contactTipExt{this};
  CSinkHolder<CVuElementExt<CKwCampusGroupExtMgr>> m_flagExt{this};
  CSinkHolder<CVuElementExt<CKwCampusGroupExtMgr>> m_sidebarTabExt{this};
  CSinkHolder<CKwMxObjectCallExt<CKwCampusGroupExtMgr>> m_objectCall{this};
  CSinkHolder<CChatFrameExt<CKwCampusGroupExtMgr>> m_chatFrameExt{this};
  CSinkHolder<CKwCampusGroupInfoEvt<CKwCampusGroupExtMgr>> m_groupInfoEvt{this};
};

// CAppGroupSideBarLogic: the logic of a group chat window's side bar. It decorates the host's
// group side-bar logic and serves the side bar's three parts: the group's home page at the top (its
// loading, memo, status and size, the page's calls to its external object and its cookies), the
// member list below it (member cards on hover, the member menus, a temporary chat on double click,
// discussions with several members) and the member search box over the list.
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "kw/chatframe/SubLogics.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwString.h"

inline constexpr CLSID CLSID_AppGroupSideBarLogic = "{3A8B9710-12D8-45DE-A8B4-A3787D495F42}"_guid;

// The logic's own id, the one the panel logic creates it by.
struct IGroupSideBarLogic : IAppGroupSideBarLogic {
  KW_INTERFACE(IAppGroupSideBarLogic, "{DAA18A47-3553-4447-8834-5DC1705DF30A}");
};

// The page's external object: its names and dispatch ids.
namespace MiniportalCall {
inline constexpr DISPID kSetStatus = 1;
inline constexpr DISPID kSetStatusImdt = 2;
inline constexpr DISPID kSetSize = 3;
inline constexpr DISPID kSetSizeImdt = 4;
inline constexpr DISPID kExtCall = 5;
}  // namespace MiniportalCall

// The query of an extension call ("a=1&b=2") into the record: keys lower-cased, values as written,
// the first of two pairs with the same key kept. FALSE for a null record or a text without "=".
BOOL ParseQueryToKwData(CKwStringW text, IKwData* record);

// Bounds of the page's size values (a value of 0 or below passes unchanged).
int BoundMiniportalFirst(int value);
int BoundMiniportalSecond(int value);

// The search result list: the items of found whose DWORD key is not yet in result are appended
// (with the int "Key" = flag when flag is not 0). E_FAIL for a null list.
HRESULT MergeSearchResults(IKwArray* result, IKwArray* found, CKwStringW key, DWORD flag);
BOOL HasItemWithSameField(IKwArray* array, IKwData* record, CKwStringW key);
// The text of a found member: show name, account and the detail the match kind names.
CKwStringW GetMemberSearchText(DWORD uin, int matchKind, DWORD groupUin);

class CAppGroupSideBarLogic
    : public CVuDelegatingBase<IAppGroupSideBarLogic, IGroupSideBarLogic, IProvideClassInfo> {
 public:
  CAppGroupSideBarLogic();
  ~CAppGroupSideBarLogic() override;

  // IAppChatFrameSideBarLogic / IAppGroupSideBarLogic
  HRESULT Create(IUnknown* parent, DWORD param) override;
  HRESULT SetMiniportalStatus(DWORD param, int status) override;
  HRESULT SetMiniportalIE(IUnknown* webElement) override;
  HRESULT ReportClick19() override;
  HRESULT ReportClick20() override;
  HRESULT GetSearchDataSink(IUnknown** out) override;

  // Timer, group event and home page.
  HRESULT OnTimer(DWORD id);
  HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data);
  HRESULT RefreshMiniportalIEPage();
  BOOL RefreshMiniportalMemo();
  HRESULT OnMiniportalIEEvent(IKwData* param);
  HRESULT OnRefreshWebEvt(DWORD groupUin, DWORD type, IKwData* data);
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
  HRESULT InvokeMiniportalIE(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* excepInfo, UINT* argErr);
  HRESULT RefreshMiniportalCookies(DWORD uin, DWORD type, IKwData* data, DWORD flags);

  // Member list.
  HRESULT OnMemberItemHover(DWORD eventId, IUnknown* element, IKwData* param);
  HRESULT OnMemberItemLeave(DWORD eventId, IUnknown* element, IKwData* param);
  HRESULT OnMemberListMouseLeave(IKwData* param);
  HRESULT OnMemberListContextMenu(IKwData* param);
  HRESULT OnGroupMemNodeDbClick(IKwData* param);
  HRESULT OnCreateDiscussMenuItem(IKwData* param);
  HRESULT OpenMemberTempChat(DWORD uin);
  HRESULT RequestCreateDiscuss(IKwArray* uins);
  HRESULT OpenContactChatFrame(DWORD uin, DWORD param);
  HRESULT OpenDiscussChatFrame(IKwArray* uins, DWORD param);

  // Member search.
  HRESULT QuerySearchResult(LPCWSTR keyword, IKwArray** out, DWORD param);
  HRESULT CreatContactItem(IKwData* item, IUnknown** out);
  HRESULT OnActiveContactPage(DWORD page);
  BOOL ShowSearchEditTip();

 private:
  DWORD GroupUin();
  HRESULT PollMemberCard();
  void HideCard();
  kw::ComPtr<IVuIE> MiniportalIE();
  bool ShowsOwnPage(IVuIE* web);
  HRESULT BeforeNavigate2(IDispatch* browser, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                          VARIANT* postData, VARIANT_BOOL* cancel);

  CVuEventListenerHelper<CAppGroupSideBarLogic> m_listener{this};
  CSinkHolder<CKwTimerCallback<CAppGroupSideBarLogic>> m_timer{this};
  BOOL m_bCardShown = FALSE;
  CSinkHolder<CKwGroupEventExt<CAppGroupSideBarLogic>> m_groupEvent{this};
  DWORD m_dwStatusTS = 0;
  CSinkHolder<CGroupMiniportalEvtExt<CAppGroupSideBarLogic>> m_miniportalEvt{this};
  CSinkHolder<CIEHostSink<CAppGroupSideBarLogic>> m_ieHostSink{this};
  DWORD m_dwHoverUin = 0;
  CSinkHolder<CSearchDataSink<CAppGroupSideBarLogic>> m_searchSink{this};
  CSinkHolder<CKwSignatureEventExt<CAppGroupSideBarLogic>> m_signatureEvt{this};
  bool m_bSignatureRegistered = false;
  // The address the home-page service navigated the element to: page calls are served only while
  // the element shows that page. A navigation completes after Navigate returns, so the address is
  // taken from the navigation's start (BeforeNavigate2 while the service loads the page), not read
  // back from the element.
  CKwStringW m_strPageUrl;
  bool m_bLoadingPage = false;
  kw::ComPtr<IWebBrowser2> m_browser;  // the home page element's browser, advised once
  CSinkHolder<CKwWebBrowserEvents<CAppGroupSideBarLogic>> m_browserEvents{this};
};

// The group tip card's window: built once from markup with the basic page at the top and the four
// feed pages below it, bound to a group each time the card is shown, and asking for the group's
// fresh feeds 700 ms into a display period. The tips manager owns one through IGroupTipsWndLogic;
// it is a plain counted object, not a COM class (QueryInterface answers E_NOTIMPL).
#pragma once

#include <array>

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "GroupTips/VuMessageListenerHelper.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "Include/IGroupTipPages.h"
#include "kw/com/ComPtr.h"

struct IGroupTipsWndLogic : IUnknown {
  // E_INVALIDARG for 0; E_FAIL without the dynamic-information manager or the group's basic
  // information (the feed pages are then hidden); else S_OK.
  virtual HRESULT BindAccountToTips(DWORD dwGroupUin) = 0;
  virtual HRESULT IsCreated(BOOL* pbCreated) = 0;
  // Builds the window under parent: S_FALSE when it is there already, E_FAIL when the markup
  // cannot be built or lacks one of its parts (nothing is kept then).
  virtual HRESULT Create(IVuElement* parent, DWORD dwReserved) = 0;
  virtual HRESULT GetRootElement(IVuElement** ppRoot) = 0;
  virtual HRESULT Reserved() = 0;  // does nothing
};

// A new window logic with one reference. E_OUTOFMEMORY when it cannot be made.
HRESULT CreateGroupTipsWndLogic(IGroupTipsWndLogic** ppLogic);

// The feed pages, in screen order.
inline constexpr int kGroupTipFeedPageCount = 4;

class CGroupTipsWndLogicImpl {
 public:
  using FeedPages = std::array<kw::ComPtr<IGroupTipRichPageLogic>, kGroupTipFeedPageCount>;

  // The pages made from the module's own classes.
  CGroupTipsWndLogicImpl();
  // The pages given (a null one is left out), for tests of the page rules.
  CGroupTipsWndLogicImpl(kw::ComPtr<IGroupTipBasicPageLogic> basicPage, FeedPages feedPages);
  ~CGroupTipsWndLogicImpl();
  CGroupTipsWndLogicImpl(const CGroupTipsWndLogicImpl&) = delete;
  CGroupTipsWndLogicImpl& operator=(const CGroupTipsWndLogicImpl&) = delete;

  HRESULT BindAccountToTips(DWORD dwGroupUin);
  HRESULT IsCreated(BOOL* pbCreated);
  HRESULT Create(IVuElement* parent, DWORD dwReserved);
  HRESULT GetRootElement(IVuElement** ppRoot);

  // Handlers.
  HRESULT OnShowFlag(VUMSG* msg, DWORD wParam, DWORD lParam, DWORD extra);
  HRESULT OnRefreshTimer(DWORD id);

 private:
  void HideFeedPages();

  CVuMessageListenerHelper<CGroupTipsWndLogicImpl> m_messages{this};
  CSinkHolder<CKwTimerCallback<CGroupTipsWndLogicImpl>> m_refreshTimer{this};
  DWORD m_dwGroupUin = 0;
  kw::ComPtr<IVuElement> m_root;
  kw::ComPtr<IGroupTipBasicPageLogic> m_basicPage;
  FeedPages m_feedPages;  // all feeds, album, shared files, activities
};

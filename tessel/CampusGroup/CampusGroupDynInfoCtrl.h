// CKwCampusGroupDynInfoCtrl: the element that shows a campus group's dynamic-information page in an
// embedded web element. It takes the page file the campus info manager cached over as its own
// private copy, shows it again whenever the manager announces a new page for its group, and sends
// the links that leave the page to the client's own browser.
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuDelegatingBase.h"
#include "Include/ICampusGroupDynInfoCtrl.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/WebBrowserEvents.h"

class CKwCampusGroupDynInfoCtrl
    : public CVuDelegatingBase<IVuElement, ICampusGroupDynInfoCtrl, IVuElementSecond, IVuElementThird,
                               IVuEventSource, IProvideClassInfo> {
 public:
  CKwCampusGroupDynInfoCtrl();
  ~CKwCampusGroupDynInfoCtrl() override;

  HRESULT Create(IVuElement* parent, DWORD flags) override;
  HRESULT SetGroupUin(DWORD dwGroupUin) override;

  HRESULT OnCampusGroupDynInfoIEUpdate(DWORD dwGroupID, IKwData* pInfoData);
  HRESULT BeforeNavigate2(IDispatch* pDisp, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                          VARIANT* postData, VARIANT_BOOL* cancel);

 private:
  HRESULT UpdateCtrlView();
  // Makes file the owned one; the file owned before goes, unless it is the same.
  void TakeOwnership(const CKwStringW& file);

  DWORD m_dwGroupUin = 0;
  kw::ComPtr<IVuWebBrowser> m_web;
  kw::ComPtr<IWebBrowser2> m_browser;
  CKwStringW m_strURL;      // the plain path last given to the browser
  CKwStringW m_ownedFile;   // deleted with the element
  CKwStringW m_instanceName;
  CSinkHolder<CKwCampusGroupInfoEvt<CKwCampusGroupDynInfoCtrl>> m_infoEvt{this};
  CSinkHolder<CKwWebBrowserEvents<CKwCampusGroupDynInfoCtrl>> m_browserEvents{this};
};

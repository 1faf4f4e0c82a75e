#include "CampusGroup/CampusGroupDynInfoCtrl.h"

#include "CampusGroup/CampusRequest.h"
#include "Frame/DefaultIEHostSink.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "Include/ICampusGroupInfoMgr.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/ComUtil.h"
#include "kw/plinth/FS.h"
#include "kw/rbutil/SignAndUrl.h"

TESSEL_OBJECT_ENTRY(CLSID_KwCampusGroupDynInfoCtrl, CKwCampusGroupDynInfoCtrl);

namespace {

using kw::ComPtr;

constexpr const char16_t* kUpdateView = u"CKwCampusGroupDynInfoCtrl::UpdateCtrlView";
constexpr const char16_t* kBeforeNavigate = u"CKwCampusGroupDynInfoCtrl::BeforeNavigate2";
constexpr int kLevelUrl = 2;

}  // namespace

CKwCampusGroupDynInfoCtrl::CKwCampusGroupDynInfoCtrl() : CVuDelegatingBase(IVuElement::iid) {
  m_infoEvt->SetOnCampusGroupDynInfoIEUpdate(&CKwCampusGroupDynInfoCtrl::OnCampusGroupDynInfoIEUpdate);
  RegisterPlatformSink(ICampusGroupInfoEvt::iid, GUID_NULL, nullptr, m_infoEvt.GetInterface());
  m_browserEvents->SetBeforeNavigate2(&CKwCampusGroupDynInfoCtrl::BeforeNavigate2);
  GUID guid{};
  CoCreateGuid(&guid);
  m_instanceName = Util::Com::GuidToString(guid);
}

CKwCampusGroupDynInfoCtrl::~CKwCampusGroupDynInfoCtrl() {
  m_infoEvt.ClearHandlers();
  UnregisterPlatformSink(ICampusGroupInfoEvt::iid, m_infoEvt.GetInterface());
  // The browser keeps its advise while it lives: the adapter must not reach a gone element.
  m_browserEvents.ClearHandlers();
  if (!m_ownedFile.IsEmpty() && FS::IsFileExist(m_ownedFile)) FS::DeleteFileW(m_ownedFile);
  m_browser = nullptr;
  m_web = nullptr;
}

HRESULT CKwCampusGroupDynInfoCtrl::SetGroupUin(DWORD dwGroupUin) {
  m_dwGroupUin = dwGroupUin;
  return S_OK;
}

HRESULT CKwCampusGroupDynInfoCtrl::Create(IVuElement* parent, DWORD) {
  const CKwStringW markup = PathKeyPlatformDuml() + u"ChatFrame\\ChatFrame.xml|AIOCampusDynInfo";
  if (GetInner()) {
    InitVuElementByDuml(markup.GetString(), GetInner(), parent, nullptr, 0);
  } else {
    ComPtr<IVuElement> made;
    // Placed under the parent only once it has its outer: the tree then holds this element, not
    // an inner one that would outlive it.
    if (SUCCEEDED(CreateVuElementByDumlEx(markup.GetString(), made.put(), nullptr, nullptr)) && made) {
      inner_ = made.Detach();
      inner_->SetOuter(this->Identity());
      if (parent) inner_->Create(parent, 0);
    }
  }

  m_web = nullptr;
  m_browser = nullptr;
  GetElementByName<IVuWebBrowser>(GetElementObject(), CKwBSTR(u"CampusDynInfoIE"), m_web.put());
  ComPtr<IVuIE> ie;
  if (m_web) m_web->QueryInterface(IVuIE::iid, ie.put_void());
  if (ie && SUCCEEDED(ie->GetWebBrowser(m_browser.put())) && m_browser) {
    ComPtr<IUnknown> hostSink;
    ComPtr<IIEHostSink> sink;
    if (CreateDefaultIEHostSink(hostSink.put()) && hostSink)
      hostSink->QueryInterface(IIEHostSink::iid, sink.put_void());
    ie->SetHostSink(sink.get());
    // The page comes from a server: it runs in the internet zone, never with local-file trust.
    ie->SetRestrictedMode(TRUE);
    ComPtr<IUnknown> connection;
    DWORD cookie = 0;
    Util::IEEvent::AdviseWebBrowser(m_browser.get(), m_browserEvents.GetInterface(), connection.put(), cookie);
  }
  return UpdateCtrlView();
}

HRESULT CKwCampusGroupDynInfoCtrl::OnCampusGroupDynInfoIEUpdate(DWORD dwGroupID, IKwData*) {
  if (dwGroupID != m_dwGroupUin) return E_FAIL;
  return UpdateCtrlView();
}

void CKwCampusGroupDynInfoCtrl::TakeOwnership(const CKwStringW& file) {
  if (!m_ownedFile.IsEmpty() && m_ownedFile != file && FS::IsFileExist(m_ownedFile)) FS::DeleteFileW(m_ownedFile);
  m_ownedFile = file;
}

HRESULT CKwCampusGroupDynInfoCtrl::UpdateCtrlView() {
  if (!m_web) return E_FAIL;
  KW_LOG_TEXT(kUpdateView, LogLevel::Info, LogTag::CampusGroup, u"CKwCampusGroupDynInfoCtrl::UpdateCtrlView");
  ComPtr<ICampusGroupInfoMgr> mgr = GetService<ICampusGroupInfoMgr>();
  if (!mgr) return E_FAIL;
  CKwBSTR path;
  mgr->GetDynInfoIE(m_dwGroupUin, path.put(), FALSE);

  const CKwStringW given(std::u16string(path.View()).c_str());
  const CKwStringW pure = given.IsEmpty() ? CKwStringW() : FS::ConvertToPureFile(given.GetString());
  const CKwStringW longPath = pure.IsEmpty() || pure == given ? CKwStringW() : LongPathOf(pure);
  if (given.IsEmpty()) {
    KW_LOG_TEXT(kUpdateView, LogLevel::Info, LogTag::CampusGroup, u"Local web file is not exist!");
  } else if (pure == given) {
    KW_LOG_TEXT(kUpdateView, LogLevel::Info, LogTag::CampusGroup, u"ConvertToPureFile failed!");
    TakeOwnership(given);
  } else if (longPath.IsEmpty()) {
    // Named but gone (deleted meanwhile): the element keeps what it shows.
    KW_LOG_TEXT(kUpdateView, LogLevel::Info, LogTag::CampusGroup, u"Local web file is not exist!");
  } else {
    const CKwStringW privatePath = FolderOfPlainPath(longPath) + m_instanceName + u".html";
    KW_LOG_FORMAT(kUpdateView, LogLevel::Info, LogTag::CampusGroup, u"NewFilePath:%s", OsRootPath(privatePath));
    KW_LOG_FORMAT(kUpdateView, LogLevel::Info, LogTag::CampusGroup, u"OldFilePath:%s", OsRootPath(longPath));
    // The private name still holds the page of the last handover, and a move does not replace it.
    if (FS::IsFileExist(OsRootPath(privatePath))) FS::DeleteFileW(OsRootPath(privatePath));
    const BOOL moved = FS::MoveFileW(OsRootPath(longPath), OsRootPath(privatePath), 0);
    KW_LOG_FORMAT(kUpdateView, LogLevel::Info, LogTag::CampusGroup, u"MoveFile result: %d", moved);
    if (FS::IsFileExist(OsRootPath(privatePath))) {
      TakeOwnership(OsRootPath(privatePath));
      m_strURL = privatePath;
    } else {
      KW_LOG_TEXT(kUpdateView, LogLevel::Info, LogTag::CampusGroup, u"rename failed!");
      TakeOwnership(OsRootPath(longPath));
      m_strURL = longPath;
    }
    if (!m_strURL.IsEmpty()) NavigateOwnPage(m_web.get(), m_strURL, 0);
  }
  KW_LOG_FORMAT(kUpdateView, kLevelUrl, LogTag::CampusGroup, u"m_strURL=%s", m_strURL);
  return S_OK;
}

HRESULT CKwCampusGroupDynInfoCtrl::BeforeNavigate2(IDispatch* pDisp, VARIANT* url, VARIANT*, VARIANT*, VARIANT*,
                                                   VARIANT_BOOL* cancel) {
  ComPtr<IWebBrowser2> navigating;
  if (pDisp) pDisp->QueryInterface(IWebBrowser2::iid, navigating.put_void());
  if (m_strURL.IsEmpty() || !navigating || !m_browser || !kw::SameObject(navigating.get(), m_browser.get()))
    return E_FAIL;
  const std::u16string_view address =
      url && url->vt == VT_BSTR ? kw::BstrView(url->bstrVal) : std::u16string_view();
  if (address.empty() || address == m_strURL.View()) return E_FAIL;
  if (!cancel) return E_POINTER;

  // A web address (by its parsed scheme and host) leaves the element for the client's browser, the
  // sign only for our own https hosts. Any other address stays in the element as before, except one
  // that merely holds "http:" behind another scheme: that is no web address and opens nothing.
  const CKwStringW target = CampusLinkToOpen(address);
  if (target.IsEmpty()) {
    if (address.find(u"http:") == std::u16string_view::npos) return E_FAIL;
    *cancel = VARIANT_TRUE;
    KW_LOG_FORMAT(kBeforeNavigate, LogLevel::Info, LogTag::CampusGroup,
                  u"link not opened, not an http or https address: %s",
                  CKwStringW(std::u16string(address).c_str()));
    return S_OK;
  }
  *cancel = VARIANT_TRUE;
  OpenServerAddress(target, 2, u"");
  return S_OK;
}

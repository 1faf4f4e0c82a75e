/*
 * Runs a clicked button's command and afterwards answers the window's callbacks for the tabs such
 * clicks opened. DoAction stores the button record in m_tabs under the tab's id and registers
 * m_tabSink for that id. The window's later questions then arrive at the OnGroupSidebar handlers,
 * which find the record again by the same id. Extensions decide per group whether a tab is enabled
 * and supply its control. Disconnect walks m_tabs to take the registrations back.
 */
#include "GToolbar/GToolbarActionMgr.h"

#include "Include/IGroupToolbarReport.h"
#include "Frame/CollectExtensions.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/ServerAddress.h"
#include "GToolbar/GToolbarText.h"
#include "kw/basalt/Group.h"
#include "kw/chatframe/ChatFrameExtTab.h"
#include "kw/plinth/ComUtil.h"
#include "kw/rbutil/GroupUrl.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuElement.h"

TESSEL_OBJECT_ENTRY(CLSID_GToolbarActionMgr, CGToolbarActionMgr);

namespace {

using kw::ComPtr;

std::vector<ComPtr<IGToolbarActionEvt>> CollectGToolbarActionEvtExtensions(IUnknown* filter) {
  return CollectExtensions<IGToolbarActionEvt>(IGToolbarActionEvt::iid, filter);
}

// The result starts as GUID_NULL, the value DoAction tests for when it refuses a command.
GUID GuidOf(const CKwStringW& text) {
  GUID guid = GUID_NULL;
  Util::Com::GuidFromString(text.GetString(), &guid);
  return guid;
}

// Sends the event "default" with an empty record to the sinks registered at the tab point under
// extId. Commands 1 and 3 both end here, so they show a tab in the same way.
BOOL FireDefault(REFGUID extId) {
  ComPtr<IKwData> data;
  if (!Util::Data::CreateKwData(data.put())) return FALSE;
  CKwBSTR name(u"default");
  return FirePlatformEvent(IID_IAppChatFrameExtTab, extId, name, data.get());
}

DWORD GroupUinOf(IKwData* info) {
  DWORD uin = 0;
  if (info) info->GetDWord(u"dwUin", &uin);
  return uin;
}

}  // namespace

// The handlers are set here, before any registration, because the first click on a tab button
// registers m_tabSink at once and the window may then call it.
CGToolbarActionMgr::CGToolbarActionMgr() {
  m_tabSink->SetGetProperties(&CGToolbarActionMgr::OnGroupSidebarGetProperties);
  m_tabSink->SetGetControl(&CGToolbarActionMgr::OnGroupSidebarGetControl);
  m_tabSink->SetOnEvent(&CGToolbarActionMgr::OnGroupSidebarTabEvent);
}

HRESULT CGToolbarActionMgr::DoAction(DWORD dwGroupUin, IKwData* pButton) {
  if (dwGroupUin == 0 || !pButton) return E_INVALIDARG;
  const CKwStringW id = RecordText(pButton, u"id");
  const CKwStringW cmd = RecordText(pButton, u"cmd");
  const CKwStringW guidText = RecordText(pButton, u"guid");
  const CKwStringW param = RecordText(pButton, u"param");
  const CKwStringW reportId = RecordText(pButton, u"reportId");
  KW_LOG_FORMAT(u"CGToolbarActionMgr::DoAction", LogLevel::Info, LogTag::GToolbar, u"DoAction group[%lu] id[%s] cmd[%s]",
                Util::Group::GetCodeByUin(dwGroupUin), id, cmd);
  // This holds for every command, command 1 included: its tab id comes from "guid", but
  // OnGroupSidebarGetControl later needs "param" as the page address. A click refused here is not
  // counted either.
  if (param.IsEmpty()) return E_FAIL;
  // The click is counted before the command runs, so it counts even if the command then fails. An
  // empty id or "0" turns counting off for the button.
  if (!reportId.IsEmpty() && reportId != u"0") {
    KW_LOG_FORMAT(u"CGToolbarActionMgr::DoAction", LogLevel::Info, LogTag::GToolbar,
                  u"GroupToolbar action data report: reportId[%s]", reportId);
    ComPtr<IGroupToolbarReport> report;
    if (GetGroupToolbarReport(report.put()) && report)
      report->AddGroupButtonCount(Util::Group::GetCodeByUin(dwGroupUin), static_cast<BYTE>(DecimalValue(reportId.View())));
  }
  switch (DecimalValue(cmd.View())) {
    case 1: {
      const GUID extId = GuidOf(guidText);
      if (extId == GUID_NULL) return E_FAIL;
      // The extensions must hear this before the window is told to show the tab:
      // OnGroupSidebarGetProperties asks them whether the tab is enabled for the group and fails
      // when none says so.
      KW_CALL_EXTENSIONS(u"CGToolbarActionMgr::DoAction", u"OnSetGroupSidebarEnable(dwGroupUin, extId, 1)",
                         CollectGToolbarActionEvtExtensions, nullptr,
                         [&](IGToolbarActionEvt* ext) { ext->OnSetGroupSidebarEnable(dwGroupUin, extId, TRUE); });
      // Read before the assignment below, since operator[] inserts the key. A second click on the
      // same tab replaces the record but does not register the sink twice, and the record is in
      // place before the window can ask for it.
      const bool known = m_tabs.count(extId) != 0;
      m_tabs[extId] = ComPtr<IUnknown>(pButton);
      if (!known) RegisterPlatformSink(IID_IAppChatFrameExtTab, extId, nullptr, m_tabSink.GetInterface());
      FireDefault(extId);
      break;
    }
    case 2: {
      // The check is made on the formatted address, not on "param", because the formatted one is
      // what gets opened.
      const CKwStringW url = Util::Group::URL::GetFormatedURL(dwGroupUin, param);
      if (!IsServerAddressAllowed(url.View())) {
        KW_LOG_FORMAT(u"CGToolbarActionMgr::DoAction", LogLevel::Error, LogTag::GToolbar,
                      u"[EXCEPTION] DoAction id[%s]: the address is not http or https, not opened", id);
        return E_FAIL;
      }
      OpenServerAddress(url, 0, u"");
      break;
    }
    case 3: {
      // Here and in command 4 the id is taken from "param", not from "guid". Nothing is added to
      // m_tabs, so this object does not start serving the tab; whoever registered for the id
      // answers.
      const GUID extId = GuidOf(param);
      if (extId == GUID_NULL) return E_FAIL;
      FireDefault(extId);
      break;
    }
    case 4: {
      const GUID extId = GuidOf(param);
      if (extId == GUID_NULL) return E_FAIL;
      ComPtr<IKwExtensionAgentMatch> match;
      Util::Extension::CreateTypedExtensionAgentMatch(extId, match.put());
      // Without the filter every extension would hear a click meant for one type.
      if (!match) return E_FAIL;
      KW_CALL_EXTENSIONS(u"CGToolbarActionMgr::DoAction", u"OnGToolbarButtonAction(dwGroupUin, extId)",
                         CollectGToolbarActionEvtExtensions, match.get(),
                         [&](IGToolbarActionEvt* ext) { ext->OnGToolbarButtonAction(dwGroupUin, extId); });
      break;
    }
    // A number outside 1 to 4 does nothing and still returns S_OK.
    default:
      break;
  }
  return S_OK;
}

// *ppData is cleared before the other checks, so it is null after each E_FAIL for an unknown or
// null id. The entry stays in m_tabs.
HRESULT CGToolbarActionMgr::GetExtData(GUID extId, IUnknown** ppData) {
  if (ppData) *ppData = nullptr;
  if (extId == GUID_NULL || !ppData) return E_FAIL;
  const auto it = m_tabs.find(extId);
  if (it == m_tabs.end()) return E_FAIL;
  return it->second.CopyTo(ppData);
}

// Takes back what command 1 registered, by the same interface and id. Connect has no counterpart
// because registration waits for the first click.
HRESULT CGToolbarActionMgr::Disconnect() {
  for (const auto& tab : m_tabs) UnregisterPlatformSinkByKey(IID_IAppChatFrameExtTab, tab.first);
  return S_OK;
}

// m_tabs is keyed by tab id alone and shared by all groups, so the question to the extensions is
// what limits a tab to the groups it was opened in.
HRESULT CGToolbarActionMgr::OnGroupSidebarGetProperties(REFGUID extId, BSTR, IKwData* pInfo, IKwData** ppProps) {
  if (!pInfo || !ppProps) return E_INVALIDARG;
  const DWORD dwGroupUin = GroupUinOf(pInfo);
  // FALSE stands when nobody answers. The same variable goes to each extension, so one that does
  // not own the tab must leave it untouched.
  BOOL bEnable = FALSE;
  const GUID tab = extId;
  KW_CALL_EXTENSIONS(u"CGToolbarActionMgr::OnGroupSidebarGetProperties",
                     u"OnGetGroupSidebarEnable(dwGroupUin, extId, &bEnable)", CollectGToolbarActionEvtExtensions,
                     nullptr, [&](IGToolbarActionEvt* ext) { ext->OnGetGroupSidebarEnable(dwGroupUin, tab, &bEnable); });
  if (!bEnable) return E_FAIL;
  const auto it = m_tabs.find(extId);
  if (it == m_tabs.end()) return E_FAIL;
  ComPtr<IKwData> record;
  if (!it->second || FAILED(it->second->QueryInterface(IKwData::iid, record.put_void())) || !record) return E_FAIL;
  if (RecordText(record.get(), u"cmd") != u"1") return E_FAIL;
  // ppProps is both input and output: a record the caller passes in is filled, and a new one is
  // made when it is null.
  if (!*ppProps && !Util::Data::CreateKwData(ppProps)) return E_FAIL;
  (*ppProps)->SetStr(u"text", RecordText(record.get(), u"ei1").GetString());
  (*ppProps)->SetBool(u"bShowCloseButton", TRUE);
  return S_OK;
}

HRESULT CGToolbarActionMgr::OnGroupSidebarGetControl(REFGUID extId, DWORD, IKwData* pInfo, IUnknown* pParent,
                                                     IVuElement** ppCtrl) {
  if (!pInfo || !ppCtrl || !pParent) return E_INVALIDARG;
  *ppCtrl = nullptr;
  const auto it = m_tabs.find(extId);
  if (it == m_tabs.end()) return E_FAIL;
  ComPtr<IKwData> record;
  if (!it->second || FAILED(it->second->QueryInterface(IKwData::iid, record.put_void())) || !record) return E_FAIL;
  if (RecordText(record.get(), u"cmd") != u"1") return E_FAIL;
  const DWORD dwGroupUin = GroupUinOf(pInfo);
  CKwBSTR bsUrl(RecordText(record.get(), u"param"));
  // The width comes from the record's "ei2" text, so "320" asks for 320. The address in "param" is
  // passed on as configured.
  const LONG width = DecimalValue(RecordText(record.get(), u"ei2").View());
  const GUID tab = extId;
  ComPtr<IUnknown> pCtrl;
  // Each extension gets an empty out-pointer; the first control made is kept, so a second
  // extension that also answers cannot overwrite (and leak) it.
  KW_CALL_EXTENSIONS(u"CGToolbarActionMgr::OnGroupSidebarGetControl",
                     u"OnGetGroupSidebarCtrl(dwGroupUin, extId, pParent, bsUrl, _wtol(bsWidth.GetStr()), &pCtrl)",
                     CollectGToolbarActionEvtExtensions, nullptr, [&](IGToolbarActionEvt* ext) {
                       ComPtr<IUnknown> made;
                       ext->OnGetGroupSidebarCtrl(dwGroupUin, tab, pParent, bsUrl, width, made.put());
                       if (!pCtrl && made) pCtrl = made;
                     });
  if (!pCtrl) return E_FAIL;
  // QueryInterface gives the caller its own reference, so the control outlives pCtrl, which is
  // released on return.
  return pCtrl->QueryInterface(IVuElement::iid, reinterpret_cast<void**>(ppCtrl));
}

// Event 1 tells the extensions that the tab is off for this group; other events are accepted and
// ignored. The record and the registration stay, so opening the tab again takes the known path in
// DoAction.
HRESULT CGToolbarActionMgr::OnGroupSidebarTabEvent(REFGUID extId, DWORD dwEventId, IKwData*, IKwData* pInfo) {
  if (!pInfo) return E_INVALIDARG;
  if (dwEventId != 1) return S_OK;
  const DWORD dwGroupUin = GroupUinOf(pInfo);
  const GUID tab = extId;
  KW_CALL_EXTENSIONS(u"CGToolbarActionMgr::OnGroupSidebarTabEvent", u"OnSetGroupSidebarEnable(dwGroupUin, extId, 0)",
                     CollectGToolbarActionEvtExtensions, nullptr,
                     [&](IGToolbarActionEvt* ext) { ext->OnSetGroupSidebarEnable(dwGroupUin, tab, FALSE); });
  return S_OK;
}

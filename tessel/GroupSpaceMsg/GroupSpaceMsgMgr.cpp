/*
 * Carries a space message from its XML to the chat window through one queue of readers. Both a
 * server push and a direct ShowMsg call wrap the XML in a reader, append it to the queue and run
 * CheckMsgQueue2Show, which shows readers from the front until it meets one that is not ready. The
 * queue owns its readers, and a reader is destroyed once shown or found unusable. Link clicks take
 * a separate path: the route handler builds a jump URL, opens it and passes the route data on.
 */
#include "GroupSpaceMsg/GroupSpaceMsgMgr.h"

#include "Frame/BundleString.h"
#include "Frame/CollectExtensions.h"
#include "Frame/GroupSysDataCodec.h"
#include "Frame/KwLog.h"
#include "Frame/LogMask.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/ServerAddress.h"
#include "GroupSpaceMsg/GroupSpaceMsgReader.h"
#include "kw/basalt/AccountCheck.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/services/DataRouteCenter.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupSpaceMsgMgr, CGroupSpaceMsgMgr);

namespace {

using kw::ComPtr;

constexpr WORD kTypeSpaceMsg = 14;
constexpr DWORD kDumpFileMode = 0x1002;

void LogError(LPCWSTR function, LPCWSTR text) {
  CKwStringW line(kLogExceptionPrefix);
  line += text;
  KW_LOG_TEXT(function, LogLevel::Error, LogTag::GroupSpace, line);
}

void WriteDump(IKwBuffer* xml) {
  ComPtr<IKwFile> file;
  // The path is fixed, so successive dumps go to the same file.
  const CKwStringW path = PathKeyGlobalSysTemp() + u"\\GroupSpaceMsg.xml";
  if (FAILED(FS::CreateFileW(path.GetString(), kDumpFileMode, file.put())) || !file) return;
  file->Write(xml, nullptr);
  file->Close();
}

}  // namespace

// Connects the two sinks to their handlers; GetSink later hands these same sinks to the platform.
CGroupSpaceMsgMgr::CGroupSpaceMsgMgr() {
  m_routeFilter->SetOnRouteData(&CGroupSpaceMsgMgr::OnRouteData);
  m_sysReceiver->SetOnSysDataCome(&CGroupSpaceMsgMgr::OnSysDataCome);
}

CGroupSpaceMsgMgr::~CGroupSpaceMsgMgr() {
  // The sinks are counted objects that others may still hold, so their handlers are cleared first;
  // otherwise a late event could call into a half-destroyed manager.
  m_routeFilter.ClearHandlers();
  m_sysReceiver.ClearHandlers();
  std::deque<CGroupSpaceMsgReader*> readers;
  // The readers move to a local queue before they are destroyed, so m_queue is already empty while
  // Destroy runs.
  readers.swap(m_queue);
  for (CGroupSpaceMsgReader* reader : readers) CGroupSpaceMsgReader::Destroy(reader);
}

HRESULT CGroupSpaceMsgMgr::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid == IKwSYSReceiver::iid) return m_sysReceiver.CopyTo(ppSink);
  if (riid == IKwDataRouteFilter::iid) return m_routeFilter.CopyTo(ppSink);
  return E_NOTIMPL;
}

HRESULT CGroupSpaceMsgMgr::SetDumpXml(BOOL bDump) {
  m_bDumpXml = bDump;
  return S_OK;
}

HRESULT CGroupSpaceMsgMgr::OnSysDataCome(WORD wCmd, IKwData* pRouteData, IKwBuffer* pPacket) {
  static constexpr LPCWSTR kFunction = u"CGroupSpaceMsgMgr::OnSysDataCome";
  static constexpr GroupPushLog kPushLog{KW_LOG_FILE, __LINE__, kFunction, LogTag::GroupSpace,
                                         u"New group space msg come! GroupCode: %lu"};
  GroupPushXml push;
  // A failure from the shared push reader is returned unchanged, before anything is dumped or
  // queued.
  if (HRESULT hr = ReadGroupPushXml(wCmd, pRouteData, pPacket, kTypeSpaceMsg, kPushLog, &push); FAILED(hr)) return hr;
  if (m_bDumpXml) WriteDump(push.xml.get());

  // Stays 0 when the record has no time, the same value ShowMsg passes for its messages.
  DWORD msgTime = 0;
  push.record->GetDWord(u"CS_GROUP_dwMsgTime", &msgTime);
  auto* reader = new CGroupSpaceMsgReader(push.groupUin, msgTime, push.xml.get());
  if (!reader->IsValid()) {
    LogError(kFunction, u"parse xml fail!");
    CGroupSpaceMsgReader::Destroy(reader);
    return E_FAIL;
  }
  KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"parse xml succeed");
  // The queue owns the reader from here on. The call below may show and destroy it at once, so the
  // pointer must not be used afterwards.
  m_queue.push_back(reader);
  CheckMsgQueue2Show();

  ComPtr<IKwData> pExtraData;
  Util::Data::CreateKwData(pExtraData.put());
  // The record is optional: if it could not be created, the extensions are still called, with a
  // null record.
  if (pExtraData) pExtraData->SetDWord(u"dwFreshType", 1);
  KW_CALL_EXTENSIONS(kFunction, u"OnRefreshWebEvt(dwGroupUin, 1, pExtraData)", CollectMiniportalEvtExtensions, nullptr,
                     [&](IGroupMiniportalEvt* ext) { ext->OnRefreshWebEvt(push.groupUin, 1, pExtraData.get()); });
  return S_OK;
}

// Shows what can be shown now and leaves the rest for a later call. With A ready, B waiting and C
// ready, it shows A and stops at B; C stays behind B although it is ready, which keeps the arrival
// order.
HRESULT CGroupSpaceMsgMgr::CheckMsgQueue2Show() {
  static constexpr LPCWSTR kFunction = u"CGroupSpaceMsgMgr::CheckMsgQueue2Show";
  KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"CGroupSpaceMsgMgr::CheckMsgQueue2Show");
  // Held while the walk runs: a group-event extension may let the platform drop the service.
  ComPtr<IGroupSpaceMsgMgr> self(this);
  while (!m_queue.empty()) {
    CGroupSpaceMsgReader* reader = m_queue.front();
    BOOL ready = FALSE;
    // A reader that cannot report its state is dropped, since it would otherwise block all the
    // messages behind it.
    if (!reader || !reader->GetReadyState(&ready)) {
      m_queue.pop_front();
      CGroupSpaceMsgReader::Destroy(reader);
      continue;
    }
    if (!ready) {
      KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"\tthis first message can't show");
      break;
    }
    KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"\tShow a group space message");
    // Out of the queue before it is shown: an extension that asks for a showing meanwhile must not
    // meet it again.
    m_queue.pop_front();
    // An extension may call back into this method from here. The nested call continues with the
    // remaining readers, and this loop copes because it tests the queue afresh on each pass.
    reader->ShowMsg2AIO(TRUE);
    CGroupSpaceMsgReader::Destroy(reader);
  }
  return S_OK;
}

// Queues a message that did not come from a push; no refresh event follows. E_FAIL means a null
// buffer or an invalid group number, S_FALSE means XML the reader rejects, and S_OK means the
// message was queued, not that it is already on screen.
HRESULT CGroupSpaceMsgMgr::ShowMsg(IKwBuffer* pXml, DWORD dwGroupUin) {
  CKwStringW uinText;
  uinText.Format(u"%lu", dwGroupUin);
  if (!pXml || !Util::Misc::IsValidAccount(uinText.GetString())) return E_FAIL;
  auto* reader = new CGroupSpaceMsgReader(dwGroupUin, 0, pXml);
  if (!reader->IsValid()) {
    CGroupSpaceMsgReader::Destroy(reader);
    return S_FALSE;
  }
  m_queue.push_back(reader);
  CheckMsgQueue2Show();
  return S_OK;
}

// Fills the named fields of the bundled URL template. The result contains the user's sign, so it
// must be masked before it is logged.
CKwStringW CGroupSpaceMsgMgr::BuildJumpUrl(const CKwStringW& target, DWORD groupUin) {
  CFmtString fmt;
  fmt.PropertyDWord(u"LANG", NLS::GetLCID());
  fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin());
  fmt.PropertyStr(u"KEY", Util::Misc::Get32ByteValueAddedSign().GetString());
  fmt.PropertyDWord(u"GCODE", Util::Group::GetCodeByUin(groupUin));
  // The pushed target is one query value of a request that carries the sign: it cannot add or
  // replace parameters.
  fmt.PropertyStr(u"TARGET", Util::Encode::EncodeUrl(target.GetString(), TRUE, TRUE).GetString());
  return fmt.DoFormat(LoadBundleString(u"IDS_GROUPMSG_JUMP_URL"));
}

// Sees route data on its way through the filter. A click on a space message link is handled here,
// and the data is passed on afterwards in either case, so other receivers still get it.
HRESULT CGroupSpaceMsgMgr::OnRouteData(BSTR pszRouteName, IKwData* pData, IKwData* pState) {
  if (!pData) return E_FAIL;
  ComPtr<IDataRouteCenter> center = GetService<IDataRouteCenter>();
  if (!center) return E_FAIL;

  const std::u16string_view route = kw::BstrView(pszRouteName);
  GUID linkGuid = GUID_NULL;
  pData->GetGuid(u"guidLink", &linkGuid);
  ComPtr<IKwData> info;
  // The info record is fetched only once the route name and link GUID match. The GUID starts as
  // GUID_NULL, so data without one does not count as a space message link.
  if (route == u"strLinkRouteName" && linkGuid == GUID_SpaceMsgLink &&
      SUCCEEDED(pData->GetData(u"pIDataInfo", info.put())) && info) {
    const CKwStringW target(Util::Data::GetKwDataStr(info.get(), u"c_strMsgLinkUrl").c_str());
    // Remains 0 when the link record names no group, and the URL is then built with the code
    // looked up for 0.
    DWORD groupUin = 0;
    info->GetDWord(u"c_strMsgGroupUin", &groupUin);
    const CKwStringW url = BuildJumpUrl(target, groupUin);
    KW_LOG_FORMAT(u"CGroupSpaceMsgMgr::OnRouteData", LogLevel::Info, LogTag::GroupSpace,
                  u"Click on group space msg link:%s", MaskSecretsForLog(url));
    OpenServerAddress(url, 0, u"", AddressCarries::Sign);
  }
  return center->PassOnRouteData(pszRouteName, pData, pState);
}

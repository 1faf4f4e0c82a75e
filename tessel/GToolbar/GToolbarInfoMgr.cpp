/*
 * Supplies the tool bar's buttons and each group's list of them. The configuration document fills
 * m_buttons and the two default lists, either on an update event or when a read finds them
 * missing. Custom lists come per group from the server: UpdateToolbarInfo sends the stored time
 * stamp, and OnRecvReply writes the new list and stamp to the user's store. GetGToolbarData
 * prefers that stored list and falls back to a default. m_requested remembers the groups asked for
 * in the present online period, which both limits requests and decides which replies count.
 */
#include "GToolbar/GToolbarInfoMgr.h"

#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/StoredFields.h"
#include "GToolbar/GToolbarInfoCodec.h"
#include "GToolbar/GToolbarText.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/ContactStatusEvt.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/ComUtil.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/plinth/XmlConvert.h"
#include "kw/services/CSProcessor.h"
#include "kw/services/CommonServerConfig.h"
#include "kw/services/KwUserStorage.h"
#include "kw/services/ServerConfigEvt.h"

TESSEL_OBJECT_ENTRY(CLSID_GToolbarInfoMgr, CGToolbarInfoMgr);

namespace {

using kw::ComPtr;

// ReadConfigFile asks for this pair and OnConfigUpdate filters on it, so the object hears about
// the same document it reads.
constexpr WORD kConfigType = 7;
constexpr DWORD kConfigSubType = 5;
constexpr WORD kCsCmdNo = 2;

// Used in the log lines, which show the group's code in place of its uin.
DWORD Code(DWORD groupUin) { return Util::Group::GetCodeByUin(groupUin); }

// Prefix "cfg" holds a list and "ts" its time stamp. With locale 1033 and group 12345 the key is
// "cfg_1033_12345", so each language has its own list and stamp.
CKwStringW StoreKey(const char16_t* prefix, DWORD groupUin) {
  CKwStringW key;
  key.Format(u"%s_%lu_%lu", prefix, static_cast<DWORD>(NLS::GetLCID()), groupUin);
  return key;
}

// TRUE promises a non-null node, so callers use it without a further test.
BOOL OpenStore(IKwStorageNode** node) {
  ComPtr<IKwUserStorage> storage = GetService<IKwUserStorage>();
  if (!storage) return FALSE;
  return SUCCEEDED(storage->OpenNode(u"GroupToolbar", 0, 1, node)) && *node;
}

// A null list or a failed count gives 0, so callers treat an unreadable list as an empty one.
long CountOf(IKwArray* list) {
  long count = 0;
  if (!list || FAILED(list->GetCount(&count))) return 0;
  return count;
}

// Copies every entry of source into target as new records, so the copy shares nothing.
void CopyEntries(IKwArray* source, IKwArray* target) {
  const long count = CountOf(source);
  for (long i = 0; i < count; ++i) {
    // Declared inside the loop, so each pass starts with null pointers and appends a record of its
    // own. An entry that cannot be read or copied is skipped, and the target may end up shorter
    // than the source.
    ComPtr<IKwData> entry, copy;
    if (FAILED(source->GetData(i, entry.put())) || !entry || !Util::Data::CreateKwData(copy.put())) continue;
    entry->CopyTo(copy.get());
    target->AppendData(copy.get());
  }
}

}  // namespace

// op must be a string literal, because it is joined to the u"" prefix at compile time.
#define INFO_LOG(op, level, ...) KW_LOG_FORMAT(u"CGToolbarInfoMgr::" op, level, LogTag::GToolbar, __VA_ARGS__)
#define INFO_TEXT(op, level, text) KW_LOG_TEXT(u"CGToolbarInfoMgr::" op, level, LogTag::GToolbar, text)

// The handlers are set before the two registrations, since an event may arrive as soon as a sink
// is known. m_netSendSink is not registered; it goes along with each request.
CGToolbarInfoMgr::CGToolbarInfoMgr() {
  m_netSendSink->SetOnRecvReply(&CGToolbarInfoMgr::OnRecvReply);
  m_netSendSink->SetOnTimeOut(&CGToolbarInfoMgr::OnTimeOut);
  m_configSink->SetOnConfigUpdate(&CGToolbarInfoMgr::OnConfigUpdate);
  m_statusSink->SetOnContactIMStatusEvt(&CGToolbarInfoMgr::OnContactIMStatusEvt);
  RegisterPlatformSink(ICommonServerConfigEvt::iid, GUID_NULL, nullptr, m_configSink.GetInterface());
  RegisterPlatformSink(IKwContactIMStatusEvt::iid, GUID_NULL, nullptr, m_statusSink.GetInterface());
}

// The sinks call into this object, so the platform must let go of them before it is destroyed.
CGToolbarInfoMgr::~CGToolbarInfoMgr() {
  UnregisterPlatformSink(ICommonServerConfigEvt::iid, m_configSink.GetInterface());
  UnregisterPlatformSink(IKwContactIMStatusEvt::iid, m_statusSink.GetInterface());
}

// ---- the document ------------------------------------------------------------------------------

BOOL CGToolbarInfoMgr::ReadConfigFile(IKwBuffer** out) {
  if (!out) return FALSE;
  *out = nullptr;
  ComPtr<ICommonServerConfig> config = GetService<ICommonServerConfig>();
  if (!config) return FALSE;
  ComPtr<IKwData> item;
  if (FAILED(config->GetConfigItem(kConfigType, kConfigSubType, item.put())) || !item) {
    INFO_TEXT("ReadConfigFile", LogLevel::Error, u"[EXCEPTION] Query CSC config(7, 5) failed!");
    return FALSE;
  }
  // TRUE means there is a buffer; a success code with a null one counts as a failure.
  return SUCCEEDED(item->GetBuf(u"CommonServerConfig_bufContent", out)) && *out;
}

// Every failure returns before anything is replaced, so a document that cannot be read or
// converted leaves the earlier buttons and lists in use. TRUE means that the document was walked,
// not that each section in it was accepted.
BOOL CGToolbarInfoMgr::ParseXmlConfigData() {
  ComPtr<IKwBuffer> buffer;
  if (!ReadConfigFile(buffer.put())) return FALSE;
  BYTE* bytes = nullptr;
  DWORD length = 0;
  buffer->GetData(&bytes);
  buffer->GetLength(&length);
  // The length goes along with the bytes, so the content needs no terminating zero.
  const CKwStringW text =
      bytes ? Util::Convert::Utf8ToWS(reinterpret_cast<const char*>(bytes), length) : CKwStringW();
  ComPtr<IKwData> document;
  if (!Util::Data::CreateKwData(document.put())) return FALSE;
  CKwStringW rootName;
  if (!Util::Convert::ConvertXMLStrToKwData(text.GetString(), nullptr, document.get(), &rootName)) {
    INFO_TEXT("ParseXmlConfigData", LogLevel::Error, u"[EXCEPTION] can not convert GToolbarCfg xml config to kwdata!");
    return FALSE;
  }
  if (rootName != u"dataroot") {
    INFO_TEXT("ParseXmlConfigData", LogLevel::Error, u"[EXCEPTION] xml root node name is not match!");
    return FALSE;
  }
  ComPtr<IKwArray> dataList;
  if (FAILED(document->GetArray(u"data", dataList.put())) || !dataList) {
    INFO_TEXT("ParseXmlConfigData", LogLevel::Error, u"[EXCEPTION] get xml data node list failed!");
    return FALSE;
  }
  const long count = CountOf(dataList.get());
  INFO_LOG("ParseXmlConfigData", LogLevel::Info, u"xml has %u node(s)", static_cast<UINT>(count));
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> element;
    if (FAILED(dataList->GetData(i, element.put())) || !element) continue;
    // The sections do not depend on each other, so their order is free. A missing section leaves
    // its older data in place, a later accepted one of the same type replaces the earlier, and
    // other types are passed over.
    const CKwStringW type = RecordText(element.get(), u"type");
    if (type == u"btndata")
      ParseButtonXmlConfigData(element.get());
    else if (type == u"default_gtb")
      ParseDefaultGToolbarXmlConfigData(element.get(), FALSE);
    else if (type == u"camp_default_gtb")
      ParseDefaultGToolbarXmlConfigData(element.get(), TRUE);
  }
  return TRUE;
}

BOOL CGToolbarInfoMgr::ParseButtonXmlConfigData(IKwData* dataElement) {
  INFO_TEXT("ParseButtonXmlConfigData", LogLevel::Info, u"Parse Buttons XML Config");
  ComPtr<IKwArray> buttons;
  if (!dataElement || FAILED(dataElement->GetArray(u"b", buttons.put())) || !buttons) {
    INFO_TEXT("ParseButtonXmlConfigData", LogLevel::Error, u"[EXCEPTION] get xml node list failed!");
    return FALSE;
  }
  const long count = CountOf(buttons.get());
  INFO_LOG("ParseButtonXmlConfigData", LogLevel::Info, u"xml has %u node(s)", static_cast<UINT>(count));
  // Cleared just when there is something to put in, so an empty section does not wipe the known
  // buttons.
  if (count >= 1) m_buttons.clear();
  // Every button asks for its icon: the icon folders are listed once for the whole document.
  if (count >= 1) m_iconCenter.BeginFolderLists();
  // The destructor drops the lists on every way out of the function. It also runs when no lists
  // were made, where it has no effect. A download that ends during the loop drops them earlier,
  // and the remaining icons are then looked up on disk.
  struct ListsEnd {
    CGToolbarIconCenter& center;
    ~ListsEnd() { center.EndFolderLists(); }
  } listsEnd{m_iconCenter};
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> record;
    // The record is fetched for change because the icon check and EnsureGuid write into it.
    if (FAILED(buttons->GetDataForChange(i, record.put())) || !record) continue;
    const CKwStringW idText = RecordText(record.get(), u"id");
    const WORD id = ButtonIdFromText(idText.View());
    if (id == 0) {
      INFO_LOG("ParseButtonXmlConfigData", LogLevel::Error, u"[EXCEPTION] button id [%s] is not in 1..65535, skipped",
               idText);
      continue;
    }
    // When an id occurs twice, the later record wins.
    m_buttons[id] = record;
    const CKwStringW style = RecordText(record.get(), u"style");
    // Style "3" skips the icon check but still gets a guid. Menu items are read for styles "1" and
    // "2"; an "m" list under another style gets neither icons nor guids.
    if (style != u"3") m_iconCenter.CheckIcon(id, 0, record.get());
    EnsureGuid(record.get());
    if (style == u"1" || style == u"2") {
      ComPtr<IKwArray> items;
      if (SUCCEEDED(record->GetArray(u"m", items.put())) && items) ParseMenuXmlConfigData(id, items.get());
    }
  }
  return TRUE;
}

BOOL CGToolbarInfoMgr::ParseMenuXmlConfigData(WORD wBtnId, IKwArray* items) {
  if (!items || wBtnId == 0) return FALSE;
  INFO_TEXT("ParseMenuXmlConfigData", LogLevel::Info, u"Parse Menus XML Config");
  const long count = CountOf(items);
  INFO_LOG("ParseMenuXmlConfigData", LogLevel::Info, u"xml has %u node(s)", static_cast<UINT>(count));
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> item;
    if (FAILED(items->GetDataForChange(i, item.put())) || !item) continue;
    // Menu items use the same id range as buttons. 0 must stay out because in icon names and queue
    // keys menu item 0 stands for the button itself.
    const WORD menuId = ButtonIdFromText(RecordText(item.get(), u"id").View());
    if (menuId == 0) continue;
    m_iconCenter.CheckIcon(wBtnId, menuId, item.get());
    EnsureGuid(item.get());
  }
  return TRUE;
}

// Keeps the document's own list, not a copy; GetDefaultGToolbarData makes the copy when it hands
// the list out. A missing or empty list leaves the earlier default in place.
BOOL CGToolbarInfoMgr::ParseDefaultGToolbarXmlConfigData(IKwData* dataElement, BOOL bCampusGroup) {
  INFO_LOG("ParseDefaultGToolbarXmlConfigData", LogLevel::Info, u"Parse Default GToolbar XML Config. bCampusGroup[%d]",
           bCampusGroup);
  ComPtr<IKwArray> list;
  if (dataElement && SUCCEEDED(dataElement->GetArray(u"b", list.put())) && CountOf(list.get()) >= 1) {
    (bCampusGroup ? m_campusDefaultList : m_defaultList) = list;
    return TRUE;
  }
  INFO_TEXT("ParseDefaultGToolbarXmlConfigData", LogLevel::Error, u"[EXCEPTION] get xml node list failed!");
  return FALSE;
}

// The guid becomes the tab's id in DoAction, which refuses command 1 without one. FALSE also means
// that the record already had one, so it is no sign of failure. A generated guid lives in the
// parsed record alone, and the next parse makes a different one.
BOOL CGToolbarInfoMgr::EnsureGuid(IKwData* record) {
  if (!record) return FALSE;
  // 38 characters are 32 hex digits, 4 hyphens and 2 braces.
  if (RecordText(record, u"guid").GetLength() == 38) return FALSE;
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return FALSE;
  return SUCCEEDED(record->SetStr(u"guid", Util::Com::GuidToString(guid).GetString()));
}

BOOL CGToolbarInfoMgr::GetDefaultGToolbarData(IKwArray** ppList, BOOL bCampusGroup) {
  if (!ppList) return FALSE;
  INFO_TEXT("GetDefaultGToolbarData", LogLevel::Info, u"GetDefaultGToolbarData");
  // A function rather than a value, because the parse below may put a new list in the member and
  // it must be read again.
  auto stored = [&]() { return bCampusGroup ? m_campusDefaultList : m_defaultList; };
  ComPtr<IKwArray> list = stored();
  if (!list) {
    INFO_TEXT("GetDefaultGToolbarData", LogLevel::Info,
              u"GetDefaultGToolbarData: no exist default toolbar, parse xml");
    ParseXmlConfigData();
    list = stored();
    if (!list) return FALSE;
  }
  // ppList is both input and output: a caller's list is emptied and filled again, and a new one is
  // made for null.
  if (!*ppList && !Util::Data::CreateKwArray(ppList)) return FALSE;
  (*ppList)->Clear();
  // The caller gets records of its own and can change them without altering the default for other
  // groups.
  CopyEntries(list.get(), *ppList);
  return TRUE;
}

// ---- the read operations -----------------------------------------------------------------------

HRESULT CGToolbarInfoMgr::GetGToolbarData(DWORD dwGroupUin, BOOL bDefaultOnly, IKwArray** ppList) {
  if (!ppList || dwGroupUin == 0) return E_INVALIDARG;
  *ppList = nullptr;
  ComPtr<IKwArray> list;
  // bDefaultOnly skips the store, which gives the default list even for a group that has its own.
  if (!bDefaultOnly && GetCustomGToolbarData(dwGroupUin, list.put()) && list) {
    // A stored list without entries counts as none, so the group shows the default bar instead of
    // an empty one.
    if (CountOf(list.get()) < 1) {
      INFO_TEXT("GetGToolbarData", LogLevel::Error, u"[EXCEPTION] CustomGToolbarData has no button(s)!");
      list.reset();
    }
  }
  if (!list) {
    ComPtr<IKwArray> copy;
    if (GetDefaultGToolbarData(copy.put(), Util::Group::IsCampusGroup(dwGroupUin))) list = copy;
  }
  if (!list) {
    INFO_TEXT("GetGToolbarData", LogLevel::Error, u"[EXCEPTION] GetDefaultGToolbarData fail!!!!!!!!!");
    return E_FAIL;
  }
  *ppList = list.Detach();
  return S_OK;
}

HRESULT CGToolbarInfoMgr::GetButtonData(WORD wId, IKwData** ppButton, BOOL bCheckIcon) {
  if (!ppButton) return E_INVALIDARG;
  *ppButton = nullptr;
  // The document is parsed on first use, and again at later calls for as long as no button is
  // known.
  if (m_buttons.empty()) {
    INFO_TEXT("GetButtonData", LogLevel::Info, u"GetButtonData: no exist btn map, parse xml");
    ParseXmlConfigData();
    bCheckIcon = FALSE;  // the parse tested every icon
  }
  const auto it = m_buttons.find(wId);
  if (it == m_buttons.end() || !it->second) return E_FAIL;
  // Checking again picks up a file that has arrived since, and queues the download again if an
  // earlier one failed.
  if (bCheckIcon) m_iconCenter.CheckIcon(wId, 0, it->second.get());
  return it->second.CopyTo(ppButton);
}

// The button's own icon is not needed here, so its check is turned off. A button without an "m"
// list gives E_FAIL, the same as an unknown id.
HRESULT CGToolbarInfoMgr::GetMenuData(WORD wBtnId, IKwArray** ppItems) {
  if (!ppItems) return E_INVALIDARG;
  *ppItems = nullptr;
  ComPtr<IKwData> record;
  if (FAILED(GetButtonData(wBtnId, record.put(), FALSE)) || !record) return E_FAIL;
  if (FAILED(record->GetArray(u"m", ppItems)) || !*ppItems) return E_FAIL;
  return S_OK;
}

// E_INVALIDARG here means that the event is about another configuration item. For the right one
// the answer is S_OK even if the parse fails, and the earlier data then stays in use.
HRESULT CGToolbarInfoMgr::OnConfigUpdate(WORD wType, DWORD dwSubType, DWORD dwKind) {
  if (wType != kConfigType || dwSubType != kConfigSubType || dwKind != 1) return E_INVALIDARG;
  INFO_TEXT("OnConfigUpdate", LogLevel::Info, u"On_CSC_ConfigUpdate");
  ParseXmlConfigData();
  return S_OK;
}

// ---- the store ---------------------------------------------------------------------------------

BOOL CGToolbarInfoMgr::GetCustomGToolbarData(DWORD dwGroupUin, IKwArray** out) {
  if (!out) return FALSE;
  *out = nullptr;
  INFO_TEXT("GetCustomGToolbarData", LogLevel::Info, u"GetCustomGToolbarData");
  ComPtr<IKwStorageNode> node;
  if (!OpenStore(node.put())) return FALSE;
  if (SUCCEEDED(node->GetArray(StoreKey(u"cfg", dwGroupUin).GetString(), out)) && *out) {
    INFO_LOG("GetCustomGToolbarData", LogLevel::Info, u"get group %lu custom toolbar data", Code(dwGroupUin));
    return TRUE;
  }
  // Having no list is the normal case for a group that was not customized; the caller goes on to
  // the default.
  INFO_LOG("GetCustomGToolbarData", LogLevel::Info, u"get no group %lu get custom toolbar data", Code(dwGroupUin));
  return FALSE;
}

BOOL CGToolbarInfoMgr::SetCustomGToolbarData(DWORD dwGroupUin, IKwArray* list, const DWORD* pdwTimeStamp) {
  if (!list) return FALSE;
  ComPtr<IKwStorageNode> node;
  if (!OpenStore(node.put())) return FALSE;
  // The whole list, and the time stamp that marks it current, go in one store write: a list
  // written entry by entry, or without its stamp, could be cut short by a crash and then kept.
  const CKwStringW key = StoreKey(u"cfg", dwGroupUin);
  ComPtr<IKwData> values, fields;
  ComPtr<IKwArray> copy;
  ComPtr<IKwDataReadEx> kinds;
  // Starts as the array type, so a store that cannot tell types does not block the write. A key
  // known to hold another type makes the call fail before anything is written.
  DWORD kind = KW_DATA_TYPE_ARRAY;
  bool ok = SUCCEEDED(node->GetValues(values.put())) && values && Util::Data::CreateKwData(fields.put()) &&
            Util::Data::CreateKwArray(copy.put());
  if (ok && SUCCEEDED(values->QueryInterface(kinds.put())) && kinds) kinds->GetValueType(key.GetString(), &kind);
  ok = ok && kind == KW_DATA_TYPE_ARRAY;
  if (ok) {
    // The store gets copies, so later changes to list do not reach what is written.
    CopyEntries(list, copy.get());
    fields->SetArray(key.GetString(), copy.get());
    // Without a time stamp the field is left out of the write, and the one in the store stays as
    // it is.
    if (pdwTimeStamp) fields->SetDWord(StoreKey(u"ts", dwGroupUin).GetString(), *pdwTimeStamp);
    ok = SUCCEEDED(WriteFieldsAtOnce(values.get(), fields.get()));
  }
  if (!ok) {
    INFO_LOG("SetCustomGToolbarData", LogLevel::Error, u"[EXCEPTION] set group %lu get custom toolbar data fail",
             Code(dwGroupUin));
    return FALSE;
  }
  INFO_LOG("SetCustomGToolbarData", LogLevel::Info, u"set group %lu custom toolbar data", Code(dwGroupUin));
  if (pdwTimeStamp)
    INFO_LOG("SetToolbarCfgTimeStamp", LogLevel::Info, u"success to set group %lu custom toolbar time stamp: %lu",
             Code(dwGroupUin), *pdwTimeStamp);
  return TRUE;
}

// Removes the list alone. The time stamp has its own key, which a caller must reset separately, as
// OnRecvReply does for result 5.
BOOL CGToolbarInfoMgr::RemoveCustomGToolbarData(DWORD dwGroupUin) {
  ComPtr<IKwStorageNode> node;
  if (!OpenStore(node.put())) return FALSE;
  if (FAILED(node->RemoveKey(StoreKey(u"cfg", dwGroupUin).GetString()))) {
    INFO_LOG("RemoveCustomGToolbarData", LogLevel::Error, u"[EXCEPTION] remove group %lu get custom toolbar data fail",
             Code(dwGroupUin));
    return FALSE;
  }
  INFO_LOG("RemoveCustomGToolbarData", LogLevel::Info, u"remove group %lu custom toolbar data", Code(dwGroupUin));
  return TRUE;
}

// 0 stands for no stamp as well as for a store that cannot be opened, and goes into the request as
// it is.
DWORD CGToolbarInfoMgr::GetToolbarCfgTimeStamp(DWORD dwGroupUin) {
  ComPtr<IKwStorageNode> node;
  if (!OpenStore(node.put())) return 0;
  DWORD ts = 0;
  if (SUCCEEDED(node->GetDWord(StoreKey(u"ts", dwGroupUin).GetString(), &ts))) {
    INFO_LOG("GetToolbarCfgTimeStamp", LogLevel::Info, u"get group %lu custom toolbar time stamp: %lu",
             Code(dwGroupUin), ts);
    return ts;
  }
  INFO_LOG("GetToolbarCfgTimeStamp", LogLevel::Info, u"get no group %lu get custom toolbar time stamp",
           Code(dwGroupUin));
  return 0;
}

// Writes a stamp with no list beside it, as for the reset to 0. A stamp that belongs to a new list
// goes through SetCustomGToolbarData, so that both land in one write.
BOOL CGToolbarInfoMgr::SetToolbarCfgTimeStamp(DWORD dwGroupUin, DWORD dwTimeStamp) {
  ComPtr<IKwStorageNode> node;
  if (!OpenStore(node.put())) return FALSE;
  if (FAILED(node->SetDWord(StoreKey(u"ts", dwGroupUin).GetString(), dwTimeStamp))) {
    INFO_LOG("SetToolbarCfgTimeStamp", LogLevel::Error, u"[EXCEPTION] fail to set group %lu custom toolbar time stamp",
             Code(dwGroupUin));
    return FALSE;
  }
  INFO_LOG("SetToolbarCfgTimeStamp", LogLevel::Info, u"success to set group %lu custom toolbar time stamp: %lu",
           Code(dwGroupUin), dwTimeStamp);
  return TRUE;
}

// ---- the server command ------------------------------------------------------------------------

HRESULT CGToolbarInfoMgr::UpdateToolbarInfo(DWORD dwGroupUin) {
  if (dwGroupUin == 0) return E_INVALIDARG;
  // One request per group and online period. The entry stays after a failed send or a time-out, so
  // asking again takes RefreshToolbarInfo or a new online period.
  if (m_requested.count(dwGroupUin)) return S_OK;
  // Entered before the send, because OnRecvReply ignores groups that are not in the set and a
  // reply could come before this function returns.
  m_requested.insert(dwGroupUin);
  const DWORD ts = GetToolbarCfgTimeStamp(dwGroupUin);
  ComPtr<ICSProcessor> processor;
  ComPtr<IKwData> request;
  ComPtr<ICmdCodec> codec;
  HRESULT hr = E_FAIL;
  if (GetPlatformService(ICSProcessor::iid, processor.put()) && processor &&
      Util::Data::CreateKwData(request.put()) && SUCCEEDED(CreateGToolbarInfoCodec(codec.put()))) {
    request->SetWord(u"wCsCmdNo:", kCsCmdNo);
    // This and the next two fields are the ones CGToolbarInfoCodec::Encode puts into the body, so
    // the names must match it.
    request->SetByte(u"cSubCmd", CGToolbarInfoCodec::kSubCmd);
    request->SetDWord(u"dwGroupUin", dwGroupUin);
    request->SetDWord(u"dwTimeStamp", ts);
    hr = processor->SendCSRequest(request.get(), codec.get(), m_netSendSink.GetInterface());
  }
  if (SUCCEEDED(hr)) {
    INFO_LOG("UpdateToolbarInfo", LogLevel::Info, u"UpdateToolbarInfo Send Succeed![%lu]\n", Code(dwGroupUin));
    return S_OK;
  }
  INFO_LOG("UpdateToolbarInfo", LogLevel::Error, u"[EXCEPTION] UpdateToolbarInfo Send fail![%lu]\n", Code(dwGroupUin));
  return E_FAIL;
}

// The group must leave m_requested first, or UpdateToolbarInfo would return without sending. Once
// the stored list is gone, GetGToolbarData gives the default until a reply brings a new one.
HRESULT CGToolbarInfoMgr::RefreshToolbarInfo(DWORD dwGroupUin) {
  m_requested.erase(dwGroupUin);
  RemoveCustomGToolbarData(dwGroupUin);
  return UpdateToolbarInfo(dwGroupUin);
}

HRESULT CGToolbarInfoMgr::OnRecvReply(IKwData* reply, IKwData* request) {
  if (!reply) return E_INVALIDARG;
  // No branch below handles 1, so a reply without a readable result changes nothing.
  BYTE result = 1;
  reply->GetByte(u"cResult", &result);
  INFO_LOG("OnRecvReply", LogLevel::Info, u"Recv Reply! result[%d]\n", static_cast<int>(result));
  DWORD uin = 0;
  reply->GetDWord(u"dwGroupUin", &uin);
  // Stays 0 when the request is missing or names no group. UpdateToolbarInfo refuses group 0, so 0
  // is not in m_requested, and a reply without a group fails the test below even though 0 equals
  // 0.
  DWORD asked = 0;
  if (!request || FAILED(request->GetDWord(u"dwGroupUin", &asked))) asked = 0;
  // A reply for group 200 to a request for group 100 stops here, as does one that arrives after
  // the account went offline and the set was cleared. Results 2 and 3 just write to the log, so
  // they need no such test.
  if ((result == 0 || result == 5) && (uin != asked || !m_requested.count(uin))) {
    // Only the group of the reply's own request, asked for in this online period, may be changed.
    INFO_LOG("OnRecvReply", LogLevel::Error, u"[EXCEPTION] Group[%lu] was not asked for, reply ignored\n", Code(uin));
    return S_OK;
  }
  if (result == 0) {
    DWORD ts = 0;
    reply->GetDWord(u"dwNewTimeStamp", &ts);
    INFO_LOG("OnRecvReply", LogLevel::Info, u"Group[%lu] has new update GToolbar Cfg. NewTimeStamp[%lu]\n", Code(uin),
             ts);
    ComPtr<IKwArray> items;
    // With no items neither the list nor the new stamp is written, so the stored pair still
    // belongs together.
    if (FAILED(reply->GetArray(u"arrBtn", items.put())) || !items || CountOf(items.get()) == 0) return S_OK;
    ComPtr<IKwArray> list;
    if (!Util::Data::CreateKwArray(list.put())) return S_OK;
    const long count = CountOf(items.get());
    for (long i = 0; i < count; ++i) {
      ComPtr<IKwData> item, entry;
      if (FAILED(items->GetData(i, item.put())) || !item) continue;
      WORD id = 0;
      BYTE display = 0, privil = 0;
      // An item that lacks one of its three fields is left out whole, and the rest of the list is
      // kept.
      if (FAILED(item->GetWord(u"wId", &id)) || FAILED(item->GetByte(u"cDisplay", &display)) ||
          FAILED(item->GetByte(u"cPrivil", &privil)))
        continue;
      INFO_LOG("OnRecvReply", LogLevel::Info, u"Btn[%u] Display[%u] Privil[%u]\n", static_cast<UINT>(id),
               static_cast<UINT>(display), static_cast<UINT>(privil));
      if (!Util::Data::CreateKwData(entry.put())) continue;
      CKwStringW text;
      // The numbers are stored as decimal text, the form in which the document's records are read:
      // id 12, display 1 and privilege 0 become "12", "1" and "0".
      text.Format(u"%u", static_cast<UINT>(id));
      entry->SetStr(u"id", text.GetString());
      text.Format(u"%u", static_cast<UINT>(display));
      entry->SetStr(u"visible", text.GetString());
      text.Format(u"%u", static_cast<UINT>(privil));
      entry->SetStr(u"privilege", text.GetString());
      list->AppendData(entry.get());
    }
    // The new time stamp marks the list as current; written without the list, the server would
    // never send it again.
    SetCustomGToolbarData(uin, list.get(), &ts);
  } else if (result == 2 || result == 3) {
    // The server's message goes to the log and nowhere else; the stored list stays. The text is
    // empty when the reply holds no buffer.
    ComPtr<IKwBuffer> error;
    CKwStringW text;
    if (SUCCEEDED(reply->GetBuf(u"bufError", error.put())) && error) {
      BYTE* bytes = nullptr;
      DWORD length = 0;
      error->GetData(&bytes);
      error->GetLength(&length);
      if (bytes) text = Util::Convert::Utf8ToWS(reinterpret_cast<const char*>(bytes), length);
    }
    INFO_LOG("OnRecvReply", LogLevel::Error, u"[EXCEPTION] %s", text);
  } else if (result == 5) {
    // The group falls back to the default list, and the stamp of 0 goes out with its next request,
    // so no stamp is left for a list that is gone.
    RemoveCustomGToolbarData(uin);
    SetToolbarCfgTimeStamp(uin, 0);
  }
  return S_OK;
}

// Nothing is undone: the stored list stays in use, and the group remains marked as asked for.
HRESULT CGToolbarInfoMgr::OnTimeOut(IKwData* /*request*/) {
  INFO_TEXT("OnTimeOut", LogLevel::Error, u"[EXCEPTION] UpdateGToolbar Info Time Out!\n");
  return S_OK;
}

// Going offline ends the period that m_requested covers, so each group may be asked for again
// after the next login. Status changes of other contacts, and those that leave the own account
// online, are ignored.
HRESULT CGToolbarInfoMgr::OnContactIMStatusEvt(DWORD dwType, DWORD dwUin, IKwData* /*data*/) {
  if (dwType == 1 && dwUin == Util::Contact::GetSelfUin() && !Util::Contact::IsOnline(dwUin)) m_requested.clear();
  return S_OK;
}

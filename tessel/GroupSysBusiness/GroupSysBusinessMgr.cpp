/*
 * Turns group operation pushes into a bar in the group's chat and remembers the latest one per
 * group in m_mapBars. OnSysDataCome checks and decodes a push, stores its content and has
 * WriteGroupBar show it; chat frame events later write the bar again or drop it when it is closed.
 * The bar id that WriteGroupBar puts into the stored content ties a close event to its record.
 * Apart from that, the class answers two questions about system messages, both with a limit of
 * more than 5.
 */
#include "GroupSysBusiness/GroupSysBusinessMgr.h"

#include <string_view>
#include <vector>

#include "ChatFrame/Group/BlueBar.h"
#include "Frame/DataReport.h"
#include "Frame/KwDataFlags.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/ServerAddress.h"
#include "GroupSysBusiness/GroupOperationMsgCodec.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/KeyFmt.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwString.h"
#include "kw/rbutil/MsgBoxService.h"
#include "kw/trellis/ChatTips.h"
#include "kw/trellis/YellowBar.h"

TESSEL_OBJECT_ENTRY(CLSID_KwGroupSysBusinessMgr, CKwGroupSysBusinessMgr);

namespace {

using kw::ComPtr;

constexpr WORD kCmdGroupPush = 0x2D;
constexpr int kChatTypeGroup = 1;
constexpr LPCWSTR kReportDisposeSystemMsg = u"0911CCE8-C68C-4D79-8328-8B3008FE4F5E";

// Fixed source positions of this file's perf records: the module's path text and line that the
// records carry whatever line the call sits at here. Not __FILE__/__LINE__: readers of the records
// match on these.
constexpr LPCWSTR kPerfSource = u"App/Tessel/GroupSysBusiness/GroupSysBusinessMgr";
constexpr int kPerfLineDisposeReport = 298;

// The link of a bar item with its placeholders filled in. The client key goes only to our own
// hosts: the template comes from the push, so anyone who can shape a push could otherwise collect it.
CKwStringW FillUrl(LPCWSTR templ, DWORD groupUin) {
  CKwStringW url(templ);
  CKwStringW uinItem;
  uinItem.Format(u"clientuin=%lu", Util::Contact::GetSelfUin());
  // The whole placeholder, dollar signs included, is replaced: for account 12345 "$clientuin=$"
  // becomes "clientuin=12345".
  url.Replace(u"$clientuin=$", uinItem.GetString());
  CKwStringW keyItem;
  if (IsOwnServerAddress(url.View())) {
    CFmtString fmt;
    Util::URL::GetKeyFmt(fmt);
    keyItem = fmt.DoFormat(u"clientkey=$KEY$");
  }
  // For any other host keyItem is still empty, so the placeholder just disappears from the
  // address.
  url.Replace(u"$clientkey=$", keyItem.GetString());
  CKwStringW groupItem;
  groupItem.Format(u"groupuin=%lu", groupUin);
  url.Replace(u"$groupuin=$", groupItem.GetString());
  return url;
}

// A null BSTR counts as empty text; a string_view must not be built from a null pointer.
bool IsText(BSTR value, std::u16string_view expected) {
  return std::u16string_view(value ? value : u"") == expected;
}

}  // namespace

CKwGroupSysBusinessMgr::~CKwGroupSysBusinessMgr() {
  // The holders detach their adapters; the stored records go with the map.
  m_mapBars.clear();
}

// Starts with no stored bars. Only the chat frame sink is registered here; the other three are
// handed out by GetSink.
HRESULT CKwGroupSysBusinessMgr::Connect() {
  m_mapBars.clear();
  m_sysReceiver->SetOnSysDataCome(&CKwGroupSysBusinessMgr::OnSysDataCome);
  m_chatFrameExt->SetOnEvent(&CKwGroupSysBusinessMgr::OnChatFrameEvent);
  m_trayExt->SetIsShowMsgBoxIconByGroup(&CKwGroupSysBusinessMgr::IsShowMsgBoxIconByGroup);
  m_msgListExt->SetIsDisposeMsgByOther(&CKwGroupSysBusinessMgr::IsDisposeMsgByApp);
  // The flag keeps a second Connect from registering the sink twice. If registering fails it stays
  // false, and the next Connect tries again.
  if (!m_bChatFrameExtRegistered)
    m_bChatFrameExtRegistered =
        RegisterPlatformSink(IChatFrameExt::iid, GUID_NULL, nullptr, m_chatFrameExt.GetInterface()) != FALSE;
  return S_OK;
}

// The handlers are removed before the sink is unregistered, so a late event finds nothing to call.
// Resetting the flag lets a later Connect register again.
HRESULT CKwGroupSysBusinessMgr::Disconnect() {
  m_mapBars.clear();
  m_sysReceiver.ClearHandlers();
  m_trayExt.ClearHandlers();
  m_msgListExt.ClearHandlers();
  m_chatFrameExt->SetOnEvent(nullptr);
  UnregisterPlatformSink(IChatFrameExt::iid, m_chatFrameExt.GetInterface());
  m_bChatFrameExtRegistered = false;
  return S_OK;
}

// An unknown interface gives E_FAIL with *ppSink null. The chat frame sink is not offered, because
// Connect registers it directly.
HRESULT CKwGroupSysBusinessMgr::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (ppSink) *ppSink = nullptr;
  if (riid == IKwSYSReceiver::iid) return m_sysReceiver.CopyTo(ppSink);
  if (riid == IKwTrayMgrExt::iid) return m_trayExt.CopyTo(ppSink);
  if (riid == IMsgListItemExt::iid) return m_msgListExt.CopyTo(ppSink);
  return E_FAIL;
}

// The new codec's reference passes to the caller, who must release it; on failure *out is null.
HRESULT CKwGroupSysBusinessMgr::CreateGroupOperationMsgCodec(ICmdCodec** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<CGroupOperationMsgCodec> codec = kw::MakeObject<CGroupOperationMsgCodec>();
  if (!codec) return E_FAIL;
  *out = codec.Detach();
  return S_OK;
}

// Each check returns before anything is stored, so a refused push leaves the group's earlier bar
// in place.
HRESULT CKwGroupSysBusinessMgr::OnSysDataCome(WORD command, IKwData* routeData, IKwBuffer* packet) {
  using namespace GroupOperationKeys;
  if (command != kCmdGroupPush) return E_FAIL;
  if (!routeData) return E_INVALIDARG;
  // The route names the group; a push that names none, or a group the account is not in, has no
  // window to show its bar in and must not be kept under another group's number.
  DWORD groupUin = 0;
  if (FAILED(routeData->GetDWord(u"dwMsgFromUin", &groupUin))) {
    KW_LOG_TEXT(u"CKwGroupSysBusinessMgr::OnSysDataCome", LogLevel::Info, LogTag::Tessel,
                u"[GroupSysBusiness]push without dwMsgFromUin dropped");
    return E_INVALIDARG;
  }
  ComPtr<IKwData> groupInfo;
  if (!Util::Group::GetGroupBasicInfo(groupUin, groupInfo.put())) {
    KW_LOG_FORMAT(u"CKwGroupSysBusinessMgr::OnSysDataCome", LogLevel::Info, LogTag::Tessel,
                  u"[GroupSysBusiness]push for group %lu that is not the account's dropped", groupUin);
    return E_FAIL;
  }

  ComPtr<ICmdCodec> codec;
  if (FAILED(CreateGroupOperationMsgCodec(codec.put())) || !codec) return E_FAIL;
  ComPtr<IKwData> record;
  if (FAILED(codec->DecodeBuffer(packet, record.put(), nullptr)) || !record) return E_FAIL;

  WORD type = 0;
  // Other types decode without error but carry no kContentXml, so they end here.
  if (FAILED(record->GetWord(kType, &type)) || type != kTypeOperationBar) return E_FAIL;

  ComPtr<IKwBuffer> xml;
  if (FAILED(record->GetBuf(kContentXml, xml.put())) || !xml) return E_FAIL;
  ComPtr<IKwData> content;
  if (!Util::ChatSession::ParseYellowBarInCF(CKwBuffer(xml.get()), content.put()) || !content) return E_FAIL;

  // A new push replaces the group's old bar. The map and WriteGroupBar share one object, so the
  // bar id written there also lands in the stored record.
  m_mapBars[groupUin] = content;
  WriteGroupBar(groupUin, content.get());
  return S_OK;
}

// Builds the bar from the stored content, both for a new push and when the chat frame asks for the
// bar again.
void CKwGroupSysBusinessMgr::WriteGroupBar(DWORD groupUin, IKwData* content) {
  if (!content) return;
  ComPtr<IKwArray> items;
  if (FAILED(content->GetArray(u"arContent", items.put())) || !items) return;

  CKwStringW text;
  ComPtr<IKwArray> links;
  ComPtr<IKwArray> urls;
  if (!Util::Data::CreateKwArray(links.put()) || !Util::Data::CreateKwArray(urls.put())) return;

  long count = 0;
  items->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> item;
    if (FAILED(items->GetData(i, item.put())) || !item) continue;
    const CKwStringW itemText(Util::Data::GetKwDataStr(item.get(), u"strTxt1Text").c_str());
    // Text is added for each readable item, even if its link is refused below, so no words are
    // lost.
    text += itemText;
    DWORD isLink = 0;
    ReadKwFlag(item.get(), u"bTxt1Link", &isLink);
    if (isLink == 0) continue;
    // The address comes from the push: anything but a web page stays plain text.
    const std::u16string urlTemplate = Util::Data::GetKwDataStr(item.get(), u"strTxt1Url");
    // Placeholders are filled in first, so the check below sees the final address.
    const CKwStringW url = FillUrl(urlTemplate.c_str(), groupUin);
    if (!IsServerAddressAllowed(url.View())) continue;
    // The two arrays run in step: entry 0 of one belongs to entry 0 of the other. Items "Hi "
    // without a link and "here" with one give the text "Hi here", one link text "here" and one
    // address.
    links->AppendStr(itemText.GetString());
    urls->AppendStr(url.GetString());
  }

  ComPtr<IKwData> bar;
  if (!Util::Data::CreateKwData(bar.put()) || !bar) return;
  bar->SetDWord(BlueBar::kIconIndexKey, BlueBar::kIconIndex);
  bar->SetStr(BlueBar::kText, text.GetString());
  bar->SetDWord(BlueBar::kCloseButton, 1);
  bar->SetArray(BlueBar::kSubItems, links.get());
  bar->SetArray(BlueBar::kSubLinks, urls.get());

  const int barId = Util::ChatSession::WriteTipInChatSession(groupUin, kChatTypeGroup, bar.get());
  // Each write stores its own id, so after a rewrite only the newest bar can be matched by
  // DropGroupBar.
  content->SetInt(BlueBar::kBlueBarId, barId);
}

// The caller gets a counted reference to the stored record itself, not a copy, so changes to it
// show up in the map. With no bar the result is E_FAIL and *content is null.
HRESULT CKwGroupSysBusinessMgr::GetGroupBar(DWORD groupUin, IKwData** content) {
  if (!content) return E_POINTER;
  *content = nullptr;
  const auto it = m_mapBars.find(groupUin);
  if (it == m_mapBars.end() || !it->second) return E_FAIL;
  *content = ComPtr<IKwData>(it->second).Detach();
  return S_OK;
}

// Removes the record only if the closed bar is the one stored. With id 7 stored, a late close of
// bar 5 changes nothing, and the newer bar stays.
void CKwGroupSysBusinessMgr::DropGroupBar(DWORD groupUin, long barId) {
  // -1 is no bar: a close that names none must not take the bar that was never shown.
  if (barId == BlueBar::kNoBarId) return;
  const auto it = m_mapBars.find(groupUin);
  if (it == m_mapBars.end() || !it->second) return;
  ComPtr<IKwDataReadEx> reader;
  if (FAILED(it->second->QueryInterface(IKwDataReadEx::iid, reader.put_void())) || !reader) return;
  DWORD valueType = KW_DATA_TYPE_NONE;
  // The type is tested before reading, so a record that has no id, or one of another type, is left
  // alone.
  if (FAILED(reader->GetValueType(BlueBar::kBlueBarId, &valueType)) || valueType != KW_DATA_TYPE_INT) return;
  int storedId = 0;
  if (FAILED(reader->GetInt(BlueBar::kBlueBarId, &storedId))) return;
  if (storedId == barId) m_mapBars.erase(it);
}

HRESULT CKwGroupSysBusinessMgr::OnChatFrameEvent(DWORD frameId, DWORD eventType, IKwData* data) {
  if (!data) return E_INVALIDARG;
  if (eventType == BlueBar::kEventRewriteBar) {
    // Only for a group chat is frameId a group number, which is what the map is keyed by.
    const int frameType = BlueBar::ReadChatFrameType(data);
    if (frameType == kChatTypeGroup) {
      const auto it = m_mapBars.find(frameId);
      if (it != m_mapBars.end() && it->second) {
        // Hold the record: the write may reach code that changes the map.
        ComPtr<IKwData> content = it->second;
        WriteGroupBar(frameId, content.get());
      }
    }
  } else if (eventType == BlueBar::kEventBarClosed) {
    // Starts as no bar, an id that DropGroupBar ignores.
    int barId = BlueBar::kNoBarId;
    if (BlueBar::FindBlueBarId(data, &barId)) DropGroupBar(frameId, barId);
  }
  return S_OK;
}

// The limit itself does not count: 5 gives FALSE, 6 gives TRUE.
HRESULT CKwGroupSysBusinessMgr::IsShowMsgBoxIconByGroup(DWORD value, BOOL* show) {
  if (!show) return E_INVALIDARG;
  *show = value > 5 ? TRUE : FALSE;
  return S_OK;
}

// *dispose turns TRUE only if the message box was opened here. In the other cases S_OK with FALSE
// leaves the message to the caller.
HRESULT CKwGroupSysBusinessMgr::IsDisposeMsgByApp(BSTR category, BSTR subType, BSTR key, DWORD count,
                                                  BOOL* dispose) {
  if (!dispose) return E_INVALIDARG;
  *dispose = FALSE;
  // All four conditions must hold, so a count of 5 is still left alone and 6 is handled.
  if (!IsText(category, u"system") || !IsText(subType, u"4") || !IsText(key, u"10000") || count <= 5) return S_OK;

  // Reported before the service is looked up, so the record is made even if no message box can be
  // shown.
  OnReportLiteral(kPerfSource, kPerfLineDisposeReport, u"CKwGroupSysBusinessMgr::IsDisposeMsgByApp",
                  kReportDisposeSystemMsg);

  ComPtr<IMsgBoxService> msgBox = GetService<IMsgBoxService>();
  if (msgBox) {
    msgBox->ShowMsgBox(0);
    *dispose = TRUE;
  }
  return S_OK;
}

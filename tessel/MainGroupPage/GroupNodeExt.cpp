/*
 * Drives an update flag that the host draws on a group's node. News about a group arrives in
 * OnGroupDyncInfoUpdate, which marks the group in m_flashSet and fires two platform events;
 * OnGetGroupNodeProperties then answers the host's queries with a record of either a time stamp or
 * icons and texts. Building the icon record uses up the mark, so the moving picture is handed out
 * once and the still one after that. Clicks come back through OnGroupNodeUpdateFlagEvent, which
 * opens a page and, for the flag itself, refreshes the node. The handlers are set by Connect and
 * cleared by Disconnect.
 */
#include "MainGroupPage/GroupNodeExt.h"

#include "Frame/BundleString.h"
#include "Frame/DataReport.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/ServerAddress.h"
#include "Include/GroupNodeExt.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/FmtString.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/GroupUrl.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/GroupNodeExtIds.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupNodeExt, CGroupNodeExt);

namespace {

using kw::ComPtr;

constexpr DWORD kFlagClicked = 0;
constexpr DWORD kLevelPage = 1;
constexpr DWORD kGroupPageUrlType = 12;

// The first and last frames are the still picture, so the sequence starts and ends on the image
// shown when nothing flashes.
constexpr LPCWSTR kFlashFrames[] = {u"group_update_004.bmp", u"group_update_001.bmp", u"group_update_002.bmp",
                                    u"group_update_003.bmp", u"group_update_004.bmp"};
constexpr LPCWSTR kStillFrame = u"group_update_004.bmp";

CKwStringW FramePath(LPCWSTR file) { return PathKeyPlatformRes() + u"GroupInfo\\flash\\" + file; }

// Compares with S_OK itself, so a non-failing code such as S_FALSE also counts as no group number.
// A null node is refused too.
BOOL ReadGroupUin(IKwData* node, DWORD* uin) { return node && node->GetDWord(u"dwUin", uin) == S_OK; }

}  // namespace

// The holders are detached in the body, while every member still exists: OnGroupDyncInfoUpdate
// writes to m_flashSet, which is declared last and would therefore be destroyed first.
CGroupNodeExt::~CGroupNodeExt() {
  m_flashSet.clear();
  m_nodeExt.Detach();
  m_nodeEventExt.Detach();
  m_dyncEvt.Detach();
}

HRESULT CGroupNodeExt::Connect() {
  m_nodeExt->SetGetProperties(&CGroupNodeExt::OnGetGroupNodeProperties);
  m_nodeExt->SetOnEvent(&CGroupNodeExt::OnGroupNodeUpdateFlagEvent);
  m_nodeEventExt->SetOnEvent(&CGroupNodeExt::OnGroupNodeUpdateFlagEvent);
  m_dyncEvt->SetOnGroupDyncInfoUpdate(&CGroupNodeExt::OnGroupDyncInfoUpdate);
  return S_OK;
}

HRESULT CGroupNodeExt::Disconnect() {
  m_nodeExt.ClearHandlers();
  m_nodeEventExt.ClearHandlers();
  m_dyncEvt.ClearHandlers();
  return S_OK;
}

// The out pointer is cleared before the ids are compared, so an unknown id leaves it null beside
// E_NOINTERFACE.
HRESULT CGroupNodeExt::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid == GroupNodeExtId) return m_nodeExt.CopyTo(ppSink);
  if (riid == IGroupDyncEvt::iid) return m_dyncEvt.CopyTo(ppSink);
  if (riid == GroupNodeEventExtId) return m_nodeEventExt.CopyTo(ppSink);
  return E_NOINTERFACE;
}

// The name picks the record: "timestamp" gives dwTimeStamp alone, any other name gives the icons
// and texts. The result is handed over in the last step, so an early return leaves *ppProperties
// null.
HRESULT CGroupNodeExt::OnGetGroupNodeProperties(REFGUID item, BSTR name, IKwData* node, IKwData** ppProperties) {
  if (ppProperties) *ppProperties = nullptr;
  if (item != GroupNodeUpdateFlagItemId) return E_FAIL;
  if (!node || !ppProperties) return E_INVALIDARG;
  DWORD groupUin = 0;
  if (!ReadGroupUin(node, &groupUin)) return E_INVALIDARG;
  ComPtr<IGroupDyncInfoMgr> dync = GetService<IGroupDyncInfoMgr>();
  if (!dync) return E_INVALIDARG;
  // The manager writes nothing for a group it has no record of.
  BOOL updated = FALSE;
  dync->IsGroupUpdateDyncInfo(groupUin, &updated);
  // Success with a null record means there is nothing unread to show. A flash mark of the group
  // stays in the set, because the erase further down is not reached.
  if (!updated) return S_OK;

  ComPtr<IKwData> properties;
  if (!Util::Data::CreateKwData(properties.put()) || !properties) return E_OUTOFMEMORY;
  if (kw::BstrView(name) == u"timestamp") {
    ComPtr<IKwGroupListService> groups;
    ComPtr<IKwGroup> group;
    if (!GetGroupListService(groups.put()) || !groups || FAILED(groups->GetGroup(groupUin, group.put())) || !group)
      return E_FAIL;
    DWORD timestamp = 0;
    group->GetDyncInfoTime(&timestamp);
    properties->SetDWord(u"dwTimeStamp", timestamp);
  } else {
    ComPtr<IKwArray> icons;
    if (!Util::Data::CreateKwArray(icons.put()) || !icons) return E_OUTOFMEMORY;
    // erase returns how many entries it removed, so this one call both tests the mark and uses it
    // up: the first query after an update gets five frames, the next one a single frame.
    if (m_flashSet.erase(groupUin)) {
      for (LPCWSTR frame : kFlashFrames) icons->AppendStr(FramePath(frame).GetString());
    } else {
      icons->AppendStr(FramePath(kStillFrame).GetString());
    }
    properties->SetArray(u"arIcons", icons.get());
    properties->SetStr(u"toolTip", LoadBundleString(u"GroupPage_GroupSpaceUpdate"));
    BSTR content = nullptr;
    if (FAILED(dync->GetDyncInfoContent(groupUin, &content))) {
      // Freed and nulled here so that the shared steps below treat a failed read as an empty text
      // and do not free the string twice.
      SysFreeString(content);
      content = nullptr;
    }
    const std::u16string text(kw::BstrView(content));
    SysFreeString(content);
    properties->SetStr(u"textToolTip", text.c_str());
    if (!text.empty()) {
      // The node text is the first line and the tool tip keeps the whole: "Hello\r\nWorld" gives
      // "Hello". Without a line break, find returns npos and substr takes everything.
      const size_t end = text.find(u"\r\n");
      properties->SetStr(u"text", text.substr(0, end).c_str());
    }
  }
  *ppProperties = properties.Detach();
  return S_OK;
}

// The mark is set before the events are fired, so a query made while they are being handled
// already finds it. Both names are fired because each selects a different record in
// OnGetGroupNodeProperties.
HRESULT CGroupNodeExt::OnGroupDyncInfoUpdate(DWORD dwGroupUin, DWORD) {
  m_flashSet.insert(dwGroupUin);
  ComPtr<IKwData> record;
  if (!Util::Data::CreateKwData(record.put()) || !record) return S_OK;
  record->SetDWord(u"dwUin", dwGroupUin);
  CKwBSTR timestamp(u"timestamp");
  FirePlatformEvent(GroupNodeExtId, GroupNodeUpdateFlagItemId, timestamp, record.get());
  CKwBSTR other(u"default");
  FirePlatformEvent(GroupNodeExtId, GroupNodeUpdateFlagItemId, other, record.get());
  return S_OK;
}

HRESULT CGroupNodeExt::OnGroupNodeUpdateFlagEvent(REFGUID item, DWORD eventType, IKwData*, IKwData* node) {
  if (!node) return E_INVALIDARG;
  if (item != GroupNodeUpdateFlagItemId) return E_FAIL;
  DWORD groupUin = 0;
  if (eventType == kFlagClicked) {
    OnReportLiteral(u"" __FILE__, __LINE__, u"CGroupNodeExt::OnGroupNodeUpdateFlagEvent",
                    u"ACD1AA8A-70E5-4C4F-85D0-CED4CC4BBF61");
    if (!ReadGroupUin(node, &groupUin)) return E_INVALIDARG;
    ComPtr<IGroupDyncInfoMgr> dync = GetService<IGroupDyncInfoMgr>();
    if (!dync) return E_INVALIDARG;
    // Must come before the refresh at the end of this branch, which would otherwise still find the
    // group unread and show the flag again.
    dync->SetGroupDyncInfoRead(groupUin);
    Util::Group::URL::JumpGroupUrl(groupUin, kGroupPageUrlType);
    // The host asks again at once and, the information being read, shows no flag.
    OnGroupDyncInfoUpdate(groupUin, 0);
    return S_OK;
  }
  if (eventType == kLevelPage) {
    OnReportLiteral(u"" __FILE__, __LINE__, u"CGroupNodeExt::OnGroupNodeUpdateFlagEvent",
                    u"CB84707A-89DD-44fd-9CC9-A4E551591352");
    if (!ReadGroupUin(node, &groupUin)) return E_INVALIDARG;
    CFmtString fmt;
    fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin());
    fmt.PropertyStr(u"KEY", Util::Misc::Get32ByteValueAddedSign().GetString());
    fmt.PropertyDWord(u"GUIN", groupUin);
    fmt.PropertyDWord(u"GCODE", Util::Group::GetCodeByUin(groupUin));
    const CKwStringW url = fmt.DoFormat(LoadBundleString(u"IDS_GROUP_LEVEL_JUMP_URL"));
    // The formatted address contains the account's sign under KEY, which is why the open call is
    // given AddressCarries::Sign.
    OpenServerAddress(url, 0, u"", AddressCarries::Sign);
    return S_OK;
  }
  return S_OK;
}

/*
 * Keeps the group pictures of one chat window that still wait for their file. OnRecvMessage
 * matches the message's picture elements with its picture info and fills two stores under the
 * picture id: m_pendingPics with the info items and m_savePaths with the target paths. A click
 * reaches OnRouteData, which looks the id up in both and either completes the picture from a file
 * already on disk or calls SendRequest. The file center's answer comes back by cookie through
 * m_requests to OnSucceed or OnFail. All these ways end in CompletePicture, which fires the events
 * and removes the entry. OnRouteData hands the route data on whether or not the click was its own.
 */
#include "ChatFrame/Group/Handler/DelayPic/DelayPicHandler.h"

#include <cstdint>
#include <optional>

#include "ChatFrame/Group/MsgCtrl/AppGroupChatMsgLogic.h"
#include "Frame/BundleString.h"
#include "Frame/KwDataFlags.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PerfScope.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "kw/basalt/MsgPack.h"
#include "kw/com/Bstr.h"
#include "kw/plinth/Cursor.h"
#include "kw/plinth/FS.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/services/DataRouteCenter.h"
#include "kw/services/GroupFileCenter.h"

TESSEL_OBJECT_ENTRY(CLSID_DelayPicHandler, CDelayPicHandler);

namespace {

constexpr DWORD kElementPicture = KWMSG_ELEMENT_IMAGE;
constexpr GUID kPicLinkKind = "{B65273BD-E43B-4B7E-96AD-9526FE17BCA0}"_guid;
constexpr DWORD kEventPicDone = 110;
constexpr DWORD kEventPicClicked = 111;
constexpr DWORD kEventPicObject = 163;
constexpr BYTE kImageStatusDone = 7;
constexpr DWORD kErrorRetry = 600;
// Counts repeats, not requests: failures with nRetry 0, 1 and 2 send again as 1, 2 and 3, and a
// failure at 3 ends the picture, so one click leads to at most four requests.
constexpr int kMaxRetries = 3;

// The picture-object description handed by address with event 163.
struct PicObjectDesc {
  // The struct is read through a raw address, so the order and types of its fields are a contract
  // with the receivers of the event.
  DWORD mask = 0x180;
  CKwBSTR text1;
  DWORD one = 1;
  DWORD zero = 0;
  GUID id1 = GUID_NULL;
  GUID id2 = GUID_NULL;
  CKwBSTR text2;
  IUnknown* object = nullptr;
  // The one field FirePicObjectEvent sets; the others go out with the defaults given here.
  void* cursor = nullptr;
  CKwBSTR text3;
  DWORD one2 = 1;
  IUnknown* object2 = nullptr;
  IUnknown* object3 = nullptr;
};

// A message names where its pictures go; only a path under the user's picture folder is kept.
bool IsPictureSavePath(const CKwStringW& path) {
  const CKwStringW key = PathKeyUserDataImage();
  // The path must be longer than the folder key, so the folder itself is refused, and must begin
  // with exactly the key's characters. Passing that is not enough: ResolvePath must accept the
  // path for writing too. Its native result is dropped, only the yes or no counts.
  if (path.GetLength() <= key.GetLength() || path.View().substr(0, static_cast<size_t>(key.GetLength())) != key.View()) return false;
  std::string native;
  return kw::ResolvePath(path.View(), &native, kw::PathUse::Write);
}

}  // namespace

CDelayPicHandler::CDelayPicHandler() {
  m_routeFilter->SetOnRouteData(&CDelayPicHandler::OnRouteData);
  m_getFileSink->SetOnSucceed(&CDelayPicHandler::OnSucceed);
  m_getFileSink->SetOnFail(&CDelayPicHandler::OnFail);
}

CDelayPicHandler::~CDelayPicHandler() {
  // Order matters: unregistering comes first so the route center stops leading clicks here, then
  // the callbacks are cleared and both holders detached, and only after that go the members the
  // callbacks work on.
  if (m_bRouteRegistered) UnregisterPlatformSink(IKwDataRouteFilter::iid, m_routeFilter.GetInterface());
  m_requests.clear();
  m_routeFilter.ClearHandlers();
  m_getFileSink.ClearHandlers();
  m_routeFilter.Detach();
  m_getFileSink.Detach();
  m_pendingPics = nullptr;
  m_frameType = nullptr;
}

HRESULT CDelayPicHandler::Attach(IRbChatFrameType* frameType) {
  // A repeated Attach swaps the frame type, and later events go to the new one, while the route
  // registration stays as it is.
  m_frameType = frameType;
  // One registration per handler: a second would take every click twice.
  if (!m_bRouteRegistered) {
    kw::ComPtr<IKwData> filter;
    if (Util::Data::CreateKwData(filter.put()) && filter) {
      filter->SetStr(u"route", LinkClickData::kLinkRouteName);
      filter->SetStr(u"level", u"1");
      // Stays false when the registration fails, so a later Attach tries again and the destructor
      // does not unregister what was never registered.
      m_bRouteRegistered =
          RegisterPlatformSink(IKwDataRouteFilter::iid, GUID_NULL, filter.get(), m_routeFilter.GetInterface());
    }
  }
  return 0;
}

HRESULT CDelayPicHandler::OnRecvMessage(IKwData* message) {
  if (!message) return 0;
  kw::ComPtr<IKwData> msgData;
  kw::ComPtr<IKwArray> picInfo;
  // Hosts give the message's data as an interface value; a plain record is read too.
  if ((FAILED(message->GetInterface(u"iMsgData", IKwData::iid, msgData.put_void())) || !msgData) &&
      (FAILED(message->GetData(u"iMsgData", msgData.put())) || !msgData))
    return 0;
  // A message without picture info is the ordinary case and returns 0; one that has the info but
  // no message pack is reported as E_INVALIDARG.
  if (FAILED(msgData->GetArray(u"arGroupPicInfo", picInfo.put())) || !picInfo) return 0;
  kw::ComPtr<IKwMsgPack> pack;
  if (FAILED(message->GetInterface(u"iMsgPack", IKwMsgPack::iid, pack.put_void())) || !pack) return E_INVALIDARG;

  long count = 0;
  pack->GetElementCount(&count);
  long infoCount = 0;
  picInfo->GetCount(&infoCount);
  for (long i = 0; i < count; ++i) {
    kw::ComPtr<IKwMsgElement> element;
    DWORD type = 0;
    // An element that cannot be read ends the whole scan, whereas one that is no picture is only
    // skipped. Pictures marked before that point stay marked.
    if (FAILED(pack->GetElement(i, IKwMsgElement::iid, element.put_void())) || !element ||
        FAILED(element->GetKind(&type)))
      break;
    if (type != kElementPicture) continue;
    kw::ComPtr<IKwMsgImageElement> pic;
    if (FAILED(element->QueryInterface(IKwMsgImageElement::iid, pic.put_void())) || !pic) continue;
    GUID id = GUID_NULL;
    CKwBSTR path;
    pic->GetPicGuid(&id);
    pic->GetImagePath(path.put());
    // Finds the info item with the element's picture id; the first match decides and every path
    // after it leaves this inner loop. With pictures A and B in the message and info for B alone,
    // only B is marked.
    for (long j = 0; j < infoCount; ++j) {
      kw::ComPtr<IKwData> item;
      GUID itemId = GUID_NULL;
      if (FAILED(picInfo->GetData(j, item.put())) || !item || FAILED(item->GetGuid(u"guidPic", &itemId)) ||
          itemId != id)
        continue;
      // The path is the message's own; a click later names a path of its choosing. A picture that
      // could never be fetched gets no placeholder and is not pending, so no click says it is coming.
      const CKwStringW savePath(kw::BstrView(path));
      if (!IsPictureSavePath(savePath)) {
        KW_LOG_TEXT(u"CDelayPicHandler::OnRecvMessage", LogLevel::Error, LogTag::Tessel,
                    u"picture path outside the picture folder, not fetched");
        break;
      }
      kw::ComPtr<IKwData> link;
      if (Util::Data::CreateKwData(link.put()) && link) link->SetStr(u"strFinalPicPath", path);
      pic->SetLink(kPicLinkKind, GetResourceNamespace().GetString(), link.get());
      pic->SetShowImage((PathKeyPlatformRes() + u"ChatFrame\\Group\\manualGet.gif").GetString());
      pic->SetTip(LoadBundleString(u"CF_GETGROUPPIC_TIP"));
      if (!m_pendingPics && (!Util::Data::CreateKwArray(m_pendingPics.put()) || !m_pendingPics)) break;
      // The info item itself is kept, because a later click translates it into the file id, size,
      // server and hash of the request.
      m_pendingPics->AppendData(item.get());
      // The same picture in two messages gives two pending items but one path entry, holding the
      // newer path. CompletePicture allows for this.
      m_savePaths[id] = savePath;
      break;
    }
  }
  return 0;
}

HRESULT CDelayPicHandler::OnRouteData(BSTR route, IKwData* linkData, IKwData* routeState) {
  kw::ComPtr<IDataRouteCenter> center = GetService<IDataRouteCenter>();
  if (!center) return E_FAIL;
  if (kw::BstrView(route) != LinkClickData::kLinkRouteName) return PassOn(route, linkData, routeState);

  // Held in an optional so that it can be ended before PassOn; otherwise the record would also
  // count the time of the filters that follow.
  std::optional<CPerfRecordScope> perf;
  perf.emplace(u"" __FILE__, __LINE__, 1, u"CDelayPicHandler::OnRouteData", u"*.CKwGroupChatSession-ClickLinkRoute");
  DWORD taken = 0;
  ReadKwFlag(routeState, LinkClickData::bClickLinkProc, &taken);
  DWORD msg = 0;
  GUID linkId = GUID_NULL;
  if (linkData) {
    linkData->GetDWord(LinkClickData::dwMsg, &msg);
    linkData->GetGuid(LinkClickData::guidLink, &linkId);
  }
  // A click goes on untouched when another filter has taken it, when its link or message is of
  // another kind, or when its id is not pending here. The list search stands last because it is
  // the costly test.
  if (taken || !linkData || linkId == LinkClickData::kLinkPassThrough || msg != LinkClickData::kMsgDelayPic ||
      FindPending(linkId) < 0) {
    perf.reset();
    return PassOn(route, linkData, routeState);
  }

  kw::ComPtr<IKwData> record;
  if (Util::Data::CreateKwData(record.put()) && record) {
    record->SetGuid(u"guidPic", linkId);
    FireEvent(kEventPicClicked, record.get());
    FirePicObjectEvent(record.get());
  }
  kw::ComPtr<IGroupFileCenter> fileCenter;
  // Looked up only after the events above have been fired, so the iterator does not have to
  // survive whatever their receivers do.
  auto saved = m_savePaths.find(linkId);
  if (GetGroupFileCenter(fileCenter.put()) && fileCenter && saved != m_savePaths.end()) {
    const CKwStringW savePath = saved->second;
    // With the file already in place nothing is requested, and the picture is reported done
    // straight away.
    if (FS::IsFileExist(savePath.GetString())) {
      CompletePicture(linkId);
    } else {
      kw::ComPtr<IKwData> item;
      m_pendingPics->GetData(FindPending(linkId), item.put());
      PendingPicRequest request;
      request.strSavePath = savePath;
      // If the item cannot be translated or the center refuses the request, the picture stays
      // pending and another click tries again.
      if (item && Util::Group::TranslateGroupPicData(item.get(), &request.info)) SendRequest(std::move(request));
    }
  }
  perf.reset();
  return PassOn(route, linkData, routeState);
}

bool CDelayPicHandler::SendRequest(PendingPicRequest request) {
  kw::ComPtr<IGroupFileCenter> fileCenter;
  if (!GetGroupFileCenter(fileCenter.put()) || !fileCenter) return false;
  // Refers into the request, so the cookie the center writes there is copied out before the
  // request is moved into the map.
  tagGroupPicInfo& info = request.info;
  if (FAILED(fileCenter->FetchGroupFile(0, 0, 1, GroupUin(), CKwBSTR(request.strSavePath), info.dwFileId,
                                        info.dwFileSize, info.dwServerIp, info.md5, m_getFileSink.GetInterface(),
                                        &info.dwCookie)))
    return false;
  const DWORD cookie = info.dwCookie;
  m_requests[cookie] = std::move(request);
  return true;
}

HRESULT CDelayPicHandler::OnSucceed(DWORD cookie) {
  auto it = m_requests.find(cookie);
  // A cookie without an entry belongs to no open request and is ignored.
  if (it == m_requests.end()) return 0;
  const GUID id = it->second.info.guidPic;
  // The id is copied first, since erasing destroys the request it lives in, and the request is
  // gone before CompletePicture fires its events.
  m_requests.erase(it);
  CompletePicture(id);
  return 0;
}

HRESULT CDelayPicHandler::OnFail(DWORD cookie, DWORD errorCode, DWORD) {
  auto it = m_requests.find(cookie);
  if (it == m_requests.end()) return 0;
  // Only this error is worth repeating, and only while repeats remain. Any other error, or a
  // missing file center, falls through to the completion below.
  if (errorCode == kErrorRetry && it->second.nRetry < kMaxRetries) {
    kw::ComPtr<IGroupFileCenter> fileCenter;
    if (GetGroupFileCenter(fileCenter.put()) && fileCenter) {
      PendingPicRequest again = it->second;
      ++again.nRetry;
      const GUID id = again.info.guidPic;
      // The old entry goes before the repeat is sent: should the center hand out the same cookie
      // again, erasing afterwards would remove the new request.
      m_requests.erase(it);
      // A repeat the center refuses at once ends the picture like a final failure.
      if (!SendRequest(std::move(again))) CompletePicture(id);
      return 0;
    }
  }
  const GUID id = it->second.info.guidPic;
  m_requests.erase(it);
  CompletePicture(id);
  return 0;
}

void CDelayPicHandler::CompletePicture(REFGUID picId) {
  const GUID id = picId;
  const long index = FindPending(id);
  // Makes completion harmless to repeat. Two clicks before the file arrives can start two
  // requests; the first answer removes a lone pending item and the second finds nothing and fires
  // no events.
  if (index < 0) return;
  kw::ComPtr<IKwData> record;
  if (Util::Data::CreateKwData(record.put()) && record) {
    record->SetGuid(u"guidPic", id);
    // The status is the same for a finished download, a file already on disk and a final failure,
    // so a receiver cannot tell them apart by it.
    record->SetByte(u"cImageStatus", kImageStatusDone);
    FireEvent(kEventPicDone, record.get());
    FirePicObjectEvent(record.get());
  }
  m_pendingPics->RemoveAt(index);
  // The path is kept while another item with this id is pending: with two items, the first
  // completion leaves it and the second erases it.
  if (FindPending(id) < 0) m_savePaths.erase(id);
}

long CDelayPicHandler::FindPending(REFGUID picId) {
  if (!m_pendingPics) return -1;
  long count = 0;
  m_pendingPics->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    kw::ComPtr<IKwData> item;
    GUID id = GUID_NULL;
    // Items that cannot be read or carry no id are passed over, so the index returned is a
    // position in the whole list.
    if (SUCCEEDED(m_pendingPics->GetData(i, item.put())) && item && SUCCEEDED(item->GetGuid(u"guidPic", &id)) &&
        id == picId)
      return i;
  }
  return -1;
}

void CDelayPicHandler::FireEvent(DWORD eventId, IKwData* data) {
  if (m_frameType) Util::RbChatSession::ChatFrameEvent(m_frameType.get(), eventId, data);
}

void CDelayPicHandler::FirePicObjectEvent(IKwData* data) {
  GUID id = GUID_NULL;
  data->GetGuid(u"guidPic", &id);
  // The id is repeated under a second key for this event. Both callers have set guidPic before.
  data->SetGuid(u"guid", id);
  PicObjectDesc desc;
  desc.cursor = LoadCursorW(nullptr, IDC_ARROW);
  // An address does not fit the 32-bit field of the record this event once carried.
  data->SetInt64(u"dwPicObj", static_cast<INT64>(reinterpret_cast<uintptr_t>(&desc)));
  FireEvent(kEventPicObject, data);
  // The description lives on this stack frame, so its address holds only during the event.
  // Removing the key keeps a dead address out of the record, and receivers must not store it.
  data->RemoveKey(u"dwPicObj");
}

HRESULT CDelayPicHandler::PassOn(BSTR route, IKwData* linkData, IKwData* routeState) {
  kw::ComPtr<IDataRouteCenter> center = GetService<IDataRouteCenter>();
  if (!center) return E_FAIL;
  return center->PassOnRouteData(route ? route : u"", linkData, routeState);
}

DWORD CDelayPicHandler::GroupUin() {
  auto groupType = m_frameType.query<IRbGroupChatFrameType>();
  DWORD uin = 0;
  // A window whose type is not a group's yields 0 rather than an error.
  if (!groupType || FAILED(groupType->GetUin(&uin))) return 0;
  return uin;
}

/*
 * Decides whether a group has news worth showing in its chat window and builds the element that
 * shows it. A check is parked in m_pending, goes to the feed service as a feeds request and comes
 * back through m_feedsSink to OnUpdateReply, which answers the parked sink only for a text feed or
 * an album feed newer than the stored album read time. The read times live in the store opened by
 * Connect, so until that succeeds the read-time methods fail. An entry in m_pending outlives its
 * answer, which is what keeps a group to one check.
 */
#include "GroupDync/GroupChatFrameDyncExtMgr.h"

#include "Frame/BundleString.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/ContactStatusEvt.h"
#include "kw/chatframe/ChatFrameType.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupChatFrameDyncExtMgr, CGroupChatFrameDyncExtMgr);

namespace {

using kw::ComPtr;

constexpr DWORD kContactStatusChanged = 1;
constexpr DWORD kPlainGroupKind = 1;

// Only the types "up" and "upn" count, and the feed must be strictly later than the read time:
// with albumReadTime 100, a feed stamped 100 is old and one stamped 101 is new. A feed whose
// timestamp is 0 is never new.
bool IsNewAlbumFeed(IKwData* item, DWORD albumReadTime) {
  if (!item) return false;
  if (!Util::Data::EqualStr(item, u"type", u"up") && !Util::Data::EqualStr(item, u"type", u"upn")) return false;
  DWORD timestamp = 0;
  item->GetDWord(u"timestamp", &timestamp);
  return timestamp > albumReadTime;
}

}  // namespace

CGroupChatFrameDyncExtMgr::CGroupChatFrameDyncExtMgr() {
  m_contactStatus->SetOnContactIMStatusEvt(&CGroupChatFrameDyncExtMgr::OnContactIMStatusEvt);
  m_feedsSink->SetOnUpdateReply(&CGroupChatFrameDyncExtMgr::OnUpdateReply);
  // Registered last, so that an event finds its handler already set.
  RegisterPlatformSink(IKwContactIMStatusEvt::iid, GUID_NULL, nullptr, m_contactStatus.GetInterface());
}

CGroupChatFrameDyncExtMgr::~CGroupChatFrameDyncExtMgr() {
  // The subscription ends while m_contactStatus still has the interface that names it; the holders
  // let go of this object only afterwards.
  UnregisterPlatformSink(IKwContactIMStatusEvt::iid, m_contactStatus.GetInterface());
  m_elementExt.Detach();
  m_contactStatus.Detach();
  m_feedsSink.Detach();
  m_store = nullptr;
  m_pending.clear();  // no sink is told
}

HRESULT CGroupChatFrameDyncExtMgr::Connect() {
  m_elementExt->SetGetControl(&CGroupChatFrameDyncExtMgr::GetLatestDyncControl);
  ComPtr<IKwUserDataStore> service = GetService<IKwUserDataStore>();
  if (!service) return E_FAIL;
  ComPtr<IKwDataStore> store;
  if (FAILED(service->OpenStore(GetResourceNamespace().GetString(), u"GroupDync", store.put())) || !store)
    return E_FAIL;
  m_store = store;
  return S_OK;
}

HRESULT CGroupChatFrameDyncExtMgr::Disconnect() {
  // Only the element handlers go here; the store and the pending checks stay as they are.
  m_elementExt.ClearHandlers();
  return S_OK;
}

HRESULT CGroupChatFrameDyncExtMgr::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid == ELEMENTEXT_GroupLatestDync) return m_elementExt.CopyTo(ppSink);
  return E_FAIL;
}

// A zero time is refused, so a caller that found no feed time cannot wipe a stored one. The
// group's record is created on the first write.
HRESULT CGroupChatFrameDyncExtMgr::SetReadTS(DWORD dwGroupUin, LPCWSTR key, DWORD dwTime) {
  if (dwGroupUin == 0 || dwTime == 0 || !m_store) return E_FAIL;
  ComPtr<IKwData> record;
  if (FAILED(m_store->GetOrCreateRecord(dwGroupUin, record.put())) || !record) return E_FAIL;
  return record->SetDWord(key, dwTime);
}

// Unlike SetReadTS this never creates a record: a group without one gives E_FAIL, and the caller
// falls back on its own default.
HRESULT CGroupChatFrameDyncExtMgr::GetReadTS(DWORD dwGroupUin, LPCWSTR key, DWORD* pdwTime) {
  if (dwGroupUin == 0 || !pdwTime || !m_store) return E_FAIL;
  ComPtr<IKwData> record;
  if (FAILED(m_store->GetRecord(dwGroupUin, record.put())) || !record) return E_FAIL;
  return record->GetDWord(key, pdwTime);
}

HRESULT CGroupChatFrameDyncExtMgr::SetTextReadTS(DWORD dwGroupUin, DWORD dwTime) {
  return SetReadTS(dwGroupUin, u"dwTextReadTS", dwTime);
}
HRESULT CGroupChatFrameDyncExtMgr::GetTextReadTS(DWORD dwGroupUin, DWORD* pdwTime) {
  return GetReadTS(dwGroupUin, u"dwTextReadTS", pdwTime);
}
HRESULT CGroupChatFrameDyncExtMgr::SetAlbumReadTS(DWORD dwGroupUin, DWORD dwTime) {
  return SetReadTS(dwGroupUin, u"dwAlbumReadTS", dwTime);
}
HRESULT CGroupChatFrameDyncExtMgr::GetAlbumReadTS(DWORD dwGroupUin, DWORD* pdwTime) {
  return GetReadTS(dwGroupUin, u"dwAlbumReadTS", pdwTime);
}

HRESULT CGroupChatFrameDyncExtMgr::CheckDyncDisplay(DWORD dwGroupUin, IDyncDisplayCheckSink* pSink) {
  if (dwGroupUin == 0) return E_INVALIDARG;
  // S_FALSE tells the caller that this group was already asked about and that its sink was not
  // kept.
  if (m_pending.count(dwGroupUin)) return S_FALSE;
  // Entered before the request is made, so a reply can find it. A null sink is stored too and
  // still blocks later checks; OnUpdateReply tests for it.
  m_pending[dwGroupUin] = ComPtr<IDyncDisplayCheckSink>(pSink);
  ComPtr<IGroupDyncInfoMgr> dync = GetService<IGroupDyncInfoMgr>();
  if (!dync) return S_OK;
  const HRESULT hr = dync->UpdateGroupFeeds(dwGroupUin, kGroupFeedsFromChatFrame, m_feedsSink.GetInterface());
  // A request that could not be made leaves no answer to wait for: a later check may try again.
  if (FAILED(hr)) m_pending.erase(dwGroupUin);
  return hr;
}

// Returns 1 when there is nothing to tell and 0 when there is news, even if no check is pending
// for the group.
HRESULT CGroupChatFrameDyncExtMgr::OnUpdateReply(BOOL bSucceeded, DWORD dwGroupUin, IKwArray* pFeeds,
                                                 IKwData* pLatestTextFeed) {
  if (!bSucceeded || dwGroupUin == 0) return 1;
  // A text feed is news by itself; the album feeds are looked through only without one.
  if (!pLatestTextFeed) {
    if (!pFeeds) return 1;  // not modified
    // Stays 0 when the group has no record, and then an album feed with any timestamp above 0
    // counts as news.
    DWORD album = 0;
    GetAlbumReadTS(dwGroupUin, &album);
    long count = 0;
    pFeeds->GetCount(&count);
    bool news = false;
    for (long i = 0; i < count && !news; ++i) {
      ComPtr<IKwData> item;
      if (SUCCEEDED(pFeeds->GetData(i, item.put()))) news = IsNewAlbumFeed(item.get(), album);
    }
    if (!news) return 1;
  }
  auto it = m_pending.find(dwGroupUin);
  if (it == m_pending.end()) return 0;
  // The sink may ask again from inside its answer: keep it alive through the call.
  ComPtr<IDyncDisplayCheckSink> sink = it->second;
  if (sink) sink->OnCheckDyncDisplayResult(dwGroupUin, TRUE);
  return 0;
}

HRESULT CGroupChatFrameDyncExtMgr::GetLatestDyncControl(REFGUID, DWORD, IKwData* props, IUnknown* parent,
                                                        IVuElement** ppElement) {
  if (ppElement) *ppElement = nullptr;
  // Tested before the null check on ppElement, so properties of another element type give E_FAIL
  // in either case.
  if (!props || !Util::Data::EqualStr(props, LatestDyncElementProps::bsType, LatestDyncElementProps::kTypeValue))
    return E_FAIL;
  if (!ppElement) return E_POINTER;
  ComPtr<IUnknown> typeObject;
  ComPtr<IRbGroupChatFrameType> type;
  if (FAILED(props->GetInterface(LatestDyncElementProps::interfaceCFType, IUnknown::iid, typeObject.put_void())) ||
      !typeObject ||
      FAILED(typeObject->QueryInterface(IRbGroupChatFrameType::iid, type.put_void())) || !type)
    return E_FAIL;
  DWORD groupUin = 0;
  type->GetUin(&groupUin);
  // A value that differs from kPlainGroupKind, so a kind that cannot be read is refused like a
  // wrong one.
  DWORD kind = 0xFFFFFFFFu;
  if (FAILED(type->GetGroupKind(&kind))) kind = 0xFFFFFFFFu;
  if (groupUin == 0 || kind != kPlainGroupKind) return E_FAIL;

  ComPtr<IGroupDyncFrameInCFRichEdit> element;
  if (!CreatePlatformObject(IGroupDyncFrameInCFRichEdit::iid, IGroupDyncFrameInCFRichEdit::iid, element.put()) ||
      !element)
    return E_FAIL;
  ComPtr<IVuElement> parentElement;
  if (parent) parent->QueryInterface(IVuElement::iid, parentElement.put_void());
  // Create must come first: ShowLatestDync fills child elements that exist only once the layout is
  // loaded.
  element->Create(parentElement.get(), 0);
  element->ShowLatestDync(groupUin);
  *ppElement = element.Detach();
  return S_OK;
}

HRESULT CGroupChatFrameDyncExtMgr::OnContactIMStatusEvt(DWORD kind, DWORD uin, IKwData*) {
  if (kind == kContactStatusChanged && uin == Util::Contact::GetSelfUin() && !Util::Contact::IsOnline(uin)) {
    // The map is emptied before the sinks are released at the end of this block, so a sink that
    // calls back while being released meets an empty map, not one half cleared.
    std::map<DWORD, ComPtr<IDyncDisplayCheckSink>> dropped;
    dropped.swap(m_pending);
  }
  return 0;
}

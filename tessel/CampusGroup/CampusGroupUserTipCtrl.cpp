/*
 * Fills a fixed set of named markup elements from a member record, and refills all of them on a
 * change instead of patching single lines. Create loads the markup and calls UpdateRows, which
 * hides everything, asks the user info service for the record and walks its title items;
 * AddAlbumLine and ShowTitleText show each line and store its address and click listener. The
 * service's update events come back through OnMemberInfoChanged into the same UpdateRows.
 * SetMember only stores the ids, so it has to come before Create for the first fill to find the
 * member.
 */
#include "CampusGroup/CampusGroupUserTipCtrl.h"

#include "CampusGroup/CampusRequest.h"
#include "Frame/DataReport.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/RecordFields.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/ICampusGroupUserInfoMgr.h"
#include "kw/plinth/FS.h"
#include "kw/rbutil/SignAndUrl.h"

TESSEL_OBJECT_ENTRY(CLSID_KwCampusGroupUserTipCtrl, CKwCampusGroupUserTipCtrl);

namespace {

using kw::ComPtr;

constexpr int kRowCount = 5;
// Budget for the whole section: a text line costs one unit and an album line with its strip costs
// two. Three text lines and one album line make 5.
constexpr int kUnits = 5;
constexpr int kPhotoCount = 5;
constexpr int kAlbumType = 11;
constexpr DWORD kEventTitleClick = 1;
constexpr const char16_t* kReportTitleClick = u"B1CF15B2-2518-4234-8DC4-D48061CD9FFB";
// Fixed source text of this file's perf records: readers of the records match on it.
constexpr LPCWSTR kPerfSource = u"App/Tessel/CampusGroup/CampusGroupUserTipCtrl";

// Types without a case, such as 6, give null; ShowIcon then hides the icon while the line's text
// still appears.
const char16_t* IconFile(int type) {
  switch (type) {
    case 1: return u"school_addfriend.png";
    case 2: return u"school_birthday.png";
    case 3: return u"school_edit.png";
    case 4: return u"school_daily.png";
    case 5: return u"school_mood.png";
    case 7: return u"school_joinclass.png";
    case 8: return u"school_joinassociation.png";
    case 9: return u"school_super.png";
    case 10: return u"school_bbs.png";
    case kAlbumType: return u"school_pototitle.png";
    default: return nullptr;
  }
}

// The markup numbers its elements from 1, so prefix "TitlePhoto" with n = 2 looks up
// "TitlePhoto2". The lookup's own result is dropped; callers test the returned pointer instead.
template <class I>
ComPtr<I> Row(IVuElement* self, const char16_t* prefix, int n) {
  CKwStringW name;
  name.Format(u"%s%u", prefix, static_cast<unsigned>(n));
  ComPtr<I> element;
  GetElementByName(self, CKwBSTR(name), element.put());
  return element;
}

// The line's icon: shown only when the type has an icon and its file is there.
void ShowIcon(IVuImage* icon, int type) {
  if (!icon) return;
  const char16_t* file = IconFile(type);
  CKwStringW path;
  if (file) path = PathKeyPlatformRes() + u"CampusGroup\\" + file;
  if (file && FS::IsFileExist(path)) {
    icon->SetImageFile(CKwBSTR(path));
    icon->SetHidden(FALSE);
  } else {
    icon->SetHidden(TRUE);
  }
}

// Both SetLink and the lookups go through here, so an element handed in as a label, an image or a
// plain IUnknown is turned into the same kind of table key.
ComPtr<IVuEventSource> SourceOf(IUnknown* element) {
  ComPtr<IVuEventSource> source;
  if (element) element->QueryInterface(IVuEventSource::iid, source.put_void());
  return source;
}

ComPtr<ICampusGroupUserInfoMgr> UserInfoMgr() {
  ComPtr<ICampusGroupUserInfoMgr> mgr;
  if (!GetPlatformService(ICampusGroupUserInfoMgr::iid, mgr.put())) mgr.reset();
  return mgr;
}

}  // namespace

// A changed record and an arrived photo share one handler, because either can change which lines
// are shown.
CKwCampusGroupUserTipCtrl::CKwCampusGroupUserTipCtrl() : CVuDelegatingBase(IVuElement::iid) {
  m_userInfoEvt->SetOnCampusGroupUserInfoUpdate(&CKwCampusGroupUserTipCtrl::OnMemberInfoChanged);
  m_userInfoEvt->SetOnCampusGroupUserAlbumUpdate(&CKwCampusGroupUserTipCtrl::OnMemberInfoChanged);
}

// The outcome is kept in m_registered so that FinalRelease unregisters only what was registered.
HRESULT CKwCampusGroupUserTipCtrl::FinalConstruct() {
  if (m_userInfoEvt)
    m_registered =
        RegisterPlatformSink(ICampusGroupUserInfoEvt::iid, GUID_NULL, nullptr, m_userInfoEvt.GetInterface()) != FALSE;
  return S_OK;
}

// Handlers are cleared before the sink is unregistered, so an event arriving in between no longer
// reaches this object. The link tables hold references on labels and images, and clearing them
// lets those go.
void CKwCampusGroupUserTipCtrl::FinalRelease() {
  m_userInfoEvt.ClearHandlers();
  if (m_registered) UnregisterPlatformSink(ICampusGroupUserInfoEvt::iid, m_userInfoEvt.GetInterface());
  m_registered = false;
  m_titleLinks.clear();
  m_photoLinks.clear();
  m_vuEvents.RemoveAll();
}

HRESULT CKwCampusGroupUserTipCtrl::SetMember(DWORD dwGroupID, DWORD dwUin) {
  m_dwGroupID = dwGroupID;
  m_dwUin = dwUin;
  return S_OK;
}

HRESULT CKwCampusGroupUserTipCtrl::Create(IVuElement* parent, DWORD) {
  const CKwStringW path = PathKeyPlatformDuml() + u"ContactTips\\CampusGroupUserContactTip.xml|CampusGroupUserTipExtCtrl";
  // A markup failure leaves a section without lines: every lookup below then misses.
  if (IVuElement* inner = GetInner()) {
    InitVuElementByDuml(path.GetString(), inner, parent, nullptr, 0);
  } else {
    ComPtr<IVuElement> made;
    // The element made from the markup becomes the inner element, so the lines live in it; it is
    // placed under the parent once it has its outer, so the tree holds the section itself.
    if (SUCCEEDED(CreateVuElementByDumlEx(path.GetString(), made.put(), nullptr, nullptr)) && made) {
      inner_ = made.Detach();
      inner_->SetOuter(this->Identity());
      if (parent) inner_->Create(parent, 0);
    }
  }
  UpdateRows();
  if (IVuElement* self = GetElementObject()) self->UpdateLayout();
  return S_OK;
}

HRESULT CKwCampusGroupUserTipCtrl::GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) {
  ComPtr<IVuVisualElement> stack;
  if (!GetElementByName(GetElementObject(), CKwBSTR(u"TipCtrlStackPanel"), stack.put())) return E_INVALIDARG;
  ComPtr<IVuDesiredSize> desired;
  if (FAILED(stack->QueryInterface(IVuDesiredSize::iid, desired.put_void())) || !desired) return E_INVALIDARG;
  return desired->GetDesiredSize(cx, cy, size);
}

// Events come for other members too, so both ids must match. The event's data is ignored, since
// UpdateRows reads the current record from the service again.
HRESULT CKwCampusGroupUserTipCtrl::OnMemberInfoChanged(DWORD dwGroupID, DWORD dwUin, IKwData*) {
  if (dwGroupID != m_dwGroupID || dwUin != m_dwUin) return S_OK;
  // A listener of the rebuild may release the tip that holds us.
  ComPtr<CKwCampusGroupUserTipCtrl> self(this);
  UpdateRows();
  if (IVuElement* element = GetElementObject()) element->UpdateLayout();
  return S_OK;
}

HRESULT CKwCampusGroupUserTipCtrl::UpdateRows() {
  IVuElement* self = GetElementObject();
  // Everything is hidden before the record is asked for, so the early returns below leave an empty
  // section and not the lines of an earlier fill.
  for (int n = 1; n <= kRowCount; ++n) {
    if (auto icon = Row<IVuImage>(self, u"TitlePhoto", n)) icon->SetHidden(TRUE);
    if (auto text = Row<IVuLabel>(self, u"TitleStatic", n)) text->SetHidden(TRUE);
    if (auto strip = Row<IVuPanel>(self, u"AlbumStackPanel", n)) {
      // Every strip is emptied, not just the last one used, because the album can land on a
      // different line in the next rebuild.
      ClearStrip(strip.get());
      strip->SetHidden(TRUE);
    }
  }

  ComPtr<ICampusGroupUserInfoMgr> mgr = UserInfoMgr();
  ComPtr<IKwData> info;
  // The manager fetches a missing or stale record; its arrival rebuilds the lines.
  if (!mgr || FAILED(mgr->GetUserInfo(m_dwGroupID, m_dwUin, info.put(), FALSE)) || !info) return E_INVALIDARG;
  ComPtr<IKwArray> titles;
  if (FAILED(info->GetArray(u"KwArrayTitleInfo", titles.put())) || !titles) return E_FAIL;
  ComPtr<IKwArray> photos;
  // Photos are optional, unlike titles: without the array AddAlbumLine counts 0 photos and the
  // album item is skipped.
  info->GetArray(u"KwArrayPhotoInfo", photos.put());

  long count = 0;
  titles->GetCount(&count);
  int line = 1;
  int used = 0;
  // Items of types 1, 11, 5, 5 with a cached photo bring used to 1, 3, 4 and 5, so four lines fill
  // the section and a fifth item is not read. The budget is tested before an item is added: an
  // album after four text lines still goes in and takes used from 4 to 6.
  for (long i = 0; i < count && used < kUnits; ++i) {
    ComPtr<IKwData> item;
    if (FAILED(titles->GetData(i, item.put())) || !item) continue;
    int type = 0;
    item->GetInt(u"nType", &type);
    if (type == kAlbumType) {
      // An album without a cached photo returns 0, so the next item takes the same line number.
      // Otherwise line grows by one whatever the units, because it numbers elements, while used
      // counts units.
      if (const int units = AddAlbumLine(item.get(), photos.get(), line)) {
        ++line;
        used += units;
      }
      continue;
    }
    ShowIcon(Row<IVuImage>(self, u"TitlePhoto", line).get(), type);
    ShowTitleText(item.get(), line);
    ++line;
    ++used;
  }
  return S_OK;
}

void CKwCampusGroupUserTipCtrl::ShowTitleText(IKwData* item, int line) {
  ComPtr<IVuLabel> text = Row<IVuLabel>(GetElementObject(), u"TitleStatic", line);
  if (!text) return;
  text->SetHidden(FALSE);
  text->SetText(CKwBSTR(Field::Str(item, u"strContent")));
  // A line without a tip must not keep the tip of the item it showed before this rebuild.
  text->SetTip(CKwBSTR(Field::Str(item, u"strTips")));
  // The label is reused between rebuilds, so storing the address replaces the one of the item
  // shown there before.
  SetLink(m_titleLinks, text.get(), Field::Str(item, u"strUrl"));
  m_vuEvents.AddListenerWithInfo(text.get(), kEventTitleClick, &CKwCampusGroupUserTipCtrl::OnClickTitleJumpUrl);
}

// Works in two passes. The first stops at the first cached photo and only decides whether the line
// is shown; the second starts again from photo 0 and fills the strip. With photos 0 and 1 missing
// and 2 cached, the first pass asks for 0, 1 and 2.
int CKwCampusGroupUserTipCtrl::AddAlbumLine(IKwData* item, IKwArray* photos, int line) {
  if (!item) return 0;
  ComPtr<ICampusGroupUserInfoMgr> mgr = UserInfoMgr();
  long count = 0;
  if (photos) photos->GetCount(&count);
  // Asking for a photo that is not cached yet starts its download; its arrival rebuilds the lines.
  bool anyCached = false;
  for (long i = 0; mgr && i < count && !anyCached; ++i) {
    CKwBSTR path;
    mgr->GetUserAlbumPhoto(m_dwGroupID, m_dwUin, static_cast<DWORD>(i), path.put(), FALSE);
    anyCached = !path.IsEmpty();
  }
  if (!anyCached) return 0;

  IVuElement* self = GetElementObject();
  ShowIcon(Row<IVuImage>(self, u"TitlePhoto", line).get(), kAlbumType);
  ShowTitleText(item, line);
  ComPtr<IVuPanel> strip = Row<IVuPanel>(self, u"AlbumStackPanel", line);
  if (!strip || !mgr) return 1;

  ClearStrip(strip.get());
  int added = 0;
  // The index runs over all photos, while added counts just those placed, so missing ones leave no
  // gap: of seven photos with 1 and 3 not cached, the strip shows 0, 2, 4, 5 and 6.
  for (long i = 0; i < count && added < kPhotoCount; ++i) {
    CKwBSTR path;
    mgr->GetUserAlbumPhoto(m_dwGroupID, m_dwUin, static_cast<DWORD>(i), path.put(), FALSE);
    if (path.IsEmpty()) continue;
    ComPtr<IVuImage> image;
    if (!CreatePlatformObject(IVuImage::iid, IVuImage::iid, image.put()) || !image) continue;
    ComPtr<IKwData> photo;
    photos->GetData(i, photo.put());
    image->SetImageFile(path);
    image->SetSize(SIZE{42, 42});
    image->SetMargins(RECT{2, 2, 2, 2});
    image->SetScaleFlag(TRUE);
    image->SetStyleName(CKwBSTR(u"picBorder"));
    image->SetStyleFlag(TRUE);
    // A photo whose record cannot be read is still shown, with an empty tip and an empty address.
    image->SetTip(CKwBSTR(photo ? Field::Str(photo.get(), u"strTips") : CKwStringW()));
    image->SetCursor(CKwBSTR(u"hand"));
    image->Create(strip.get(), 0);
    SetLink(m_photoLinks, image.get(), photo ? Field::Str(photo.get(), u"strClickurl") : CKwStringW());
    m_vuEvents.AddListenerWithInfo(image.get(), kVuEventClick, &CKwCampusGroupUserTipCtrl::OnClickAlbumPhoto);
    ++added;
  }
  strip->SetHidden(FALSE);
  return 2;
}

// Goes from the last child to the first, so that destroying one does not shift the indexes still
// to be visited.
void CKwCampusGroupUserTipCtrl::ClearStrip(IVuPanel* strip) {
  long count = 0;
  strip->GetChildCount(&count);
  for (long i = count - 1; i >= 0; --i) {
    ComPtr<IVuElement> child;
    if (FAILED(strip->GetChildAt(i, child.put())) || !child) continue;
    // Only this strip's photos lose their addresses: another album line keeps its own.
    if (ComPtr<IVuEventSource> source = SourceOf(child.get())) m_photoLinks.erase(source.get());
    // Listeners are dropped while the child still exists; after Destroy the helper would keep
    // entries for a dead element.
    m_vuEvents.RemoveElement(child.get());
    child->Destroy();
  }
}

void CKwCampusGroupUserTipCtrl::SetLink(LinkTable& table, IUnknown* element, const CKwStringW& url) {
  ComPtr<IVuEventSource> source = SourceOf(element);
  if (!source) return;
  // The raw pointer is copied before source is moved into the Link. The Link keeps a reference, so
  // the key stays valid as long as its entry exists and no new element can appear at the same
  // address.
  IVuEventSource* key = source.get();
  table[key] = Link{std::move(source), url};
}

bool CKwCampusGroupUserTipCtrl::OpenStoredUrl(const LinkTable& table, IUnknown* element) {
  ComPtr<IVuEventSource> source = SourceOf(element);
  auto it = source ? table.find(source.get()) : table.end();
  // Reached for an element that never had an address stored or whose entry ClearStrip has erased.
  if (it == table.end()) return false;
  // The address comes from the server's member document: only a web page opens, and the sign goes
  // only to our own campus hosts over https.
  const CKwStringW url = CampusLinkToOpen(it->second.url.View());
  if (url.IsEmpty()) return false;
  OpenServerAddress(url, 2, u"");
  return true;
}

HRESULT CKwCampusGroupUserTipCtrl::OnClickTitleJumpUrl(DWORD, IUnknown* element, IKwData*) {
  // A refused address counts as no jump: nothing opened, nothing reported.
  if (!OpenStoredUrl(m_titleLinks, element)) return S_OK;
  // Held: a report extension may close the tip.
  ComPtr<CKwCampusGroupUserTipCtrl> self(this);
  OnReportLiteral(kPerfSource, __LINE__, u"CKwCampusGroupUserTipCtrl::OnClickTitleJumpUrl", kReportTitleClick);
  return S_OK;
}

// Photo clicks are not reported, so the result is dropped and, unlike in the title click, nothing
// runs afterwards that needs this object held.
HRESULT CKwCampusGroupUserTipCtrl::OnClickAlbumPhoto(DWORD, IUnknown* element, IKwData*) {
  OpenStoredUrl(m_photoLinks, element);
  return S_OK;
}

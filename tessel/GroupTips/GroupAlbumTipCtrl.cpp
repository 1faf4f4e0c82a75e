/*
 * Fills five fixed picture slots with album snapshots of a group and tells the caller when a new
 * bind could show more. BindAccount walks the feeds, asks the m_snapshots cache for each file and
 * fills a slot when it gets a path; the outcome of a queued download comes back through
 * m_downloadSink. The two download handlers share m_dwGroupUin, m_bArrivedSinceBind and m_picSink
 * with BindAccount, and NotifyWhenDrained decides when the sink is called. Each filled slot
 * carries its own click address as item data, which OnClickImage reads back.
 */
#include "GroupTips/GroupAlbumTipCtrl.h"

#include "Frame/BundleString.h"
#include "Frame/GroupHelpers.h"
#include "Frame/KwLog.h"
#include "Frame/LogMask.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/RecordFields.h"
#include "Frame/Result.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "Frame/VuEventListenerHelper.h"
#include "GroupTips/GroupTipsJumpUrl.h"
#include "GroupTips/TipCtrlRows.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/FmtString.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/UtilVu.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupAlbumTipCtrl, CGroupAlbumTipCtrl);

namespace {

using kw::ComPtr;

constexpr int kImageCount = 5;
constexpr DWORD kCleanDays = 30;
const char16_t* const kImageNames[kImageCount] = {u"image1", u"image2", u"image3", u"image4", u"image5"};

bool IsAlbumPhotoType(const CKwStringW& type) { return type == u"up" || type == u"upn" || type == u"ci"; }

}  // namespace

CGroupAlbumTipCtrl::CGroupAlbumTipCtrl()
    : CVuDelegatingBase(IGroupTipInternalCtrl::iid), m_snapshots((PathKeyGlobalSysMisc() + u"\\GroupAlbumSnapshot").GetString()) {
  m_downloadSink->SetOnFileDownloadSucc(&CGroupAlbumTipCtrl::OnSnapshotDownloadSucc);
  // A queue that ends in a failure still has to tell the binder about the snapshots that did come.
  m_downloadSink->SetOnFileDownloadFailed(&CGroupAlbumTipCtrl::OnSnapshotDownloadFailed);
}

CGroupAlbumTipCtrl::~CGroupAlbumTipCtrl() {
  // Queued downloads may still hold the adapter: they must reach no handler from here on.
  m_downloadSink.ClearHandlers();
  m_snapshots.CleanExpiredFiles(kCleanDays);
  m_picSink = nullptr;
  m_downloadSink.Detach();
}

HRESULT CGroupAlbumTipCtrl::Create(IVuElement* parent, DWORD) {
  const CKwStringW path = PathKeyPlatformDuml() + u"GroupTips\\GroupTips.xml|GroupAlbum_Ctrl";
  RETURN_HR_IF_FAILED(E_FAIL, InitVuElementByDuml(path.GetString(), GetInner(), parent, nullptr, 0));
  IVuElement* self = GetElementObject();
  // One handler serves all five slots: the listener passes the clicked element, and the element
  // carries its address.
  for (const char16_t* name : kImageNames)
    m_vuEvents.AddListenerWithInfoByName(self, name, kVuEventClick, &CGroupAlbumTipCtrl::OnClickImage);
  KW_LOG_TEXT(u"CGroupAlbumTipCtrl::Create", LogLevel::Info, LogTag::GroupTips, u"CGroupAlbumTipCtrl::Create ok");
  return S_OK;
}

HRESULT CGroupAlbumTipCtrl::BindAccount(DWORD dwGroupUin, DWORD* pdwLatest, DWORD dwSinceTime, IPicDownloadSink* pSink) {
  KW_LOG_FORMAT(u"CGroupAlbumTipCtrl::BindAccount", LogLevel::Info, LogTag::GroupTips,
                u"CGroupAlbumTipCtrl::BindAccount(%lu)", Util::Group::GetCodeByUin(dwGroupUin));
  // A group number of 0 is refused before any state changes, because OnSnapshotDownloadSucc takes
  // 0 to mean a record without a group.
  if (dwGroupUin == 0) return E_INVALIDARG;
  m_dwGroupUin = dwGroupUin;
  m_picSink = pSink;
  // Cleared before the loop below queues anything, so an arrival for this bind is not wiped out
  // and one noted under an earlier bind no longer counts.
  m_bArrivedSinceBind = false;

  IVuElement* self = GetElementObject();
  ComPtr<IVuPanel> panel;
  if (!GetElementByName(self, CKwBSTR(u"sp_AlbumShow"), panel.put())) return E_FAIL;
  ComPtr<IVuImage> images[kImageCount];
  for (int i = 0; i < kImageCount; ++i) GetElementByName(self, CKwBSTR(kImageNames[i]), images[i].put());
  for (auto& image : images) {
    if (!image) {
      LogTipElementMissing(TIP_LOG_SITE(u"CGroupAlbumTipCtrl::BindAccount"));
      return E_FAIL;
    }
    // Slots are hidden before the feeds are read, so a shorter list or a failed lookup leaves no
    // old pictures on show.
    image->SetHidden(TRUE);
  }

  ComPtr<IKwArray> feeds;
  RETURN_HR_IF_FAILED(E_FAIL, GetTipFeeds(dwGroupUin, GroupFeedCategory::Album, feeds.put()));

  panel->BeginAddChildren();
  const long count =
      CountTipFeeds(feeds.get(), TIP_LOG_SITE(u"CGroupAlbumTipCtrl::BindAccount"), u"Group Album Feeds num: %u");
  int shown = 0;
  DWORD firstTime = 0;
  // The count in shown is of filled slots, not feeds: if feed 0 has no cached file and feed 1 has
  // one, feed 1 goes into image1. The loop ends once five slots are filled, so later feeds are
  // neither shown nor queued.
  for (long i = 0; i < count && shown < kImageCount; ++i) {
    ComPtr<IKwData> item;
    if (FAILED(feeds->GetData(i, item.put())) || !item) continue;
    if (!IsAlbumPhotoType(Field::Str(item.get(), u"type"))) continue;
    const DWORD timestamp = Field::DWord(item.get(), u"timestamp");
    // Keeps feeds strictly newer than the caller's limit: with dwSinceTime 100, timestamps 130 and
    // 101 pass and 100 does not.
    if (timestamp <= dwSinceTime) continue;

    const CKwStringW snapshot = Field::Str(item.get(), u"snapshot_url");
    CKwStringW path;
    // A feed names any address: only web pictures are fetched.
    if (IsServerAddressAllowed(snapshot.View())) {
      ComPtr<IKwData> context;
      if (Util::Data::CreateKwData(context.put()) && context) context->SetDWord(u"dwGroupUin", dwGroupUin);
      path = m_snapshots.GetFile(snapshot.GetString(), TRUE, TRUE, m_downloadSink.GetInterface(), context.get());
    }
    KW_LOG_FORMAT(u"CGroupAlbumTipCtrl::BindAccount", LogLevel::Info, LogTag::GroupTips,
                  u"Group Album SnapshotUrl[%s] FilePath[%s]", snapshot, path);
    // An empty path means a refused address or a file the cache can't give yet; either way the
    // slot stays free for the next feed.
    if (path.IsEmpty()) continue;

    CKwStringW member =
        GetGroupMemberShowName(dwGroupUin, Field::DWord(item.get(), u"uin"), Field::Str(item.get(), u"membname"));
    member += u"\r\n";
    CKwStringW album = Field::Str(item.get(), u"albumtitle");
    album += u"\r\n";
    CFmtString tip;
    tip.PropertyStr(u"MEMB", member.GetString());
    tip.PropertyStr(u"ALBUM", album.GetString());
    tip.PropertyStr(u"PHOTO", Field::Str(item.get(), u"phototitle").GetString());
    const CKwStringW tipText = tip.DoFormat(LoadBundleString(u"IDS_GROUP_ALBUM_TIPS"));
    const CKwStringW jump = BuildJumpFromTipsUrl(dwGroupUin, Field::Str(item.get(), u"url"));

    ComPtr<IKwData> click;
    if (!Util::Data::CreateKwData(click.put()) || !click) continue;
    click->SetStr(u"url", jump.GetString());

    IVuImage* image = images[shown].get();
    image->SetImageFile(CKwBSTR(path));
    image->SetTip(CKwBSTR(tipText));
    image->SetItemData(click.get());
    image->SetHidden(FALSE);
    // The first shown snapshot dates the page. No maximum is taken, so the result relies on the
    // order of the feeds.
    if (firstTime == 0) firstTime = timestamp;
    ++shown;
  }
  panel->EndAddChildren();

  // Written even when nothing is shown, and then it is 0.
  if (pdwLatest) *pdwLatest = firstTime;
  if (shown == 0) return S_FALSE;
  self->Layout();
  self->Redraw(0);
  return S_OK;
}

HRESULT CGroupAlbumTipCtrl::GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) {
  return GetTipDesiredSize(GetElementObject(), u"sp_AlbumShow", cx, cy, size);
}

HRESULT CGroupAlbumTipCtrl::OnClickImage(DWORD, IUnknown* element, IKwData*) {
  if (!element) return S_OK;
  ComPtr<IVuImage> image;
  ComPtr<IKwData> click;
  if (FAILED(element->QueryInterface(IVuImage::iid, image.put_void())) || !image) return S_OK;
  if (FAILED(image->GetItemData(click.put())) || !click) return S_OK;
  const CKwStringW url = Field::Str(click.get(), u"url");
  KW_LOG_FORMAT(u"CGroupAlbumTipCtrl::OnClickImage", LogLevel::Info, LogTag::GroupTips,
                u"CGroupAlbumTipCtrl::OnClickImage(%s)", MaskSecretsForLog(url));
  if (!url.IsEmpty()) OpenServerAddress(url, 0, u"", AddressCarries::Sign);
  return S_OK;
}

// Suppose two snapshots of the bound group are queued. The first arrives with waitingCount 1: the
// flag is set but nothing is sent. The second fails with waitingCount 0: the sink is called once,
// with an empty path. Had both failed, the flag would be unset and the sink would not be called.
void CGroupAlbumTipCtrl::NotifyWhenDrained(BSTR path, DWORD waitingCount, IKwData* context) {
  if (waitingCount != 0 || !m_bArrivedSinceBind || !m_picSink) return;
  m_bArrivedSinceBind = false;
  // The sink may bind again, and so replace itself: keep it alive through the call.
  ComPtr<IPicDownloadSink> sink = m_picSink;
  sink->OnPicDownloadSucc(m_dwGroupUin, path, context);
}

HRESULT CGroupAlbumTipCtrl::OnSnapshotDownloadSucc(BSTR, BSTR path, BOOL, DWORD waitingCount, IUnknown* context) {
  if (!context) return 0;
  ComPtr<IKwData> record;
  if (FAILED(context->QueryInterface(IKwData::iid, record.put_void())) || !record) return 0;
  const DWORD group = Field::DWord(record.get(), u"dwGroupUin");
  // A snapshot of a group bound earlier does not set the flag, yet it may be the last in the
  // queue, so NotifyWhenDrained runs either way.
  if (group != 0 && group == m_dwGroupUin) m_bArrivedSinceBind = true;
  NotifyWhenDrained(path, waitingCount, record.get());
  return 0;
}

HRESULT CGroupAlbumTipCtrl::OnSnapshotDownloadFailed(BSTR, DWORD, DWORD waitingCount, IUnknown* context) {
  ComPtr<IKwData> record;
  // Without a usable context the record stays null, and the picture sink then gets a null context.
  if (context) context->QueryInterface(IKwData::iid, record.put_void());
  NotifyWhenDrained(CKwBSTR(u""), waitingCount, record.get());
  return 0;
}

/*
 * Turns a group's share feeds into at most three visible rows. Create builds the element tree from
 * the markup and attaches one shared click handler to the file labels. BindAccount has to come
 * after it, because it looks up the panel and the rows by name in that tree. A bind hides the rows
 * first, then fills them from the top with the feeds that pass the type and time filters. The
 * group of a bind that showed something is remembered, and the click handler builds its address
 * from it.
 */
#include "GroupTips/GroupShareTipCtrl.h"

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
#include "GroupTips/GroupTipsJumpUrl.h"
#include "GroupTips/TipCtrlRows.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/FmtString.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/UtilVu.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupShareTipCtrl, CGroupShareTipCtrl);

namespace {

using kw::ComPtr;

constexpr int kRowCount = 3;
constexpr DWORD kClick = 1;
constexpr DWORD kExpireDays = 30;
constexpr DWORD kShareOperText = 25;

}  // namespace

// Division drops the remainder and each limit already belongs to the larger unit: 1023 stays in
// bytes, 1536 gives 1 KB, 1048575 gives 1023 KB and 1048576 gives 1 MB.
CKwStringW FormatShareFileSize(INT64 bytes) {
  constexpr INT64 kKB = 1024, kMB = 1024 * kKB, kGB = 1024 * kMB;
  CKwStringW text;
  if (bytes < kKB)
    text.Format(u"%s byte(s)", Util::Convert::Int64ToStr(bytes));
  else if (bytes < kMB)
    text.Format(u"%I64d KB", bytes / kKB);
  else if (bytes < kGB)
    text.Format(u"%I64d MB", bytes / kMB);
  else
    text.Format(u"%I64d GB", bytes / kGB);
  return text;
}

CGroupShareTipCtrl::CGroupShareTipCtrl()
    : CVuDelegatingBase(IGroupTipInternalCtrl::iid), m_icons((PathKeyGlobalSysTemp() + u"\\FSI").GetString()) {
  m_icons.SetExpireDays(kExpireDays);
}

HRESULT CGroupShareTipCtrl::Create(IVuElement* parent, DWORD) {
  const CKwStringW path = PathKeyPlatformDuml() + u"GroupTips\\GroupTips.xml|GroupShare_Ctrl";
  RETURN_HR_IF_FAILED(E_FAIL, InitVuElementByDuml(path.GetString(), GetInner(), parent, nullptr, 0));
  IVuElement* self = GetElementObject();
  for (int n = 1; n <= kRowCount; ++n)
    m_vuEvents.AddListenerByName(self, TipRowName(u"file", n), kClick, &CGroupShareTipCtrl::OnClickFileUrl);
  KW_LOG_TEXT(u"CGroupShareTipCtrl::Create", LogLevel::Info, LogTag::GroupTips, u"CGroupShareTipCtrl::Create ok");
  return S_OK;
}

// Returns S_OK when at least one row is shown, S_FALSE when no feed passed the filters, and E_FAIL
// when an element or the feed list is not available. *pdwLatest is left untouched on E_FAIL and
// becomes 0 on S_FALSE.
HRESULT CGroupShareTipCtrl::BindAccount(DWORD dwGroupUin, DWORD* pdwLatest, DWORD dwSinceTime, IPicDownloadSink*) {
  KW_LOG_FORMAT(u"CGroupShareTipCtrl::BindAccount", LogLevel::Info, LogTag::GroupTips,
                u"CGroupShareTipCtrl::BindAccount(%lu)", Util::Group::GetCodeByUin(dwGroupUin));
  IVuElement* self = GetElementObject();
  ComPtr<IVuPanel> panel;
  if (!GetElementByName(self, CKwBSTR(u"sp_GroupShare"), panel.put())) return E_FAIL;

  struct Row {
    ComPtr<IVuPanel> line;
    ComPtr<IVuImage> img;
    ComPtr<IVuLabel> file;
  } rows[kRowCount];
  for (int n = 1; n <= kRowCount; ++n) {
    // Element names count rows from 1, the array from 0.
    Row& row = rows[n - 1];
    if (!FindTipRowElement(self, u"sp_line", n, row.line) || !FindTipRowElement(self, u"img", n, row.img) ||
        !FindTipRowElement(self, u"file", n, row.file)) {
      LogTipElementMissing(TIP_LOG_SITE(u"CGroupShareTipCtrl::BindAccount"));
      return E_FAIL;
    }
    // Hiding happens before the feeds are read, so rows of an earlier bind do not stay visible
    // when reading fails or fewer feeds arrive.
    row.line->SetHidden(TRUE);
  }

  ComPtr<IKwArray> feeds;
  RETURN_HR_IF_FAILED(E_FAIL, GetTipFeeds(dwGroupUin, GroupFeedCategory::Share, feeds.put()));

  // Paired with EndAddChildren after the loop; a return added in between would leave the panel in
  // its adding state.
  panel->BeginAddChildren();
  const long count =
      CountTipFeeds(feeds.get(), TIP_LOG_SITE(u"CGroupShareTipCtrl::BindAccount"), u"Group Share Feeds num: %u");
  int shown = 0;
  DWORD firstTime = 0;
  // i walks the feeds and shown counts filled rows, so a skipped feed leaves no gap between rows.
  for (long i = 0; i < count && shown < kRowCount; ++i) {
    ComPtr<IKwData> item;
    if (FAILED(feeds->GetData(i, item.put())) || !item) continue;
    if (Field::Str(item.get(), u"type") != u"su") continue;
    const DWORD timestamp = Field::DWord(item.get(), u"timestamp");
    // The limit itself is excluded. With dwSinceTime 100, feeds stamped 500, 100 and 400 fill two
    // rows, from 500 and 400. A timestamp of 0 never passes, whatever the limit.
    if (timestamp <= dwSinceTime) continue;

    const CKwStringW member =
        GetGroupMemberShowName(dwGroupUin, Field::DWord(item.get(), u"uin"), Field::Str(item.get(), u"membname"));
    const CKwStringW iconUrl = Field::Str(item.get(), u"fileIconUrl");
    const CKwStringW path =
        FetchTipPicture(m_icons, iconUrl, TIP_LOG_SITE(u"CGroupShareTipCtrl::BindAccount"),
                        u"Group File Share Icon Url[%s] FilePath[%s]", u"GroupTips\\DefaultShareFileTypeIcon.png");

    const CKwStringW fileName = Field::Str(item.get(), u"fileName");
    INT64 size = 0;
    item->GetInt64(u"fileSize", &size);
    CFmtString tip;
    tip.PropertyStr(u"MEMB", member.GetString());
    tip.PropertyStr(u"OPER", GetServiceText(kShareOperText).GetString());
    tip.PropertyStr(u"DATE", FormatDateText(timestamp, TRUE).GetString());
    tip.PropertyStr(u"FILE", fileName.GetString());
    tip.PropertyStr(u"SIZE", FormatShareFileSize(size).GetString());
    const CKwStringW tipText = tip.DoFormat(u"$MEMB$ $OPER$ $DATE$\r\n$FILE$ $SIZE$");

    Row& row = rows[shown];
    row.img->SetImageFile(CKwBSTR(path));
    row.file->SetText(CKwBSTR(fileName));
    row.file->SetTip(CKwBSTR(tipText));
    row.line->SetHidden(FALSE);
    row.line->Layout();
    // Takes the first accepted feed, not the largest timestamp, so the result depends on the order
    // of the list. 0 can mean "not set yet" because the filter above rejects a zero timestamp.
    if (firstTime == 0) firstTime = timestamp;
    ++shown;
  }
  if (pdwLatest) *pdwLatest = firstTime;
  panel->EndAddChildren();

  if (shown == 0) return S_FALSE;
  m_dwGroupUin = dwGroupUin;
  self->Layout();
  self->Redraw(0);
  return S_OK;
}

HRESULT CGroupShareTipCtrl::GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) {
  return GetTipDesiredSize(GetElementObject(), u"sp_GroupShare", cx, cy, size);
}

HRESULT CGroupShareTipCtrl::OnClickFileUrl(IKwData*) {
  // Every row opens the group's shared-file page, whichever file was clicked.
  const CKwStringW url = BuildJumpFromTipsUrl(m_dwGroupUin, CKwStringW(u"share"));
  // The address carries the user's sign, so it is masked before it reaches the log.
  KW_LOG_FORMAT(u"CGroupShareTipCtrl::OnClickFileUrl", LogLevel::Info, LogTag::GroupTips,
                u"CGroupShareTipCtrl::OnClickFileUrl(%s)", MaskSecretsForLog(url));
  if (!url.IsEmpty()) OpenServerAddress(url, 0, u"", AddressCarries::Sign);
  return S_OK;
}

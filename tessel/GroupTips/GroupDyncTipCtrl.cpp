/*
 * Lists the first feeds of a group that it knows how to word, in three fixed rows whose titles
 * open a web page. The kFormatters table says how each feed type reads, Format turns one record
 * into icon, title and tip, and BindAccount puts these into the row elements that Create built.
 * BindAccount also stores each row's address in m_rowLinks under the same index, and the three
 * click handlers pass their index to OpenRowLink to open it.
 */
#include "GroupTips/GroupDyncTipCtrl.h"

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
#include "GroupTips/GroupTipsJumpUrl.h"
#include "GroupTips/TipCtrlRows.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/FmtString.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/UtilVu.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupDyncTipCtrl, CGroupDyncTipCtrl);

namespace {

using kw::ComPtr;

constexpr int kRowCount = 3;
constexpr DWORD kClick = 1;
const char16_t* const kTitleNames[kRowCount] = {u"title1", u"title2", u"title3"};
constexpr const char16_t* kStandardTip = u"$MEMB$ $OPER$ $DATE$\r\n$CONTENT$";

struct RowText {
  CKwStringW icon;
  CKwStringW title;
  CKwStringW tip;
};

// How a kind of feed reads in a row: its icon, where its title comes from and its action words.
enum class TitleFrom { Key, OperKey };
// A new feed type takes one table line if the standard tip suits it; ca and cb have their own
// branches in Format because their tips use further fields.
struct Formatter {
  const char16_t* type;
  const char16_t* icon;
  TitleFrom titleFrom;
  const char16_t* titleKey;  // the title, or the CONTENT of "$OPER$: $CONTENT$"
  DWORD operText;            // dictionary entry of the action words; 0 for none
};

// Matched in this order, exactly.
constexpr Formatter kFormatters[] = {
    {u"cp", u"GroupTips\\album.png", TitleFrom::Key, u"content", 4},
    {u"cpn", u"GroupTips\\album.png", TitleFrom::Key, u"content", 4},
    {u"cb", u"GroupTips\\bbs.png", TitleFrom::Key, u"title", 1},
    {u"rb", u"GroupTips\\bbs.png", TitleFrom::Key, u"content", 2},
    {u"ca", u"GroupTips\\activity.png", TitleFrom::Key, u"activityName", 0},
    {u"ja", u"GroupTips\\activity.png", TitleFrom::OperKey, u"activityName", 19},
    {u"ba", u"GroupTips\\activity.png", TitleFrom::Key, u"content", 27},
    {u"sd", u"GroupTips\\share.png", TitleFrom::OperKey, u"fileName", 26},
    {u"im", u"GroupTips\\impress.png", TitleFrom::Key, u"impress", 24},
    {u"si", u"GroupTips\\sign.png", TitleFrom::Key, u"sign", 23},
    {u"ct", u"MsgMgr\\GroupRefinedMsg.png", TitleFrom::Key, u"msg", 21},
    {u"cu", u"MsgMgr\\GroupRefinedMsg.png", TitleFrom::Key, u"msg", 22},
};

// The result points into the static table, so it stays valid and must not be freed. Whole strings
// are compared: cpn finds the second entry, not cp. An unlisted type gives null, and BindAccount
// then skips the feed.
const Formatter* FindFormatter(const CKwStringW& type) {
  for (const Formatter& f : kFormatters)
    if (type == f.type) return &f;
  return nullptr;
}

// For sd with fileName plan.doc and action words W, the title becomes "W: plan.doc", while the tip
// has member, W and date on its first line and plan.doc on the second. For cp the title is the
// bare content field.
RowText Format(const Formatter& f, DWORD groupUin, IKwData* item) {
  RowText out;
  out.icon = PathKeyPlatformRes() + f.icon;
  const CKwStringW member = GetGroupMemberShowName(groupUin, Field::DWord(item, u"uin"), Field::Str(item, u"membname"));
  const CKwStringW date = FormatDateText(Field::DWord(item, u"timestamp"), TRUE);
  const CKwStringW oper = f.operText ? GetServiceText(f.operText) : CKwStringW();
  const CKwStringW value = Field::Str(item, f.titleKey);
  if (f.titleFrom == TitleFrom::OperKey) {
    CFmtString title;
    title.PropertyStr(u"OPER", oper.GetString());
    title.PropertyStr(u"CONTENT", value.GetString());
    out.title = title.DoFormat(u"$OPER$: $CONTENT$");
  } else {
    out.title = value;
  }

  CFmtString tip;
  tip.PropertyStr(u"MEMB", member.GetString());
  tip.PropertyStr(u"DATE", date.GetString());
  const CKwStringW type(f.type);
  // The table entry of ca has 0 for its action words, so this branch leaves before OPER is set.
  // Its template comes from the bundle and is filled with the activity's name, times and place.
  if (type == u"ca") {
    tip.PropertyStr(u"ACTNAME", value.GetString());
    tip.PropertyStr(u"START", FormatDateText(Field::DWord(item, u"startTime"), TRUE).GetString());
    tip.PropertyStr(u"END", FormatDateText(Field::DWord(item, u"endTime"), TRUE).GetString());
    tip.PropertyStr(u"ADDR", Field::Str(item, u"activityAddress").GetString());
    out.tip = tip.DoFormat(LoadBundleString(u"IDS_GROUP_ACTIVITY_CREATE_TOOLTIPS"));
    return out;
  }
  tip.PropertyStr(u"OPER", oper.GetString());
  if (type == u"cb") {
    const CKwStringW content = Field::Str(item, u"content");
    tip.PropertyStr(u"TITLE", out.title.GetString());
    tip.PropertyStr(u"CONTENT", content.GetString());
    // A cb record without content uses the shorter template, as the longer one would end in an
    // empty line.
    out.tip = tip.DoFormat(content.IsEmpty() ? u"$MEMB$ $OPER$ $DATE$\r\n$TITLE$"
                                              : u"$MEMB$ $OPER$ $DATE$\r\n$TITLE$\r\n$CONTENT$");
    return out;
  }
  // "ja" and "sd" show the bare value in the tip, not the "OPER: value" title.
  tip.PropertyStr(u"CONTENT", (f.titleFrom == TitleFrom::OperKey ? value : out.title).GetString());
  out.tip = tip.DoFormat(kStandardTip);
  return out;
}

}  // namespace

CGroupDyncTipCtrl::CGroupDyncTipCtrl() : CVuDelegatingBase(IGroupTipInternalCtrl::iid) {}

HRESULT CGroupDyncTipCtrl::Create(IVuElement* parent, DWORD) {
  const CKwStringW path = PathKeyPlatformDuml() + u"GroupTips\\GroupTips.xml|GroupDync_Ctrl";
  RETURN_HR_IF_FAILED(E_FAIL, InitVuElementByDuml(path.GetString(), GetInner(), parent, nullptr, 0));
  IVuElement* self = GetElementObject();
  // These listeners do not pass the clicked element, so each title needs its own handler to know
  // its row.
  m_vuEvents.AddListenerByName(self, kTitleNames[0], kClick, &CGroupDyncTipCtrl::OnClickTitle1Url);
  m_vuEvents.AddListenerByName(self, kTitleNames[1], kClick, &CGroupDyncTipCtrl::OnClickTitle2Url);
  m_vuEvents.AddListenerByName(self, kTitleNames[2], kClick, &CGroupDyncTipCtrl::OnClickTitle3Url);
  KW_LOG_TEXT(u"CGroupDyncTipCtrl::Create", LogLevel::Info, LogTag::GroupTips, u"CGroupDyncTipCtrl::Create ok");
  return S_OK;
}

HRESULT CGroupDyncTipCtrl::BindAccount(DWORD dwGroupUin, DWORD* pdwLatest, DWORD, IPicDownloadSink*) {
  KW_LOG_FORMAT(u"CGroupDyncTipCtrl::BindAccount", LogLevel::Info, LogTag::GroupTips,
                u"CGroupDyncTipCtrl::BindAccount(%lu)", Util::Group::GetCodeByUin(dwGroupUin));
  IVuElement* self = GetElementObject();
  ComPtr<IVuPanel> panel;
  if (!GetElementByName(self, CKwBSTR(u"sp_GroupDync"), panel.put())) return E_FAIL;

  struct Row {
    ComPtr<IVuPanel> line;
    ComPtr<IVuImage> img;
    ComPtr<IVuLabel> name;
    ComPtr<IVuElement> frame;
    ComPtr<IVuLabel> title;
  } rows[kRowCount];
  // Element names are numbered from 1, while rows and m_rowLinks count from 0, hence the n - 1.
  for (int n = 1; n <= kRowCount; ++n) {
    Row& row = rows[n - 1];
    if (!FindTipRowElement(self, u"sp_line", n, row.line) || !FindTipRowElement(self, u"img", n, row.img) ||
        !FindTipRowElement(self, u"name", n, row.name) || !FindTipRowElement(self, u"frmTitle", n, row.frame) ||
        !FindTipRowElement(self, u"title", n, row.title)) {
      LogTipElementMissing(TIP_LOG_SITE(u"CGroupDyncTipCtrl::BindAccount"));
      return E_FAIL;
    }
    // All rows are found and hidden before the feeds are read, so a short list shows no rows left
    // from the last bind.
    row.line->SetHidden(TRUE);
  }

  ComPtr<IKwArray> feeds;
  RETURN_HR_IF_FAILED(E_FAIL, GetTipFeeds(dwGroupUin, GroupFeedCategory::All, feeds.put()));

  panel->BeginAddChildren();
  const long count =
      CountTipFeeds(feeds.get(), TIP_LOG_SITE(u"CGroupDyncTipCtrl::BindAccount"), u"Group Dync Feeds num: %u");
  int r = 0;
  // Take ca at 50, cb at 90 and cp at 80: row 0 is passed over, row 1 sets latest to 90, and row 2
  // finds it set. A ca in a later row counts like any other type. If a ca in row 0 is the sole
  // row, *pdwLatest is not written and keeps the caller's value.
  DWORD latest = 0;
  // Here i counts feeds and r counts filled rows: with types cp, an unlisted one and cb, rows 0
  // and 1 get feeds 0 and 2.
  for (long i = 0; i < count && r < kRowCount; ++i) {
    ComPtr<IKwData> item;
    if (FAILED(feeds->GetData(i, item.put())) || !item) continue;
    const CKwStringW type = Field::Str(item.get(), u"type");
    const Formatter* formatter = FindFormatter(type);
    if (!formatter) continue;
    const RowText text = Format(*formatter, dwGroupUin, item.get());
    const CKwStringW member =
        GetGroupMemberShowName(dwGroupUin, Field::DWord(item.get(), u"uin"), Field::Str(item.get(), u"membname"));
    m_rowLinks[r] = BuildJumpFromTipsUrl(dwGroupUin, Field::Str(item.get(), u"url"));

    Row& row = rows[r];
    row.img->SetImageFile(CKwBSTR(text.icon));
    row.name->SetText(CKwBSTR(member));
    row.title->SetText(CKwBSTR(text.title));
    row.title->SetTip(CKwBSTR(text.tip));
    row.line->SetHidden(FALSE);
    row.line->Redraw(0);
    row.frame->Layout();
    row.frame->Redraw(0);
    // The row is made visible and its frame laid out before the size is read, so the title's width
    // limit comes from the frame as this row shows it.
    SIZE frameSize{};
    row.frame->GetSize(&frameSize);
    row.title->SetWidthLimit(frameSize.cx);
    // An activity in the first row is pinned there whatever its age: it does not date the page.
    if (latest == 0 && !(r == 0 && type == u"ca")) {
      latest = Field::DWord(item.get(), u"timestamp");
      if (pdwLatest) *pdwLatest = latest;
    }
    ++r;
  }
  // The loop has no return, so each BeginAddChildren gets its EndAddChildren; an early exit added
  // above would break the pair.
  panel->EndAddChildren();

  if (r == 0) return S_FALSE;
  self->Layout();
  self->Redraw(0);
  return S_OK;
}

HRESULT CGroupDyncTipCtrl::GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) {
  return GetTipDesiredSize(GetElementObject(), u"sp_GroupDync", cx, cy, size);
}

// The row must be 0 to 2, as it indexes m_rowLinks and both arrays here unchecked. Each row logs
// under its own handler's name with the address masked, while the unmasked one is opened. An empty
// address is logged and goes no further.
void CGroupDyncTipCtrl::OpenRowLink(int row) {
  static const char16_t* const kFunctions[kRowCount] = {u"CGroupDyncTipCtrl::OnClickTitle1Url",
                                                        u"CGroupDyncTipCtrl::OnClickTitle2Url",
                                                        u"CGroupDyncTipCtrl::OnClickTitle3Url"};
  static const char16_t* const kFormats[kRowCount] = {u"CGroupDyncTipCtrl::OnClickTitle1Url(%s)",
                                                      u"CGroupDyncTipCtrl::OnClickTitle2Url(%s)",
                                                      u"CGroupDyncTipCtrl::OnClickTitle3Url(%s)"};
  const CKwStringW& url = m_rowLinks[row];
  KW_LOG_FORMAT(kFunctions[row], LogLevel::Info, LogTag::GroupTips, kFormats[row], MaskSecretsForLog(url));
  if (!url.IsEmpty()) OpenServerAddress(url, 0, u"", AddressCarries::Sign);
}

HRESULT CGroupDyncTipCtrl::OnClickTitle1Url(IKwData*) {
  OpenRowLink(0);
  return S_OK;
}
HRESULT CGroupDyncTipCtrl::OnClickTitle2Url(IKwData*) {
  OpenRowLink(1);
  return S_OK;
}
HRESULT CGroupDyncTipCtrl::OnClickTitle3Url(IKwData*) {
  OpenRowLink(2);
  return S_OK;
}

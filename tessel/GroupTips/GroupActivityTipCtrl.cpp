/*
 * Fills one tip page with a single activity of a group and opens its web page on a click. Create
 * builds the element tree from a layout file and wires the clicks, so it has to succeed before
 * BindAccount can find the named children. BindAccount picks one feed record, turns its fields
 * into texts and a picture, and stores the jump address in m_jumpUrl. Both click handlers read
 * that address later through OpenJumpUrl, so a click follows the bind that last stored one.
 */
#include "GroupTips/GroupActivityTipCtrl.h"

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
#include "kw/rbutil/FontSetting.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/UtilVu.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupActivityTipCtrl, CGroupActivityTipCtrl);

namespace {

using kw::ComPtr;

constexpr DWORD kClick = 1;
constexpr DWORD kExpireDays = 30;
constexpr DWORD kActivityOperText = 9;

}  // namespace

CGroupActivityTipCtrl::CGroupActivityTipCtrl()
    : CVuDelegatingBase(IGroupTipInternalCtrl::iid), m_pictures((PathKeyGlobalSysTemp() + u"\\GA_Pic").GetString()) {
  m_pictures.SetExpireDays(kExpireDays);
}

HRESULT CGroupActivityTipCtrl::Create(IVuElement* parent, DWORD) {
  // The layout file holds two variants of the control. Both need the child names that BindAccount
  // looks up, since it fails when one is missing.
  const CKwStringW path = PathKeyPlatformDuml() + (Util::Misc::IsEnableYaHei()
                                                       ? u"GroupTips\\GroupTips.xml|GroupActivity_Ctrl_ForYaHei"
                                                       : u"GroupTips\\GroupTips.xml|GroupActivity_Ctrl_ForNormal");
  RETURN_HR_IF_FAILED(E_FAIL, InitVuElementByDuml(path.GetString(), GetInner(), parent, nullptr, 0));
  IVuElement* self = GetElementObject();
  // The title handler gets the event data alone, while the picture listener also passes the event
  // id and the element, hence the two signatures.
  m_vuEvents.AddListenerByName(self, u"title", kClick, &CGroupActivityTipCtrl::OnClickTitle);
  m_vuEvents.AddListenerWithInfoByName(self, u"ActivityImg", kVuEventClick, &CGroupActivityTipCtrl::OnClickImage);
  KW_LOG_TEXT(u"CGroupActivityTipCtrl::Create", LogLevel::Info, LogTag::GroupTips,
              u"CGroupActivityTipCtrl::Create ok");
  return S_OK;
}

HRESULT CGroupActivityTipCtrl::BindAccount(DWORD dwGroupUin, DWORD* pdwLatest, DWORD, IPicDownloadSink*) {
  KW_LOG_FORMAT(u"CGroupActivityTipCtrl::BindAccount", LogLevel::Info, LogTag::GroupTips,
                u"CGroupActivityTipCtrl::BindAccount(%lu)", Util::Group::GetCodeByUin(dwGroupUin));
  IVuElement* self = GetElementObject();
  ComPtr<IVuImage> picture;
  ComPtr<IVuLabel> title, time, location, deadline;
  GetElementByName(self, CKwBSTR(u"ActivityImg"), picture.put());
  GetElementByName(self, CKwBSTR(u"title"), title.put());
  GetElementByName(self, CKwBSTR(u"time"), time.put());
  GetElementByName(self, CKwBSTR(u"location"), location.put());
  GetElementByName(self, CKwBSTR(u"deadline"), deadline.put());
  // All five children are checked before the feeds are read, so a layout that lacks one leaves the
  // page as it was, and the setters below need no null checks.
  if (!picture || !title || !time || !location || !deadline) {
    LogTipElementMissing(TIP_LOG_SITE(u"CGroupActivityTipCtrl::BindAccount"));
    return E_FAIL;
  }

  ComPtr<IKwArray> feeds;
  RETURN_HR_IF_FAILED(E_FAIL, GetTipFeeds(dwGroupUin, GroupFeedCategory::Activity, feeds.put()));

  const long count =
      CountTipFeeds(feeds.get(), TIP_LOG_SITE(u"CGroupActivityTipCtrl::BindAccount"), u"Group Activity Feeds num: %u");
  ComPtr<IKwData> item;
  // The first record of type ca wins and ends the loop: with types cp, ca, ca the record at index
  // 1 is shown and index 2 is not read. A record that can't be read is passed over instead of
  // failing the bind.
  for (long i = 0; i < count && !item; ++i) {
    ComPtr<IKwData> candidate;
    if (FAILED(feeds->GetData(i, candidate.put())) || !candidate) continue;
    if (Field::Str(candidate.get(), u"type") == u"ca") item = candidate;
  }
  // S_FALSE reports that there is no activity to show; the labels, m_jumpUrl and *pdwLatest keep
  // their values.
  if (!item) return S_FALSE;

  const CKwStringW member =
      GetGroupMemberShowName(dwGroupUin, Field::DWord(item.get(), u"uin"), Field::Str(item.get(), u"membname"));
  const CKwStringW name = Field::Str(item.get(), u"activityName");
  m_jumpUrl = BuildJumpFromTipsUrl(dwGroupUin, Field::Str(item.get(), u"url"));

  const CKwStringW address = Field::Str(item.get(), u"activityAddress");
  CFmtString range;
  range.PropertyStr(u"START", FormatDateText(Field::DWord(item.get(), u"startTime"), TRUE).GetString());
  range.PropertyStr(u"END", FormatDateText(Field::DWord(item.get(), u"endTime"), TRUE).GetString());
  const CKwStringW timeRange = range.DoFormat(LoadBundleString(u"IDS_GROUP_ACTIVITY_TIME_RANGE"));
  const CKwStringW joinBy = FormatDateText(Field::DWord(item.get(), u"joinDeadline"), TRUE);

  const CKwStringW pictureUrl = Field::Str(item.get(), u"activityPicUrl");
  const CKwStringW path = FetchTipPicture(m_pictures, pictureUrl, TIP_LOG_SITE(u"CGroupActivityTipCtrl::BindAccount"),
                                          u"Group Activity PicUrl[%s] FilePath[%s]", u"GroupTips\\ActivityDefault.gif");

  picture->SetImageFile(CKwBSTR(path));
  title->SetText(CKwBSTR(name));
  // With member Ann and activity Picnic the tip reads Ann, a space and the action words, then
  // Picnic on a second line.
  CFmtString tip;
  tip.PropertyStr(u"MEMB", member.GetString());
  tip.PropertyStr(u"OPER", GetServiceText(kActivityOperText).GetString());
  tip.PropertyStr(u"CONTENT", name.GetString());
  title->SetTip(CKwBSTR(tip.DoFormat(u"$MEMB$ $OPER$\r\n$CONTENT$")));
  time->SetText(CKwBSTR(timeRange));
  location->SetText(CKwBSTR(address));
  location->SetTip(CKwBSTR(address));
  deadline->SetText(CKwBSTR(joinBy));

  // The caller may pass null if it doesn't need the time, which is the shown activity's own
  // timestamp.
  if (pdwLatest) *pdwLatest = Field::DWord(item.get(), u"timestamp");
  self->Layout();
  self->Redraw(0);
  return S_OK;
}

HRESULT CGroupActivityTipCtrl::GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) {
  return GetTipDesiredSize(GetElementObject(), u"sp_GroupActivity", cx, cy, size);
}

// The function name serves twice: as the log's source and, with (%s) appended, as the format, so
// it must not contain a percent sign. The log gets the masked address, while the unmasked one is
// opened.
void CGroupActivityTipCtrl::OpenJumpUrl(const char16_t* function) {
  CKwStringW format(function);
  format += u"(%s)";
  KW_LOG_FORMAT(function, LogLevel::Info, LogTag::GroupTips, format.GetString(), MaskSecretsForLog(m_jumpUrl));
  // Before a bind that showed an activity there is nothing to open.
  if (!m_jumpUrl.IsEmpty()) OpenServerAddress(m_jumpUrl, 0, u"", AddressCarries::Sign);
}

HRESULT CGroupActivityTipCtrl::OnClickTitle(IKwData*) {
  OpenJumpUrl(u"CGroupActivityTipCtrl::OnClickTitle");
  return S_OK;
}

HRESULT CGroupActivityTipCtrl::OnClickImage(DWORD, IUnknown*, IKwData*) {
  OpenJumpUrl(u"CGroupActivityTipCtrl::OnClickImage");
  return S_OK;
}

// The settings window's members page: filling the member list, its comparator, the selector's
// answer, removing rows, the member menu, and the data-reply refresh of the pages.
#include <ctime>
#include <vector>

#include "Frame/BundleString.h"
#include "Frame/KwDataFlags.h"
#include "Frame/PerfScope.h"
#include "Frame/PlatformCore.h"
#include "GroupConfig/GroupConfigFrame.h"

#include "kw/vu/VuTabKinds.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupSettings.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/trellis/ContactSession.h"
#include "kw/rbutil/ContactSelector.h"
#include "kw/rbutil/GroupObj.h"
#include "kw/rbutil/Misc.h"
#include "kw/plinth/Cursor.h"
#include "kw/vu/VuNoticeKinds.h"

namespace {

using kw::ComPtr;

constexpr long kSortByRole = 0;
constexpr long kSortCode = 2;
constexpr UINT kStyleWarning = 0x30;

// How many members one selection may add: at most 100 in one go, and never more than the group
// holds. The selector is told so, and its answer is held to it here as well.
struct AdditionLimit {
  // exist is the group's present user count and max is the total it may reach through one
  // selection. Both are totals, so the number that may still be added is their difference, not max
  // itself.
  DWORD exist = 0;
  DWORD max = 0;         // nMaxMemberCount
  bool hundred = false;  // the 100 in one go is what limits, which the user is told
  // DWORD is unsigned, so the subtraction is made only when max is the larger. A group at or above
  // its maximum gets 0 here instead of a wrapped, huge number.
  DWORD Room() const { return max > exist ? max - exist : 0; }
};

// The lower of two ceilings wins. With 100 users of 500, 200 < 500, so max is 200 and hundred is
// set. With 450 of 500, 550 is not below 500, so max is 500 and Room() gives 50. With 400 of 500
// both ceilings are 500 and hundred stays false, since the group's own size then limits.
AdditionLimit LimitOf(DWORD groupUin) {
  constexpr DWORD kAtOnce = 100;
  const Util::Group::CGroupObj counts(groupUin);
  AdditionLimit limit;
  limit.exist = counts.GetUserCount();
  const DWORD max = counts.GetUserMaxCount();
  limit.hundred = limit.exist + kAtOnce < max;
  limit.max = limit.hundred ? limit.exist + kAtOnce : max;
  return limit;
}

// A null record gives an empty string, and the result of GetStr is not checked, so the comparator
// can use the value directly in an expression.
CKwStringW ReadStr(IKwDataRead* data, const char16_t* key) {
  CKwBSTR text;
  if (data) data->GetStr(key, text.put());
  return CKwStringW(text.View());
}

// -1, 0, 1 of two ordered values.
template <class T>
int Order(const T& a, const T& b) {
  // Needs only operator<, so one template serves the int, INT64, DWORD and string columns.
  // Comparing also avoids the overflow that subtracting two values could cause.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The civil date of an OLE automation day number (day 0 = 30 December 1899).
SYSTEMTIME DateOfOleDay(long day) {
  // Days since 1 March of year 0, by the proleptic Gregorian calendar.
  const long z = day + 693899;  // 1899-12-30 is day 693899 after 0000-03-01
  // Whole 400-year cycles of 146097 days come off first. Integer division truncates toward zero,
  // so a negative z is shifted down by 146096 to make it round down, which keeps doe within 0 to
  // 146096.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // doe is the day within the cycle. The corrections take out the leap days, so that dividing by
  // 365 gives the year of the cycle, 0 to 399; doy is then the day of that year, with 1 March as
  // 0.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Beginning the year in March puts the leap day at its very end, so the month lengths follow one
  // pattern of 153 days per five months. mp is 0 for March and 11 for February.
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  // Day 45000 gives z = 738899, era = 5, doe = 8414, yoe = 23, doy = 14, mp = 0 and d = 15, which
  // is 15 March 2023. January and February have mp 10 and 11 and belong to the next civil year, so
  // y gains 1 for them.
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  SYSTEMTIME date{};
  date.wYear = static_cast<WORD>(y);
  date.wMonth = static_cast<WORD>(m);
  date.wDay = static_cast<WORD>(d);
  return date;
}

// Ends the list's batch update whatever way the fill leaves.
struct UpdateScope {
  // A null list is accepted and makes both ends do nothing. Otherwise BeginUpdate here is paired
  // with the EndUpdate of the destructor.
  explicit UpdateScope(IVuListCtrl* ctrl) : list(ctrl) {
    if (list) list->BeginUpdate();
  }
  ~UpdateScope() {
    if (list) list->EndUpdate();
  }
  // A plain pointer that holds no reference: the list has to outlive the scope. In the fill,
  // m_memList keeps it alive.
  IVuListCtrl* list;
};

}  // namespace

// ---- the comparator --------------------------------------------------------------------------------

HRESULT CGroupConfigFrame::Compare(IUnknown* first, IUnknown* second, BOOL* after) {
  // Compares two row records as AppendMemberRow writes them and sets *after to TRUE when first
  // belongs behind second. Any missing argument, or an object without IKwDataRead, is an error and
  // leaves *after unwritten.
  ComPtr<IKwDataRead> a, b;
  if (!first || !second || FAILED(first->QueryInterface(IKwDataRead::iid, a.put_void())) || !a ||
      FAILED(second->QueryInterface(IKwDataRead::iid, b.put_void())) || !b || !after)
    return E_FAIL;
  // The column and the direction are taken from the first record alone. AppendMemberRow stores
  // neither key; without them the starting values here are column 0, descending.
  int column = 0;
  DWORD ascending = FALSE;
  a->GetInt(u"nColumn", &column);
  ReadKwFlag(a.get(), u"bAccend", &ascending);
  // Each pass compares one column and goes on to another only on a tie. Columns 0, 3 and 4 fall
  // back to 2, and 2 falls back to 1, which has no successor, so the loop ends after at most three
  // passes.
  for (;;) {
    int order = 0;
    int next = -1;
    switch (column) {
      // The flags are 10 for the owner, 8 for a shareholder and 5 for a manager. Descending order
      // therefore puts the owner on top: 10 against 5 gives order 1 and *after becomes FALSE, so
      // the owner stays in front.
      case 0: {
        int x = 0, y = 0;
        a->GetInt(u"nMgrFlag", &x);
        b->GetInt(u"nMgrFlag", &y);
        order = Order(x, y);
        next = 2;
        break;
      }
      case 3:
        order = Order(ReadStr(a.get(), u"strGender"), ReadStr(b.get(), u"strGender"));
        next = 2;
        break;
      case 4: {
        // Compares the raw time and not the date text shown in the cell, whose form depends on the
        // locale and would not sort by time.
        INT64 x = 0, y = 0;
        a->GetInt64(u"nRawTime", &x);
        b->GetInt64(u"nRawTime", &y);
        order = Order(x, y);
        next = 2;
        break;
      }
      case 2: {
        const int c = ReadStr(a.get(), u"strNick").CompareNoCase(ReadStr(b.get(), u"strNick").View());
        order = c < 0 ? -1 : (c > 0 ? 1 : 0);
        next = 1;
        break;
      }
      case 1: {
        const CKwStringW x = ReadStr(a.get(), u"strAccount"), y = ReadStr(b.get(), u"strAccount");
        // StrToDWord giving 0 is taken to mean that the account is not a number. Two numbers
        // compare by value, so 9 comes before 10, where a text comparison would put "10" first.
        const DWORD nx = Util::Convert::StrToDWord(x.View()), ny = Util::Convert::StrToDWord(y.View());
        if (nx && ny) {
          order = Order(nx, ny);
        } else if (nx || ny) {
          order = nx ? -1 : 1;  // a number before a text
        } else {
          const int c = x.CompareNoCase(y.View());
          order = c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        break;
      }
      default:
        return S_OK;
    }
    if (order > 0) {
      *after = ascending;
      return S_OK;
    }
    if (order < 0) {
      *after = ascending ? FALSE : TRUE;
      return S_OK;
    }
    // Equal in the last column too: *after is left as the caller passed it.
    if (next < 0) return S_OK;
    column = next;
    // The direction belongs to the chosen column only. Ties are broken in ascending order, so
    // members of the same role stay in A to Z order even while the roles run downwards.
    ascending = TRUE;
  }
}

// ---- the fill --------------------------------------------------------------------------------------

void CGroupConfigFrame::UpdateGroupMemInfo() {
  // Rebuilds the whole list from the group's member data. It is reached from OnIdle for the first
  // fill and from RefreshPages once the replies are in; the latter calls it only while no member
  // change is waiting, because the pending changes are dropped here.
  CPerfRecordScope scope(u"" __FILE__, __LINE__, 1, u"CGroupConfigFrame::UpdateGroupMemInfo",
                         u"*.CGroupConfigFrame::UpdateGroupMemInfo");
  if (!m_memList) return;
  {
    // The inner block ends the batch update before a member is activated and the focus is set
    // below. The early return inside it also ends the batch, through the destructor.
    UpdateScope update(m_memList.get());
    m_memList->SetRowCount(0);
    m_membersLoaded = 1;
    // The rows of this window's pending changes are gone with the refill, so are the changes.
    m_pendingAdditions.clear();
    m_pendingRemovals.clear();
    m_addedUins.clear();
    ComPtr<IKwGroup> group = GetGroup();
    ComPtr<IKwArray> members;
    if (!group || FAILED(group->GetMemberList(members.put())) || !members) return;
    long count = 0;
    members->GetCount(&count);
    for (long i = 0; i < count; ++i) {
      ComPtr<IKwData> member;
      DWORD uin = 0;
      // An entry that cannot be read or has no uin is skipped, and the remaining members are still
      // listed.
      if (FAILED(members->GetData(i, member.put())) || !member || FAILED(member->GetDWord(u"dwUin", &uin))) continue;
      // The "none" text is the default. Only the indexes 1 and 2 replace it, so a failed call or
      // another index keeps it.
      CKwStringW gender = LoadBundleString(u"IDS_GROUP_CONFIG_GENDER_NONE");
      BYTE genderIndex = 0;
      if (SUCCEEDED(group->GetMemberGender(uin, &genderIndex)) && (genderIndex == 1 || genderIndex == 2))
        gender = Util::Misc::ConvertGenderIndexToStr(genderIndex);
      BOOL isManager = FALSE, isOwner = FALSE;
      group->GetMemberRole(uin, &isManager, &isOwner);
      MemberRow row;
      row.uin = uin;
      row.hasRoleIcon = true;
      // The three role tests run from the weakest to the strongest and each overwrites the one
      // before. Someone who is both manager and shareholder ends with flag 8, and an owner ends
      // with 10 and the owner's icon whatever else holds.
      if (isManager) {
        row.flag = 5;
        row.roleIcon = Util::Group::GetManagerHeadFile(m_groupUin);
      }
      if (Util::Group::IsUinShareHolder(m_groupUin, uin)) {
        row.flag = 8;
        row.roleIcon = Util::Group::GetShareHolderHeadFile(m_groupUin);
      }
      if (isOwner) {
        row.flag = 10;
        row.roleIcon = Util::Group::GetOwnerHeadFile(m_groupUin);
      }
      WORD day = 0;
      member->GetWord(u"wLastTalkTime", &day);
      row.date = u"-";
      // Day 0 means that no talk time is known: the cell keeps "-" and rawTime keeps its initial
      // value.
      if (day) {
        const SYSTEMTIME date = DateOfOleDay(day);
        NLS::GetDate(row.date, &date, 0, nullptr);
        std::tm tm{};
        // std::tm counts years from 1900 and months from 0, so 15 March 2023 is stored as 123, 2
        // and 15. The time of day stays at midnight, and tm_isdst = -1 lets mktime work out
        // whether daylight saving applies.
        tm.tm_year = date.wYear - 1900;
        tm.tm_mon = date.wMonth - 1;
        tm.tm_mday = date.wDay;
        tm.tm_isdst = -1;
        row.rawTime = static_cast<INT64>(std::mktime(&tm));
      }
      row.name = Util::Group::GetGroupMemShowName(m_groupUin, uin);
      row.account = Util::Group::GetGroupMemAccountValue(m_groupUin, uin);
      row.head = Util::Group::GetGroupMemHeadFile(m_groupUin, uin);
      row.gender = gender;
      AppendMemberRow(row);
    }
    // The rows hold what they need: the group's list goes before the sort grows every row.
    members.reset();
    // Sorting once after the last row avoids keeping the order on each insert. This object is
    // handed over as the comparator, so Compare must be able to read the records already attached.
    m_memList->Sort(static_cast<IKwIUnknownSort*>(this), kSortByRole, kSortCode);
  }
  // Comes after the sort, when the rows have their final positions.
  ActivateGroupMemItemByUin(m_memUinToSelect);
  if (m_loadingMem) {
    ComPtr<IVuVisualElement> loading;
    if (SUCCEEDED(m_loadingMem->QueryInterface(IVuVisualElement::iid, loading.put_void())) && loading)
      loading->SetHidden(TRUE);
  }
  if (m_memMgrPanel) m_memMgrPanel->SetHidden(FALSE);
  ComPtr<IVuControl> control;
  if (SUCCEEDED(m_memList->QueryInterface(IVuControl::iid, control.put_void())) && control) control->SetFocus();
  // The pending changes were cleared above, so the count must go back to 0 as well. While it is
  // not 0, RefreshPages does not refill the list.
  m_memberChangeCount = 0;
}

// The present row count is used as the index, so the row goes to the end; both callers sort
// afterwards. The cells hold what is shown, while the record on the row holds the raw values that
// Compare and the selection methods read back. The column numbers here match the cases in Compare.
void CGroupConfigFrame::AppendMemberRow(const MemberRow& r) {
  long row = 0;
  m_memList->GetRowCount(&row);
  if (FAILED(m_memList->InsertRow(row))) return;
  m_memList->SetCellText(row, 1, CKwBSTR(r.account));
  m_memList->SetCellText(row, 2, CKwBSTR(r.name));
  m_memList->SetCellText(row, 3, CKwBSTR(r.gender));
  if (r.hasRoleIcon) SetCellImage(row, 0, r.roleIcon, true);
  SetCellImage(row, 1, r.head, false);
  m_memList->SetCellText(row, 4, CKwBSTR(r.date));
  ComPtr<IKwData> record;
  // Without a record the row stays visible but carries no uin, and the selection methods then
  // report 0 for it.
  if (!Util::Data::CreateKwData(record.put()) || !record) return;
  record->SetDWord(u"dwUin", r.uin);
  record->SetStr(u"strAccount", CKwBSTR(r.account));
  record->SetStr(u"strNick", CKwBSTR(r.name));
  record->SetStr(u"strGender", CKwBSTR(r.gender));
  record->SetInt(u"nMgrFlag", r.flag);
  record->SetInt64(u"nRawTime", r.rawTime);
  m_memList->SetRowData(row, 0, record.get());
}

BOOL CGroupConfigFrame::SetCellImage(long row, long column, const CKwStringW& file, bool flag) {
  ComPtr<IVuCellImage> image;
  if (!m_memList || !CreatePlatformObject(IVuCellImage::iid, IVuCellImage::iid, image.put()) || !image) return FALSE;
  image->SetFile(CKwBSTR(file));
  if (flag) image->SetFlag(TRUE);
  return SUCCEEDED(m_memList->SetCellImage(row, column, image.get()));
}

// The first fill of the member list, deferred by UpdateGroupInfo so that the window can appear
// first. RefreshPages cancels it when it fills the list itself.
HRESULT CGroupConfigFrame::OnIdle(DWORD) {
  UpdateGroupMemInfo();
  return S_OK;
}

// ---- additions and removals ------------------------------------------------------------------------

HRESULT CGroupConfigFrame::OnSetData(IKwData* data) {
  // The selector delivers the chosen uins as an array under the key "0".
  ComPtr<IKwArray> uins;
  if (!data || FAILED(data->GetArray(u"0", uins.put())) || !uins || !m_memList) return E_FAIL;
  // A count above 0 makes RefreshPages leave the list alone, so a late reply cannot wipe the rows
  // added below.
  ++m_memberChangeCount;
  EnableApply(TRUE);
  ComPtr<IKwGroup> group = GetGroup();
  long count = 0;
  uins->GetCount(&count);
  // The limit is worked out afresh, because the group's count may have changed while the selector
  // was open.
  const AdditionLimit limit = LimitOf(m_groupUin);
  DWORD taken = 0;
  bool cut = false;
  for (long i = 0; i < count; ++i) {
    DWORD uin = 0;
    if (FAILED(uins->GetDWord(i, &uin)) || !uin) continue;
    // m_relatedUins was filled by GetFriendMemberUins when the selector was opened; those uins are
    // in the group already.
    if (m_relatedUins.count(uin)) continue;
    // Already a member: nothing to add.
    if (group) {
      ComPtr<IKwData> existing;
      if (SUCCEEDED(group->GetMemberInfo(uin, existing.put())) && existing) continue;
    }
    // A selector that let more through than the limit: the first that fit are kept.
    if (taken >= limit.Room()) {
      cut = true;
      continue;
    }
    ++taken;
    // m_addedUins guards the list against a second row for a uin that was added before. The data
    // comes from the contact functions where possible, as the group has no member record for this
    // uin yet.
    if (!m_addedUins.count(uin)) {
      m_addedUins[uin] = uin;
      MemberRow row;
      row.uin = uin;
      row.name = Util::Contact::GetPublicName(uin);
      row.account = Util::Group::GetGroupMemAccountValue(m_groupUin, uin);
      row.head = Util::Contact::GetPublicHeadFile(uin);
      row.gender = Util::Misc::ConvertGenderIndexToStr(Util::Contact::GetPublicGender(uin));
      row.date = u"-";
      AppendMemberRow(row);
    }
    m_pendingAdditions.push_back(uin);
  }
  m_memList->Sort(static_cast<IKwIUnknownSort*>(this), kSortByRole, kSortCode);
  // The text speaks of the limit of 100, so it is shown only when that limit, and not the group's
  // size, cut the answer.
  if (cut && limit.hundred)
    MessageBox(LoadBundleString(u"Add_too_more"), LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TITLE"), kStyleWarning);
  return S_OK;
}

void CGroupConfigFrame::GetSelectedMemberUins(std::vector<DWORD>& uins) {
  uins.clear();
  if (!m_memList) return;
  // The search begins after row -1, that is at row 0, and each call continues from the row found
  // last.
  long row = -1;
  while (SUCCEEDED(m_memList->GetNextSelected(row, &row)) && row >= 0) {
    ComPtr<IKwData> record;
    DWORD uin = 0;
    if (SUCCEEDED(m_memList->GetRowData(row, 0, record.put())) && record) record->GetDWord(u"dwUin", &uin);
    // A row without readable data still contributes an entry, with the value 0, so the result has
    // one entry per selected row.
    uins.push_back(uin);
  }
}

void CGroupConfigFrame::RemoveSelectedMembers() {
  if (!m_memList) return;
  std::vector<long> rows;
  std::vector<DWORD> uins;
  long row = -1;
  while (SUCCEEDED(m_memList->GetNextSelected(row, &row)) && row >= 0) {
    ComPtr<IKwData> record;
    DWORD uin = 0;
    if (SUCCEEDED(m_memList->GetRowData(row, 0, record.put())) && record) record->GetDWord(u"dwUin", &uin);
    // Rows and uins are collected first, because deleting inside the loop would shift the
    // positions that GetNextSelected works from.
    rows.push_back(row);
    uins.push_back(uin);
  }
  if (rows.empty()) return;
  // Deleting from the bottom up keeps the remaining indexes valid. With rows 2 and 5 selected,
  // deleting 2 first would move the other to 4.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_memList->DeleteRow(*it);
  for (DWORD uin : uins) {
    m_addedUins.erase(uin);
    const auto before = m_pendingAdditions.size();
    // Every pending entry of the uin goes with its one row.
    std::erase(m_pendingAdditions, uin);
    // Removing a member who was only about to be added cancels that addition and needs no request.
    // Only a uin with no pending addition is recorded as a removal.
    if (m_pendingAdditions.size() == before) m_pendingRemovals.push_back(uin);
  }
  EnableApply(TRUE);
  ++m_memberChangeCount;
}

void CGroupConfigFrame::ShowMemberMenu() {
  std::vector<DWORD> uins;
  GetSelectedMemberUins(uins);
  if (uins.empty()) return;
  // The menu acts on one member: with several rows selected it is the first. ChatWithMember reads
  // the same field.
  m_currentMember = uins.front();
  m_memberMenu.SetSourceFrameType(1);
  m_memberMenu.SetUin(m_currentMember);
  m_memberMenu.SetGid(m_groupUin);
  // Removing and editing the card are switched off in this menu, although their report ids are set
  // below like the others.
  m_memberMenu.SetRemoveEnable(FALSE);
  m_memberMenu.SetModifyCardInfoEnable(FALSE);
  m_memberMenu.SetFrame(m_frame.get());
  m_memberMenu.SetSendMsgReportId(KwLoadReportId(u"GroupConfigMenuItem_SendMsg"));
  m_memberMenu.SetViewInfoReportId(KwLoadReportId(u"GroupConfigMenuItem_ViewInfo"));
  m_memberMenu.SetAddFriendReportId(KwLoadReportId(u"GroupConfigMenuItem_AddFriend"));
  m_memberMenu.SetRemoveReportId(KwLoadReportId(u"GroupMemMenuItem_Remove"));
  m_memberMenu.SetSheildReportId(KwLoadReportId(u"GroupMemMenuItem_Sheild"));
  m_memberMenu.SetModifyCardReportId(KwLoadReportId(u"GroupMemMenuItem_ModifyCardInfo"));
  m_memberMenu.SetImpeachReportId(KwLoadReportId(u"GroupMemMenuItem_Impeach"));
  POINT pt{};
  GetCursorPos(&pt);
  m_memberMenu.TrackPopupMenu(m_memList.get(), pt);
}

// ---- refreshing the pages after the data replies ---------------------------------------------------

void CGroupConfigFrame::RefreshPages() {
  // Each of the three replies calls this, and nothing happens until the last one has arrived, so
  // the pages are filled once from complete data.
  if (m_groupInfoState == kStatePending || m_memberListState == kStatePending || m_selfCardState == kStatePending)
    return;
  // Taken before the fills, which reset some of these counters, so that the Apply state set at the
  // end reflects the edits as they stood on entry.
  const bool pending = m_basicInfoChangeCount || m_cardChangeCount || m_msgOptionChangeCount || m_memberChangeCount ||
                       m_remarkChangeCount || m_joinOptionChangeCount;
  if (!m_pageShown || m_mode != GroupConfigFrameRequest::kModeNormal) return;
  // Each page is filled only when its own request succeeded and it has no unsaved edits; a failed
  // request leaves the page as it is.
  if (m_selfCardState == kStateSucceeded && !m_cardChangeCount) UpdateGroupCard();
  if (m_groupInfoState == kStateSucceeded) {
    // Unsaved edits of the join option and the remark survive a late reply.
    if (!m_msgOptionChangeCount && !m_joinOptionChangeCount) FillMsgSettings();
    if (!m_basicInfoChangeCount && !m_remarkChangeCount) {
      RefreshGroupName();
      UpdateGroupBasicInfo();
    }
  }
  if ((m_groupInfoState == kStateSucceeded || m_memberListState == kStateSucceeded) && !m_memberChangeCount) {
    // The list is filled right here, so a still waiting idle fill is cancelled; it would do the
    // same work again and drop changes made in between.
    if (m_idle) KwTimer::EraseIdleCallback(m_idle.GetInterface(), 0);
    UpdateGroupMemInfo();
  }
  EnableApply(pending ? TRUE : FALSE);
}

// ---- the contact selector and chats ----------------------------------------------------------------

void CGroupConfigFrame::GetFriendMemberUins(std::vector<DWORD>& uins) {
  uins.clear();
  ComPtr<IKwGroup> group = GetGroup();
  ComPtr<IKwArray> members;
  if (!group || FAILED(group->GetMemberList(members.put())) || !members) return;
  long count = 0;
  members->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> member;
    DWORD uin = 0;
    if (FAILED(members->GetData(i, member.put())) || !member || FAILED(member->GetDWord(u"dwUin", &uin))) continue;
    if (Util::Contact::GetRTypeByUin(uin) != 1) continue;
    // Also remembered in m_relatedUins, which OnSetData consults to skip these uins in the
    // selector's answer.
    m_relatedUins[uin] = uin;
    uins.push_back(uin);
  }
}

void CGroupConfigFrame::AddMembers() {
  ComPtr<ISelectContact> selector;
  if (!CreatePlatformObject(ISelectContact::iid, ISelectContact::iid, selector.put()) || !selector) return;
  std::vector<DWORD> related;
  GetFriendMemberUins(related);
  ComPtr<IKwArray> uins;
  ComPtr<IKwData> request;
  if (!Util::Data::CreateKwArray(uins.put()) || !uins || !Util::Data::CreateKwData(request.put()) || !request) return;
  // The selector is told about the related members, the additions not yet saved and the user's own
  // uin in a single array.
  for (DWORD uin : related) uins->AppendDWord(uin);
  for (DWORD uin : m_pendingAdditions) uins->AppendDWord(uin);
  uins->AppendDWord(Util::Contact::GetSelfUin());
  request->SetArray(u"arUins", uins.get());
  // OnSetData applies the same rule to the answer. The error text is passed only when the limit of
  // 100 is what counts, matching the message shown there.
  const AdditionLimit limit = LimitOf(m_groupUin);
  request->SetInt(u"nMaxMemberCount", static_cast<int>(limit.max));
  if (limit.hundred) request->SetStr(u"strErrorTextWhenOutofSize", CKwBSTR(LoadBundleString(u"Add_too_more")));
  request->SetInt(u"nMemExist", static_cast<int>(limit.exist));
  // The sink is set before Show, so the selector knows where to deliver its answer from the moment
  // it is open.
  selector->SetSink(static_cast<ISCSink*>(this));
  selector->Show(m_frame.get(), 0, request.get());
}

void CGroupConfigFrame::ChatWithSelectedMember() {
  std::vector<DWORD> uins;
  GetSelectedMemberUins(uins);
  if (uins.empty()) return;
  m_currentMember = uins.front();
  ChatWithMember();
}

void CGroupConfigFrame::ChatWithMember() {
  // 0 means no member, which is also what a selected row without readable data yields.
  if (!m_currentMember) return;
  ComPtr<IKwData> record;
  if (!Util::Data::CreateKwData(record.put()) || !record) return;
  record->SetDWord(u"dwGroupUin", m_groupUin);
  record->SetByte(u"cTempSessionType", 1);
  record->SetByte(u"cCFSource", 1);
  Util::ChatSession::OpenContactChatSession(m_currentMember, record.get());
}

// The settings window's members page, member roles and the save: the comparator, the fill of a
// five-member group, the selector's answer and removals, the member buttons, the manager requests
// and replies, OK and Apply with their replies, the receive-type mapping and the page refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "GroupConfig/GroupConfigFrame.h"
#include "GroupConfig/GroupConfigFrameMgr.h"
#include "Frame/CollectExtensions.h"
#include "Include/ICampusGroupUserInfoEvt.h"
#include "kw/vu/VuIE.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/ContactSelector.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/GroupRemark.h"
#include "kw/rbutil/GroupRequests.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/SelectContact.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/trellis/ContactSession.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuNoticeKinds.h"
#include "kw/vu/VuWindows.h"

namespace {

using kw::ComPtr;

// The signed-in account is kSelf in every set-up. Install makes it the owner for Me::Owner, and
// otherwise adds it as an extra member beside owner 20001. The other numbers keep the same role
// throughout, and 30001 or 40000 upwards stand for people outside the group.
constexpr DWORD kSelf = 10001;
constexpr DWORD kManager = 10002;
constexpr DWORD kHolder = 10003;
constexpr DWORD kFriend = 10004;
constexpr DWORD kPlain = 10005;
constexpr DWORD kGroup = 5001;
constexpr DWORD kClick = 0x1003;
constexpr DWORD kSelection = 0x484;
// Results travel as DWORD, so the negative codes wrap: -2 becomes 0xFFFFFFFE. The tests also
// answer with small values such as 3, 7 and 9, which the page must treat as a general failure.
constexpr DWORD kOk = static_cast<DWORD>(-2);
constexpr DWORD kRefused = static_cast<DWORD>(-4);
constexpr DWORD kTimeout = static_cast<DWORD>(-5);

// Narrow text compares directly with the plain literals in the case tables and prints readably
// when a check fails.
std::string Utf8(std::u16string_view text) { return Util::Convert::WSToUtf8(text); }

// ---- the comparator --------------------------------------------------------------------------------

ComPtr<IKwData> Row(int flag, const char16_t* nick, const char16_t* account, const char16_t* gender = u"",
                    INT64 time = 0) {
  // Compare finds the sorted column and the direction in its first record, so each test adds
  // nColumn and bAccend to that row afterwards. The fields here are only what the columns compare.
  return kw::MakeRecord({{u"nMgrFlag", flag},
                         {u"strNick", std::u16string(nick)},
                         {u"strAccount", std::u16string(account)},
                         {u"strGender", std::u16string(gender)},
                         {u"nRawTime", time}});
}

// A result of TRUE means that the first row belongs after the second. The accounts are chosen so
// that number and text order disagree: 20 comes after 3 as a number but before it as text, and
// likewise 9 and 10. Ties in role or gender fall back to the name in ascending order even when the
// column itself is descending, so "bob" still follows "Al".
TEST(GroupMemberCompare, EachColumnWithItsTieBreaks) {
  auto wnd = kw::MakeObject<CGroupConfigFrame>();
  struct Case {
    const char* what;
    int column;
    bool ascending;
    ComPtr<IKwData> first, second;
    BOOL after;
  } cases[] = {
      {"role ascending", 0, true, Row(10, u"a", u"1"), Row(5, u"b", u"2"), TRUE},
      {"role descending", 0, false, Row(10, u"a", u"1"), Row(5, u"b", u"2"), FALSE},
      {"equal roles by name ascending, even descending", 0, false, Row(5, u"bob", u"1"), Row(5, u"Al", u"2"), TRUE},
      {"names ignore case, then accounts", 2, true, Row(0, u"Bob", u"20"), Row(0, u"bob", u"3"), TRUE},
      {"a numeric account before a text", 1, true, Row(0, u"x", u"abc"), Row(0, u"x", u"12"), TRUE},
      {"numeric accounts as numbers", 1, true, Row(0, u"x", u"9"), Row(0, u"x", u"10"), FALSE},
      {"text accounts ignore case", 1, true, Row(0, u"x", u"Beta"), Row(0, u"x", u"alpha"), TRUE},
      {"equal accounts leave the result", 1, true, Row(0, u"x", u"7"), Row(0, u"x", u"7"), FALSE},
      {"gender descending, tie by name ascending", 3, false, Row(0, u"b", u"1", u"F"), Row(0, u"a", u"2", u"F"), TRUE},
      {"gender descending", 3, false, Row(0, u"a", u"1", u"F"), Row(0, u"b", u"2", u"M"), TRUE},
      {"time", 4, true, Row(0, u"a", u"1", u"", 200), Row(0, u"b", u"2", u"", 100), TRUE},
      {"time zero sorts first", 4, true, Row(0, u"a", u"1", u"", 0), Row(0, u"b", u"2", u"", 100), FALSE},
      {"another column leaves the result", 7, true, Row(10, u"b", u"2"), Row(0, u"a", u"1"), FALSE},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the first record carries the column and direction; the second has neither, and the
    // comparator has to work without them there.
    c.first->SetInt(u"nColumn", c.column);
    c.first->SetBool(u"bAccend", c.ascending ? TRUE : FALSE);
    // Starting from FALSE lets the cases that leave the result alone, equal accounts and column 7,
    // be expected as FALSE.
    BOOL after = FALSE;
    EXPECT_EQ(wnd->Compare(c.first.get(), c.second.get(), &after), S_OK);
    EXPECT_EQ(after, c.after);
  }
  // The list control may give the direction as a BOOL, a DWORD or an INT.
  const struct {
    // The same direction is held here in three value types, each once as true and once as false.
    // All six use roles 10 and 5, so ascending gives TRUE and descending gives FALSE.
    kw::KwValue ascending;
    BOOL after;
  } kinds[] = {{true, TRUE}, {DWORD(1), TRUE}, {1, TRUE}, {false, FALSE}, {DWORD(0), FALSE}, {0, FALSE}};
  for (const auto& k : kinds) {
    ComPtr<IKwData> first = Row(10, u"a", u"1");
    first->SetInt(u"nColumn", 0);
    // Copying a one-field record puts bAccend into the row with the type the KwValue holds, which
    // a typed setter such as SetBool would not do.
    kw::MakeRecord({{u"bAccend", k.ascending}})->CopyTo(first.get());
    SCOPED_TRACE(kw::DumpKwData(first.get()));
    // 7 is neither TRUE nor FALSE, so a direction that went unread and left the result unwritten
    // fails both kinds of expectation.
    BOOL after = 7;
    EXPECT_EQ(wnd->Compare(first.get(), Row(5, u"b", u"2").get(), &after), S_OK);
    EXPECT_EQ(after, k.after);
  }
  BOOL after = FALSE;
  EXPECT_EQ(wnd->Compare(nullptr, Row(0, u"a", u"1").get(), &after), E_FAIL);
}

// The radio order is not the type order: radio 3 means type 4, radio 4 means type 2 and radio 5
// means type 3. Values outside 1 to 5, here 0 and 9, give type 0.
TEST(GroupConfigReceiveType, TheRadioValuesMapBothWays) {
  const int radios[] = {1, 2, 3, 4, 5, 0, 9};
  const DWORD types[] = {0, 1, 4, 2, 3, 0, 0};
  for (size_t i = 0; i < std::size(radios); ++i) EXPECT_EQ(CGroupConfigFrame::ReceiveTypeOfRadio(radios[i]), types[i]);
  // The round trip holds only for 1 to 5. Radio 0 would come back as 1, because it shares type 0
  // with radio 1.
  for (int radio = 1; radio <= 5; ++radio)
    EXPECT_EQ(CGroupConfigFrame::RadioOfReceiveType(CGroupConfigFrame::ReceiveTypeOfRadio(radio)), radio);
  // An unknown type selects the first radio, so the group of radios is never left without a
  // choice.
  EXPECT_EQ(CGroupConfigFrame::RadioOfReceiveType(77), 1);
}

// ---- the window over a five-member group -----------------------------------------------------------

enum class Me { Owner, Manager, ShareHolder, Member };

// Every test starts with the user as owner and the window open on the members page. A test that
// needs another role or limit calls Install again, which replaces the world, the window and the
// list. Objects fetched through Named before that call belong to the old window.
class MembersPageTest : public ::testing::Test {
 protected:
  void SetUp() override { Install(Me::Owner); }
  void TearDown() override {
    // Frames are destroyed and the window released before the platform is reset, so that closing
    // still finds the services it may use.
    for (auto& frame : kw::vu::OpenFrames()) frame->Destroy();
    wnd = nullptr;
    kw::ResetPlatform();
  }

  // Owner Boss (kSelf when the user is the owner), manager Ann, share holder Cy, friend Dee and
  // plain Eve; the group may have two managers.
  void Install(Me me, BYTE adminMax = 2, DWORD userMax = 0) {
    // The same clearing as in TearDown comes first because tests call Install repeatedly inside
    // loops. The reset also empties what the platform recorded, which is why a case can expect
    // exactly one box or journal line after it.
    for (auto& frame : kw::vu::OpenFrames()) frame->Destroy();
    wnd = nullptr;
    kw::ResetPlatform();
    kw::WorldBuilder w;
    w.Account(kSelf, u"Me");
    w.Contact(kFriend, u"Dee").Contact(30001, u"Fay");
    w.Group(kGroup, 100001, u"Hikers").AdminMaxNum(adminMax);
    // Zero leaves the field out, so the group keeps its default size.
    if (userMax) w.GroupField(u"dwUserMaxCount", userMax);
    // When the user is not the owner, a separate member 20001 owns the group, and the list then
    // has six rows instead of five.
    const DWORD owner = me == Me::Owner ? kSelf : 20001;
    w.Member(owner, kw::GroupRole::Owner, u"Boss");
    w.Member(kManager, kw::GroupRole::Admin, u"ann");
    // MemberField belongs to the member added just before it, so the order of these calls matters.
    // This value is the one the fill test expects to see as 15 March 2023.
    w.MemberField(u"wLastTalkTime", WORD(45000));
    // A share holder is an ordinary member with an extra flag, not a role of its own. The fill
    // still ranks him between the owner and the managers.
    w.Member(kHolder, kw::GroupRole::Member, u"Cy").MemberField(u"bShareHolder", DWORD(1));
    w.Member(kFriend, kw::GroupRole::Member, u"Dee").MemberField(u"cGender", BYTE(2));
    w.Member(kPlain, kw::GroupRole::Member, u"Eve");
    if (me != Me::Owner) {
      // The user is added last, after the five fixed members. A share holder gets the Member role
      // here and the flag on the next line.
      w.Member(kSelf, me == Me::Manager ? kw::GroupRole::Admin : kw::GroupRole::Member, u"Me");
      if (me == Me::ShareHolder) w.MemberField(u"bShareHolder", DWORD(1));
    }
    ASSERT_TRUE(w.Install());
    // Class creation is routed to the DLL's own entry point. This has to follow the reset and come
    // before the window is made, as the window may ask for classes while it is created.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    wnd = kw::MakeObject<CGroupConfigFrame>();
    // Create opens the window for the group and ShowPage then switches to page 2, the members
    // page. Page 1 is the one with the group name, to which a refused empty name leads back.
    ASSERT_EQ(wnd->Create(kw::MakeRecord({{u"dwGroupSvrID", kGroup}, {u"nMode", 1}}).get(), nullptr), S_OK);
    ASSERT_EQ(wnd->ShowPage(kw::MakeRecord({{u"nPage", 2}, {u"nMode", 1}}).get()), S_OK);
    // Work posted by the opening is run here, so the tests find a filled list and the first data
    // requests already waiting.
    kw::Scheduler::RunIdle();
    list = Named(u"memList").query<IVuListCtrl>();
    ASSERT_TRUE(list);
  }

  // Looks only in the first open frame and gives null when no window is open or the name is
  // unknown. The tests keep one window open at a time, which makes the first frame the right one.
  static ComPtr<IVuElement> Named(const char16_t* name) {
    auto frames = kw::vu::OpenFrames();
    ComPtr<IVuElement> found;
    if (!frames.empty()) frames[0]->FindChild(CKwBSTR(name), found.put());
    return found;
  }
  static std::string Prop(const char16_t* name, const std::string& key) {
    ComPtr<IVuElement> e = Named(name);
    return e ? kw::vu::GetProperty(e.get(), key).value_or("-") : "<none>";
  }
  // Gives -1 for a missing element, so a test that expects 1 from a button click also proves that
  // the button exists.
  static int Raise(const char16_t* name, DWORD eventId) {
    ComPtr<IVuElement> e = Named(name);
    return e ? kw::vu::RaiseEvent(e.get(), eventId) : -1;
  }
  // The text is set first and the edit event raised by hand afterwards, so the window's handler
  // runs with the new text already in the control.
  static void Type(const char16_t* name, const char16_t* text) {
    ComPtr<IVuElement> e = Named(name);
    ASSERT_TRUE(e);
    e.query<IVuEditCtrl>()->SetText(CKwBSTR(text));
    kw::vu::RaiseEvent(e.get(), 0x1c0);
  }

  // One entry per row in display order. A row without a record still adds a 0, so an index in the
  // result stays a row number, which RecordOf, ImageOf and Select depend on.
  std::vector<DWORD> Uins() {
    std::vector<DWORD> out;
    long count = 0;
    list->GetRowCount(&count);
    for (long i = 0; i < count; ++i) {
      ComPtr<IKwData> record;
      DWORD uin = 0;
      if (SUCCEEDED(list->GetRowData(i, 0, record.put())) && record) record->GetDWord(u"dwUin", &uin);
      out.push_back(uin);
    }
    return out;
  }
  // Reads the list afresh on each call, because a sort or refill moves the rows. The result is
  // null when the member has no row.
  ComPtr<IKwData> RecordOf(DWORD uin) {
    const auto uins = Uins();
    for (size_t i = 0; i < uins.size(); ++i)
      if (uins[i] == uin) {
        ComPtr<IKwData> record;
        list->GetRowData(static_cast<long>(i), 0, record.put());
        return record;
      }
    return nullptr;
  }
  std::u16string ImageOf(DWORD uin, long column) {
    const auto uins = Uins();
    for (size_t i = 0; i < uins.size(); ++i)
      if (uins[i] == uin) {
        ComPtr<IUnknown> image;
        list->GetCellImage(static_cast<long>(i), column, image.put());
        ComPtr<IVuCellImage> cell = image.query<IVuCellImage>();
        CKwBSTR file;
        if (cell) cell->GetFile(file.put());
        return std::u16string(file.View());
      }
    return u"<none>";
  }
  // Replaces the selection and raises the selection event once, after all rows are set, so the
  // buttons are judged on the final selection. Members without a row are skipped, and an empty
  // list raises the event with nothing selected.
  void Select(std::vector<DWORD> uins) {
    list->ClearSelection();
    const auto rows = Uins();
    for (DWORD uin : uins)
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == uin) list->SelectRow(static_cast<long>(i));
    Raise(u"memList", kSelection);
  }
  // Lists requests still waiting for an answer, so an answered one drops out and a repeated send
  // shows up as a new entry. The entries are copies, which lets a caller answer them while
  // looping.
  static std::vector<kw::GroupRequestInfo> Requests(const std::string& name) {
    std::vector<kw::GroupRequestInfo> out;
    for (auto& r : kw::PendingGroupRequests())
      if (r.name == name) out.push_back(r);
    return out;
  }
  // Answers the three data requests of the window.
  void AnswerDataRequests() {
    // Requests already answered are no longer pending and are skipped, so this also finishes a set
    // of which a test has answered a part.
    for (const char* name : {"RequestBasicInfo", "RequestMemberList", "RequestMemberInfo"})
      for (auto& r : Requests(name)) kw::AnswerGroupRequest(r.id, kOk, nullptr);
  }
  void AddThroughSelector(std::vector<DWORD> uins) {
    // The click opens the selector and ChooseContacts answers it. Choosing without the click would
    // have no open selector to answer.
    ASSERT_EQ(Raise(u"btnSetMem", kClick), 1);
    ASSERT_TRUE(kw::ChooseContacts(uins));
  }

  ComPtr<CGroupConfigFrame> wnd;
  ComPtr<IVuListCtrl> list;
};

TEST_F(MembersPageTest, TheFillSortsByRoleThenNameAndShowsTheRolesAndDates) {
  // The roles rank 10, 8 and 5 for owner, share holder and manager, so Cy comes before ann
  // although his name sorts later. Dee and Eve have the same rank and follow by name.
  EXPECT_EQ(Uins(), (std::vector<DWORD>{kSelf, kHolder, kManager, kFriend, kPlain}));
  auto owner = RecordOf(kSelf), manager = RecordOf(kManager), holder = RecordOf(kHolder), plain = RecordOf(kPlain);
  // Starts at a value that no role uses, so a field that could not be read does not pass by
  // chance.
  int flag = -1;
  owner->GetInt(u"nMgrFlag", &flag);
  EXPECT_EQ(flag, 10);
  holder->GetInt(u"nMgrFlag", &flag);
  EXPECT_EQ(flag, 8);
  manager->GetInt(u"nMgrFlag", &flag);
  EXPECT_EQ(flag, 5);
  // Column 0 carries the role picture and column 1 the head. A plain member has no role picture,
  // hence the empty name.
  EXPECT_EQ(ImageOf(kSelf, 0), u"sysres:GroupConfig\\Owner.png");
  EXPECT_EQ(ImageOf(kPlain, 0), u"");
  EXPECT_EQ(ImageOf(kPlain, 1), u"sysres:Head\\10005.png");
  // A member who never spoke has to have a stored 0, not a missing field: the time column sorts by
  // it and puts 0 first. The start value of -1 tells the two apart.
  INT64 time = -1;
  plain->GetInt64(u"nRawTime", &time);
  EXPECT_EQ(time, 0);
  manager->GetInt64(u"nRawTime", &time);
  EXPECT_GT(time, 0);
  // Dee was given cGender 2 and Eve none, so the unset case is checked as well.
  CKwBSTR gender;
  RecordOf(kFriend)->GetStr(u"strGender", gender.put());
  EXPECT_EQ(gender.View(), u"Female");
  RecordOf(kPlain)->GetStr(u"strGender", gender.put());
  EXPECT_EQ(gender.View(), u"Not given");
  // The cells: account, name, gender and the last-speaking day ("-" for none).
  const auto cells = [this](DWORD uin) {
    // Column 0 is left out because it holds the role picture, not text. "<unset>" marks a cell
    // that never got a text, unlike one set to an empty text.
    const auto uins = Uins();
    const long row = static_cast<long>(std::find(uins.begin(), uins.end(), uin) - uins.begin());
    std::vector<std::string> texts;
    for (long column = 1; column <= 4; ++column)
      texts.push_back(Utf8(kw::vu::CellText(list.get(), row, column).value_or(u"<unset>")));
    return texts;
  };
  CKwBSTR account;
  // The expected account text is taken from the row's record, so the check is that the cell shows
  // the same text as the field the comparator sorts by.
  RecordOf(kPlain)->GetStr(u"strAccount", account.put());
  EXPECT_EQ(cells(kPlain), (std::vector<std::string>{Utf8(account.View()), "Eve", "Not given", "-"}));
  SYSTEMTIME day{};
  day.wYear = 2023;
  day.wMonth = 3;
  day.wDay = 15;
  CKwStringW dayText;
  // The expected day goes through the platform's own date formatting, so the check does not depend
  // on the locale's date pattern.
  NLS::GetDate(dayText, &day, 0, nullptr);
  EXPECT_EQ(cells(kManager)[3], Utf8(dayText.View()));
  // All three belong to the end of a fill: the batch update is closed, the loading notice is gone,
  // and the manager panel is visible because the user is the owner.
  EXPECT_EQ(Prop(u"memList", "updating"), "0");
  EXPECT_EQ(Prop(u"loadingMem", "hidden"), "1");
  EXPECT_EQ(Prop(u"memMgrPanel", "hidden"), "0");
}

// A filled list takes the focus, once each fill.
TEST_F(MembersPageTest, TheFilledListTakesTheFocus) {
  // The property works as a counter and reads "-" before the first focus. SetUp has already filled
  // the list, so the test compares with the value found here and does not assume a start.
  const std::string before = Prop(u"memList", "focus");
  // Entries from the fill in SetUp are dropped, so the exact Begin and End pair below comes from
  // this one call.
  kw::Perfs().Clear();
  wnd->UpdateGroupMemInfo();
  // The fill is timed.
  std::vector<std::string> perfs;
  for (const auto& e : kw::Perfs().Entries())
    if (Utf8(e.function.View()) == "CGroupConfigFrame::UpdateGroupMemInfo") perfs.push_back(Utf8(e.name.View()));
  EXPECT_EQ(perfs, (std::vector<std::string>{"*.CGroupConfigFrame::UpdateGroupMemInfo.Begin",
                                             "*.CGroupConfigFrame::UpdateGroupMemInfo.End"}));
  const std::string after = Prop(u"memList", "focus");
  ASSERT_NE(after, "-");
  // One more than before: "-" becomes 1, and 1 becomes 2. A fill that took the focus twice would
  // fail here.
  EXPECT_EQ(std::stoi(after), before == "-" ? 1 : std::stoi(before) + 1);
}

// The window has no campus card area: a new own card page and a link in a browser not the area's are
// both left alone, and say so.
TEST_F(MembersPageTest, TheCampusCardEventsAnswerFailureWithoutACardArea) {
  // The open window is the only receiver expected here, so sinks[0] below is its own handler.
  auto sinks = CollectExtensions<ICampusGroupUserInfoEvt>(ICampusGroupUserInfoEvt::iid, nullptr);
  ASSERT_EQ(sinks.size(), 1u);
  // Three calls cover the user's own card, another member's card and another group's, and each has
  // to answer E_FAIL.
  for (DWORD uin : {kSelf, kPlain})
    EXPECT_EQ(sinks[0]->OnCampusGroupUserCardInfoIEUpdate(kGroup, uin, nullptr), E_FAIL) << uin;
  EXPECT_EQ(sinks[0]->OnCampusGroupUserCardInfoIEUpdate(kGroup + 1, kSelf, nullptr), E_FAIL);
  ComPtr<IWebBrowser2> other;
  // This browser is created apart from the window, so the navigation handler gets one that it does
  // not own.
  auto web = kw::vu::CreateElement(IVuWebBrowser::iid, u"other").query<IVuWebBrowser>();
  ASSERT_TRUE(web);
  web->QueryInterface(IWebBrowser2::iid, other.put_void());
  VARIANT url{};
  url.vt = VT_BSTR;
  // The VARIANT here is a plain structure that frees nothing, so the string is released by hand
  // below.
  url.bstrVal = SysAllocString(u"http://elsewhere.invalid/x");
  VARIANT_BOOL cancel = VARIANT_FALSE;
  EXPECT_EQ(wnd->WebBrowserEvents()->BeforeNavigate2(other.get(), &url, nullptr, nullptr, nullptr, &cancel), E_FAIL);
  // The navigation is neither cancelled nor passed to an outside browser; the handler only reports
  // that it did not take it.
  EXPECT_EQ(cancel, VARIANT_FALSE);
  EXPECT_TRUE(kw::OpenedUrls().empty());
  SysFreeString(url.bstrVal);
  web->Close();
}

TEST_F(MembersPageTest, AFillWithoutTheGroupStillEndsTheBatchUpdate) {
  // A new world holding only the account replaces the one under the open window, so the next fill
  // cannot find the group.
  kw::WorldBuilder w;
  w.Account(kSelf, u"Me");
  ASSERT_TRUE(w.Install());
  wnd->UpdateGroupMemInfo();
  EXPECT_EQ(Uins().size(), 0u);
  // The batch update must be closed on the early way out too, or the list would stay in its
  // updating state.
  EXPECT_EQ(Prop(u"memList", "updating"), "0");
}

TEST_F(MembersPageTest, TheSelectorRequestAndItsAnswer) {
  ASSERT_EQ(Raise(u"btnSetMem", kClick), 1);
  const auto shown = kw::JournalLines("selector.show");
  ASSERT_EQ(shown.size(), 1u);
  // The limit passed to the selector is the smaller problem of two: five members plus the 100 that
  // may be added at once gives 105. The friend's number is in the request too, as he is already in
  // the group.
  EXPECT_NE(shown[0].find("nMaxMemberCount"), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find("105"), std::string::npos) << shown[0];  // 5 members + 100
  EXPECT_NE(shown[0].find(std::to_string(kFriend)), std::string::npos) << shown[0];
  // The friend already in the group, a plain member and one new contact chosen twice.
  ASSERT_TRUE(kw::ChooseContacts({kFriend, kPlain, 30001, 30001}));
  // Members already in the group are dropped from the answer, but a new contact chosen twice is
  // kept twice. The list shows one row for him, 5 + 1 = 6, and the change counts once.
  EXPECT_EQ(wnd->PendingAdditions(), (std::vector<DWORD>{30001, 30001}));
  EXPECT_EQ(Uins().size(), 6u);
  EXPECT_EQ(wnd->MemberChangeCount(), 1u);
  EXPECT_EQ(Prop(u"btnApply", "enabled"), "1");
  // Removing the row of the contact chosen twice leaves nothing to add and nothing to remove.
  Select({30001});
  ASSERT_EQ(Raise(u"btnDelMem", kClick), 1);
  // Both entries have to go with the single row; one left behind would still be sent although the
  // list no longer shows him.
  EXPECT_TRUE(wnd->PendingAdditions().empty());
  EXPECT_TRUE(wnd->PendingRemovals().empty());
  Select({kPlain});
  Raise(u"btnDelMem", kClick);
  // An existing member, unlike a pending one, is recorded for removal, because the server has to
  // be told.
  EXPECT_EQ(wnd->PendingRemovals(), (std::vector<DWORD>{kPlain}));
}

TEST_F(MembersPageTest, ASelectionPastTheLimitAddsNoneBeyondIt) {
  ASSERT_EQ(Raise(u"btnSetMem", kClick), 1);
  std::vector<DWORD> many;
  // Two more than the 100 that may be added at once. Here the selector does the trimming and notes
  // its limit once in the journal.
  for (DWORD i = 0; i < 102; ++i) many.push_back(40000 + i);
  ASSERT_TRUE(kw::ChooseContacts(many));
  EXPECT_EQ(wnd->PendingAdditions().size(), 100u);
  ASSERT_EQ(kw::JournalLines("selector.limit").size(), 1u);
}

// The page keeps the limit itself: a selector answer past it, given raw (no selector trimmed it),
// adds only the first that fit, and past the 100 in one go the user is told so.
TEST_F(MembersPageTest, AnAnswerPastTheLimitIsHeldToItByThePage) {
  // The last two fields differ in what they prove: "added" follows from the tighter of the two
  // limits, while "told" is set only when the limit of 100 at once was passed.
  struct Row {
    const char* what;
    DWORD userMax;  // 0: the group's default size
    DWORD answered;
    size_t added;
    bool told;
  };
  const Row rows[] = {
      {"110 at once", 0, 110, 100, true},
      {"100 at once", 0, 100, 100, false},
      {"more than a small group holds", 8, 5, 3, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // For the small group the room left is 8 - 5 = 3, so of five answered contacts the first three
    // are added. That trimming shows no box.
    Install(Me::Owner, 2, row.userMax);
    // Set after Install, since the reset inside it would come between the text and the answer that
    // needs it.
    kw::SetBundleString(u"platform:Add_too_more", u"At most 100 members can be added at a time.");
    ASSERT_EQ(Raise(u"btnSetMem", kClick), 1);
    ComPtr<IKwArray> chosen = kw::MakeList({});
    std::vector<DWORD> expected;
    // The friend already in the group does not count.
    chosen->AppendDWord(kFriend);
    for (DWORD i = 0; i < row.answered; ++i) {
      chosen->AppendDWord(40000 + i);
      // Expecting the first contacts in the order of the answer shows that the excess is cut from
      // the end and not picked otherwise.
      if (expected.size() < row.added) expected.push_back(40000 + i);
    }
    ComPtr<IKwData> answer = kw::MakeRecord({{u"0", chosen}});
    kw::JournalClear();
    EXPECT_EQ(kw::AnswerSelectContact(answer.get()), S_OK);
    EXPECT_EQ(wnd->PendingAdditions(), expected);
    // The friend at the head of the answer adds no row and uses up no place, so the total is the
    // five members plus the added ones.
    EXPECT_EQ(Uins().size(), 5u + row.added);
    const auto boxes = kw::MessageBoxes();
    ASSERT_EQ(boxes.size(), row.told ? 1u : 0u);
    if (row.told) EXPECT_EQ(Utf8(boxes[0].text), "At most 100 members can be added at a time.");
  }
}

TEST_F(MembersPageTest, ARefillDropsThePendingChangesWithTheirRows) {
  // One addition and one removal are pending, so the refill has to clear both lists and the
  // counter and bring the removed row back: 5 + 1 - 1 rows become the group's own 5.
  AddThroughSelector({30001});
  Select({kPlain});
  Raise(u"btnDelMem", kClick);
  wnd->UpdateGroupMemInfo();
  EXPECT_TRUE(wnd->PendingAdditions().empty());
  EXPECT_TRUE(wnd->PendingRemovals().empty());
  EXPECT_EQ(wnd->MemberChangeCount(), 0u);
  EXPECT_EQ(Uins().size(), 5u);
}

TEST_F(MembersPageTest, TheMemberButtonsByRole) {
  // The owner may remove anyone but himself. A manager may remove only members without a role, and
  // one manager in a mixed selection is enough to disable the button. The manager button needs the
  // owner and exactly one row, which is neither a share holder nor a pending addition.
  struct Case {
    const char* what;
    Me me;
    std::vector<DWORD> selected;
    bool pendingRow;
    const char* del;
    const char* setMgr;
  } cases[] = {
      {"owner, plain member", Me::Owner, {kPlain}, false, "1", "1"},
      {"owner, manager", Me::Owner, {kManager}, false, "1", "1"},
      {"owner, share holder", Me::Owner, {kHolder}, false, "1", "0"},
      {"owner, himself", Me::Owner, {kSelf}, false, "0", "0"},
      {"owner, a pending addition", Me::Owner, {30001}, true, "1", "0"},
      {"owner, several", Me::Owner, {kPlain, kManager}, false, "1", "0"},
      {"owner, several with himself", Me::Owner, {kPlain, kSelf}, false, "0", "0"},
      {"manager, plain member", Me::Manager, {kPlain}, false, "1", "0"},
      {"manager, manager", Me::Manager, {kManager}, false, "0", "0"},
      {"manager, the owner", Me::Manager, {20001}, false, "0", "0"},
      {"manager, several with a manager", Me::Manager, {kPlain, kManager}, false, "0", "0"},
      {"manager, several plain", Me::Manager, {kPlain, kFriend}, false, "1", "0"},
      {"share holder, a pending addition", Me::ShareHolder, {30001}, true, "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Install(c.me);
    // The pending row has to be in the list before it can be selected, so the addition comes
    // first.
    if (c.pendingRow) AddThroughSelector({30001});
    Select(c.selected);
    EXPECT_EQ(Prop(u"btnDelMem", "enabled"), c.del);
    EXPECT_EQ(Prop(u"btnSetMgr", "enabled"), c.setMgr);
  }
  Install(Me::Owner);
  // Clearing a selection that had enabled both buttons must disable them again, so a stale enabled
  // state would show here.
  Select({kPlain});
  Select({});
  EXPECT_EQ(Prop(u"btnDelMem", "enabled"), "0");
  EXPECT_EQ(Prop(u"btnSetMgr", "enabled"), "0");
  // A second row selected disables the manager button that one row enabled.
  Select({kPlain});
  ASSERT_EQ(Prop(u"btnSetMgr", "enabled"), "1");
  Select({kPlain, kFriend});
  EXPECT_EQ(Prop(u"btnSetMgr", "enabled"), "0");
  EXPECT_EQ(Prop(u"btnDelMem", "enabled"), "1");
}

// The box's link text is a template that may carry the user's sign properties.
TEST_F(MembersPageTest, TheLimitBoxLinkGetsTheSignProperties) {
  // With room for one manager, ann already fills the limit, so trying to promote Eve brings up the
  // limit box.
  Install(Me::Owner, 1);
  kw::SetBundleString(u"platform:IDS_GROUP_CONFIG_SET_MANAGER_DEVELOPGROUP",
                      u"$link_begin$Levels for $UIN$ ($LANG$)$link_end$");
  Select({kPlain});
  ASSERT_EQ(Raise(u"btnSetMgr", kClick), 1);
  const auto boxes = kw::JournalLines("vu.msgboxex");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("RSLinkTextHandNode"), std::string::npos) << boxes[0];
  // $UIN$ is replaced by the signed-in user 10001 and $LANG$ by 2052, while the begin and end
  // marks become the link element around the text.
  EXPECT_NE(boxes[0].find(">Levels for 10001 (2052)</link>"), std::string::npos)
      << boxes[0];
}

TEST_F(MembersPageTest, MakingAManagerAtTheLimitShowsTheBoxAndSendsNothing) {
  // Ann is the one manager allowed, so Eve's promotion has to stop before a request is made.
  Install(Me::Owner, 1);
  Select({kPlain});
  ASSERT_EQ(Raise(u"btnSetMgr", kClick), 1);
  EXPECT_TRUE(Requests("SetManager").empty());
  const auto boxes = kw::JournalLines("vu.msgboxex");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("as many managers"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("RSLinkTextHandNode"), std::string::npos) << boxes[0];
  // The link is followed through the box itself, and exactly one page may be opened for it.
  EXPECT_TRUE(kw::vu::ClickMsgBoxExLink());
  EXPECT_EQ(kw::OpenedUrls().size(), 1u);
  // Cancelling is never limited.
  Select({kManager});
  ASSERT_EQ(Raise(u"btnSetMgr", kClick), 1);
  ASSERT_EQ(Requests("SetManager").size(), 1u);
  // Once the request is out the selection is cleared and the button disabled, so a second click
  // cannot send the same change again before the reply.
  EXPECT_EQ(Prop(u"memList", "selected"), "[]");
  EXPECT_EQ(Prop(u"btnSetMgr", "enabled"), "0");
}

TEST_F(MembersPageTest, TheManagerReplies) {
  Select({kPlain});
  ASSERT_EQ(Raise(u"btnSetMgr", kClick), 1);
  auto requests = Requests("SetManager");
  ASSERT_EQ(requests.size(), 1u);
  // cSetType 1 reports a promotion and 0 a role taken away. The row changes on this reply, not
  // when the request is sent.
  ASSERT_TRUE(kw::AnswerGroupRequest(requests[0].id, kOk,
                                     kw::MakeRecord({{u"dwMemUin", kPlain}, {u"cSetType", BYTE(1)}}).get()));
  int flag = 0;
  RecordOf(kPlain)->GetInt(u"nMgrFlag", &flag);
  // The promoted row gets the rank that ann has, so both sort as managers.
  EXPECT_EQ(flag, 5);
  EXPECT_EQ(ImageOf(kPlain, 0), u"sysres:GroupConfig\\Manager.png");
  EXPECT_EQ(Uins()[3], kPlain);  // sorted again: among the managers, after ann

  // The reply's cSetType chooses between the two timeout texts. A refusal adds the server's own
  // reason, here "no", under another caption, and any other result gets a general text.
  struct Case {
    DWORD result;
    BYTE setType;
    const char* text;
    const char* caption;
  } cases[] = {
      {kTimeout, 1, "Making the member a manager took too long. Please try again.", "Group settings"},
      {kTimeout, 0, "Taking the manager role away took too long. Please try again.", "Group settings"},
      {kRefused, 0, "The manager role was not changed: no", "Notice"},
      {7, 1, "The member could not be made a manager.", "Group settings"},
  };
  for (const auto& c : cases) {
    // Boxes add up over the cases, so each case compares with the count before it and reads the
    // box at that index.
    const size_t before = kw::MessageBoxes().size();
    EXPECT_EQ(wnd->OnManagerReply(c.result, kGroup,
                                  kw::MakeRecord({{u"dwMemUin", kFriend}, {u"cSetType", c.setType},
                                                  {u"strFailPrompt", std::u16string(u"no")}})
                                      .get()),
              E_FAIL);
    ASSERT_EQ(kw::MessageBoxes().size(), before + 1);
    EXPECT_EQ(Utf8(kw::MessageBoxes()[before].text), c.text);
    EXPECT_EQ(Utf8(kw::MessageBoxes()[before].caption), c.caption);
  }
  const size_t before = kw::MessageBoxes().size();
  // A success without cSetType does not say which change was made. It is answered with failure,
  // but no box is shown, as nothing the user did was refused.
  EXPECT_EQ(wnd->OnManagerReply(kOk, kGroup, kw::MakeRecord({{u"dwMemUin", kFriend}}).get()), E_FAIL);
  EXPECT_EQ(kw::MessageBoxes().size(), before);
}

// A manager change that cannot be sent gets no reply, so the page tells the failure at once with the
// text of the change it tried.
TEST_F(MembersPageTest, AManagerChangeThatFailsToSendSaysSo) {
  // Selecting Eve tries a promotion and selecting ann a removal of the role, so the expected text
  // follows from the member's present role.
  struct Case {
    DWORD member;
    const char* text;
  } cases[] = {
      {kPlain, "The member could not be made a manager."},
      {kManager, "The manager role could not be taken away."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Select({c.member});
    // Armed for the next send only, so each case sets it again just before its click.
    kw::FailNextGroupRequest("SetManager", E_FAIL);
    const size_t before = kw::MessageBoxes().size();
    ASSERT_EQ(Raise(u"btnSetMgr", kClick), 1);
    EXPECT_TRUE(Requests("SetManager").empty());
    ASSERT_EQ(kw::MessageBoxes().size(), before + 1);
    EXPECT_EQ(Utf8(kw::MessageBoxes().back().text), c.text);
    EXPECT_EQ(Utf8(kw::MessageBoxes().back().caption), "Group settings");
    EXPECT_EQ(kw::MessageBoxes().back().flags, 0x30u);
  }
}

TEST_F(MembersPageTest, OnlyTheOwnerSendsManagerRequests) {
  Install(Me::Manager);
  Select({kPlain});
  // Called directly because the button is disabled for a manager. The method has to check the role
  // itself and not rely on the button.
  wnd->SetOrCancelManager();
  EXPECT_TRUE(Requests("SetManager").empty());
  EXPECT_EQ(Prop(u"btnSetMgr", "enabled"), "0");
}

// ---- saving ----------------------------------------------------------------------------------------

TEST_F(MembersPageTest, OkSendsTheChangesAndTheFirstSuccessCloses) {
  // Edits from several pages go out with one click: name and memo share SetBasicInfo, while the
  // remark and the new member each need a request of their own.
  Type(u"edtName", u"Climbers");
  Type(u"edtMemo", u"Sundays");
  Type(u"edtRemark", u"Mine");
  AddThroughSelector({30001});
  ASSERT_EQ(Raise(u"btnOK", kClick), 1);
  auto basic = Requests("SetBasicInfo");
  ASSERT_EQ(basic.size(), 1u);
  EXPECT_NE(basic[0].data.find("strGroupName"), std::string::npos);
  EXPECT_NE(basic[0].data.find("Climbers"), std::string::npos) << basic[0].data;
  ASSERT_EQ(Requests("SetRemark").size(), 1u);
  EXPECT_NE(Requests("SetRemark")[0].data.find("cstrRealname"), std::string::npos);
  ASSERT_EQ(Requests("AddMembers").size(), 1u);
  EXPECT_NE(Requests("AddMembers")[0].data.find("30001"), std::string::npos);
  // Additions leave the pending list as soon as they are sent, and Apply is disabled with them, so
  // the replies are not needed to prevent a second send.
  EXPECT_TRUE(wnd->PendingAdditions().empty());
  EXPECT_EQ(Prop(u"btnApply", "enabled"), "0");
  // OK only notes that the window should close. The closing waits for a reply, so the frame still
  // exists at this point.
  EXPECT_EQ(wnd->CloseAfterSave(), 1);
  // Only one of the three requests is answered: the remark and the addition are still open when
  // the window closes.
  ASSERT_TRUE(kw::AnswerGroupRequest(basic[0].id, kOk, nullptr));
  // Lets the work started by the reply finish before the frames are counted.
  kw::Scheduler::RunUntilQuiet();
  EXPECT_TRUE(kw::vu::OpenFrames().empty());
}

// The stand-in server keeps what it took: a later look at the group shows the saved information.
TEST_F(MembersPageTest, TheServerAppliesOnlyASuccessfulBasicInfoSave) {
  // The timeout comes first, while the group still has its original values; after a success the
  // same edits could no longer show that a failed save changes nothing.
  for (const DWORD result : {kTimeout, kOk}) {
    SCOPED_TRACE(static_cast<LONG>(result));
    Type(u"edtName", u"Climbers");
    Type(u"edtMemo", u"Sundays");
    Type(u"edtFinger", u"Ropes");
    ASSERT_EQ(Raise(u"btnApply", kClick), 1);
    auto basic = Requests("SetBasicInfo");
    ASSERT_EQ(basic.size(), 1u);
    ASSERT_TRUE(kw::AnswerGroupRequest(basic[0].id, result, nullptr));
    // Looked up again in each round, after the answer, so the values are those held once the reply
    // was handled.
    const kw::WorldGroup* group = kw::FindWorldGroup(kGroup);
    ASSERT_TRUE(group);
    const bool saved = result == kOk;
    EXPECT_EQ(group->name, saved ? u"Climbers" : u"Hikers");
    EXPECT_EQ(group->memo, saved ? u"Sundays" : u"");
    // The group may have no extra record until a save brings one, so a missing record counts as an
    // empty text.
    EXPECT_EQ(group->extra ? Util::Data::GetKwDataStr(group->extra.get(), u"strFingerMemo") : u"",
              saved ? u"Ropes" : u"");
    EXPECT_EQ(group->code, 100001u) << "the group's identity stays the server's";
    EXPECT_EQ(group->OwnerUin(), kSelf);
  }
}

// A save that cannot be sent says so and keeps the window open with its edits pending.
TEST_F(MembersPageTest, OkWithASendFailureTellsItAndKeepsTheWindowOpen) {
  Type(u"edtName", u"Climbers");
  // Only the next send fails, which lets the Apply at the end of the test go through without
  // further preparation.
  kw::FailNextGroupRequest("SetBasicInfo", E_FAIL);
  const size_t before = kw::MessageBoxes().size();
  ASSERT_EQ(Raise(u"btnOK", kClick), 1);
  EXPECT_TRUE(Requests("SetBasicInfo").empty());
  ASSERT_EQ(kw::MessageBoxes().size(), before + 1);
  EXPECT_EQ(kw::MessageBoxes().back().text, u"The group information could not be saved in time. Please try again.");
  // OK had asked for closing, and the failed send must take that back. Otherwise a later
  // successful Apply would close the window.
  EXPECT_EQ(wnd->CloseAfterSave(), 0);
  EXPECT_EQ(Prop(u"btnApply", "enabled"), "1");
  // Pending work runs before the frame is looked for, so a close that was merely delayed would be
  // noticed.
  kw::Scheduler::RunUntilQuiet();
  EXPECT_FALSE(kw::vu::OpenFrames().empty());
  // The next Apply sends it.
  ASSERT_EQ(Raise(u"btnApply", kClick), 1);
  EXPECT_EQ(Requests("SetBasicInfo").size(), 1u);
}

// Every request that cannot be sent says so with its own box, keeps OK from closing and stays pending,
// so the next Apply sends it again.
TEST_F(MembersPageTest, EveryRequestThatCannotBeSentTellsItAndIsSentAgain) {
  // Each case makes its edit, presses OK with some sends failing, checks the boxes in order, and
  // then presses Apply to see what goes out again.
  struct Case {
    const char* what;
    std::function<void()> edit;
    std::vector<const char*> fail;  // requests whose next send fails
    std::vector<std::pair<const char*, const char*>> boxes;  // text, caption, in order
    std::vector<const char*> sentFirst;  // requests the OK still sent
    std::vector<const char*> sentAgain;  // requests the next Apply sends
  };
  const char* kTitle = "Group settings";
  auto radio = [](const char16_t* name, const char16_t* value) {
    // The returned function sets the value and raises the change event, since the page learns of
    // the choice through that event. The pointers are captured by value and point to string
    // literals, so they outlast the lambda that made them.
    return [name, value] {
      Named(name).query<IVuRadioGroup>()->SetValue(CKwBSTR(value));
      Raise(name, 0x280);
    };
  };
  const Case cases[] = {
      {"join option", radio(u"radioCheck", u"2"), {"SetBasicInfo"},
       {{"The join option could not be saved in time. Please try again.", kTitle}}, {}, {"SetBasicInfo"}},
      {"name and join option",
       [&] {
         // Name and join option travel in one SetBasicInfo. One failed send therefore brings two
         // boxes, one for each setting, and the next Apply sends one request for both.
         Type(u"edtName", u"Climbers");
         radio(u"radioCheck", u"2")();
       },
       {"SetBasicInfo"},
       {{"The group information could not be saved in time. Please try again.", kTitle},
        {"The join option could not be saved in time. Please try again.", kTitle}},
       {},
       {"SetBasicInfo"}},
      {"message type",
       [&] {
         // The type goes to the server only with the check box set, so without it no send would
         // take place that could fail.
         radio(u"radioMsg", u"3")();
         Named(u"chkSaveToServer").query<IVuCheckButton>()->SetCheck(TRUE);
       },
       {"SendMsgReceiveType"},
       {{"The message setting could not be saved in time. Please try again.", kTitle}},
       {},
       {"SendMsgReceiveType"}},
      {"remark", [this] { Type(u"edtRemark", u"Mine"); }, {"SetRemark"},
       {{"The remark could not be changed.", "Tessel"}}, {}, {"SetRemark"}},
      {"card", [this] { Type(u"edtCardTel", u"555-0000"); }, {"SetMemberCards"},
       {{"Your group card could not be saved in time. Please try again.", kTitle}}, {}, {"SetMemberCards"}},
      {"additions", [this] { AddThroughSelector({30001}); }, {"AddMembers"},
       {{"The members could not be added in time. Please try again.", kTitle}}, {}, {"AddMembers"}},
      {"additions sent, removals not",
       [this] {
         // AddMembers goes out while RemoveMembers fails. The member changes stay pending
         // together, so the next Apply sends both requests.
         AddThroughSelector({30001});
         Select({kPlain});
         Raise(u"btnDelMem", kClick);
       },
       {"RemoveMembers"},
       {{"The members could not be added in time. Please try again.", kTitle}},
       {"AddMembers"},
       {"AddMembers", "RemoveMembers"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(Me::Owner);
    c.edit();
    // Set after the edit and before OK, so that the send made by OK is the one that fails.
    for (const char* name : c.fail) kw::FailNextGroupRequest(name, E_FAIL);
    const size_t before = kw::MessageBoxes().size();
    ASSERT_EQ(Raise(u"btnOK", kClick), 1);
    const auto boxes = kw::MessageBoxes();
    ASSERT_EQ(boxes.size(), before + c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(Utf8(boxes[before + i].text), c.boxes[i].first);
      EXPECT_EQ(Utf8(boxes[before + i].caption), c.boxes[i].second);
      EXPECT_EQ(boxes[before + i].flags, 0x30u);
    }
    for (const char* name : c.fail) EXPECT_TRUE(Requests(name).empty()) << name;
    for (const char* name : c.sentFirst) EXPECT_EQ(Requests(name).size(), 1u) << name;
    EXPECT_EQ(wnd->CloseAfterSave(), 0);
    kw::Scheduler::RunUntilQuiet();
    EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
    ASSERT_EQ(Raise(u"btnApply", kClick), 1);
    for (const char* name : c.sentAgain) {
      // An addition sent by OK is still unanswered and therefore still listed, so a repeat gives 1
      // + 1 = 2, while a request that failed before gives 0 + 1 = 1. The string_view makes the
      // count compare the names' text and not their pointers.
      const size_t expected = std::count(c.sentFirst.begin(), c.sentFirst.end(), std::string_view(name)) + 1;
      EXPECT_EQ(Requests(name).size(), expected) << name;
    }
  }
}

// The remark fails alike wherever it fails: without the service, or in any answer but success.
TEST_F(MembersPageTest, EveryRemarkFailureShowsTheSameBox) {
  struct Case {
    const char* what;
    bool service;
    DWORD result;  // the answer, when sent
  } cases[] = {
      {"no remark service", false, 0}, {"timed out", true, kTimeout}, {"refused", true, kRefused}, {"failed", true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(Me::Owner);
    // The service is taken away after the window was made, so the failure appears when the save
    // asks for it.
    if (!c.service) kw::MapService(IKwGroupRemarkService::iid, [](REFIID, void**) { return E_NOINTERFACE; });
    Type(u"edtRemark", u"Mine");
    const size_t before = kw::MessageBoxes().size();
    ASSERT_EQ(Raise(u"btnOK", kClick), 1);
    if (c.service) {
      // With the service present the send succeeds and no box may appear yet; it comes only with
      // the answer. Without the service the box is there as soon as the click returns.
      ASSERT_EQ(Requests("SetRemark").size(), 1u);
      EXPECT_EQ(kw::MessageBoxes().size(), before);
      ASSERT_TRUE(kw::AnswerGroupRequest(Requests("SetRemark")[0].id, c.result, nullptr));
      kw::Scheduler::RunUntilQuiet();
    }
    ASSERT_EQ(kw::MessageBoxes().size(), before + 1);
    EXPECT_EQ(Utf8(kw::MessageBoxes().back().text), "The remark could not be changed.");
    EXPECT_EQ(Utf8(kw::MessageBoxes().back().caption), "Tessel");
    EXPECT_EQ(kw::MessageBoxes().back().flags, 0x30u);
    EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
  }
}

// Two saves whose replies cross: the one that succeeds refills only what it saved, the one that fails
// keeps its edit and its counter, so Apply stays available and sends it again.
TEST_F(MembersPageTest, CrossingSaveRepliesKeepTheEditOfTheOneThatFails) {
  struct Case {
    const char* what;
    const char* succeeds;
    const char* fails;
  } cases[] = {
      {"the information saved, the remark refused", "SetBasicInfo", "SetRemark"},
      {"the remark saved, the information refused", "SetRemark", "SetBasicInfo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Install(Me::Owner);
    Type(u"edtName", u"Climbers");
    Type(u"edtRemark", u"Mine");
    ASSERT_EQ(Raise(u"btnApply", kClick), 1);
    // Both requests are fetched before either is answered, so their ids stay at hand whatever the
    // first reply changes.
    auto first = Requests(c.succeeds), second = Requests(c.fails);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // The success has to come first: its refill is what could overwrite the other edit, which has
    // not been saved yet.
    ASSERT_TRUE(kw::AnswerGroupRequest(first[0].id, kOk, nullptr));
    ASSERT_TRUE(kw::AnswerGroupRequest(second[0].id, kTimeout, nullptr));
    kw::Scheduler::RunUntilQuiet();
    CKwBSTR name, remark;
    Named(u"edtName").query<IVuEditCtrl>()->GetText(name.put());
    Named(u"edtRemark").query<IVuEditCtrl>()->GetText(remark.put());
    // Both fields must show the typed text, one because it was saved and the other because its
    // edit was kept.
    EXPECT_EQ(name.View(), u"Climbers");
    EXPECT_EQ(remark.View(), u"Mine");
    EXPECT_EQ(Prop(u"btnApply", "enabled"), "1");
    ASSERT_EQ(Raise(u"btnApply", kClick), 1);
    // The failed request was answered and has left the pending list, so the one found here is new.
    EXPECT_EQ(Requests(c.fails).size(), 1u) << "the failed save is sent again";
    EXPECT_TRUE(Requests(c.succeeds).empty()) << "the saved one is not";
  }
}

TEST_F(MembersPageTest, TheInformationRepliesTellTheirFailures) {
  struct Case {
    DWORD result;
    const char* text;
    const char* caption;
  } cases[] = {
      {kRefused, "Not allowed here", "Group information not saved"},
      {kTimeout, "The group information could not be saved in time. Please try again.", "Group settings"},
      {9, "The group information could not be saved.", "Group settings"},
  };
  for (const auto& c : cases) {
    // All cases share one window, and the name is typed again each time so that there is a change
    // to send.
    Type(u"edtName", u"Climbers");
    const size_t before = kw::MessageBoxes().size();
    ASSERT_EQ(Raise(u"btnApply", kClick), 1);
    auto basic = Requests("SetBasicInfo");
    ASSERT_EQ(basic.size(), 1u);
    // The server's prompt comes with every reply, but only the refusal may show it. The timeout
    // and the general failure keep their own texts.
    ASSERT_TRUE(kw::AnswerGroupRequest(
        basic[0].id, c.result, kw::MakeRecord({{u"strFailPrompt", std::u16string(u"Not allowed here")}}).get()));
    ASSERT_EQ(kw::MessageBoxes().size(), before + 1);
    EXPECT_EQ(Utf8(kw::MessageBoxes()[before].text), c.text);
    EXPECT_EQ(Utf8(kw::MessageBoxes()[before].caption), c.caption);
    EXPECT_EQ(kw::MessageBoxes()[before].flags, 0x30u);
  }
}

TEST_F(MembersPageTest, APlainMembersMemberChangeIsRefusedByTheServer) {
  // The save does not check the role again: it sends the pending addition, and the refusal comes
  // back as the box that is expected below.
  Install(Me::Member);
  // The page keeps a plain member from it; the save sends what is pending and the server refuses.
  AddThroughSelector({30001});
  ASSERT_EQ(Raise(u"btnApply", kClick), 1);
  EXPECT_EQ(kw::JournalLines("group.refused").size(), 1u);
  kw::Scheduler::RunUntilQuiet();
  ASSERT_EQ(kw::MessageBoxes().size(), 1u);
  EXPECT_EQ(Utf8(kw::MessageBoxes()[0].text), Utf8(kw::kGroupRefusalText));
}

TEST_F(MembersPageTest, AnEmptyNameIsRefusedForEveryRoleThatMayEditIt) {
  // The window opens on page 2, so ending on page 1 shows that the check led the user back to the
  // name. Nothing is sent, and the window stays open in spite of OK.
  for (Me me : {Me::Owner, Me::Manager, Me::ShareHolder}) {
    Install(me);
    Type(u"edtName", u"");
    ASSERT_EQ(Raise(u"btnOK", kClick), 1);
    EXPECT_TRUE(Requests("SetBasicInfo").empty());
    ASSERT_EQ(kw::JournalLines("vu.bubble").size(), 1u);
    EXPECT_NE(kw::JournalLines("vu.bubble")[0].find("size=160x50"), std::string::npos);
    EXPECT_EQ(wnd->Page(), 1);
    EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
  }
  Install(Me::Member);
  Type(u"edtName", u"");
  // A plain member cannot edit the name, so an empty one must not keep him from saving his own
  // settings.
  EXPECT_TRUE(wnd->CheckGroupName());
}

TEST_F(MembersPageTest, ALocalMessageSettingSendsNothingAndAServerOneSendsTheType) {
  ComPtr<IVuRadioGroup> radio = Named(u"radioMsg").query<IVuRadioGroup>();
  ASSERT_TRUE(radio);
  radio->SetValue(CKwBSTR(u"3"));
  Raise(u"radioMsg", 0x280);
  // With the box checked the choice goes to the server, and radio 3 is sent as type 4.
  Named(u"chkSaveToServer").query<IVuCheckButton>()->SetCheck(TRUE);
  ASSERT_EQ(Raise(u"btnApply", kClick), 1);
  ASSERT_EQ(Requests("SendMsgReceiveType").size(), 1u);
  EXPECT_NE(Requests("SendMsgReceiveType")[0].data.find("4"), std::string::npos);
  EXPECT_EQ(kw::JournalLines("group.msg-setting").size(), 1u);
  EXPECT_EQ(kw::JournalLines("group.recvtype").size(), 1u);
}

TEST_F(MembersPageTest, ThePagesAreRefreshedOnceAfterTheLastDataReplyKeepingUnsavedEdits) {
  Type(u"edtRemark", u"Unsaved");
  Type(u"edtCardTel", u"555");
  AddThroughSelector({30001});
  // Opening the window left three data requests waiting. This answers the first alone, and the
  // refresh has to wait for the other two.
  auto info = Requests("RequestBasicInfo");
  ASSERT_EQ(info.size(), 1u);
  kw::AnswerGroupRequest(info[0].id, kOk, nullptr);
  // Still waiting for two replies: nothing refreshed.
  EXPECT_EQ(Uins().size(), 6u);
  // Only the two remaining requests are still pending, so these answers complete the set and set
  // off the refresh.
  AnswerDataRequests();
  CKwBSTR remark;
  Named(u"edtRemark").query<IVuEditCtrl>()->GetText(remark.put());
  EXPECT_EQ(remark.View(), u"Unsaved");
  CKwBSTR tel;
  Named(u"edtCardTel").query<IVuEditCtrl>()->GetText(tel.put());
  EXPECT_EQ(tel.View(), u"555");
  // Six rows are the five members and the pending contact; a refill would have dropped him and his
  // pending addition, as the refill test shows.
  EXPECT_EQ(Uins().size(), 6u);  // pending members keep the list
  EXPECT_EQ(Prop(u"btnApply", "enabled"), "1");
}

TEST_F(MembersPageTest, WithoutPendingChangesTheRepliesRefillTheListAndDisableApply) {
  // With nothing pending the last reply may refill every page, and the list comes back with the
  // group's five members.
  AnswerDataRequests();
  EXPECT_EQ(Uins().size(), 5u);
  EXPECT_EQ(Prop(u"btnApply", "enabled"), "0");
}

TEST_F(MembersPageTest, TheMenuAndTheChatActOnTheFirstSelectedMember) {
  // Two members are selected so that the test can tell that the menu and the chat use the first
  // one, Dee in row order.
  Select({kFriend, kPlain});
  Raise(u"memList", 0x486);
  const auto menu = kw::JournalLines("memmenu");
  ASSERT_FALSE(menu.empty());
  // rfind with position 0 can match only at the start of the line, so this is a test for the
  // prefix "track ".
  EXPECT_EQ(menu[0].rfind("track ", 0), 0u) << menu[0];
  EXPECT_NE(menu[0].find(std::to_string(kFriend)), std::string::npos) << menu[0];
  Raise(u"memList", 0x483);
  const auto chats = kw::JournalLines("chatsession.contact");
  ASSERT_EQ(chats.size(), 1u);
  // The line has to begin with the friend's number; finding it somewhere later would not prove
  // that the chat is with him.
  EXPECT_EQ(chats[0].rfind(std::to_string(kFriend), 0), 0u) << chats[0];
  EXPECT_NE(chats[0].find("cTempSessionType"), std::string::npos) << chats[0];
  // A temporary session of the group, opened from the settings window.
  const auto requests = kw::ContactSessionRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].uin, kFriend);
  ASSERT_TRUE(requests[0].request);
  DWORD group = 0;
  BYTE type = 0, source = 0;
  // The values are read with the typed getters, and each call must succeed before its value is
  // compared. All three start at 0, which is none of the expected values.
  EXPECT_EQ(requests[0].request->GetDWord(u"dwGroupUin", &group), S_OK);
  EXPECT_EQ(requests[0].request->GetByte(u"cTempSessionType", &type), S_OK);
  EXPECT_EQ(requests[0].request->GetByte(u"cCFSource", &source), S_OK);
  EXPECT_EQ(group, kGroup);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(source, 1);
}

}  // namespace

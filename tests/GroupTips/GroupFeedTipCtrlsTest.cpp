// The all-feeds and shared-file tip content controls: which feeds fill the rows and how they read,
// the latest time each reports, the size texts, and the addresses their clicks open.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwTimer.h"
#include "kw/rbutil/FontSetting.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuDesiredSize.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMarkup.h"
#include "support/FakeGroupSpaceServices.h"
#include "support/ServiceFakes.h"

// Runs the group tip contents against a faked platform, with the fixture holding the state the
// tests share. SetUp installs two groups, a fake feed service and a fake word dictionary. Give
// loads a group's feed list, Make creates a control inside a host panel, and BindAccount then
// pulls the list through the service and fills the control's elements. Tests read the outcome from
// element properties found by path, return codes, log entries, and the addresses opened when an
// event is raised. Table-driven tests call TearDown and SetUp for each case, so one case's feeds
// and recorded requests do not reach the next.
CKwStringW FormatShareFileSize(INT64 bytes);

namespace {

using kw::ComPtr;

constexpr DWORD kSelf = 10000;
constexpr DWORD kGroupA = 20001;  // code 880001
constexpr DWORD kGroupB = 20002;  // code 880002
// The tests expect this key in full in every opened address that carries a signature, and as ***
// in the matching log lines.
constexpr const char16_t* kSign = u"SIGN32SIGN32SIGN32SIGN32SIGN32AB";
constexpr DWORD kDay = 1704067200;  // 2024-01-01 00:00 UTC

std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// The control's log lines, whole ("level tag function: text") and in order; when file is given, each
// must come from that source file.
std::vector<std::string> LogLinesOf(std::u16string_view control, const char* file = nullptr) {
  std::vector<std::string> lines;
  for (const auto& e : kw::Logs().Entries()) {
    // Keeps entries whose function name starts with the control's class name; a name that has it
    // further in is skipped too, because find must return 0.
    if (e.function.View().find(control) != 0) continue;
    lines.push_back(std::to_string(e.level) + " " + Utf8(e.tag.View()) + " " + Utf8(e.function.View()) + ": " +
                    Utf8(e.text.View()));
    if (file) {
      // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
      // value. A line from the wrong source file is still returned, so the caller's comparison
      // runs as well.
      EXPECT_NE(Utf8(e.file.View()).find(file), std::string::npos) << Utf8(e.file.View());
    }
  }
  return lines;
}

// Stands in for the feed service. It answers feed list requests from a map the test fills and
// refuses the other calls with E_NOTIMPL, so a control that came to depend on one of them would
// see a failure.
class FakeDyncInfoMgr : public kw::HostObject<IGroupDyncInfoMgr> {
 public:
  HRESULT IsGroupUpdateDyncInfo(DWORD, BOOL*) override { return E_NOTIMPL; }
  HRESULT SetGroupDyncInfoRead(DWORD) override { return E_NOTIMPL; }
  HRESULT GetDyncInfoContent(DWORD, BSTR*) override { return E_NOTIMPL; }
  HRESULT UpdateGroupFeeds(DWORD, DWORD, IGroupFeedsUpdateSink*) override { return E_NOTIMPL; }
  HRESULT GetGroupFeeds(DWORD groupUin, DWORD category, IKwArray** out, DWORD) override {
    // Recorded before the lookup, so a request for a group without a list is noted as well.
    categories.push_back(category);
    auto it = feeds.find(groupUin);
    // A group that was never given a list fails, which is different from a group given an empty
    // list: that one gets S_OK and an array with no items.
    if (it == feeds.end()) return E_FAIL;
    *out = ComPtr<IKwArray>(it->second).Detach();
    return S_OK;
  }
  HRESULT GetLatestFeedTime(DWORD, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetLatestTextFeed(DWORD, IKwData**) override { return E_NOTIMPL; }
  HRESULT ClearLatestTextFeed(DWORD) override { return E_NOTIMPL; }

  std::map<DWORD, ComPtr<IKwArray>> feeds;
  // The category of each list request in call order; comparing it with a one-element vector proves
  // both the category and that the list was asked for once.
  std::vector<DWORD> categories;
};

// A feed record: its text fields, and its number fields by name.
struct Feed {
  std::map<std::u16string, std::u16string> texts;
  std::map<std::u16string, DWORD> numbers;
  // The sentinel is -2 and not -1, so that a test can still store -1 as a real size.
  INT64 fileSize = -2;  // -2: no "fileSize"
};

class FeedTipCtrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal. Each SetUp therefore gets a directory of its own.
    char pattern[] = "/tmp/tessel-feedtips-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    // The reset comes first because everything below, from the file root to the services, is
    // registered on the platform it clears.
    kw::ResetPlatform();
    kw::SetFileRoot(root);
    // Alice has number 10001, the one Give stamps on each feed, so a feed of the first group can
    // be resolved to a member name. The second group holds just the account itself.
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(kSign, u"CLIENTKEY")
                    .Group(kGroupA, 880001, u"Trips")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Member(10001, kw::GroupRole::Member, u"Alice")
                    .Group(kGroupB, 880002, u"Books")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Install());
    // Sends class creation to the module's own DllGetClassObject, so the tests build the real
    // controls; the MapObject calls then tie each interface id to the class that implements it.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::MapObject(IGroupTipInternalCtrl::iid, CLSID_GroupTipInternalCtrl);
    kw::MapObject(IGroupDyncTipCtrl::iid, CLSID_GroupDyncTipCtrl);
    kw::MapObject(IGroupShareTipCtrl::iid, CLSID_GroupShareTipCtrl);
    kw::MapObject(IGroupActivityTipCtrl::iid, CLSID_GroupActivityTipCtrl);
    // The address pattern keeps code, key and target in separate parameters, so a test can see
    // which value landed where. For the first group and target r1 it gives g=880001 and t=r1.
    kw::SetBundleString(u"platform:IDS_GROUP_JUMP_FROM_TIPS", u"https://group.test/jump?g=$GCODE$&k=$KEY$&t=$TARGET$");
    kw::SetBundleString(u"platform:IDS_GROUP_ACTIVITY_TIME_RANGE", u"$START$ ~ $END$");
    // The bars keep the six values apart, so the expected tip of a created activity shows both the
    // order and the content of each.
    kw::SetBundleString(u"platform:IDS_GROUP_ACTIVITY_CREATE_TOOLTIPS", u"$MEMB$|$DATE$|$ACTNAME$|$START$|$END$|$ADDR$");
    dync = fakes::InstallService<FakeDyncInfoMgr, IGroupDyncInfoMgr>();
    dict = fakes::InstallService<fakes::FakeGroupSpaceI18NDictMgr, IGroupSpaceI18NDictMgr>();
    // Every number has a different word, so the verb in a tip shows which entry was looked up: 4
    // gives "commented" for a photo comment, 25 gives "uploaded" for a shared file.
    dict->texts = {{1, u"posted"},  {2, u"replied"}, {4, u"commented"}, {9, u"organised"}, {19, u"joined"}, {21, u"tagged"},
                   {22, u"untagged"}, {23, u"signed"}, {24, u"rated"}, {25, u"uploaded"}, {26, u"shared"},
                   {27, u"left"}};
    host = kw::vu::CreateElement(IVuPanel::iid, u"host");
    ASSERT_TRUE(host);
  }
  // Drops the control, its host and the fakes before the platform is reset, so that none of them
  // outlives the services it was built on. Loops call this by hand; each call is followed by
  // SetUp, which keeps the final call by gtest balanced.
  void TearDown() override {
    ctrl = nullptr;
    host = nullptr;
    dync = nullptr;
    dict = nullptr;
    kw::ResetPlatform();
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing, so cleanup
    // cannot end a test with an exception.
    std::filesystem::remove_all(root, ec);
  }

  // Returns null both when the object cannot be created and when Create gives anything but S_OK. A
  // test that needs a control without its markup has to call CreatePlatformObject itself.
  ComPtr<IGroupTipInternalCtrl> Make(REFIID id) {
    ComPtr<IGroupTipInternalCtrl> made;
    CreatePlatformObject(id, IGroupTipInternalCtrl::iid, made.put_void());
    if (made && made->Create(host.get(), 0) != S_OK) return nullptr;
    return made;
  }
  // Builds the list a later bind will receive, in the order given, and replaces any earlier list
  // of that group. It does not touch a control, so rows change at the next BindAccount.
  void Give(DWORD groupUin, const std::vector<Feed>& feeds) {
    ComPtr<IKwArray> list;
    Util::Data::CreateKwArray(list.put());
    for (const Feed& f : feeds) {
      ComPtr<IKwData> item;
      Util::Data::CreateKwData(item.put());
      item->SetDWord(u"uin", 10001);
      // Differs on purpose from the member list's "Alice": the expected rows and tips say "Alice",
      // so a control that showed the feed's own name would fail.
      item->SetStr(u"membname", u"al");
      // Written after the defaults, so a feed that carries "uin" or "membname" itself replaces
      // them.
      for (const auto& [k, v] : f.texts) item->SetStr(k.c_str(), v.c_str());
      for (const auto& [k, v] : f.numbers) item->SetDWord(k.c_str(), v);
      if (f.fileSize != -2) item->SetInt64(u"fileSize", f.fileSize);
      list->AppendData(item.get());
    }
    dync->feeds[groupUin] = list;
  }
  // Gives "missing" when no element has the path and an empty string when the element lacks the
  // property, so the two can be told apart. Text and image values come back inside quotes, with
  // backslashes and line breaks escaped, and expected strings are written in that form.
  std::string Prop(const std::u16string& path, const char* key) {
    auto e = kw::vu::FindByPath(ctrl.get(), path);
    if (!e) return "missing";
    return kw::vu::GetProperty(e.get(), key).value_or("");
  }
  // A path that does not exist also reads as not hidden, since "missing" is not "1"; check that a
  // row is really there by reading one of its texts.
  bool Hidden(const std::u16string& path) { return Prop(path, "hidden") == "1"; }

  std::string root;
  ComPtr<FakeDyncInfoMgr> dync;
  ComPtr<fakes::FakeGroupSpaceI18NDictMgr> dict;
  ComPtr<IVuElement> host;
  ComPtr<IGroupTipInternalCtrl> ctrl;
};

// The type is set after the texts are moved in, so it wins over a "type" entry among them.
Feed Typed(std::u16string type, DWORD timestamp, std::map<std::u16string, std::u16string> texts = {}) {
  Feed f;
  f.texts = std::move(texts);
  f.texts[u"type"] = std::move(type);
  f.numbers[u"timestamp"] = timestamp;
  return f;
}

// Builds the path of a numbered child: prefix "name" and row 1 give sp_GroupDync/sp_line1/name1.
// The digit is a single character, so n has to stay within 0 to 9.
std::u16string Row(const char16_t* prefix, int n) {
  return u"sp_GroupDync/sp_line" + std::u16string(1, char16_t(u'0' + n)) + u"/" + prefix +
         std::u16string(1, char16_t(u'0' + n));
}

TEST_F(FeedTipCtrlsTest, EachFeedKindReadsThroughItsFormatter) {
  struct Case {
    const char* name;
    Feed feed;
    std::string icon, title, tip;
  };
  // Every field a formatter might read holds a different value, so the title shows which one was
  // used: "T" comes from title, "C" from content, "M" from msg.
  const std::map<std::u16string, std::u16string> all = {
      {u"content", u"C"}, {u"title", u"T"}, {u"activityName", u"Party"}, {u"activityAddress", u"Park"},
      {u"fileName", u"a.txt"}, {u"impress", u"kind"}, {u"sign", u"hello"}, {u"msg", u"M"}};
  // Start and end lie one and two days after the feed's own time, so the tip shows three different
  // dates: 2024-01-01 for the feed, 2024-01-02 and 2024-01-03 for the range.
  Feed ca = Typed(u"ca", kDay, all);
  ca.numbers[u"startTime"] = kDay + 86400;
  ca.numbers[u"endTime"] = kDay + 2 * 86400;
  const std::vector<Case> cases = {
      {"cp", Typed(u"cp", kDay, all), "GroupTips\\\\album.png", "C", "Alice commented 2024-01-01\\x0d\\nC"},
      {"cpn", Typed(u"cpn", kDay, all), "GroupTips\\\\album.png", "C", "Alice commented 2024-01-01\\x0d\\nC"},
      {"cb with content", Typed(u"cb", kDay, all), "GroupTips\\\\bbs.png", "T",
       "Alice posted 2024-01-01\\x0d\\nT\\x0d\\nC"},
      {"cb without content", Typed(u"cb", kDay, {{u"title", u"T"}}), "GroupTips\\\\bbs.png", "T",
       "Alice posted 2024-01-01\\x0d\\nT"},
      {"rb", Typed(u"rb", kDay, all), "GroupTips\\\\bbs.png", "C", "Alice replied 2024-01-01\\x0d\\nC"},
      {"ca", ca, "GroupTips\\\\activity.png", "Party", "Alice|2024-01-01|Party|2024-01-02|2024-01-03|Park"},
      {"ja", Typed(u"ja", kDay, all), "GroupTips\\\\activity.png", "joined: Party",
       "Alice joined 2024-01-01\\x0d\\nParty"},
      {"ba", Typed(u"ba", kDay, all), "GroupTips\\\\activity.png", "C", "Alice left 2024-01-01\\x0d\\nC"},
      {"sd", Typed(u"sd", kDay, all), "GroupTips\\\\share.png", "shared: a.txt",
       "Alice shared 2024-01-01\\x0d\\na.txt"},
      {"im", Typed(u"im", kDay, all), "GroupTips\\\\impress.png", "kind", "Alice rated 2024-01-01\\x0d\\nkind"},
      {"si", Typed(u"si", kDay, all), "GroupTips\\\\sign.png", "hello", "Alice signed 2024-01-01\\x0d\\nhello"},
      {"ct", Typed(u"ct", kDay, all), "MsgMgr\\\\GroupRefinedMsg.png", "M", "Alice tagged 2024-01-01\\x0d\\nM"},
      {"cu", Typed(u"cu", kDay, all), "MsgMgr\\\\GroupRefinedMsg.png", "M", "Alice untagged 2024-01-01\\x0d\\nM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each case gives a new fake with no recorded categories, which the
    // one-request check at the end of the loop relies on.
    TearDown();
    SetUp();
    ctrl = Make(IGroupDyncTipCtrl::iid);
    ASSERT_TRUE(ctrl);
    Give(kGroupA, {c.feed});
    ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
    EXPECT_FALSE(Hidden(u"sp_GroupDync/sp_line1"));
    // One feed fills one row; the second must be hidden, not left empty.
    EXPECT_TRUE(Hidden(u"sp_GroupDync/sp_line2"));
    EXPECT_EQ(Prop(Row(u"img", 1), "image"), "\"platformres:" + c.icon + "\"");
    EXPECT_EQ(Prop(Row(u"name", 1), "text"), "\"Alice\"");
    EXPECT_EQ(Prop(u"sp_GroupDync/sp_line1/frmTitle1/title1", "text"), "\"" + c.title + "\"");
    EXPECT_EQ(Prop(u"sp_GroupDync/sp_line1/frmTitle1/title1", "tip"), "\"" + c.tip + "\"");
    EXPECT_EQ(Prop(u"sp_GroupDync/sp_line1/frmTitle1/title1", "widthLimit"), "150");  // the frame's width
    // The control asks once, for all feed kinds together, and sorts out the kinds itself.
    EXPECT_EQ(dync->categories, std::vector<DWORD>{GroupFeedCategory::All});
  }
}

// The reported time is that of the first shown feed that is not a created activity, not the
// highest. In the first case the shown feeds have times 2, 4 and 5 and the result is 2. When there
// is no such feed the caller's value stays, even if the bind returns S_OK for a lone activity.
TEST_F(FeedTipCtrlsTest, RowsAndTheLatestTimeFollowTheListedOrder) {
  struct Case {
    const char* name;
    std::vector<Feed> feeds;
    HRESULT result;
    std::vector<std::string> titles;  // the shown rows' titles
    DWORD latest;
  };
  // Puts the type into every field a title may come from, so each row's title names its feed
  // whichever field its formatter reads.
  auto f = [](const char16_t* type, DWORD time) {
    return Typed(type, time, {{u"content", type}, {u"title", type}, {u"msg", type}, {u"impress", type},
                              {u"activityName", type}});
  };
  const std::vector<Case> cases = {
      {"unlisted kinds skipped", {f(u"up", 1), f(u"cb", 2), f(u"cv", 3), f(u"im", 4), f(u"ct", 5)}, S_OK,
       {"cb", "im", "ct"}, 2},
      {"only photos", {f(u"up", 1), f(u"up", 2)}, S_FALSE, {}, 777},
      {"a lone activity", {f(u"ca", 9)}, S_OK, {"ca"}, 777},
      {"activity first", {f(u"ca", 9), f(u"rb", 8)}, S_OK, {"ca", "rb"}, 8},
      {"activity second", {f(u"rb", 8), f(u"ca", 9)}, S_OK, {"rb", "ca"}, 8},
      {"three at most", {f(u"cb", 4), f(u"rb", 3), f(u"im", 2), f(u"ct", 1)}, S_OK, {"cb", "rb", "im"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ctrl = Make(IGroupDyncTipCtrl::iid);
    Give(kGroupA, c.feeds);
    // A start value that no feed uses, so an untouched result can be told from a written one.
    DWORD latest = 777;
    EXPECT_EQ(ctrl->BindAccount(kGroupA, &latest, 0, nullptr), c.result);
    std::vector<std::string> titles;
    for (int n = 1; n <= 3; ++n) {
      const std::u16string line = u"sp_GroupDync/sp_line" + std::u16string(1, char16_t(u'0' + n));
      // Skips hidden rows, so the collected titles are just what a user would see, in row order.
      if (Hidden(line)) continue;
      std::string t = Prop(line + u"/frmTitle" + std::u16string(1, char16_t(u'0' + n)) + u"/title" +
                               std::u16string(1, char16_t(u'0' + n)),
                           "text");
      // Takes off the surrounding quotes: the four characters of a quoted cb leave the two
      // letters.
      titles.push_back(t.substr(1, t.size() - 2));
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(latest, c.latest);
  }
}

TEST_F(FeedTipCtrlsTest, ARowTitleOpensItsJumpAddress) {
  ctrl = Make(IGroupDyncTipCtrl::iid);
  // The first address holds characters with a meaning in a query, the second feed has no address
  // at all; the latter still opens the page, with an empty target.
  Give(kGroupA, {Typed(u"cb", 5, {{u"title", u"T"}, {u"url", u"bbs/1?x=1&y"}}), Typed(u"rb", 4)});
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  // Forgets what was recorded up to here, so the addresses read below come from the two clicks.
  kw::JournalClear();
  EXPECT_EQ(kw::vu::RaiseEvent(kw::vu::FindByPath(ctrl.get(), u"sp_GroupDync/sp_line1/frmTitle1/title1").get(), 1), 1);
  EXPECT_EQ(kw::vu::RaiseEvent(kw::vu::FindByPath(ctrl.get(), u"sp_GroupDync/sp_line2/frmTitle2/title2").get(), 1), 1);
  const auto opened = kw::OpenedUrls();
  ASSERT_EQ(opened.size(), 2u);
  // The feed's address stays one value: it cannot add a parameter to the signed address.
  EXPECT_EQ(Utf8(opened[0].url), "https://group.test/jump?g=880001&k=" + Utf8(kSign) + "&t=bbs%2F1%3Fx%3D1%26y");
  // The group appears by its code 880001, not by the number 20001 that was passed to BindAccount.
  EXPECT_EQ(Utf8(opened[1].url), "https://group.test/jump?g=880001&k=" + Utf8(kSign) + "&t=");
  // Looks through all log entries, not just those of the click, because the key must not turn up
  // in any of them.
  for (const auto& e : kw::Logs().Entries()) EXPECT_EQ(Utf8(e.text.View()).find(Utf8(kSign)), std::string::npos);
  EXPECT_TRUE(kw::Logs().Find(3, u"GroupTips", u"CGroupDyncTipCtrl::OnClickTitle1Url(https://group.test/jump?g=880001&k=***&t=bbs%2F1%3Fx%3D1%26y)"));
}

// Each row's title opens its own link and logs under its own name; a later bind with fewer
// feeds hides the rows it does not fill. The bind's own lines come whole, in order.
TEST_F(FeedTipCtrlsTest, EachRowOpensItsOwnLinkAndARebindHidesTheRowsItLeavesEmpty) {
  // Cleared before the control is made, so that the line written by Create is the first one
  // collected.
  kw::Logs().Clear();
  ctrl = Make(IGroupDyncTipCtrl::iid);
  // The second feed is of a kind that gets no row, so feed and row numbers drift apart: the third
  // feed fills row 2 and the fourth fills row 3. A click that used the feed's position instead of
  // the row's would open the wrong link.
  Give(kGroupA, {Typed(u"cb", 5, {{u"url", u"r1"}}), Typed(u"up", 5, {{u"url", u"skipped"}}),
                 Typed(u"rb", 4, {{u"url", u"r2"}}), Typed(u"im", 3, {{u"url", u"r3"}})});
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  const std::vector<std::string> lines = LogLinesOf(u"CGroupDyncTipCtrl");
  // The logged number is the length of the list, 4, including the feed that is skipped.
  EXPECT_EQ(lines, (std::vector<std::string>{"3 GroupTips CGroupDyncTipCtrl::Create: CGroupDyncTipCtrl::Create ok",
                                             "3 GroupTips CGroupDyncTipCtrl::BindAccount: CGroupDyncTipCtrl::BindAccount(880001)",
                                             "3 GroupTips CGroupDyncTipCtrl::BindAccount: Group Dync Feeds num: 4"}));
  // The bind's lines are already copied; clearing here lets the loop below expect exactly one
  // entry for each click.
  kw::Logs().Clear();
  for (int n = 1; n <= 3; ++n) {
    const std::u16string digit(1, char16_t(u'0' + n));
    EXPECT_EQ(kw::vu::RaiseEvent(kw::vu::FindByPath(ctrl.get(), Row(u"frmTitle", n) + u"/title" + digit).get(), 1), 1);
  }
  const auto opened = kw::OpenedUrls();
  ASSERT_EQ(opened.size(), 3u);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const std::string r = "r" + std::to_string(n);
    EXPECT_EQ(Utf8(opened[n - 1].url), "https://group.test/jump?g=880001&k=" + Utf8(kSign) + "&t=" + r);
    EXPECT_EQ(opened[n - 1].modifyLevel, 0u);
    const std::u16string function = u"CGroupDyncTipCtrl::OnClickTitle" + std::u16string(1, char16_t(u'0' + n)) + u"Url";
    // The target r1 to r3 is plain ASCII, so widening it character by character is enough.
    const auto logged = kw::Logs().FindAll(3, u"GroupTips", function + u"(https://group.test/jump?g=880001&k=***&t=" +
                                                                std::u16string(r.begin(), r.end()) + u")");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(Utf8(logged[0].function.View()), Utf8(function));
  }

  // The earlier group filled all three rows; this one has a single feed, so rows 2 and 3 must lose
  // what they showed.
  Give(kGroupB, {Typed(u"si", 7, {{u"sign", u"only"}})});
  ASSERT_EQ(ctrl->BindAccount(kGroupB, nullptr, 0, nullptr), S_OK);
  EXPECT_FALSE(Hidden(u"sp_GroupDync/sp_line1"));
  EXPECT_TRUE(Hidden(u"sp_GroupDync/sp_line2"));
  EXPECT_TRUE(Hidden(u"sp_GroupDync/sp_line3"));
}

TEST_F(FeedTipCtrlsTest, BindsFailWithoutFeedsOrMarkup) {
  // Both list controls must give the same failures, so the same steps run on each.
  for (REFIID id : {IGroupDyncTipCtrl::iid, IGroupShareTipCtrl::iid}) {
    ctrl = Make(id);
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(ctrl->BindAccount(kGroupB, nullptr, 0, nullptr), E_FAIL);  // no feed list
    ComPtr<IGroupTipInternalCtrl> bare;
    // Made without Create, so this control has none of the elements a bind fills.
    ASSERT_TRUE(CreatePlatformObject(id, IGroupTipInternalCtrl::iid, bare.put_void()));
    EXPECT_EQ(bare->BindAccount(kGroupA, nullptr, 0, nullptr), E_FAIL);
  }
  fakes::MapMissingService(IGroupDyncInfoMgr::iid);
  // The control left over from the loop is the shared-file one; with the service gone its bind has
  // no source of feeds.
  EXPECT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), E_FAIL);
}

// The first bind puts both rows on show. Renaming a child of row 2 makes its lookup fail in the
// second bind, by which time row 1 is already hidden, although its feed is still in the list. Rows
// are thus hidden while their parts are looked up, before any is filled again.
TEST_F(FeedTipCtrlsTest, AMissingRowChildFailsAfterHidingTheRowsBefore) {
  ctrl = Make(IGroupDyncTipCtrl::iid);
  Give(kGroupA, {Typed(u"cb", 5), Typed(u"rb", 4)});
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  ASSERT_FALSE(Hidden(u"sp_GroupDync/sp_line1"));
  kw::vu::FindByPath(ctrl.get(), u"sp_GroupDync/sp_line2/frmTitle2")->SetName(CKwBSTR(u"gone"));
  EXPECT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), E_FAIL);
  EXPECT_TRUE(Hidden(u"sp_GroupDync/sp_line1"));
  EXPECT_TRUE(kw::Logs().Find(2, u"GroupTips", u"[EXCEPTION] get element failed!"));
}

// Each unit starts at its exact power of 1024 and the division drops the remainder: 1048575 bytes
// is 1023 KB, one byte more is 1 MB, and 6000000000 bytes, about 5.59 GB, reads as 5 GB. That last
// value also needs more than 32 bits. A negative size stays in bytes.
TEST_F(FeedTipCtrlsTest, FileSizesReadInWholeUnits) {
  const std::vector<std::pair<INT64, std::string>> cases = {
      {0, "0 byte(s)"},         {512, "512 byte(s)"},        {1024, "1 KB"},
      {1048575, "1023 KB"},     {1048576, "1 MB"},          {1073741823, "1023 MB"},
      {1073741824, "1 GB"},     {6000000000LL, "5 GB"},      {-1, "-1 byte(s)"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Utf8(FormatShareFileSize(bytes).View()), text) << bytes;
}

// The shared-file counterpart of Row, with the same one-digit limit: prefix "file" and row 2 give
// sp_GroupShare/sp_line2/file2.
std::u16string ShareRow(const char16_t* prefix, int n) {
  return u"sp_GroupShare/sp_line" + std::u16string(1, char16_t(u'0' + n)) + u"/" + prefix +
         std::u16string(1, char16_t(u'0' + n));
}

// All shared files use the same icon address, so rows differ by file name, time and size.
Feed Shared(const char16_t* type, DWORD time, const char16_t* file, INT64 size = 2048) {
  Feed f = Typed(type, time, {{u"fileName", file}, {u"fileIconUrl", u"http://icons.test/txt.png"}});
  f.fileSize = size;
  return f;
}

// The lower limit is exclusive: with a limit of 30, the file from time 30 is left out and the one
// from 40 shown. Only "su" feeds get rows. Unlike the all-feeds control, a bind that ends in
// S_FALSE writes 0 to the latest time instead of leaving the caller's 777.
TEST_F(FeedTipCtrlsTest, SharedFilesFillRowsNewerThanTheLimit) {
  struct Case {
    const char* name;
    std::vector<Feed> feeds;
    DWORD since;
    HRESULT result;
    std::vector<std::string> files;
    DWORD latest;
  };
  const std::vector<Case> cases = {
      {"four shared", {Shared(u"su", 40, u"a"), Shared(u"su", 30, u"b"), Shared(u"su", 20, u"c"),
                       Shared(u"su", 10, u"d")}, 0, S_OK, {"a", "b", "c"}, 40},
      {"only shared-folder feeds", {Shared(u"sd", 40, u"a")}, 0, S_FALSE, {}, 0},
      {"at the limit", {Shared(u"su", 40, u"a"), Shared(u"su", 30, u"b")}, 30, S_OK, {"a"}, 40},
      {"all at or below the limit", {Shared(u"su", 40, u"a")}, 40, S_FALSE, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ctrl = Make(IGroupShareTipCtrl::iid);
    ASSERT_TRUE(ctrl);
    // The category is checked below: this control asks the service for shared files alone.
    Give(kGroupA, c.feeds);
    DWORD latest = 777;
    EXPECT_EQ(ctrl->BindAccount(kGroupA, &latest, c.since, nullptr), c.result);
    std::vector<std::string> files;
    for (int n = 1; n <= 3; ++n) {
      if (Hidden(u"sp_GroupShare/sp_line" + std::u16string(1, char16_t(u'0' + n)))) continue;
      const std::string t = Prop(ShareRow(u"file", n), "text");
      files.push_back(t.substr(1, t.size() - 2));
    }
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(latest, c.latest);
    EXPECT_EQ(dync->categories, std::vector<DWORD>{GroupFeedCategory::Share});
  }
}

TEST_F(FeedTipCtrlsTest, ASharedFileRowShowsTheDefaultIconUntilItsIconIsCached) {
  ctrl = Make(IGroupShareTipCtrl::iid);
  // 3 * 1048576 bytes is exactly 3 MB, which the tip appends to the file name on its second line.
  Give(kGroupA, {Shared(u"su", kDay, u"notes.txt", 3 * 1048576)});
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  EXPECT_EQ(Prop(ShareRow(u"img", 1), "image"), "\"platformres:GroupTips\\\\DefaultShareFileTypeIcon.png\"");
  EXPECT_EQ(Prop(ShareRow(u"file", 1), "tip"), "\"Alice uploaded 2024-01-01\\x0d\\nnotes.txt 3 MB\"");
  // The download is seen through its log line: the default icon alone would not show that the real
  // one was asked for.
  bool queued = false;
  for (const auto& e : kw::Logs().Entries())
    queued = queued || Utf8(e.text.View()) == "CDownloadFileCenter::Add2DownloadQueue(http://icons.test/txt.png)";
  EXPECT_TRUE(queued);
}

// The second group has no feed that earns a row, so its bind hides the rows but leaves the
// remembered group alone. Clicks raised on the hidden rows therefore still open the page of
// 880001. The target is "share" for each row, whatever file it named.
TEST_F(FeedTipCtrlsTest, EveryFileOpensTheSharedPageOfTheLastGroupShown) {
  ctrl = Make(IGroupShareTipCtrl::iid);
  Give(kGroupA, {Shared(u"su", 40, u"a"), Shared(u"su", 30, u"b")});
  Give(kGroupB, {Shared(u"sd", 40, u"x")});
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  EXPECT_EQ(ctrl->BindAccount(kGroupB, nullptr, 0, nullptr), S_FALSE);
  EXPECT_TRUE(Hidden(u"sp_GroupShare/sp_line1"));
  kw::JournalClear();
  kw::vu::RaiseEvent(kw::vu::FindByPath(ctrl.get(), ShareRow(u"file", 1)).get(), 1);
  kw::vu::RaiseEvent(kw::vu::FindByPath(ctrl.get(), ShareRow(u"file", 2)).get(), 1);
  const auto opened = kw::OpenedUrls();
  ASSERT_EQ(opened.size(), 2u);
  for (const auto& o : opened)
    EXPECT_EQ(Utf8(o.url), "https://group.test/jump?g=880001&k=" + Utf8(kSign) + "&t=share");
  const auto clicks =
      kw::Logs().FindAll(3, u"GroupTips", u"CGroupShareTipCtrl::OnClickFileUrl(https://group.test/jump?g=880001&k=***&t=share)");
  EXPECT_EQ(clicks.size(), 2u);
  for (const auto& e : kw::Logs().Entries()) EXPECT_EQ(Utf8(e.text.View()).find(Utf8(kSign)), std::string::npos);
}

// What the shared-file control writes to the log, whole lines in order.
TEST_F(FeedTipCtrlsTest, ASharedFileBindLogsItsStepsOneIconLinePerRow) {
  // A scripted transport replaces the network, and the test gives it no answer, so the icon stays
  // without a cached copy during the bind.
  auto net = std::make_shared<kw::http::ScriptedTransport>();
  kw::http::SetTransport(net);
  kw::Logs().Clear();
  ctrl = Make(IGroupShareTipCtrl::iid);
  ASSERT_TRUE(ctrl);
  Give(kGroupA, {Shared(u"su", 40, u"a"), Shared(u"sd", 35, u"x"), Shared(u"su", 30, u"b")});
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  const std::vector<std::string> lines = LogLinesOf(u"CGroupShareTipCtrl", "GroupTips/GroupShareTipCtrl");
  const std::string icon = "3 GroupTips CGroupShareTipCtrl::BindAccount: Group File Share Icon Url[http://icons.test/txt.png] FilePath[";
  // Three lines for the control's steps and two for icons: the "sd" feed is counted in the total
  // of 3 but gets neither a row nor an icon line.
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "3 GroupTips CGroupShareTipCtrl::Create: CGroupShareTipCtrl::Create ok");
  EXPECT_EQ(lines[1], "3 GroupTips CGroupShareTipCtrl::BindAccount: CGroupShareTipCtrl::BindAccount(880001)");
  EXPECT_EQ(lines[2], "3 GroupTips CGroupShareTipCtrl::BindAccount: Group Share Feeds num: 3");
  EXPECT_EQ(lines[3], icon + "]");
  // Compares just the part up to the path, so the second row's file path is left open.
  EXPECT_EQ(lines[4].substr(0, icon.size()), icon);
}

// Every failing bind leaves no row of the earlier group on show.
TEST_F(FeedTipCtrlsTest, ASharedFileBindThatFailsHidesEveryRowItReached) {
  struct Case {
    const char* name;
    const char16_t* renamed;  // a child given another name, or null
    bool service;
    std::vector<bool> hidden;  // rows 1 to 3 afterwards
    bool logged;               // the missing-part line at level 2
  };
  const std::vector<Case> cases = {
      {"no feeds service", nullptr, false, {true, true, true}, false},
      {"row 2 without its icon", u"sp_GroupShare/sp_line2/img2", true, {true, false, false}, true},
      {"row 3 without its file name", u"sp_GroupShare/sp_line3/file3", true, {true, true, false}, true},
      {"no row panel", u"sp_GroupShare", true, {false, false, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ctrl = Make(IGroupShareTipCtrl::iid);
    ASSERT_TRUE(ctrl);
    Give(kGroupA, {Shared(u"su", 40, u"a"), Shared(u"su", 30, u"b"), Shared(u"su", 20, u"c")});
    // A good bind first, so that all three rows are on show and a hidden one afterwards is the
    // work of the failing bind.
    ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
    const std::u16string lines[] = {u"sp_GroupShare/sp_line1", u"sp_GroupShare/sp_line2", u"sp_GroupShare/sp_line3"};
    std::vector<ComPtr<IVuElement>> rows;
    // The rows are looked up before anything is renamed, because their paths stop resolving once
    // the panel has another name.
    for (const auto& l : lines) rows.push_back(kw::vu::FindByPath(ctrl.get(), l));
    if (c.renamed) kw::vu::FindByPath(ctrl.get(), c.renamed)->SetName(CKwBSTR(u"gone"));
    if (!c.service) fakes::MapMissingService(IGroupDyncInfoMgr::iid);
    // Drops the lines of the good bind, so the search for the missing-part line covers the failing
    // one alone.
    kw::Logs().Clear();
    DWORD latest = 5;
    EXPECT_EQ(ctrl->BindAccount(kGroupA, &latest, 0, nullptr), E_FAIL);
    // A failed bind leaves the caller's time alone, whereas one that ends in S_FALSE sets it to 0.
    EXPECT_EQ(latest, 5u);
    std::vector<bool> hidden;
    for (const auto& r : rows) hidden.push_back(kw::vu::GetProperty(r.get(), "hidden").value_or("") == "1");
    EXPECT_EQ(hidden, c.hidden);
    EXPECT_EQ(kw::Logs().Find(2, u"GroupTips", u"[EXCEPTION] get element failed!").has_value(), c.logged);
  }
}

// An activity feed: its dates one day apart, its picture on the web.
Feed Activity(const char16_t* type, DWORD timestamp, const char16_t* name) {
  Feed f = Typed(type, timestamp,
                 {{u"activityName", name}, {u"activityAddress", u"Lake <north>"}, {u"url", u"activity/show/a/77"},
                  {u"activityPicUrl", u"http://pics.test/act.png"}});
  f.numbers[u"startTime"] = kDay + 20 * 3600;  // 2024-01-02 04:00 at UTC+8
  f.numbers[u"endTime"] = kDay + 44 * 3600;
  f.numbers[u"joinDeadline"] = kDay + 10 * 3600;
  return f;
}

// A 2x2 PNG.
std::string Png() {
  static const unsigned char bytes[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A,
      0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x38, 0x21, 0x27, 0x27,
      0x77, 0x42, 0x8E, 0x01, 0x42, 0x01, 0x00, 0x1D, 0xD2, 0x04, 0x11, 0x25, 0x4E, 0xCF, 0xA7, 0x00,
      0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
  };
  // The length is passed explicitly because the data contains zero bytes, at which a plain C
  // string would end.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The control shows one activity, the first "ca" feed in the list, and reports that feed's time:
// 200, not the 100 of the joined one before it or the 300 of the one after. If there is none, the
// result is S_FALSE, the caller's 777 stays and the texts remain unset.
TEST_F(FeedTipCtrlsTest, TheActivityPageShowsTheFirstActivityInItsLocalDates) {
  struct Case {
    const char* name;
    std::vector<Feed> feeds;
    LONG zone;  // seconds east of UTC
    HRESULT result;
    std::string title, time, deadline;
    DWORD latest;
  };
  const std::vector<Case> cases = {
      {"joined, then two created", {Activity(u"ja", 100, u"J"), Activity(u"ca", 200, u"First"),
                                    Activity(u"ca", 300, u"Second")},
       8 * 3600, S_OK, "First", "2024-01-02 ~ 2024-01-03", "2024-01-01", 200},
      {"the same days in UTC", {Activity(u"ca", 200, u"First")}, 0, S_OK, "First", "2024-01-01 ~ 2024-01-02",
       "2024-01-01", 200},
      {"no created activity", {Activity(u"ja", 100, u"J"), Activity(u"ba", 50, u"B")}, 8 * 3600, S_FALSE, "", "", "",
       777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Set after SetUp and before the bind, since the dates are turned into text during the bind.
    kw::Clock::SetTimeZoneOffset(c.zone);
    ctrl = Make(IGroupActivityTipCtrl::iid);
    ASSERT_TRUE(ctrl);
    Give(kGroupA, c.feeds);
    DWORD latest = 777;
    // The lower time limit does not apply to activities.
    EXPECT_EQ(ctrl->BindAccount(kGroupA, &latest, 1000, nullptr), c.result);
    EXPECT_EQ(latest, c.latest);
    EXPECT_EQ(dync->categories, std::vector<DWORD>{GroupFeedCategory::Activity});
    // Removes the quotes, but returns a value shorter than two characters as it is: an unset text
    // is empty, and taking a part from position 1 would throw.
    auto text = [&](const char16_t* name) {
      const std::string t = Prop(u"sp_GroupActivity/" + std::u16string(name), "text");
      return t.size() < 2 ? t : t.substr(1, t.size() - 2);
    };
    EXPECT_EQ(text(u"title"), c.title);
    EXPECT_EQ(text(u"time"), c.time);
    EXPECT_EQ(text(u"deadline"), c.deadline);
    // The remaining checks need a shown activity.
    if (c.result != S_OK) continue;
    // This tip has the member and the verb but no date, unlike the tips of the all-feeds control.
    EXPECT_EQ(Prop(u"sp_GroupActivity/title", "tip"), "\"Alice organised\\x0d\\n" + c.title + "\"");
    EXPECT_EQ(Prop(u"sp_GroupActivity/location", "text"), "\"Lake <north>\"");
    EXPECT_EQ(Prop(u"sp_GroupActivity/location", "tip"), "\"Lake <north>\"");
  }
}

// The first bind has no cached picture and shows the default. Once the download has been answered
// and the scheduler has run dry, a second bind of the same group finds the file and shows it.
TEST_F(FeedTipCtrlsTest, AnActivityPictureIsShownOnceCached) {
  auto net = std::make_shared<kw::http::ScriptedTransport>();
  kw::http::SetTransport(net);
  ctrl = Make(IGroupActivityTipCtrl::iid);
  Give(kGroupA, {Activity(u"ca", 200, u"Picnic")});
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  EXPECT_EQ(Prop(u"sp_GroupActivity/ActivityImg", "image"), "\"platformres:GroupTips\\\\ActivityDefault.gif\"");
  ASSERT_TRUE(net->Respond("http://pics.test/act.png", kw::http::ScriptedTransport::Answer::Ok(Png())));
  kw::Scheduler::RunUntilQuiet();
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  const std::string image = Prop(u"sp_GroupActivity/ActivityImg", "image");
  EXPECT_EQ(image.find("ActivityDefault"), std::string::npos) << image;
  EXPECT_NE(image.find("GA_Pic"), std::string::npos) << image;

  // A picture address that is no web address is never fetched.
  Feed local = Activity(u"ca", 300, u"Local");
  // Overwrites the web address that Activity filled in, so the feed differs from an ordinary one
  // in this field alone.
  local.texts[u"activityPicUrl"] = u"file:///etc/passwd";
  Give(kGroupB, {local});
  // Counted after the first picture was fetched, so an unchanged number means that this bind sent
  // no request.
  const size_t started = net->Requests().size();
  ASSERT_EQ(ctrl->BindAccount(kGroupB, nullptr, 0, nullptr), S_OK);
  EXPECT_EQ(net->Requests().size(), started);
  // The picture from the earlier group must not remain either; the control goes back to the
  // default.
  EXPECT_EQ(Prop(u"sp_GroupActivity/ActivityImg", "image"), "\"platformres:GroupTips\\\\ActivityDefault.gif\"");
}

TEST_F(FeedTipCtrlsTest, TheActivityNameAndPictureOpenItsPage) {
  ctrl = Make(IGroupActivityTipCtrl::iid);
  const std::u16string title = u"sp_GroupActivity/title", image = u"sp_GroupActivity/ActivityImg";
  // Before any activity was shown there is nothing to open.
  EXPECT_EQ(kw::vu::RaiseEvent(kw::vu::FindByPath(ctrl.get(), title).get(), 1), 1);
  // The click still counts as handled, with a result of 1, but opens nothing.
  EXPECT_TRUE(kw::OpenedUrls().empty());

  Give(kGroupA, {Activity(u"ca", 200, u"Picnic")});
  Give(kGroupB, {Activity(u"ja", 300, u"Other")});
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  // A bind that finds no activity keeps the one shown.
  ASSERT_EQ(ctrl->BindAccount(kGroupB, nullptr, 0, nullptr), S_FALSE);
  EXPECT_EQ(kw::vu::RaiseEvent(kw::vu::FindByPath(ctrl.get(), title).get(), 1), 1);
  // The picture listens for a different event than the title, yet both have to open the same page.
  EXPECT_EQ(kw::vu::RaiseEvent(kw::vu::FindByPath(ctrl.get(), image).get(), 0x1003), 1);
  const auto opened = kw::OpenedUrls();
  ASSERT_EQ(opened.size(), 2u);
  for (const auto& o : opened) {
    // The code is that of the first group and the target is its activity, which shows that the
    // bind ending in S_FALSE changed neither. The slashes are encoded, as in the other addresses.
    EXPECT_EQ(Utf8(o.url), "https://group.test/jump?g=880001&k=" + Utf8(kSign) + "&t=activity%2Fshow%2Fa%2F77");
    EXPECT_EQ(o.modifyLevel, 0u);
  }
  for (const auto& e : kw::Logs().Entries()) EXPECT_EQ(Utf8(e.text.View()).find(Utf8(kSign)), std::string::npos);
  EXPECT_TRUE(kw::Logs().Find(3, u"GroupTips", u"CGroupActivityTipCtrl::OnClickImage(https://group.test/jump?g=880001&k=***"));
}

// What the activity control writes to the log, whole lines in order; and a bind that finds no
// activity leaves every part as the last activity left it.
TEST_F(FeedTipCtrlsTest, AnActivityBindLogsItsStepsAndABindWithoutOneKeepsTheShownActivity) {
  auto net = std::make_shared<kw::http::ScriptedTransport>();
  kw::http::SetTransport(net);
  kw::Clock::SetTimeZoneOffset(8 * 3600);
  kw::Logs().Clear();
  ctrl = Make(IGroupActivityTipCtrl::iid);
  ASSERT_TRUE(ctrl);
  Give(kGroupA, {Activity(u"ja", 100, u"J"), Activity(u"ca", 200, u"Picnic")});
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  const std::vector<std::string> lines = LogLinesOf(u"CGroupActivityTipCtrl", "GroupTips/GroupActivityTipCtrl");
  // The count of 2 includes the joined activity, which is not shown. The file path is empty
  // because the picture has no cached copy yet.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "3 GroupTips CGroupActivityTipCtrl::Create: CGroupActivityTipCtrl::Create ok",
                       "3 GroupTips CGroupActivityTipCtrl::BindAccount: CGroupActivityTipCtrl::BindAccount(880001)",
                       "3 GroupTips CGroupActivityTipCtrl::BindAccount: Group Activity Feeds num: 2",
                       "3 GroupTips CGroupActivityTipCtrl::BindAccount: Group Activity PicUrl[http://pics.test/act.png] FilePath[]",
                   }));

  // Pairs of element name and property that together cover what a bind writes; they are read once
  // before and once after the second bind.
  const char16_t* parts[][2] = {{u"title", u"text"}, {u"title", u"tip"}, {u"time", u"text"}, {u"location", u"text"},
                                {u"location", u"tip"}, {u"deadline", u"text"}, {u"ActivityImg", u"image"}};
  std::vector<std::string> shown;
  for (const auto& p : parts) shown.push_back(Prop(u"sp_GroupActivity/" + std::u16string(p[0]), Utf8(p[1]).c_str()));
  Give(kGroupB, {Activity(u"ba", 300, u"Other")});
  DWORD latest = 9;
  ASSERT_EQ(ctrl->BindAccount(kGroupB, &latest, 0, nullptr), S_FALSE);
  // With no activity found, the caller's time is kept, unlike in the shared-file control.
  EXPECT_EQ(latest, 9u);
  std::vector<std::string> after;
  for (const auto& p : parts) after.push_back(Prop(u"sp_GroupActivity/" + std::u16string(p[0]), Utf8(p[1]).c_str()));
  EXPECT_EQ(after, shown);
  // Guards the comparison above: two sets of empty or missing values would be equal as well.
  EXPECT_EQ(shown[0], "\"Picnic\"");
}

// The font setting is read when the control is created and picks one of two markup templates,
// which can be told apart by their height: 64 with the setting on, 60 with it off.
TEST_F(FeedTipCtrlsTest, TheActivityMarkupFollowsTheFontSettingAtCreate) {
  for (const bool yaHei : {false, true}) {
    SCOPED_TRACE(yaHei);
    kw::SetEnableYaHei(yaHei);
    ctrl = Make(IGroupActivityTipCtrl::iid);
    ASSERT_TRUE(ctrl);
    const auto calls = kw::vu::MarkupCalls();
    ASSERT_FALSE(calls.empty());
    // The latest recorded markup load belongs to the control just made.
    EXPECT_EQ(Utf8(calls.back().path), yaHei ? "platformduml:GroupTips\\GroupTips.xml|GroupActivity_Ctrl_ForYaHei"
                                             : "platformduml:GroupTips\\GroupTips.xml|GroupActivity_Ctrl_ForNormal");
    SIZE size{};
    EXPECT_EQ(ctrl.query<IVuDesiredSize>()->GetDesiredSize(0, 0, &size), S_OK);
    EXPECT_EQ(size.cy, yaHei ? 64 : 60);
  }
  // A later change does not rebuild a control made before.
  kw::SetEnableYaHei(false);
  // The control left from the loop was made with the setting on, so it must still measure 64 after
  // the setting is turned off.
  SIZE size{};
  EXPECT_EQ(ctrl.query<IVuDesiredSize>()->GetDesiredSize(0, 0, &size), S_OK);
  EXPECT_EQ(size.cy, 64);
}

TEST_F(FeedTipCtrlsTest, AnActivityBindFailsWithoutItsPartsOrFeeds) {
  ctrl = Make(IGroupActivityTipCtrl::iid);
  EXPECT_EQ(ctrl->BindAccount(kGroupB, nullptr, 0, nullptr), E_FAIL);  // no feed list
  Give(kGroupA, {Activity(u"ca", 200, u"Picnic")});
  // Renaming one part is enough to fail the whole bind, even though the feed and all other parts
  // are there.
  kw::vu::FindByPath(ctrl.get(), u"sp_GroupActivity/deadline")->SetName(CKwBSTR(u"gone"));
  DWORD latest = 5;
  EXPECT_EQ(ctrl->BindAccount(kGroupA, &latest, 0, nullptr), E_FAIL);
  EXPECT_EQ(latest, 5u);
  EXPECT_TRUE(kw::Logs().Find(2, u"GroupTips", u"[EXCEPTION] get element failed!"));
  // The title is still unset although its element exists, so the parts are all looked up before
  // the first is written and a failed bind leaves no half-filled page.
  EXPECT_EQ(Prop(u"sp_GroupActivity/title", "text"), "");
  fakes::MapMissingService(IGroupDyncInfoMgr::iid);
  // Made after the service was taken away: Create must work without it, and the bind is what
  // fails.
  ComPtr<IGroupTipInternalCtrl> other = Make(IGroupActivityTipCtrl::iid);
  EXPECT_EQ(other->BindAccount(kGroupA, nullptr, 0, nullptr), E_FAIL);
}

}  // namespace

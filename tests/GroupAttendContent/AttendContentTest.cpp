// The attend-content window: its member comparator, the stored members and texts it loads and
// stores, and a markup that lacks one of the text edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "GroupAttendContent/GroupAttendContentFrame.h"
#include "GroupAttendContent/GroupAttendContentFrameMgr.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/AttendContent.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/SelectContact.h"
#include "kw/vu/VuFrameHost.h"
#include "kw/vu/VuHost.h"

namespace {

using kw::ComPtr;

constexpr DWORD kSelf = 10001;
// Here 5001 is the group's id and 100001 its code. The id also serves as the key in the member
// selector's answer.
constexpr DWORD kGroup = 5001;
constexpr const char16_t* kWindow = u"Wnd_GroupAttendContent";

// Creates an object through the module's class factory, as an outside caller would. If either step
// fails the result is null, so callers assert it.
template <class I>
ComPtr<I> Make(REFCLSID clsid) {
  ComPtr<IClassFactory> factory;
  ComPtr<I> object;
  if (SUCCEEDED(DllGetClassObject(clsid, IClassFactory::iid, factory.put_void())))
    factory->CreateInstance(nullptr, I::iid, object.put_void());
  return object;
}

std::string Dump(IKwArrayRead* list) { return kw::DumpKwArray(list); }

// Each test starts with one group whose store holds one member and two texts, opens the window
// through the manager, works it by raising control events, and then reads the store back
// independently of the window.
class AttendContentTest : public ::testing::Test {
 protected:
  // Also called in the middle of a test, to put the stored values back between table rows.
  void SetUp() override {
    kw::ResetPlatform();
    // The expected strings below build on these values: member 10003 and the texts "trip" and
    // "boots". A save that does not happen must leave exactly these.
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Group(kGroup, 100001, u"Hikers")
                    .GroupField(u"arrAttendUins", kw::MakeList({DWORD(10003)}))
                    .GroupField(u"arrAttendTexts", kw::MakeList({u"trip", u"boots"}))
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Member(10003, kw::GroupRole::Member, u"Chen")
                    .Install());
    mgr = Make<IGroupAttendContentFrameMgr>(CLSID_GroupAttendContentFrameMgr);
    ASSERT_TRUE(mgr);
  }
  void TearDown() override {
    // Windows go first, while the manager and the platform that serve them still exist.
    CloseWindows();
    mgr = nullptr;
    kw::ResetPlatform();
  }
  // Windows live until they are closed, whoever holds them.
  static void CloseWindows() {
    while (ComPtr<IVuElement> window = kw::vu::FindOpenFrame(kWindow)) window.query<IVuFrame>()->CloseFrame(nullptr);
  }
  // Looks the window up anew on each call, so no reference outlives a close. Gives null when the
  // window or the child is missing.
  ComPtr<IVuElement> Child(const char16_t* name) {
    ComPtr<IVuElement> window = kw::vu::FindOpenFrame(kWindow);
    ComPtr<IVuElement> child;
    if (window) window->FindChild(CKwBSTR(name), child.put());
    return child;
  }
  void Type(const char16_t* edit, const char16_t* text) {
    auto e = Child(edit).query<IVuEditCtrl>();
    ASSERT_TRUE(e);
    e->SetText(CKwBSTR(text));
    // The change event is raised by hand after the text is set. With complete markup this pair is
    // what enables btnOK.
    kw::vu::RaiseEvent(e.get(), 0x1c0);
  }
  std::string Stored(bool texts) {
    // Reads through a fresh object by group id, so it sees what was really stored and not what the
    // window still shows.
    Util::Group::CAttendContent content(kGroup);
    ComPtr<IKwArrayRead> list;
    if (texts) content.GetTextArray(list.put());
    else content.GetUinArray(list.put());
    return Dump(list.get());
  }

  ComPtr<IGroupAttendContentFrameMgr> mgr;
};

TEST(AttendCompare, OrdersByColumnWithAscendingTies) {
  // The comparator comes from the window's own class id, yet needs neither an open window nor a
  // world, hence the plain TEST.
  ComPtr<IKwIUnknownSort> sort = Make<IKwIUnknownSort>(CLSID_GroupAttendContentFrame);
  ASSERT_TRUE(sort);
  struct Row {
    const char* first;   // the first row's record, with the list's column and direction
    const char* second;
    BOOL expected;       // the result preset to 7 shows "unchanged"
  };
  // TRUE means the first row sorts after the second: "Male" against "Female" gives TRUE ascending
  // and FALSE descending. Accounts 30 and 4 give TRUE because they compare as numbers; as text
  // "30" would come before "4". Equal accounts and the unknown column 5 leave the preset 7
  // untouched.
  const std::vector<Row> rows = {
      {"{nColumn:2, bAccend:1, strGender:\"Male\"}", "{strGender:\"Female\"}", TRUE},
      {"{nColumn:2, bAccend:0, strGender:\"Male\"}", "{strGender:\"Female\"}", FALSE},
      // Same gender: by name, then account, ascending whatever the direction asked.
      {"{nColumn:2, bAccend:0, strGender:\"Male\", strNick:\"bob\"}", "{strGender:\"Male\", strNick:\"Ann\"}", TRUE},
      {"{nColumn:2, bAccend:0, strGender:\"M\", strNick:\"Ann\", strAccount:\"30\"}",
       "{strGender:\"M\", strNick:\"ann\", strAccount:\"4\"}", TRUE},
      {"{nColumn:1, bAccend:1, strNick:\"ann\"}", "{strNick:\"BOB\"}", FALSE},
      // Accounts: numbers as numbers, a number before a text, texts without case.
      {"{nColumn:0, bAccend:1, strAccount:\"100\"}", "{strAccount:\"99\"}", TRUE},
      {"{nColumn:0, bAccend:1, strAccount:\"abc\"}", "{strAccount:\"99\"}", TRUE},
      {"{nColumn:0, bAccend:1, strAccount:\"99\"}", "{strAccount:\"abc\"}", FALSE},
      {"{nColumn:0, bAccend:0, strAccount:\"99\"}", "{strAccount:\"abc\"}", TRUE},
      {"{nColumn:0, bAccend:1, strAccount:\"Abd\"}", "{strAccount:\"abc\"}", TRUE},
      {"{nColumn:0, bAccend:1, strAccount:\"42\"}", "{strAccount:\"42\"}", 7},
      {"{nColumn:5, bAccend:1, strAccount:\"1\"}", "{strAccount:\"2\"}", 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.first) + " vs " + row.second);
    // Only the first record carries nColumn and bAccend, so the order of the arguments matters
    // beyond the comparison itself.
    auto a = kw::ParseKwData(row.first), b = kw::ParseKwData(row.second);
    ASSERT_TRUE(a && b);
    BOOL result = 7;
    EXPECT_EQ(sort->Compare(a.value.get(), b.value.get(), &result), S_OK);
    EXPECT_EQ(result, row.expected);
  }
  // The list control may give the direction as a BOOL, a DWORD or an INT; without it, ascending.
  const struct {
    // The literals pick the stored type: true is a BOOL, DWORD(1) a DWORD and plain 1 an INT. All
    // three must count as ascending, and their zero forms as descending.
    kw::KwValue ascending;
    BOOL expected;
  } kinds[] = {{true, TRUE}, {DWORD(1), TRUE}, {1, TRUE}, {false, FALSE}, {DWORD(0), FALSE}, {0, FALSE}};
  for (const auto& k : kinds) {
    ComPtr<IKwData> first = kw::MakeRecord({{u"nColumn", 2}, {u"bAccend", k.ascending}, {u"strGender", u"Male"}});
    SCOPED_TRACE(kw::DumpKwData(first.get()));
    BOOL result = 7;
    EXPECT_EQ(sort->Compare(first.get(), kw::MakeRecord({{u"strGender", u"Female"}}).get(), &result), S_OK);
    EXPECT_EQ(result, k.expected);
  }
  BOOL result = 7;
  // No bAccend at all: the result TRUE matches the ascending case, where "Male" comes after
  // "Female".
  EXPECT_EQ(sort->Compare(kw::MakeRecord({{u"nColumn", 2}, {u"strGender", u"Male"}}).get(),
                          kw::MakeRecord({{u"strGender", u"Female"}}).get(), &result),
            S_OK);
  EXPECT_EQ(result, TRUE);
  // The sort object itself is no data record, so it stands in for a row of the wrong kind.
  EXPECT_EQ(sort->Compare(sort.get(), kw::ParseKwData("{}").value.get(), &result), E_FAIL);
}

TEST_F(AttendContentTest, UnknownGroupOpensNoWindow) {
  // Show answers S_OK even for an unknown group, so the missing window is the only sign that
  // nothing was opened.
  EXPECT_EQ(mgr->Show(4242), S_OK);
  EXPECT_EQ(kw::vu::FindOpenFrame(kWindow), nullptr);
}

TEST_F(AttendContentTest, StoreRoundTrip) {
  ASSERT_EQ(mgr->Show(kGroup), S_OK);
  // The edits count from 1, so the second stored text, "boots", belongs in edtText2.
  EXPECT_EQ(kw::vu::GetProperty(Child(u"edtText2").get(), "text"), "\"boots\"");
  EXPECT_EQ(kw::vu::GetProperty(Child(u"btnOK").get(), "enabled"), "0");
  Type(u"edtText3", u"summit");
  EXPECT_EQ(kw::vu::GetProperty(Child(u"btnOK").get(), "enabled"), "1");
  // The selector opens with the current members and its answer replaces them.
  EXPECT_EQ(kw::vu::RaiseEvent(Child(u"btnSetMember").get(), 0x1003), 1);
  // The answer is keyed by group id. Its order is kept, which is why 10003 stays ahead of 10001 in
  // the store.
  EXPECT_EQ(kw::AnswerSelectContact(kw::ParseKwData("{\"5001\":[10003, 10001]}").value.get()), S_OK);
  EXPECT_EQ(kw::vu::RaiseEvent(Child(u"btnOK").get(), 0x1003), 1);
  EXPECT_EQ(kw::vu::FindOpenFrame(kWindow), nullptr);
  EXPECT_EQ(Stored(false), "[10003, 10001]");
  // As soon as one text is filled, all five edits are stored, empty ones included: two texts in,
  // five entries out.
  EXPECT_EQ(Stored(true), "[\"trip\", \"boots\", \"summit\", \"\", \"\"]");

  // All texts empty: an empty array; an answer without the group's list: no members.
  ASSERT_EQ(mgr->Show(kGroup), S_OK);
  // Edits 4 and 5 are already empty from the first save, so clearing these three empties all five.
  // The store then gets an empty array and not five empty strings.
  for (const char16_t* edit : {u"edtText1", u"edtText2", u"edtText3"}) Type(edit, u"");
  EXPECT_EQ(kw::vu::RaiseEvent(Child(u"btnSetMember").get(), 0x1003), 1);
  // Key "0" is not this group, so its 10003 is ignored and the member list becomes empty.
  EXPECT_EQ(kw::AnswerSelectContact(kw::ParseKwData("{\"0\":[10003]}").value.get()), S_OK);
  EXPECT_EQ(kw::vu::RaiseEvent(Child(u"btnOK").get(), 0x1003), 1);
  EXPECT_EQ(Stored(false), "[]");
  EXPECT_EQ(Stored(true), "[]");
}

TEST_F(AttendContentTest, ClosingAsksOnlyWithChanges) {
  struct Row {
    bool edit;
    std::vector<int> answers;
    size_t boxes;
    const char* texts;
  };
  // Answer 6 stores the edit and 7 drops it; without an edit no box appears. The first row ends
  // with five entries because a save writes every edit, the others keep the original two.
  const std::vector<Row> rows = {
      {true, {6}, 1, "[\"x\", \"boots\", \"\", \"\", \"\"]"},
      {true, {7}, 1, "[\"trip\", \"boots\"]"},
      {false, {}, 0, "[\"trip\", \"boots\"]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.texts);
    // Each pass ends with a reopened window, which has to go before the platform is reset under
    // it.
    CloseWindows();
    // The first row changes the stored texts and each row counts its own message boxes, so every
    // row needs a fresh world.
    SetUp();
    ASSERT_EQ(mgr->Show(kGroup), S_OK);
    if (row.edit) Type(u"edtText1", u"x");
    // Queued ahead of the close request, because the question is asked and answered while that
    // request runs.
    for (int answer : row.answers) kw::QueueMessageBoxAnswer(answer);
    EXPECT_EQ(kw::vu::RequestClose(kw::vu::FindOpenFrame(kWindow).get()), 1);
    EXPECT_EQ(kw::MessageBoxes().size(), row.boxes);
    EXPECT_EQ(Stored(true), row.texts);
    // The manager forgot the window: the next request opens a new one.
    ASSERT_EQ(mgr->Show(kGroup), S_OK);
    EXPECT_NE(kw::vu::FindOpenFrame(kWindow), nullptr);
  }
}

TEST_F(AttendContentTest, GroupEventsCloseAndRetitle) {
  ASSERT_EQ(mgr->Show(kGroup), S_OK);
  auto events = mgr.query<IKwGroupEvent>();
  ASSERT_TRUE(events);
  // Leaves an unsaved change, so the checks below also show that event 2 closes the window without
  // asking and drops the "x".
  Type(u"edtText1", u"x");
  EXPECT_EQ(events->OnGroupEvent(2, 4242, nullptr), S_OK);
  EXPECT_NE(kw::vu::FindOpenFrame(kWindow), nullptr);
  EXPECT_EQ(events->OnGroupEvent(2, kGroup, nullptr), S_OK);
  EXPECT_EQ(kw::vu::FindOpenFrame(kWindow), nullptr);
  EXPECT_TRUE(kw::MessageBoxes().empty());
  EXPECT_EQ(Stored(true), "[\"trip\", \"boots\"]");
  ComPtr<IUnknown> sink;
  auto component = mgr.query<IPlatformComponentEx>();
  ASSERT_TRUE(component);
  // A deliberately invalid, non-null value, so that reading nullptr afterwards proves GetSink
  // cleared it. It stays a raw pointer because a smart pointer would try to release it.
  IUnknown* refused = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_EQ(component->GetSink(IKwDataRead::iid, 0, 0, &refused), E_NOINTERFACE);
  EXPECT_EQ(refused, nullptr);
}

TEST_F(AttendContentTest, MarkupWithoutTheThirdEditLeavesStoredTexts) {
  const std::filesystem::path dir = std::filesystem::path(kw::FileRoot()) / "resources-fixture";
  std::filesystem::create_directories(dir / "duml" / "GroupAttendContent");
  std::ofstream(dir / "duml" / "GroupAttendContent" / "GroupAttendContentFrame.xml")
      << "<duml><Frame name=\"Wnd_GroupAttendContent\"><ListCtrl name=\"lvMember\"/>"
         "<EditCtrl name=\"edtText1\"/><EditCtrl name=\"edtText2\"/><EditCtrl name=\"edtText4\"/>"
         "<EditCtrl name=\"edtText5\"/><Button name=\"btnOK\"/></Frame></duml>";
  // Has to be set before Show, which builds the window from the markup under this root.
  kw::SetResourceRoot(dir.string());
  ASSERT_EQ(mgr->Show(kGroup), S_OK);
  // edtText1 exists in the markup, yet it stays without a text: one missing edit switches off
  // loading for the whole set.
  EXPECT_EQ(kw::vu::GetProperty(Child(u"edtText1").get(), "text"), std::nullopt) << "no text is loaded";
  Type(u"edtText1", u"new");
  EXPECT_EQ(kw::vu::GetProperty(Child(u"btnOK").get(), "enabled"), "0") << "no edit reports changes";
  // This markup has no btnSetMember and no selector was opened, so there is nobody to take an
  // answer.
  EXPECT_EQ(kw::AnswerSelectContact(nullptr), E_FAIL);
  // The raised event reaches the handler although btnOK is disabled. The save therefore runs with
  // an incomplete set of edits and must not touch the stored texts.
  EXPECT_EQ(kw::vu::RaiseEvent(Child(u"btnOK").get(), 0x1003), 1);
  EXPECT_EQ(Stored(false), "[10003]");
  EXPECT_EQ(Stored(true), "[\"trip\", \"boots\"]") << "the stored texts are kept";
}

TEST_F(AttendContentTest, MarkupWithoutTheMemberListLeavesStoredMembers) {
  // The counterpart of the previous case: all five edits are present and lvMember is left out, so
  // texts must be saved while members stay as they were.
  const std::filesystem::path dir = std::filesystem::path(kw::FileRoot()) / "resources-fixture";
  std::filesystem::create_directories(dir / "duml" / "GroupAttendContent");
  std::ofstream(dir / "duml" / "GroupAttendContent" / "GroupAttendContentFrame.xml")
      << "<duml><Frame name=\"Wnd_GroupAttendContent\"><Button name=\"btnSetMember\"/>"
         "<EditCtrl name=\"edtText1\"/><EditCtrl name=\"edtText2\"/><EditCtrl name=\"edtText3\"/>"
         "<EditCtrl name=\"edtText4\"/><EditCtrl name=\"edtText5\"/><Button name=\"btnOK\"/></Frame></duml>";
  kw::SetResourceRoot(dir.string());
  // Both ways of saving are tried on the same store, with no reset in between. The second pass
  // therefore starts from the five entries that the first one left.
  for (const bool prompt : {false, true}) {
    SCOPED_TRACE(prompt ? "saved by the close prompt" : "saved by OK");
    ASSERT_EQ(mgr->Show(kGroup), S_OK);
    // Different texts per pass, so the second check cannot succeed on what the first pass stored.
    Type(u"edtText1", prompt ? u"ridge" : u"summit");
    if (prompt) {
      kw::QueueMessageBoxAnswer(6);
      EXPECT_EQ(kw::vu::RequestClose(kw::vu::FindOpenFrame(kWindow).get()), 1);
    } else {
      EXPECT_EQ(kw::vu::RaiseEvent(Child(u"btnOK").get(), 0x1003), 1);
    }
    // Without the list the window has no members to show, and an empty result must not overwrite
    // the stored 10003.
    EXPECT_EQ(Stored(false), "[10003]") << "the stored members are kept";
    EXPECT_EQ(Stored(true), prompt ? "[\"ridge\", \"boots\", \"\", \"\", \"\"]"
                                   : "[\"summit\", \"boots\", \"\", \"\", \"\"]");
  }
}

}  // namespace

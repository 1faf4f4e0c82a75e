/*
 * Tests the campus group member card and the manager that places it in a floating tip, through
 * their public interfaces, with fakes behind the campus record, member head, report and card host
 * services. The CampusUserTip fixture resets the platform, installs a world with one campus group
 * and two members and registers the fakes; tests then drive a card with ShowMember, events and
 * messages, and read the outcome from element properties, call logs and the journal.
 * CampusUserTipMgr adds a connected manager and a fake host that keeps the provider given to
 * ShowCard, so a test can ask for the content as a host would. Platform state is global, so it is
 * reset before and after a test, and table tests that need a fresh state call TearDown and SetUp
 * themselves between rows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CampusGroup/CampusGroupUserTipMgr.h"
#include "CampusGroup/CampusGroupUserTipWin.h"
#include "Frame/DllExports.h"
#include "Include/ICampusGroupInfoMgr.h"
#include "Include/ICampusGroupUserInfoMgr.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Cursor.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/FloatingCardMgr.h"
#include "kw/services/MxLockExtension.h"
#include "kw/vu/VuExtensionHost.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuLookupKinds.h"
#include "support/FakeCampusServices.h"
#include "support/ServiceFakes.h"

namespace {

using kw::ComPtr;

// The world, the fakes and the expected strings, such as "GetUserHead(700001, 10002, 0)", depend
// on these ids, so a new value here needs the literals in the tests changed too.
constexpr DWORD kGroup = 700001;
constexpr DWORD kMember = 10002;
constexpr DWORD kOther = 10003;
// Properties are compared in their text form, where a string keeps its quotes and a backslash is
// doubled. That is why this value contains quotes and two backslashes for the single one in the
// path.
const std::string kDefaultHead = "\"platformres:CampusGroup\\\\DefaultHead.gif\"";

// The campus group info service: the campus record of each group it was given.
class FakeCampusInfo : public kw::HostObject<ICampusGroupInfoMgr> {
 public:
  HRESULT GetCampusInfo(DWORD group, IKwData** out, BOOL) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Another group, or a cleared record, is answered with S_OK and a null record. Success alone
    // therefore does not tell the card that campus data exists.
    if (group == kGroup && record) record.CopyTo(out);
    return S_OK;
  }
  HRESULT GetDynInfoIE(DWORD, BSTR* path, BOOL) override {
    if (path) *path = nullptr;
    return S_OK;
  }
  ComPtr<IKwData> record;
};

// The member info service: heads by uin, and every head request.
class FakeUserInfo : public kw::HostObject<ICampusGroupUserInfoMgr>, public fakes::CallLog {
 public:
  HRESULT GetUserInfo(DWORD, DWORD, IKwData** out, BOOL) override {
    if (out) *out = nullptr;
    return S_OK;
  }
  HRESULT GetUserHead(DWORD group, DWORD uin, BSTR* path, BOOL force) override {
    // Logged before the pointer and the uin are looked at, so requests that end without a head are
    // seen too. The last number is the force flag: 0 when the card is filled, 1 when the refresh
    // icon is clicked.
    Add("GetUserHead(" + std::to_string(group) + ", " + std::to_string(uin) + ", " + std::to_string(force) + ")");
    if (!path) return E_POINTER;
    *path = nullptr;
    // A head exists just for kMember, and just after a test has set `head`. Otherwise the answer
    // is S_OK with a null path, the case in which the card shows kDefaultHead. The string is newly
    // allocated and belongs to the caller.
    if (uin == kMember && !head.empty()) *path = SysAllocString(head.c_str());
    return S_OK;
  }
  HRESULT GetUserAlbumPhoto(DWORD, DWORD, DWORD, BSTR* path, BOOL) override {
    if (path) *path = nullptr;
    return S_OK;
  }
  HRESULT GetCardInfoIE(DWORD, DWORD, BSTR* path, BOOL) override {
    if (path) *path = nullptr;
    return S_OK;
  }
  std::u16string head;
};

// Sink for data reports. It keeps the ids as UTF-8 in the order they arrive, so a test can check
// the sequence as well as the set.
class RecordingReports : public kw::HostObject<IKwDataReportExt> {
 public:
  HRESULT OnReport(BSTR id) override {
    ids.push_back(Util::Convert::WSToUtf8(kw::BstrView(id)));
    return S_OK;
  }
  std::vector<std::string> ids;
};

// A parse error is recorded as a non-fatal failure that prints the text and the parser's message,
// and the value is returned regardless. A mistyped literal is thus reported here, ahead of the
// failures it causes later in the test.
ComPtr<IKwData> Record(const std::string& text) {
  auto parsed = kw::ParseKwData(text);
  EXPECT_TRUE(parsed) << text << ": " << parsed.error;
  return parsed.value;
}

// Two markers keep apart the ways a look-up can fail: "<no element>" when the path finds nothing,
// "<unset>" when the element is there without the property. Tests rely on the second to prove that
// a label exists but was not filled.
std::string Prop(IUnknown* root, std::u16string_view path, const std::string& key) {
  ComPtr<IVuElement> e = kw::vu::FindByPath(root, path);
  if (!e) return "<no element>";
  return kw::vu::GetProperty(e.get(), key).value_or("<unset>");
}

// Hands back the element itself, for tests that set a rectangle or a tip or raise messages on it.
// A root that is no element gives null.
ComPtr<IVuElement> Find(IUnknown* root, std::u16string_view name) {
  ComPtr<IVuElement> root_element;
  root->QueryInterface(IVuElement::iid, root_element.put_void());
  ComPtr<IVuElement> found;
  if (root_element) root_element->FindChild(CKwBSTR(name), found.put());
  return found;
}

// The second argument travels in the time field, which is where the panel height tests put their
// signed value.
VUMSG Message(DWORD id, DWORD eighth = 0) {
  VUMSG msg;
  msg.message = id;
  msg.time = eighth;
  return msg;
}

// Fixture for the card alone. It does not create the card, because several tests first set a
// failure, a record or a template that must be in place beforehand. SetUp and TearDown can run
// more than once within a test, so whatever is added to them has to bear repetition.
class CampusUserTip : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // Class look-ups go to the module's own DllGetClassObject, so the card under test comes from
    // its real class factory. This follows ResetPlatform so that it is set on the fresh platform.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::WorldBuilder()
        .Account(10001, u"Me")
        .Group(kGroup, 123456, u"Class of 2024")
        .Campus()
        .Member(kMember, kw::GroupRole::Member, u"Ann")
        .Member(kOther, kw::GroupRole::Member, u"Ben")
        .Install();
    // These texts come back in the labels: "Joined %lu" with the join time 2019 becomes "Joined
    // 2019", and " (details)" is appended to the name in its tip.
    kw::SetBundleString(u"platform:CampusGroup_JoinCollegeTime", u"Joined %lu");
    kw::SetBundleString(u"platform:CampusGroup_ViewInfo", u"View info");
    kw::SetBundleString(u"platform:CampusGroup_RefreshHeadImage", u"Refresh");
    kw::SetBundleString(u"platform:ContactTips_ViewDetailInfo", u" (details)");
    // Ties the card's interface to its class id, which lets CreatePlatformObjectForTest ask by
    // interface. One test replaces this mapping to make creation fail.
    kw::MapObject(ICampusGroupUserTipWin::iid, CLSID_KwCampusGroupUserTipWin);
    campus = fakes::InstallService<FakeCampusInfo, ICampusGroupInfoMgr>();
    campus->record = Record(R"({cstCampusName:"Test University", cstCollegeName:"Physics", dwJoinTime:2019})");
    users = fakes::InstallService<FakeUserInfo, ICampusGroupUserInfoMgr>();
    reports = kw::MakeObject<RecordingReports>();
    // Reports reach `ids` through this registration, so it must be made anew after each platform
    // reset.
    kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, reports.get());
  }
  void TearDown() override {
    // The test's reference goes before the reset, while the platform the card registered its event
    // sink with is still in place.
    card = nullptr;
    kw::ResetPlatform();
  }

  // A created card under a window, so it has a window handle.
  void MakeCard() {
    window = kw::vu::CreateElement(IVuFrame::iid, u"CardWindow");
    // A fatal gtest assertion returns from the function it stands in, so a failure here ends this
    // helper and not the test that called it.
    ASSERT_TRUE(window);
    ASSERT_TRUE(CreatePlatformObjectForTest(card.put()));
    ASSERT_EQ(card->Create(window.get(), 0), S_OK);
  }
  // Success needs both a good result and a non-null pointer. It returns bool and not void so that
  // the callers can assert on it in their own scope.
  static bool CreatePlatformObjectForTest(ICampusGroupUserTipWin** out) {
    return SUCCEEDED(kw::GetHostCore()->CreateObject(ICampusGroupUserTipWin::iid, ICampusGroupUserTipWin::iid,
                                                     reinterpret_cast<void**>(out))) &&
           *out;
  }
  // Reads from the card; an empty name stands for the card itself.
  std::string P(std::u16string_view name, const std::string& key) { return Prop(card.get(), name, key); }

  // Kept so that tests can change the fakes' answers and read their logs after installation. Each
  // SetUp replaces them with new objects.
  ComPtr<FakeCampusInfo> campus;
  ComPtr<FakeUserInfo> users;
  ComPtr<RecordingReports> reports;
  // The window holds its child, so clearing `card` does not end the card's life while the window
  // is still open.
  ComPtr<IVuElement> window;
  ComPtr<ICampusGroupUserTipWin> card;
};

// The one panel the card made for its member (the last child of the card).
ComPtr<IVuElement> ExtPanel(IVuElement* card) {
  // Depends on the panel being appended behind the elements from the markup. If the last child is
  // not a panel the result is null, so callers that go on to use the panel assert it first.
  long count = 0;
  card->GetChildCount(&count);
  ComPtr<IVuElement> last;
  if (count > 0) card->GetChildAt(count - 1, last.put());
  ComPtr<IVuPanel> panel;
  if (last && SUCCEEDED(last->QueryInterface(IVuPanel::iid, panel.put_void())) && panel) return last;
  return nullptr;
}

TEST_F(CampusUserTip, TheCardAndTheManagerAnswerTheirInterfaces) {
  // The card is not created under a window here: the interfaces must be answered as soon as the
  // object exists.
  ASSERT_TRUE(CreatePlatformObjectForTest(card.put()));
  for (const IID& iid : {ICampusGroupUserTipWin::iid, IVuElement::iid, IVuVisualElement::iid, IVuElementBase::iid,
                         IDispatch::iid, IVuMessageSource::iid, IVuElementThird::iid, IVuEventSource::iid,
                         IProvideClassInfo::iid}) {
    ComPtr<IUnknown> itf;
    EXPECT_EQ(card->QueryInterface(iid, itf.put_void()), S_OK) << kw::GuidToString(iid);
  }
  auto mgr = kw::MakeObject<CKwCampusGroupUserTipMgr>();
  for (const IID& iid : {ICampusGroupUserTipMgr::iid, IFloatingCardMgr::iid, IPlatformComponent::iid,
                         IProvideClassInfo::iid}) {
    ComPtr<IUnknown> itf;
    EXPECT_EQ(mgr->QueryInterface(iid, itf.put_void()), S_OK) << kw::GuidToString(iid);
  }
  ComPtr<IUnknown> ex;
  // The manager answers the plain component interface but must refuse the extended one.
  EXPECT_EQ(mgr->QueryInterface(IPlatformComponentEx::iid, ex.put_void()), E_NOINTERFACE);
}

TEST_F(CampusUserTip, CreateBuildsTheCardOnceAndHidesTheRefreshIcon) {
  MakeCard();
  // The card has no "hidden" property at all, in contrast to the refresh icon, which starts out
  // hidden until the pointer enters the head.
  EXPECT_EQ(P(u"", "hidden"), "<unset>");
  BSTR name = nullptr;
  // GetName hands over a string that the caller has to free.
  card->GetName(&name);
  EXPECT_EQ(kw::BstrView(name), u"GroupUserTipWnd");
  SysFreeString(name);
  EXPECT_EQ(P(u"RefreshImage", "hidden"), "1");
  EXPECT_EQ(P(u"RefreshImage", "tip"), "\"Refresh\"");
  // A second Create must succeed without building the markup again. Comparing the child count
  // before and after would reveal duplicated elements.
  long before = 0, after = 0;
  card->GetChildCount(&before);
  EXPECT_EQ(card->Create(window.get(), 0), S_OK);
  card->GetChildCount(&after);
  EXPECT_EQ(after, before);
}

TEST_F(CampusUserTip, MarkupFailureLeavesTheCardUncreatedAndALaterCreateTriesAgain) {
  ASSERT_TRUE(CreatePlatformObjectForTest(card.put()));
  // A label that cannot be made breaks the markup, and Create answers E_FAIL. If the card counted
  // as created after that, the later Create would return S_OK without building anything.
  kw::vu::SetCreateFailure(IVuLabel::iid, E_OUTOFMEMORY);
  EXPECT_EQ(card->Create(nullptr, 0), E_FAIL);
  // Not created: filling leaves the labels as they are, the panel and host are made all the same.
  EXPECT_EQ(card->ShowMember(kGroup, kMember), S_OK);
  kw::vu::SetCreateFailure(IVuLabel::iid, S_OK);
  EXPECT_EQ(card->Create(nullptr, 0), S_OK);
  // "<unset>" and not "<no element>": the label now exists, but the member given before the
  // successful Create is not filled in afterwards.
  EXPECT_EQ(P(u"LongUserName", "text"), "<unset>");
}

// Made while the standard element could not be, the card takes the element its markup makes as
// its own, and the window holds the card itself: it is filled as always, and closing the window
// after its creator let go of it reaches no freed object.
TEST_F(CampusUserTip, WithoutTheStandardElementTheMarkupsElementIsTheCard) {
  window = kw::vu::CreateElement(IVuFrame::iid, u"CardWindow");
  // The failure lasts just for the construction of the card. It is lifted before Create, because
  // the markup needs to make elements of its own.
  kw::vu::SetCreateFailure(IVuElement::iid, E_OUTOFMEMORY);
  ASSERT_TRUE(CreatePlatformObjectForTest(card.put()));
  kw::vu::SetCreateFailure(IVuElement::iid, S_OK);
  ASSERT_EQ(card->Create(window.get(), 0), S_OK);
  ASSERT_EQ(card->ShowMember(kGroup, kMember), S_OK);
  EXPECT_EQ(P(u"LongUserName", "text"), "\"Ann(Ann)\"");
  long children = 0;
  window->GetChildCount(&children);
  ASSERT_EQ(children, 1);
  ComPtr<IVuElement> child;
  window->GetChildAt(0, child.put());
  // The two pointers may belong to different interfaces of one object, so identity is checked with
  // SameObject and not by comparing addresses.
  EXPECT_TRUE(kw::SameObject(child.get(), card.get()));
  // With both references of the test gone, the window alone keeps the card alive. The dump must
  // still find the label, and Close then takes down a card that no one else holds.
  child = nullptr;
  card = nullptr;
  EXPECT_NE(kw::vu::DumpTree(window.get()).find("LongUserName"), std::string::npos);
  window->Close();
  window = nullptr;
}

// Without an extension panel or host the answer is failure; the card is filled and the member
// kept all the same, and the same member again does not try once more.
TEST_F(CampusUserTip, AnExtensionPanelOrHostThatCannotBeMadeFailsAfterFilling) {
  // Each kind of failure starts from a fresh platform, since the host left by the first round
  // would otherwise spoil the check that the list is empty.
  for (const IID& id : {IVuPanel::iid, IVuElementExtHost::iid}) {
    SCOPED_TRACE(kw::GuidToString(id));
    TearDown();
    SetUp();
    MakeCard();
    kw::vu::SetCreateFailure(id, E_OUTOFMEMORY);
    EXPECT_EQ(card->ShowMember(kGroup, kMember), E_FAIL);
    EXPECT_EQ(P(u"LongUserName", "text"), "\"Ann(Ann)\"");
    EXPECT_TRUE(kw::vu::ExtensionHosts().empty());
    kw::vu::SetCreateFailure(id, S_OK);
    EXPECT_EQ(card->ShowMember(kGroup, kMember), S_OK);
    EXPECT_TRUE(kw::vu::ExtensionHosts().empty()) << "the same member is not built again";
    // A different member gets past the check for an unchanged pair, and now that creation works
    // again it receives the one host.
    EXPECT_EQ(card->ShowMember(kGroup, kOther), S_OK);
    EXPECT_EQ(kw::vu::ExtensionHosts().size(), 1u);
  }
}

TEST_F(CampusUserTip, ShowMemberFillsTheCardFromTheCampusRecord) {
  MakeCard();
  ASSERT_EQ(card->ShowMember(kGroup, kMember), S_OK);
  EXPECT_EQ(P(u"LongUserName", "text"), "\"Ann(Ann)\"");
  EXPECT_EQ(P(u"LongUserName", "tip"), "\"Ann(Ann) (details)\"");
  EXPECT_EQ(P(u"JoinCampusInfo", "text"), "\"Joined 2019\"");
  EXPECT_EQ(P(u"JoinCampusInfo", "tip"), "\"Joined 2019\"");
  EXPECT_EQ(P(u"CampusInfo", "text"), "\"Test University\"");
  EXPECT_EQ(P(u"CollegeInfo", "text"), "\"Physics\"");
  EXPECT_EQ(P(u"TipsVASFlag", "uin"), "10002");
  // The fake has no head for this member, so its empty answer to the one unforced request below
  // leaves the default picture.
  EXPECT_EQ(P(u"UserHeadImage", "image"), kDefaultHead);
  EXPECT_EQ(P(u"UserHeadImage", "applied"), kDefaultHead);
  EXPECT_EQ(P(u"UserHeadImage", "tip"), "\"View info\"");
  EXPECT_EQ(users->Calls(), std::vector<std::string>{"GetUserHead(700001, 10002, 0)"});

  ComPtr<IVuElement> panel = ExtPanel(card.get());
  ASSERT_TRUE(panel);
  EXPECT_EQ(kw::vu::GetProperty(panel.get(), "anchor").value_or(""), "\"BOTTOMLEFT,RIGHT\"");
  EXPECT_EQ(kw::vu::GetProperty(panel.get(), "autoSize").value_or(""), "1");
}

// Reused for a member whose group has no campus record, the card keeps nothing of the previous
// member's campus: no tip, and a click on an empty label opens no page.
TEST_F(CampusUserTip, AReusedCardKeepsNoTipOrLinkOfThePreviousMember) {
  MakeCard();
  card->ShowMember(kGroup, kMember);
  // Confirms the starting point. Without it, the empty tip expected later would also pass for a
  // card that never sets a tip.
  EXPECT_EQ(P(u"CampusInfo", "tip"), "\"Test University\"");
  campus->record = nullptr;
  card->ShowMember(kGroup, kOther);
  // Empty strings are expected, not "<unset>": the old values must have been overwritten.
  for (const char16_t* name : {u"JoinCampusInfo", u"CampusInfo", u"CollegeInfo"}) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(name));
    EXPECT_EQ(P(name, "text"), "\"\"");
    EXPECT_EQ(P(name, "tip"), "\"\"");
  }
  kw::JournalClear();
  // A result of 0 together with an empty journal shows that the click on the emptied label went
  // nowhere, while the filled name below still answers 1.
  EXPECT_EQ(kw::vu::RaiseEvent(card.get(), u"CampusInfo", 1), 0);
  EXPECT_EQ(kw::vu::RaiseEvent(card.get(), u"CollegeInfo", 1), 0);
  EXPECT_TRUE(kw::JournalLines("url.jump-campus-member").empty());
  // The name is there and still opens the member's page: the new member's.
  EXPECT_EQ(kw::vu::RaiseEvent(card.get(), u"LongUserName", 1), 1);
  EXPECT_EQ(kw::JournalLines("url.jump-campus-member"), std::vector<std::string>{"700001 10003 11 \"\""});
}

TEST_F(CampusUserTip, ACachedHeadIsShownAtOnce) {
  // Set before the card is filled, so the first request already finds it. The expected property
  // shows the same path with each backslash doubled.
  users->head = u"UserDataMisc:CampusInfo\\UserHeadPic\\700001_10002";
  MakeCard();
  card->ShowMember(kGroup, kMember);
  EXPECT_EQ(P(u"UserHeadImage", "image"), "\"UserDataMisc:CampusInfo\\\\UserHeadPic\\\\700001_10002\"");
}

TEST_F(CampusUserTip, TheSamePairTwiceRebuildsNothing) {
  MakeCard();
  card->ShowMember(kGroup, kMember);
  // This reference is held to the end of the test. As the old panel stays alive, its address
  // cannot be reused, so the later inequality really proves that a new panel was made.
  ComPtr<IVuElement> panel = ExtPanel(card.get());
  users->ClearCalls();
  EXPECT_EQ(card->ShowMember(kGroup, kMember), S_OK);
  EXPECT_EQ(ExtPanel(card.get()), panel);
  // The same group and uin again must cost nothing, not even a head request. The log was cleared
  // after the first fill, so a single entry would mean a rebuild.
  EXPECT_TRUE(users->Calls().empty());

  // Another member: the old panel goes, a new one is made.
  EXPECT_EQ(card->ShowMember(kGroup, kOther), S_OK);
  EXPECT_NE(ExtPanel(card.get()), panel);
  EXPECT_EQ(P(u"LongUserName", "text"), "\"Ben(Ben)\"");
  // ExtPanel looks at the last child alone and would miss an old panel left in front of the new
  // one, so the panels among all children are counted.
  long count = 0;
  card->GetChildCount(&count);
  long panels = 0;
  for (long i = 0; i < count; ++i) {
    ComPtr<IVuElement> child;
    card->GetChildAt(i, child.put());
    ComPtr<IVuPanel> p;
    if (child && SUCCEEDED(child->QueryInterface(IVuPanel::iid, p.put_void())) && p) ++panels;
  }
  EXPECT_EQ(panels, 1);
}

TEST_F(CampusUserTip, NoCampusRecordShowsTheFallbackRecord) {
  // A service that returns no record and a service that is absent must lead to the same card:
  // name, member number and default head are filled, the campus labels are empty.
  struct Case {
    const char* what;
    bool mapService;
  } cases[] = {{"no record", true}, {"no service", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    campus->record = nullptr;
    // Has to follow SetUp, which installs the working service, and come before the card is filled.
    if (!c.mapService) fakes::MapMissingService(ICampusGroupInfoMgr::iid);
    MakeCard();
    card->ShowMember(kGroup, kMember);
    EXPECT_EQ(P(u"LongUserName", "text"), "\"Ann(Ann)\"");
    EXPECT_EQ(P(u"JoinCampusInfo", "text"), "\"\"");
    EXPECT_EQ(P(u"JoinCampusInfo", "tip"), "\"\"");
    EXPECT_EQ(P(u"CampusInfo", "text"), "\"\"");
    EXPECT_EQ(P(u"CollegeInfo", "text"), "\"\"");
    EXPECT_EQ(P(u"UserHeadImage", "image"), kDefaultHead);
    EXPECT_EQ(P(u"UserHeadImage", "tip"), "\"View info\"");
    EXPECT_EQ(P(u"TipsVASFlag", "uin"), "10002");
    // Without the campus record the head is not asked for.
    EXPECT_TRUE(users->Calls().empty());
  }
}

TEST_F(CampusUserTip, TheJoinTextNeedsATimeAndATemplateThatFitsIt) {
  // The join text needs a nonzero time; a missing one counts like 0, while a missing campus name
  // does no harm. The template must take exactly one number: 2020 with "Joined %lu" gives "Joined
  // 2020", whereas "%s" or a second "%lu" gives an empty text, since formatting would otherwise
  // use an argument of the wrong type or one that was not passed.
  struct Case {
    const char* record;
    const char16_t* templ;
    const char* text;
  } cases[] = {
      {R"({cstCampusName:"U", dwJoinTime:0})", u"Joined %lu", "\"\""},
      {R"({cstCampusName:"U"})", u"Joined %lu", "\"\""},
      {R"({dwJoinTime:2020})", u"Joined %lu", "\"Joined 2020\""},
      {R"({dwJoinTime:2020})", u"Joined %s", "\"\""},
      {R"({dwJoinTime:2020})", u"Joined %lu in %lu", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    TearDown();
    SetUp();
    campus->record = Record(c.record);
    // Placed after SetUp, which puts the default template back, and before ShowMember, which uses
    // it.
    kw::SetBundleString(u"platform:CampusGroup_JoinCollegeTime", c.templ);
    MakeCard();
    ComPtr<IVuElement> join = Find(card.get(), u"JoinCampusInfo");
    // Seeds a tip so that a fill which skipped the tip is noticed: the label would still say
    // "before".
    join->SetTip(CKwBSTR(u"before"));
    card->ShowMember(kGroup, kMember);
    EXPECT_EQ(P(u"JoinCampusInfo", "text"), c.text);
    EXPECT_EQ(P(u"JoinCampusInfo", "tip"), c.text);  // an empty text clears the tip
  }
}

TEST_F(CampusUserTip, HeadUpdatesReachOnlyTheMemberShown) {
  MakeCard();
  card->ShowMember(kGroup, kMember);
  // The rows build on each other, as the card is not refilled between them. Group and uin must
  // both match and the path must not be empty, so the first three rows leave the default head in
  // place and the fourth replaces it.
  struct Case {
    DWORD group, uin;
    const char* data;
    std::string image;
  } cases[] = {
      {kGroup, kOther, R"({strFilePath:"other.gif"})", kDefaultHead},
      {800001, kMember, R"({strFilePath:"other-group.gif"})", kDefaultHead},
      {kGroup, kMember, R"({strFilePath:""})", kDefaultHead},
      {kGroup, kMember, R"({strFilePath:"UserDataMisc:CampusInfo\\UserHeadPic\\700001_10002"})",
       "\"UserDataMisc:CampusInfo\\\\UserHeadPic\\\\700001_10002\""},
  };
  std::vector<ComPtr<ICampusGroupUserInfoEvt>> listeners;
  // Updates are delivered through the sink the card itself registered, so the test also covers the
  // registration, and it expects exactly one.
  for (const auto& r : kw::GetRegistrations(ICampusGroupUserInfoEvt::iid)) {
    ComPtr<ICampusGroupUserInfoEvt> l;
    if (r.sink && SUCCEEDED(r.sink->QueryInterface(ICampusGroupUserInfoEvt::iid, l.put_void()))) listeners.push_back(l);
  }
  ASSERT_EQ(listeners.size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(listeners[0]->OnCampusGroupUserHeadUpdate(c.group, c.uin, Record(c.data).get()), S_OK);
    EXPECT_EQ(P(u"UserHeadImage", "image"), c.image);
  }
}

TEST_F(CampusUserTip, TheCardLeavesTheMemberEventsWhenItGoes) {
  MakeCard();
  EXPECT_EQ(kw::GetRegistrations(ICampusGroupUserInfoEvt::iid).size(), 1u);
  // Dropping the test's reference is not enough, because the window holds the card too. The
  // registration is gone once the window has been closed and released.
  card = nullptr;
  window->Close();
  window = nullptr;
  EXPECT_TRUE(kw::GetRegistrations(ICampusGroupUserInfoEvt::iid).empty());
}

TEST_F(CampusUserTip, TheRefreshIconFollowsThePointerOverTheHead) {
  MakeCard();
  card->ShowMember(kGroup, kMember);
  ComPtr<IVuElement> head = Find(card.get(), u"UserHeadImage");
  // The rectangle is half open: x runs from 10 up to but not including 70. So (30, 30) counts as
  // inside and (70, 30) as outside.
  kw::vu::SetScreenRect(head.get(), RECT{10, 10, 70, 70});
  struct Step {
    DWORD message;
    LONG x, y;
    const char* hidden;
  } steps[] = {
      {0x66, 20, 20, "0"},   // over the head: shown
      {0x67, 30, 30, "0"},   // a leave message with the cursor still inside keeps it
      {0x67, 70, 30, "1"},   // the right edge is outside
      {0x67, 100, 100, "1"}, // already hidden
      {0x66, 20, 20, "0"},
      {0x66, 20, 20, "0"},
  };
  for (const Step& s : steps) {
    // The cursor is moved before the message is raised, because the answer to 0x67 depends on
    // where the cursor is at that moment and not on the message alone.
    kw::SetCursorPos(s.x, s.y);
    kw::vu::RaiseMessage(head.get(), Message(s.message));
    EXPECT_EQ(P(u"RefreshImage", "hidden"), s.hidden) << std::hex << s.message << " at " << std::dec << s.x;
  }
  // The same messages from the card itself change nothing.
  kw::SetCursorPos(200, 200);
  // The steps end with the icon shown, and the cursor is now outside the head. A handler that did
  // not check which element sent the message would hide the icon here.
  kw::vu::RaiseMessage(card.get(), Message(0x67));
  EXPECT_EQ(P(u"RefreshImage", "hidden"), "0");
}

TEST_F(CampusUserTip, TheRefreshIconForcesAHeadDownload) {
  MakeCard();
  card->ShowMember(kGroup, kMember);
  // Discards the unforced request from filling the card, which leaves just the one caused by the
  // click.
  users->ClearCalls();
  EXPECT_EQ(kw::vu::RaiseEvent(card.get(), u"RefreshImage", 0x1003), 1);
  EXPECT_EQ(users->Calls(), std::vector<std::string>{"GetUserHead(700001, 10002, 1)"});
}

TEST_F(CampusUserTip, ThePanelHeightMessageSizesTheCard) {
  MakeCard();
  card->ShowMember(kGroup, kMember);
  // The base for all rows, measured after the panel was made but before a height message arrived.
  SIZE markup{};
  card->GetSize(&markup);
  ComPtr<IVuElement> panel = ExtPanel(card.get());
  ASSERT_TRUE(panel);
  // The field is read as a signed number and added to the markup height, not to the current one:
  // after 40 the card is cy + 40, and -1 then gives cy - 1, not cy + 39. While -1 is applied as it
  // stands, -2 and -300 count as 0. The width never changes.
  struct Case {
    LONG field;
    LONG height;
  } cases[] = {{40, markup.cy + 40}, {-1, markup.cy - 1}, {-2, markup.cy}, {-300, markup.cy}, {0, markup.cy}};
  for (const Case& c : cases) {
    // The cast wraps a negative value, so -1 travels as 0xFFFFFFFF and has to be turned back into
    // a signed number by the receiver.
    kw::vu::RaiseMessage(panel.get(), Message(0x44D, static_cast<DWORD>(c.field)));
    SIZE now{};
    card->GetSize(&now);
    EXPECT_EQ(now.cx, markup.cx) << c.field;
    EXPECT_EQ(now.cy, c.height) << c.field;
  }
  // From the card itself the message changes nothing.
  kw::vu::RaiseMessage(card.get(), Message(0x44D, 50));
  SIZE now{};
  card->GetSize(&now);
  // The last row left the card at its markup height, so a message wrongly accepted from the card
  // would show as cy + 50.
  EXPECT_EQ(now.cy, markup.cy);
}

TEST_F(CampusUserTip, ThePanelHeightMessageNeedsAWindow) {
  ASSERT_TRUE(CreatePlatformObjectForTest(card.put()));
  // Created without a parent, the card has no window. The value 40, which adds 40 to the height of
  // a card under a window, must then be ignored.
  ASSERT_EQ(card->Create(nullptr, 0), S_OK);
  card->ShowMember(kGroup, kMember);
  SIZE markup{};
  card->GetSize(&markup);
  kw::vu::RaiseMessage(ExtPanel(card.get()).get(), Message(0x44D, 40));
  SIZE now{};
  card->GetSize(&now);
  EXPECT_EQ(now.cy, markup.cy);
}

TEST_F(CampusUserTip, TheQueryMessageOfTheCardAnswersOneOneZero) {
  MakeCard();
  VUMSG msg = Message(0x323);
  // The answer is written into the message itself, so the record is passed by address and read
  // after the call.
  kw::vu::RaiseMessageRecord(card.get(), &msg);
  EXPECT_EQ(msg.out[0], 1u);
  EXPECT_EQ(msg.out[1], 1u);
  EXPECT_EQ(msg.out[2], 0u);
  // From the head it is no query of the card.
  VUMSG fromHead = Message(0x323);
  kw::vu::RaiseMessageRecord(Find(card.get(), u"UserHeadImage").get(), &fromHead);
  // The first value is enough to tell the cases apart, since the card's own answer would have made
  // it 1.
  EXPECT_EQ(fromHead.out[0], 0u);
}

TEST_F(CampusUserTip, ClicksOpenTheMemberPageAndCampusClicksReport) {
  MakeCard();
  card->ShowMember(kGroup, kMember);
  // The four elements open the same page with the same journal line; the two campus labels send a
  // report as well.
  struct Case {
    const char16_t* element;
    DWORD event;
    bool reported;
  } cases[] = {
      {u"LongUserName", 1, false},
      {u"UserHeadImage", 0x1003, false},
      {u"CampusInfo", 1, true},
      {u"CollegeInfo", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(c.element));
    // Journal and reports are emptied for each row, so exactly one line must come from the click
    // under test.
    kw::JournalClear();
    reports->ids.clear();
    EXPECT_EQ(kw::vu::RaiseEvent(card.get(), c.element, c.event), 1);
    EXPECT_EQ(kw::JournalLines("url.jump-campus-member"),
              std::vector<std::string>{"700001 10002 11 \"\""});
    if (c.reported)
      EXPECT_EQ(reports->ids, std::vector<std::string>{"CC2BA29D-61BC-494A-9DCE-5E56A7A26165"});
    else
      EXPECT_TRUE(reports->ids.empty());
  }
  // The join text is no link.
  EXPECT_EQ(kw::vu::RaiseEvent(card.get(), u"JoinCampusInfo", 1), 0);
}

TEST_F(CampusUserTip, TheExtensionHostGetsTheMemberAndAsksAboutUpdates) {
  MakeCard();
  card->ShowMember(kGroup, kMember);
  ASSERT_EQ(kw::vu::ExtensionHosts().size(), 1u);
  // Held beyond the next ShowMember, so that the replaced host can still be examined and asked at
  // the end.
  ComPtr<IVuElement> host = kw::vu::ExtensionHosts()[0];
  EXPECT_EQ(kw::vu::GetProperty(host.get(), "extensionId").value_or(""), "{FC924F13-E8D0-47CE-94E6-6B2B9B6BEB26}");
  EXPECT_EQ(kw::vu::GetProperty(host.get(), "context").value_or(""), "{dwUin:10002, dwGroupID:700001}");
  EXPECT_EQ(kw::vu::GetProperty(host.get(), "ownerUin").value_or(""), "10002,0");
  EXPECT_TRUE(kw::vu::GetProperty(host.get(), "attached"));

  // The card says 1 when both group and uin match the member shown; a missing group is a mismatch
  // and gives 0. Without pUpdateInfo nothing is written, yet the event still counts as handled, as
  // the result 1 shows.
  struct Case {
    const char* param;
    const char* respond;
  } cases[] = {
      {"{pUpdateInfo:{dwGroupID:700001, dwUin:10002}}", "1"},
      {"{pUpdateInfo:{dwGroupID:700001, dwUin:10003}}", "0"},
      {"{pUpdateInfo:{dwGroupID:800001, dwUin:10002}}", "0"},
      {"{pUpdateInfo:{dwUin:10002}}", "0"},
      {"{other:1}", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    ComPtr<IKwData> param = Record(c.param);
    EXPECT_EQ(kw::vu::RaiseEvent(host.get(), kExtHostUpdateQuery, param.get()), 1);
    // Starts at 2, which is neither of the expected answers, so a read that reported success
    // without storing a value would be caught.
    BOOL respond = 2;
    const HRESULT hr = param->GetBool(u"bRespond", &respond);
    if (c.respond) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(std::to_string(respond), c.respond);
    } else {
      EXPECT_TRUE(FAILED(hr));
    }
  }
  // A query without a parameter object must be accepted as well: there is nowhere to write the
  // answer, but the event is still handled.
  EXPECT_EQ(kw::vu::RaiseEvent(host.get(), kExtHostUpdateQuery, nullptr), 1);

  // The next member gets a new host; the old one is reset and asks the card no more.
  card->ShowMember(kGroup, kOther);
  // The list keeps hosts in the order they were made and retains the old one, so the size grows to
  // 2 although a single host serves the card.
  ASSERT_EQ(kw::vu::ExtensionHosts().size(), 2u);
  EXPECT_EQ(kw::vu::GetProperty(host.get(), "resets").value_or(""), "1");
  EXPECT_EQ(kw::vu::RaiseEvent(host.get(), kExtHostUpdateQuery, Record("{pUpdateInfo:{}}").get()), 0);
}

// ---- the tip manager ------------------------------------------------------------------------------

// The host's floating-card service: records every call and keeps the provider it was given.
class FakeCardHost : public kw::HostObject<IFloatingCardMgr, IFloatingCardMgrEx>, public fakes::CallLog {
 public:
  HRESULT UpdateCardRect(RECT r) override { return Rec("UpdateCardRect" + fakes::RectText(r)); }
  HRESULT HideCard(BOOL hide) override { return Rec("HideCard(" + std::to_string(hide) + ")"); }
  HRESULT CardOperation5(DWORD a, DWORD b) override { return Rec(Op(5, a, b)); }
  HRESULT CardOperation6(DWORD a, DWORD b) override { return Rec(Op(6, a, b)); }
  HRESULT CardOperation7(DWORD a, DWORD b) override { return Rec(Op(7, a, b)); }
  HRESULT CardOperation8() override { return Rec("CardOperation8()"); }
  HRESULT ShowCard(DWORD param, RECT first, RECT second, IRbFloatingCardProvider* p) override {
    // The ComPtr keeps its own reference, so the provider can still be asked after the manager has
    // disconnected.
    provider = p;
    return Rec("ShowCard(" + std::to_string(param) + ", " + fakes::RectText(first) + ", " + fakes::RectText(second) +
               ")");
  }
  ComPtr<IRbFloatingCardProvider> provider;

 private:
  static std::string Op(int n, DWORD a, DWORD b) {
    return "CardOperation" + std::to_string(n) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")";
  }
  HRESULT Rec(std::string line) {
    Add(std::move(line));
    return E_UNEXPECTED;  // whatever the host answers, the manager answers 0
  }
};

// Only IFloatingCardMgr: the service cannot be asked to show a card.
class FakeCardHostNoEx : public kw::HostObject<IFloatingCardMgr> {
 public:
  HRESULT UpdateCardRect(RECT) override { return S_OK; }
  HRESULT HideCard(BOOL) override { return S_OK; }
  HRESULT CardOperation5(DWORD, DWORD) override { return S_OK; }
  HRESULT CardOperation6(DWORD, DWORD) override { return S_OK; }
  HRESULT CardOperation7(DWORD, DWORD) override { return S_OK; }
  HRESULT CardOperation8() override { return S_OK; }
};

// Adds the manager and its host to the card fixture. The base SetUp must run first because it
// resets the platform and would discard a host installed before it; TearDown goes in the reverse
// order.
class CampusUserTipMgr : public CampusUserTip {
 protected:
  void SetUp() override {
    CampusUserTip::SetUp();
    host = fakes::InstallService<FakeCardHost, IFloatingCardMgr>();
    mgr = kw::MakeObject<CKwCampusGroupUserTipMgr>();
    ASSERT_EQ(mgr->Connect(), S_OK);
    parent = kw::vu::CreateElement(IVuFrame::iid, u"FloatingCard");
  }
  void TearDown() override {
    // The check is needed because gtest runs TearDown even after a fatal failure in SetUp, when
    // the manager may not have been made. Disconnect takes it off the lock events while the
    // platform still stands.
    if (mgr) mgr->Disconnect();
    mgr = nullptr;
    host = nullptr;
    parent = nullptr;
    CampusUserTip::TearDown();
  }
  // Goes through ShowCard with fixed rectangles that the host log repeats. `kept` refers to the
  // same record object that is passed in, not to a copy, so the caller can see what ShowCard wrote
  // into it.
  HRESULT Show(DWORD uin, const char* record, ComPtr<IKwData>* kept = nullptr) {
    ComPtr<IKwData> data = record ? Record(record) : nullptr;
    if (kept) *kept = data;
    return mgr->ShowCard(uin, 0, 3, RECT{1, 2, 3, 4}, RECT{5, 6, 7, 8}, data.get());
  }
  // What the host does when it shows the card: asks the provider for the content.
  ComPtr<IVuElement> Content(HRESULT* result = nullptr) {
    ComPtr<IVuElement> content;
    // Until a ShowCard has reached the host there is no provider, so the request goes to the
    // manager directly. This lets a test ask for content before any member was given.
    const HRESULT hr = host->provider ? host->provider->GetTipContentControl(parent.get(), content.put())
                                      : mgr->GetTipContentControl(parent.get(), content.put());
    // The result is reported apart from the element, since a failed request gives an empty pointer
    // and the tests check both.
    if (result) *result = hr;
    return content;
  }
  // Collects the sinks registered for lock events and checks the key of each on the way. The list
  // holds references, so the sinks stay valid while the caller uses it.
  std::vector<ComPtr<IMxLockExtension>> LockListeners() {
    std::vector<ComPtr<IMxLockExtension>> out;
    for (const auto& r : kw::GetRegistrations(IMxLockExtension::iid)) {
      ComPtr<IMxLockExtension> l;
      EXPECT_EQ(r.key, CampusUserTipLockKey);
      if (r.sink && SUCCEEDED(r.sink->QueryInterface(IMxLockExtension::iid, l.put_void()))) out.push_back(l);
    }
    return out;
  }

  ComPtr<FakeCardHost> host;
  ComPtr<CKwCampusGroupUserTipMgr> mgr;
  ComPtr<IVuElement> parent;
};

TEST_F(CampusUserTipMgr, ShowCardNeedsARecordWithAGroup) {
  ComPtr<IKwData> first;
  ASSERT_EQ(Show(kMember, "{dwGroupID:700001}", &first), S_OK);
  // ShowCard writes the member's uin into the caller's record, next to the group that was already
  // there.
  EXPECT_EQ(fakes::Dump(first.get()), "{dwGroupID:700001, dwUin:10002}");
  EXPECT_EQ(host->Calls(), std::vector<std::string>{"ShowCard(0, (1, 2, 3, 4), (5, 6, 7, 8))"});

  // No record, a group of 0 and no group at all are refused alike. The refusal must come before
  // the uin is written and before the host is called, which is why the call count below is still
  // 1.
  struct Case {
    const char* record;
  } cases[] = {{nullptr}, {"{dwGroupID:0}"}, {"{other:1}"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record ? c.record : "null");
    ComPtr<IKwData> data;
    EXPECT_EQ(Show(kOther, c.record, &data), E_FAIL);
    if (data) {
      BOOL has = TRUE;
      data->HasKey(u"dwUin", &has);
      EXPECT_FALSE(has);
    }
  }
  EXPECT_EQ(host->Calls().size(), 1u);
  // The first record is still the card's.
  Content();
  // The refused calls named kOther. If one of them had replaced the stored member, the card would
  // show Ben here.
  EXPECT_EQ(Prop(Content().get(), u"LongUserName", "text"), "\"Ann(Ann)\"");
}

TEST_F(CampusUserTipMgr, TheCardIsMadeAtTheFirstContentRequestForTheLastMember) {
  ASSERT_EQ(Show(kMember, "{dwGroupID:700001}"), S_OK);
  // Two members are given before any content is requested. Just the last one matters, so the first
  // card made already shows Ben.
  ASSERT_EQ(Show(kOther, "{dwGroupID:700001}"), S_OK);
  HRESULT hr = E_FAIL;
  ComPtr<IVuElement> content = Content(&hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_TRUE(content);
  EXPECT_EQ(Prop(content.get(), u"LongUserName", "text"), "\"Ben(Ben)\"");
  ComPtr<IVuElement> parentOfCard;
  content->GetParent(parentOfCard.put());
  EXPECT_EQ(parentOfCard, parent);

  // The card is kept: the next member reuses it.
  ASSERT_EQ(Show(kMember, "{dwGroupID:700001}"), S_OK);
  // Comparing the pointers proves that the existing card was refilled and not replaced. The label
  // of the element held since the first request changes to Ann accordingly.
  EXPECT_EQ(Content(), content);
  EXPECT_EQ(Prop(content.get(), u"LongUserName", "text"), "\"Ann(Ann)\"");
  // Hiding does not let it go.
  EXPECT_EQ(host->provider->OnTipHide(), S_OK);
  EXPECT_EQ(Content(), content);
}

TEST_F(CampusUserTipMgr, AContentRequestBeforeAnyCardMakesAnEmptyCardAndReports) {
  HRESULT hr = E_FAIL;
  ComPtr<IVuElement> content = Content(&hr);
  EXPECT_EQ(hr, S_OK);
  ASSERT_TRUE(content);
  // The label exists but holds no text, and no extension host was made: the card was created
  // without a member being shown on it.
  EXPECT_EQ(Prop(content.get(), u"LongUserName", "text"), "<unset>");
  EXPECT_TRUE(kw::vu::ExtensionHosts().empty());
  EXPECT_EQ(reports->ids,
            (std::vector<std::string>{"A0B33989-0A4C-4EE9-A6FC-9777DB99D973", "04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D"}));
}

TEST_F(CampusUserTipMgr, EveryContentRequestReportsInOrder) {
  // The two requests use one card, yet the pair of reports is sent twice. Reports therefore follow
  // the requests and not the creation of the card.
  Show(kMember, "{dwGroupID:700001}");
  Content();
  Content();
  EXPECT_EQ(reports->ids,
            (std::vector<std::string>{"A0B33989-0A4C-4EE9-A6FC-9777DB99D973", "04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D",
                                      "A0B33989-0A4C-4EE9-A6FC-9777DB99D973", "04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D"}));
  ComPtr<IVuElement> content;
  // A null output pointer is rejected with E_POINTER.
  EXPECT_EQ(mgr->GetTipContentControl(parent.get(), nullptr), E_POINTER);
}

TEST_F(CampusUserTipMgr, NoCardWhenTheCardCannotBeMade) {
  kw::vu::SetCreateFailure(IVuElement::iid, E_OUTOFMEMORY);
  // Replaces the mapping made in SetUp, so the object itself cannot be created. The manager
  // answers with its own E_FAIL and does not pass on E_OUTOFMEMORY.
  kw::MapObject(ICampusGroupUserTipWin::iid, [](REFIID, void** out) {
    if (out) *out = nullptr;
    return E_OUTOFMEMORY;
  });
  // Starts as S_OK so that the expected failure must come from the call.
  HRESULT hr = S_OK;
  EXPECT_FALSE(Content(&hr));
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_TRUE(reports->ids.empty());
}

TEST_F(CampusUserTipMgr, LockEvents) {
  auto listeners = LockListeners();
  ASSERT_EQ(listeners.size(), 1u);
  // Event 0 hides the card through the host, event 1 is accepted without a host call, and the
  // other values tried are refused with E_FAIL.
  struct Case {
    DWORD event;
    HRESULT result;
    std::vector<std::string> calls;
  } cases[] = {{0, S_OK, {"HideCard(1)"}}, {1, S_OK, {}}, {2, E_FAIL, {}}, {7, E_FAIL, {}}};
  for (const Case& c : cases) {
    // The host's log is emptied for each row, so a HideCard from event 0 is not counted against
    // the next one.
    host->ClearCalls();
    EXPECT_EQ(listeners[0]->OnEvent(c.event, 99), c.result) << c.event;
    EXPECT_EQ(host->Calls(), c.calls) << c.event;
  }
  // Connect again keeps one registration; Disconnect takes it away.
  EXPECT_EQ(mgr->Connect(), S_OK);
  EXPECT_EQ(LockListeners().size(), 1u);
  EXPECT_EQ(mgr->Disconnect(), S_OK);
  EXPECT_TRUE(LockListeners().empty());
}

// Disconnect only leaves the lock point: a card the host still shows keeps asking its provider.
TEST_F(CampusUserTipMgr, AfterDisconnectTheProviderStillAnswers) {
  ASSERT_EQ(Show(kMember, "{dwGroupID:700001}"), S_OK);
  ASSERT_TRUE(host->provider);
  EXPECT_EQ(mgr->Disconnect(), S_OK);
  DWORD param = 0;
  EXPECT_EQ(host->provider->GetTipPosParam(&param), S_OK);
  EXPECT_EQ(param, 2u);
  HRESULT hr = E_FAIL;
  EXPECT_TRUE(Content(&hr));
  EXPECT_EQ(hr, S_OK);
}

TEST_F(CampusUserTipMgr, PositionParameter) {
  // The answer to a null pointer is 1, which is S_FALSE and thus a success code. A SUCCEEDED check
  // would not tell it from S_OK, so the exact value is compared.
  EXPECT_EQ(mgr->GetTipPosParam(nullptr), 1);
  DWORD param = 0;
  EXPECT_EQ(mgr->GetTipPosParam(&param), S_OK);
  EXPECT_EQ(param, 2u);
  Show(kMember, "{dwGroupID:700001}");
  param = 0;
  EXPECT_EQ(host->provider->GetTipPosParam(&param), S_OK);
  EXPECT_EQ(param, 2u);
}

TEST_F(CampusUserTipMgr, CardOperationsArePassedOnAndAlwaysSucceed) {
  // FakeCardHost answers each of these with E_UNEXPECTED, so the S_OK seen here is the manager's
  // own. The log then proves that the arguments arrived unchanged and in order.
  EXPECT_EQ(mgr->UpdateCardRect(RECT{1, 2, 3, 4}), S_OK);
  EXPECT_EQ(mgr->HideCard(0), S_OK);
  EXPECT_EQ(mgr->CardOperation5(1, 2), S_OK);
  EXPECT_EQ(mgr->CardOperation6(3, 4), S_OK);
  EXPECT_EQ(mgr->CardOperation7(5, 6), S_OK);
  EXPECT_EQ(mgr->CardOperation8(), S_OK);
  EXPECT_EQ(host->Calls(), (std::vector<std::string>{"UpdateCardRect(1, 2, 3, 4)", "HideCard(0)",
                                                     "CardOperation5(1, 2)", "CardOperation6(3, 4)",
                                                     "CardOperation7(5, 6)", "CardOperation8()"}));
  // With the service gone the calls have nowhere to go, and they still have to succeed, ShowCard
  // included.
  fakes::MapMissingService(IFloatingCardMgr::iid);
  EXPECT_EQ(mgr->HideCard(1), S_OK);
  EXPECT_EQ(mgr->CardOperation8(), S_OK);
  EXPECT_EQ(Show(kMember, "{dwGroupID:700001}"), S_OK);
}

TEST_F(CampusUserTipMgr, ShowCardSucceedsWhenTheServiceCannotShowCards) {
  // Takes the place of the host from SetUp. As it lacks the extended interface, ShowCard cannot be
  // passed on, but the uin is written into the record all the same.
  fakes::InstallService<FakeCardHostNoEx, IFloatingCardMgr>();
  ComPtr<IKwData> data;
  EXPECT_EQ(Show(kMember, "{dwGroupID:700001}", &data), S_OK);
  EXPECT_EQ(fakes::Dump(data.get()), "{dwGroupID:700001, dwUin:10002}");
}

}  // namespace

// The group settings window and its manager: one window per group, pages and tabs, click dispatch
// and change tracking by name, the close prompt, the role rules, the add-group fill, the card save
// and the save replies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "GroupConfig/GroupConfigFrame.h"
#include "GroupConfig/GroupConfigFrameMgr.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/GroupRequests.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuWindows.h"
#include "support/ReportRecorder.h"
#include "kw/plinth/StringBundle.h"
#include "support/HostileAddresses.h"

namespace {

using kw::ComPtr;

// The signed-in account. SetUp makes it the owner of kGroup, while in kOtherGroup it is a plain
// member, so an expectation on the creator field of 10001 holds only in worlds where this account
// owns the group.
constexpr DWORD kSelf = 10001;
constexpr DWORD kGroup = 5001;
// The account belongs to this group too, so an event for it concerns a known group that simply has
// no open window. That separates "not my group" from "no such group"; tests of the latter use
// 4242.
constexpr DWORD kOtherGroup = 5002;
// Event ids passed to RaiseEvent by hand. The change id depends on the kind of element, so a table
// row must pair an edit with kEditChanged, a combo with kComboChanged and so on. kCloseRequest is
// raised on the frame itself, not on a named element.
constexpr DWORD kClick = 0x1003;
constexpr DWORD kEditChanged = 0x1c0;
constexpr DWORD kCheckChanged = 0x160;
constexpr DWORD kRadioChanged = 0x280;
constexpr DWORD kComboChanged = 0x180;
constexpr DWORD kCloseRequest = 0x100;

using fakes::RecordingReportExt;

// A window whose Create fails, to watch what the manager keeps.
class FailingWindow : public kw::HostObject<IGroupConfigFrame> {
 public:
  // The counters are static because the manager makes windows through a plain function pointer and
  // the test holds no instance to ask. They outlive a test, so a test must zero them before it
  // uses them.
  static inline int made = 0;
  static inline int shown = 0;
  HRESULT Create(IKwData*, IGroupConfigFrameMgr*) override { return E_FAIL; }
  // Counts page requests. With a Create that fails, the count stays 0 only if the manager stops
  // before asking the window for a page.
  HRESULT ShowPage(IKwData*) override {
    ++shown;
    return S_OK;
  }
  HRESULT OnGroupEvent(DWORD, DWORD, IKwData*) override { return S_OK; }
  // Matches the manager's WindowMaker. The local pointer gives up its reference on return, so the
  // one QueryInterface puts into out is what keeps the new window alive; the caller owns it.
  static HRESULT Make(IGroupConfigFrame** out) {
    ++made;
    auto w = kw::MakeObject<FailingWindow>();
    return w->QueryInterface(IGroupConfigFrame::iid, reinterpret_cast<void**>(out));
  }
};

// The world's group objects, except that member records come without "cGroupMemIdentity".
class NoIdentityGroup : public kw::HostObject<IKwGroup> {
 public:
  // Keeps the real group as the source of every answer; the wrapper changes only the basic
  // information and the member record, and passes the rest on.
  explicit NoIdentityGroup(ComPtr<IKwGroup> inner) : inner_(std::move(inner)) {}
  // When set, the group answers with no basic information record.
  static inline bool noBasicInfo = false;
  // With the flag set the call still succeeds and hands back null. A caller that checks only the
  // HRESULT would go on with a null record, which is the case this switch exists to produce.
  HRESULT GetBasicInfo(IKwData** info) override {
    if (!noBasicInfo) return inner_->GetBasicInfo(info);
    *info = nullptr;
    return S_OK;
  }
  // The identity key is taken out after the inner group has filled the record. The null check
  // matters because a successful call may still give no record.
  HRESULT GetMemberInfo(DWORD uin, IKwData** record) override {
    HRESULT hr = inner_->GetMemberInfo(uin, record);
    if (SUCCEEDED(hr) && *record) (*record)->RemoveKey(u"cGroupMemIdentity");
    return hr;
  }
  HRESULT GetMemberRole(DWORD uin, BOOL* m, BOOL* o) override { return inner_->GetMemberRole(uin, m, o); }
  HRESULT GetSelfRole(BOOL* m, BOOL* o) override { return inner_->GetSelfRole(m, o); }
  HRESULT GetMemberList(IKwArray** list) override { return inner_->GetMemberList(list); }
  HRESULT GetGroupUin(DWORD* uin) override { return inner_->GetGroupUin(uin); }
  HRESULT GetGroupCode(DWORD* code) override { return inner_->GetGroupCode(code); }
  HRESULT RequestBasicInfo(IKwGroupSink* sink) override { return inner_->RequestBasicInfo(sink); }
  HRESULT RequestMemberList(IKwGroupSink* sink) override { return inner_->RequestMemberList(sink); }
  HRESULT RequestMemberInfo(DWORD uin, IKwGroupUserSink* sink) override { return inner_->RequestMemberInfo(uin, sink); }
  HRESULT SetMemberCards(IKwArray* cards, IKwGroupSink* sink) override { return inner_->SetMemberCards(cards, sink); }
  HRESULT SetDyncInfoTime(DWORD time) override { return inner_->SetDyncInfoTime(time); }
  HRESULT GetDyncInfoTime(DWORD* time) override { return inner_->GetDyncInfoTime(time); }
  HRESULT SetMsgRecvType(DWORD type) override { return inner_->SetMsgRecvType(type); }
  HRESULT SaveMsgRecvTypeToServer(DWORD type, DWORD r) override { return inner_->SaveMsgRecvTypeToServer(type, r); }
  HRESULT UpdateInfo(DWORD r) override { return inner_->UpdateInfo(r); }
  HRESULT QuitGroup(IKwGroupSink* sink) override { return inner_->QuitGroup(sink); }
  HRESULT RequestGroupSignature(IKwGroupSink* sink) override { return inner_->RequestGroupSignature(sink); }

 private:
  ComPtr<IKwGroup> inner_;
};

// A group list service that differs from the real one only in GetGroup, where it hands out wrapped
// groups. A test has to fill list_ before it maps the object as the service, since the other
// methods pass straight through to it.
class NoIdentityGroupList : public kw::HostObject<IKwGroupListService> {
 public:
  // Makes a new wrapper on each call, so no wrapper can be configured in advance. That is why
  // noBasicInfo is a static: it reaches wrappers made at any time. On failure the output is left
  // unwritten and the error goes back as it came.
  HRESULT GetGroup(DWORD groupUin, IKwGroup** group) override {
    ComPtr<IKwGroup> inner;
    HRESULT hr = kw::CreateGroupObject(groupUin, IKwGroup::iid, inner.put_void());
    if (FAILED(hr)) return hr;
    auto wrapped = kw::MakeObject<NoIdentityGroup>(inner);
    return wrapped->QueryInterface(IKwGroup::iid, reinterpret_cast<void**>(group));
  }
  HRESULT GetGroupCode(DWORD groupUin, DWORD* code) override { return list_->GetGroupCode(groupUin, code); }
  HRESULT GetGroupUinList(IKwArray** uins) override { return list_->GetGroupUinList(uins); }
  HRESULT Refresh(DWORD r) override { return list_->Refresh(r); }
  HRESULT JoinGroup(DWORD groupUin, IKwCallbackKey* callback) override { return list_->JoinGroup(groupUin, callback); }
  HRESULT SendJoinRequest(DWORD groupUin, IKwData* request, IKwCallbackKey* callback) override {
    return list_->SendJoinRequest(groupUin, request, callback);
  }

  // The real list, public so that a test can fill it in place. The forwarding methods use it
  // without a null check.
  ComPtr<IKwGroupListService> list_;
};

// What varies between the worlds Install builds. The defaults describe an owner of an ordinary
// group, so Install({}) gives the standard world and a row names only what differs from it.
struct WorldSpec {
  kw::GroupRole role = kw::GroupRole::Owner;
  bool shareHolder = false;
  bool campus = false;
};

// Base of the window tests. Each test starts from a fresh fake platform with one account, two
// groups and a manager fetched as a service. Tests that loop over table rows call Install again to
// drop the windows, requests, message boxes and opened addresses of the row before.
class GroupConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { Install({}); }
  // Windows go first, while the manager and the platform they use still exist; then the manager
  // reference; the platform is reset last. The maker is put back here because it is process-wide
  // state that a test may have replaced.
  void TearDown() override {
    for (auto& frame : kw::vu::OpenFrames()) frame->Destroy();
    mgr = nullptr;
    CGroupConfigFrameMgr::MakeWindow() = previousMaker;
    kw::ResetPlatform();
  }

  // Rebuilds the world from nothing. It repeats the teardown of windows and manager first, so it
  // can be called in the middle of a test; pointers to the old windows or services must not be
  // used after it.
  void Install(const WorldSpec& spec) {
    for (auto& frame : kw::vu::OpenFrames()) frame->Destroy();
    mgr = nullptr;
    kw::ResetPlatform();
    kw::WorldBuilder w;
    w.Account(kSelf, u"Me").Keys(u"S1GN0123456789abcdef0123456789ab", u"client-key");
    // The builder's calls name no target: GroupField and Campus apply to the group added before
    // them, MemberField to the member added before it. Moving such a call past the next Group or
    // Member would put the value on the wrong record.
    w.Group(kGroup, 100001, u"Hikers").Memo(u"Weekend trips").AdminMaxNum(3);
    w.GroupField(u"strFingerMemo", std::u16string(u"AB")).GroupField(u"dwGroupClassEx", DWORD(3));
    w.GroupField(u"strRemark", std::u16string(u"My hikers"));
    if (spec.campus) w.Campus();
    // When the account is not the owner, another member takes that role so that the group still
    // has one. It is added before the account, which keeps the MemberField calls below on the
    // account's own record.
    if (spec.role != kw::GroupRole::Owner) w.Member(20001, kw::GroupRole::Owner, u"Boss");
    w.Member(kSelf, spec.role, u"Me", u"Me card");
    if (spec.shareHolder) w.MemberField(u"bShareHolder", DWORD(1));
    w.MemberField(u"strCardTel", std::u16string(u"555-1234"));
    w.Group(kOtherGroup, 100002, u"Others").Member(kSelf, kw::GroupRole::Member, u"Me");
    // A failed ASSERT in a helper leaves only the helper, not the test that called it, so later
    // checks in the test would then run against a half-built world.
    ASSERT_TRUE(w.Install());
    // The order counts: the class provider lets the platform create objects by class id, the
    // mapping ties the manager's interface to its class, and only then can the service lookup
    // below produce a manager.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::MapService(IGroupConfigFrameMgr::iid, CLSID_GroupConfigFrameMgr);
    ASSERT_TRUE(GetPlatformService(IGroupConfigFrameMgr::iid, mgr.put()));
  }

  // Asks for a page by way of the manager, as the client would. Mode 1 is the normal mode for a
  // group in the list; mode 2 is for a group being joined.
  HRESULT Show(DWORD group, int page, int mode = 1) {
    return mgr->ShowGroupConfigFrame(
        kw::MakeRecord({{u"dwGroupSvrID", group}, {u"nPage", page}, {u"nMode", mode}}).get());
  }

  // Looks the window up again on each call, so after a Destroy and a new Show it gives the new
  // one. An index past the open windows gives null instead of failing.
  static ComPtr<IVuFrame> Window(size_t i = 0) {
    auto frames = kw::vu::OpenFrames();
    return i < frames.size() ? frames[i] : nullptr;
  }

  // Gives null both when the window is gone and when it has no element of that name; the callers
  // turn that into a value a check can show.
  static ComPtr<IVuElement> Named(const char16_t* name, size_t window = 0) {
    ComPtr<IVuFrame> frame = Window(window);
    ComPtr<IVuElement> found;
    if (frame) frame->FindChild(CKwBSTR(name), found.put());
    return found;
  }

  // Has three kinds of answer: "<no element>" when the name is not found, "-" when the element
  // exists but the property was never set, and otherwise the property's text. String properties
  // come with their quotes, hence expectations such as "\"Hikers\"".
  static std::string Prop(const char16_t* name, const std::string& key) {
    ComPtr<IVuElement> e = Named(name);
    if (!e) return "<no element>";
    return kw::vu::GetProperty(e.get(), key).value_or("-");
  }

  // Gives -1 for a missing element, so an expectation of 1 fails with a telling value instead of
  // crashing on a null pointer.
  static int Raise(const char16_t* name, DWORD eventId, IKwData* param = nullptr) {
    ComPtr<IVuElement> e = Named(name);
    return e ? kw::vu::RaiseEvent(e.get(), eventId, param) : -1;
  }

  // Sets the text and then raises the edit's change event, in that order, so that the window's
  // handler already sees the new text, as it would after real typing.
  static void Type(const char16_t* name, const char16_t* text) {
    ComPtr<IVuElement> e = Named(name);
    ASSERT_TRUE(e);
    e.query<IVuEditCtrl>()->SetText(CKwBSTR(text));
    kw::vu::RaiseEvent(e.get(), kEditChanged);
  }

  // Copies the pending requests of one name, in the order the platform lists them. Answering a
  // request does not change a vector taken earlier, so tests ask again whenever they need the
  // present state.
  static std::vector<kw::GroupRequestInfo> Requests(const std::string& name) {
    std::vector<kw::GroupRequestInfo> out;
    for (auto& r : kw::PendingGroupRequests())
      if (r.name == name) out.push_back(r);
    return out;
  }

  ComPtr<IGroupConfigFrameMgr> mgr;
  // Taken when the fixture is constructed, before a test body can replace the maker. It is a copy
  // of the function pointer, not a reference to the static, so it keeps the original value.
  CGroupConfigFrameMgr::WindowMaker previousMaker = CGroupConfigFrameMgr::MakeWindow();
};

// ---- the manager ---------------------------------------------------------------------------------

TEST_F(GroupConfigTest, ASecondRequestReusesTheWindowAndSwitchesItsPage) {
  // The first request makes the window on page 1; the second must find that same window, restore
  // it from minimised, bring it forward and move it to page 3.
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  // The user minimised the window: the next request restores it.
  Window()->ShowWindow(6);
  ASSERT_EQ(kw::vu::GetProperty(Window().get(), "minimized"), "1");
  ASSERT_EQ(Show(kGroup, 3), S_OK);
  // The property is absent after the restore, not "0", so the check is for no value at all.
  EXPECT_EQ(kw::vu::GetProperty(Window().get(), "minimized"), std::nullopt);
  EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
  EXPECT_EQ(Prop(u"btnCard", "style"), "\"GroupConfigFrame_GroupSettingButton_Checked\"");
  EXPECT_EQ(Prop(u"frm_Card", "hidden"), "0");
  EXPECT_EQ(kw::vu::GetProperty(Window().get(), "front"), "2");
  EXPECT_EQ(kw::vu::GetProperty(Window().get(), "showCommand"), "5");
  // The data requests go out once, when the window is made.
  EXPECT_EQ(Requests("RequestBasicInfo").size(), 1u);
}

// A window that could save nothing is not opened: a request without a known mode, or a normal-mode
// request for a group the list does not hold.
TEST_F(GroupConfigTest, ARequestWithoutAKnownModeOrGroupOpensNothing) {
  // Each record lacks one thing the window needs: a mode of 1 or 2, or for mode 1 a group that is
  // in the list. Group 4242 appears here with mode 1 and again below with mode 2, which shows that
  // the mode decides whether an unknown group is refused.
  struct Case {
    const char* what;
    ComPtr<IKwData> request;
  } cases[] = {
      {"no mode", kw::MakeRecord({{u"dwGroupSvrID", kGroup}, {u"nPage", 1}})},
      {"mode 0", kw::MakeRecord({{u"dwGroupSvrID", kGroup}, {u"nPage", 1}, {u"nMode", 0}})},
      {"mode 3", kw::MakeRecord({{u"dwGroupSvrID", kGroup}, {u"nPage", 1}, {u"nMode", 3}})},
      {"no group", kw::MakeRecord({{u"nPage", 1}, {u"nMode", 1}})},
      {"a group the list does not know", kw::MakeRecord({{u"dwGroupSvrID", 4242}, {u"nPage", 1}, {u"nMode", 1}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The manager answers S_OK even when it opens nothing, so the result alone proves nothing; the
    // open windows and the pending requests are what show the refusal.
    ASSERT_EQ(mgr->ShowGroupConfigFrame(c.request.get()), S_OK);
    EXPECT_TRUE(kw::vu::OpenFrames().empty());
    EXPECT_TRUE(Requests("RequestBasicInfo").empty());
    // The same record given to Create directly, past the manager: the window itself refuses it
    // with E_FAIL and leaves no frame behind.
    auto wnd = kw::MakeObject<CGroupConfigFrame>();
    EXPECT_EQ(wnd->Create(c.request.get(), mgr.get()), E_FAIL);
    EXPECT_TRUE(kw::vu::OpenFrames().empty());
  }
  // A group being joined is not in the list and still opens.
  ASSERT_EQ(Show(4242, 1, 2), S_OK);
  EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
  Window()->Destroy();
  // A later request without a known mode leaves the open window as it is.
  ASSERT_EQ(Show(kGroup, 3), S_OK);
  ASSERT_EQ(mgr->ShowGroupConfigFrame(kw::MakeRecord({{u"dwGroupSvrID", kGroup}, {u"nPage", 1}}).get()), S_OK);
  EXPECT_EQ(Prop(u"frm_Card", "hidden"), "0");
  // A null request is an error to the caller, unlike a record that is merely unusable, which is
  // quietly ignored with S_OK.
  EXPECT_EQ(mgr->ShowGroupConfigFrame(nullptr), E_FAIL);
}

TEST_F(GroupConfigTest, AClosedWindowIsForgottenAndTheNextRequestMakesANewOne) {
  // The manager gives its group event sink on request; the test then plays the part of the
  // platform and sends events through it.
  ComPtr<IKwGroupEvent> events;
  ASSERT_EQ(mgr.query<IPlatformComponentEx>()->GetSink(IKwGroupEvent::iid, 0, 0,
                                                        reinterpret_cast<IUnknown**>(events.put())),
            S_OK);
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  // Event 2 closes the window of the group it names. For a group without a window it still
  // succeeds and must leave the open window alone, as must OnWndClosed in the next step.
  EXPECT_EQ(events->OnGroupEvent(2, kOtherGroup, nullptr), S_OK);
  EXPECT_EQ(mgr->OnWndClosed(kOtherGroup), S_OK);
  EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
  EXPECT_EQ(events->OnGroupEvent(2, kGroup, nullptr), S_OK);
  EXPECT_TRUE(kw::vu::OpenFrames().empty());
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
  // Two, because each window sends its own request when it is created and nobody has answered the
  // first one. A count of 1 would mean the closed window had been reused.
  EXPECT_EQ(Requests("RequestBasicInfo").size(), 2u);
}

TEST_F(GroupConfigTest, AWindowWhoseCreateFailedIsNotKept) {
  // Clears what an earlier test may have left in the static counters, then swaps the maker so that
  // each window the manager makes fails in Create.
  FailingWindow::made = FailingWindow::shown = 0;
  CGroupConfigFrameMgr::MakeWindow() = &FailingWindow::Make;
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  ASSERT_EQ(Show(kGroup, 2), S_OK);
  // Two windows made for two requests: the manager dropped the first after its failure and tried
  // afresh. Had it kept the failed one, this would be 1 and the second request would have reached
  // ShowPage.
  EXPECT_EQ(FailingWindow::made, 2);
  EXPECT_EQ(FailingWindow::shown, 0);
}

TEST_F(GroupConfigTest, GetSinkGivesOnlyTheGroupEventSinkAndNullsOtherOutputs) {
  auto component = mgr.query<IPlatformComponentEx>();
  ASSERT_TRUE(component);
  EXPECT_EQ(component->Connect(), S_OK);
  // A junk value that is never dereferenced. It makes the null check below meaningful, because an
  // output left untouched would still hold 0x1234.
  IUnknown* out = reinterpret_cast<IUnknown*>(0x1234);
  EXPECT_EQ(component->GetSink(IKwGroupSink::iid, 0, 0, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(GroupConfigTest, TheWindowAndItsManagerComeFromTheObjectMap) {
  // Goes through the class factory for both class ids and asks for IUnknown, so it fails if either
  // class is missing from the object map or cannot be made this way.
  for (const CLSID& clsid : {CLSID_GroupConfigFrame, CLSID_GroupConfigFrameMgr}) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(clsid, IClassFactory::iid, factory.put_void()), S_OK);
    ComPtr<IUnknown> object;
    EXPECT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
  }
}

// ---- pages, clicks and changes ------------------------------------------------------------------

TEST_F(GroupConfigTest, SwitchPageShowsTheRequestedPageAndChecksItsTab) {
  // Pages 0 and 5 lie outside 1 to 4. For them no page is chosen: the information page keeps its
  // property unset ("-"), the other three are hidden, and no tab has been given a state.
  struct Row {
    int page;
    const char* info;
    const char* members;
    const char* card;
    const char* config;
    const char16_t* checkedTab;
  } rows[] = {
      {0, "-", "1", "1", "1", nullptr},       {1, "0", "1", "1", "1", u"btnInfo"},
      {2, "1", "0", "1", "1", u"btnMem"},     {3, "1", "1", "0", "1", u"btnCard"},
      {4, "1", "1", "1", "0", u"btnConfig"},  {5, "-", "1", "1", "1", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.page);
    // Each row needs a new window, which is why the loop ends with Destroy. In a reused window
    // page 5 would show what the row before it had left, not the untouched state the table
    // describes.
    ASSERT_EQ(Show(kGroup, r.page), S_OK);
    EXPECT_EQ(Prop(u"frm_GroupInfo", "hidden"), r.info);
    EXPECT_EQ(Prop(u"frm_MemMgr", "hidden"), r.members);
    EXPECT_EQ(Prop(u"frm_Card", "hidden"), r.card);
    EXPECT_EQ(Prop(u"frm_Config", "hidden"), r.config);
    for (const char16_t* tab : {u"btnInfo", u"btnMem", u"btnCard", u"btnConfig"}) {
      // Compares the characters, since two equal literals need not share an address. The null
      // check comes first because building a string view from a null pointer is not allowed.
      const bool checked = r.checkedTab && std::u16string_view(tab) == r.checkedTab;
      EXPECT_EQ(Prop(tab, "state"), r.checkedTab ? (checked ? "2" : "0") : "-");
    }
    // Only the card page takes the focus to its name edit; for the other pages the property is
    // never set on it.
    EXPECT_EQ(Prop(u"edtCardName", "focus"), r.page == 3 ? "1" : "-");
    Window()->Destroy();
  }
}

// Creating the window asks the group list again; the head image and the four tabs are marked for
// the next paint (invalidated), not drawn at once.
TEST_F(GroupConfigTest, CreateRefreshesTheGroupListAndInvalidatesTheHeadAndTheTabs) {
  // Drops what setting up the world has written to the journal, so the single refresh line counted
  // below can come only from opening the window.
  kw::JournalClear();
  ASSERT_EQ(Show(kGroup, 2), S_OK);
  EXPECT_EQ(kw::JournalLines("grouplist.refresh").size(), 1u);
  auto head = Named(u"groupHead");
  ASSERT_TRUE(head);
  ComPtr<IVuElement> image;
  // The markup has only a placeholder for the head; the image is added as its first child when the
  // window is created, so it is reached by position and not by name.
  ASSERT_EQ(head->GetChildAt(0, image.put()), S_OK);
  const std::string headLine = kw::vu::DumpTree(image.get());
  EXPECT_NE(headLine.find(" invalidates=1"), std::string::npos) << headLine;
  EXPECT_EQ(kw::vu::GetProperty(image.get(), "groupUin"), std::to_string(kGroup));
  EXPECT_EQ(kw::vu::GetProperty(image.get(), "decoration"), "0x72");
  // The decoration is given when the head is made, before any page is filled.
  {
    // This window is created but never asked for a page, and its record has no nPage. Whatever the
    // head shows at this point was therefore set by Create alone.
    auto wnd = kw::MakeObject<CGroupConfigFrame>();
    ASSERT_EQ(wnd->Create(kw::MakeRecord({{u"dwGroupSvrID", kOtherGroup}, {u"nMode", 1}}).get(), nullptr), S_OK);
    ComPtr<IVuElement> place, made;
    ASSERT_EQ(wnd->Frame()->FindChild(CKwBSTR(u"groupHead"), place.put()), S_OK);
    ASSERT_EQ(place->GetChildAt(0, made.put()), S_OK);
    EXPECT_EQ(kw::vu::GetProperty(made.get(), "decoration"), "0x72");
    EXPECT_EQ(kw::vu::GetProperty(made.get(), "groupUin"), std::to_string(kOtherGroup));
    wnd->Frame()->Destroy();
  }
  // The count appears in the dump only once a redraw has happened, so its absence shows that
  // nothing was drawn at once. The line was dumped before the second window was made.
  EXPECT_EQ(headLine.find(" redraws="), std::string::npos) << headLine;
  for (const char16_t* tab : {u"btnInfo", u"btnMem", u"btnCard", u"btnConfig"}) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(tab));
    const std::string line = kw::vu::DumpTree(Named(tab).get());
    EXPECT_NE(line.find(" invalidates="), std::string::npos) << line;
    EXPECT_EQ(line.find(" redraws="), std::string::npos) << line;
  }
}

TEST_F(GroupConfigTest, TabClicksSwitchPagesAndTheShownTabStaysChecked) {
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  EXPECT_EQ(Raise(u"btnMem", kClick), 1);
  EXPECT_EQ(Prop(u"frm_MemMgr", "hidden"), "0");
  EXPECT_EQ(Prop(u"frm_GroupInfo", "hidden"), "1");
  // Unchecks the tab of the page already shown. Clicking it then changes no page, but the click
  // must still put the state back to 2; otherwise the shown page would be left without a checked
  // tab.
  Named(u"btnMem").query<IVuButton>()->SetState(0);
  EXPECT_EQ(Raise(u"btnMem", kClick), 1);
  EXPECT_EQ(Prop(u"btnMem", "state"), "2");
  EXPECT_EQ(Prop(u"frm_MemMgr", "hidden"), "0");
  EXPECT_EQ(Raise(u"btnCard", kClick), 1);
  EXPECT_EQ(Prop(u"frm_Card", "hidden"), "0");
  // The caret stands behind the last character: "Me card" has seven characters, so the selection
  // is empty and lies at 7.
  EXPECT_EQ(Prop(u"edtCardName", "sel"), "7,7");
  EXPECT_EQ(Raise(u"btnConfig", kClick), 1);
  EXPECT_EQ(Prop(u"frm_Config", "hidden"), "0");
  EXPECT_EQ(Raise(u"btnInfo", kClick), 1);
  EXPECT_EQ(Prop(u"frm_GroupInfo", "hidden"), "0");
}

TEST_F(GroupConfigTest, ChangesEnableApplyByElementName) {
  // The number, creator and class fields are shown in edits but are not saved, so a change event
  // from them must not enable Apply. The other elements each belong to something the window saves.
  struct Row {
    const char16_t* element;
    DWORD eventId;
    bool enablesApply;
  } rows[] = {
      {u"edtName", kEditChanged, true},           {u"edtMemo", kEditChanged, true},
      {u"edtFinger", kEditChanged, true},         {u"edtRemark", kEditChanged, true},
      {u"edtNum", kEditChanged, false},           {u"edtCreator", kEditChanged, false},
      {u"edtClass", kEditChanged, false},         {u"edtCardName", kEditChanged, true},
      {u"edtCardMemo", kEditChanged, true},       {u"comGender", kComboChanged, true},
      {u"checkbtnAllowEdit", kCheckChanged, true}, {u"chkSaveToServer", kCheckChanged, true},
      {u"radioMsg", kRadioChanged, true},         {u"radioCheck", kRadioChanged, true},
  };
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  for (const Row& r : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(r.element));
    ASSERT_EQ(Show(kGroup, 1), S_OK);  // a request starts with Apply disabled
    EXPECT_EQ(Prop(u"btnApply", "enabled"), "0");
    // The result is 1 also for the rows that do not enable Apply, so the event does reach a
    // handler; it is the element's name that decides whether it counts as a change.
    EXPECT_EQ(Raise(r.element, r.eventId), 1);
    EXPECT_EQ(Prop(u"btnApply", "enabled"), r.enablesApply ? "1" : "0");
  }
}

// Each change is counted where its save looks for it.
TEST_F(GroupConfigTest, EachChangeIsCountedWhereItsSaveLooks) {
  // The values are used as indexes into the vector counts() builds, so both must keep the same
  // order. Slot 0 is a constant zero for kNone.
  enum Counter { kNone, kBasic, kRemark, kCard, kMsg, kJoin };
  struct Row {
    const char16_t* element;
    DWORD eventId;
    Counter counter;
  } rows[] = {
      {u"edtName", kEditChanged, kBasic},       {u"edtMemo", kEditChanged, kBasic},
      {u"edtFinger", kEditChanged, kBasic},     {u"edtRemark", kEditChanged, kRemark},
      {u"edtNum", kEditChanged, kNone},         {u"edtCreator", kEditChanged, kNone},
      {u"edtClass", kEditChanged, kNone},       {u"edtCardName", kEditChanged, kCard},
      {u"edtCardTel", kEditChanged, kCard},     {u"edtCardMail", kEditChanged, kCard},
      {u"edtCardMemo", kEditChanged, kCard},    {u"comGender", kComboChanged, kCard},
      {u"checkbtnAllowEdit", kCheckChanged, kCard}, {u"chkSaveToServer", kCheckChanged, kMsg},
      {u"radioMsg", kRadioChanged, kMsg},       {u"radioCheck", kRadioChanged, kJoin},
  };
  // Made directly and without a manager, because the counters are on the concrete class and not on
  // the interface the manager uses.
  auto wnd = kw::MakeObject<CGroupConfigFrame>();
  auto request = kw::MakeRecord({{u"dwGroupSvrID", kGroup}, {u"nPage", 1}, {u"nMode", 1}});
  ASSERT_EQ(wnd->Create(request.get(), nullptr), S_OK);
  auto counts = [&wnd] {
    return std::vector<DWORD>{0, wnd->BasicInfoChangeCount(), wnd->RemarkChangeCount(), wnd->CardChangeCount(),
                              wnd->MsgOptionChangeCount(), wnd->JoinOptionChangeCount()};
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(r.element));
    // Takes the counters before the event and raises just one of them. Comparing the whole vector
    // afterwards also catches an event that is counted in a second place by mistake, which one
    // counter alone would not show.
    std::vector<DWORD> expected = counts();
    if (r.counter != kNone) ++expected[r.counter];
    ComPtr<IVuElement> e;
    ASSERT_EQ(wnd->Frame()->FindChild(CKwBSTR(r.element), e.put()), S_OK);
    EXPECT_EQ(kw::vu::RaiseEvent(e.get(), r.eventId), 1);
    EXPECT_EQ(counts(), expected);
  }
  // The memo and the finger memo have marks of their own besides the shared basic count. Each was
  // edited once in the table, so the basic count took both while each mark stands at 1.
  EXPECT_EQ(wnd->MemoChanged(), 1u);
  EXPECT_EQ(wnd->FingerMemoChanged(), 1u);
  wnd->Frame()->Destroy();
}

// Showing a group being joined again starts without changes, of every kind the fill shows.
TEST_F(GroupConfigTest, TheAddGroupFillClearsEveryChange) {
  // Group 4242 is not in the list, so only mode 2 lets Create succeed; the fill takes its texts
  // from the request record.
  auto wnd = kw::MakeObject<CGroupConfigFrame>();
  auto request = kw::MakeRecord({{u"dwGroupSvrID", DWORD(4242)}, {u"nPage", 1}, {u"nMode", 2},
                                 {u"strGroupName", u"Joining"}, {u"strMemo", u"About"}});
  ASSERT_EQ(wnd->Create(request.get(), nullptr), S_OK);
  wnd->ShowPage(request.get());
  for (const auto& [name, eventId] : std::vector<std::pair<const char16_t*, DWORD>>{
           {u"edtName", kEditChanged}, {u"edtMemo", kEditChanged}, {u"edtFinger", kEditChanged},
           {u"edtRemark", kEditChanged}, {u"radioMsg", kRadioChanged}, {u"radioCheck", kRadioChanged}}) {
    ComPtr<IVuElement> e;
    ASSERT_EQ(wnd->Frame()->FindChild(CKwBSTR(name), e.put()), S_OK);
    kw::vu::RaiseEvent(e.get(), eventId);
  }
  const auto counts = [&wnd] {
    return std::vector<DWORD>{wnd->BasicInfoChangeCount(), wnd->RemarkChangeCount(), wnd->MsgOptionChangeCount(),
                              wnd->JoinOptionChangeCount(), wnd->MemoChanged(), wnd->FingerMemoChanged()};
  };
  // Confirms first that there is something to clear. The basic count is 3 because the name, the
  // memo and the finger memo all add to it, and the latter two also set their own marks.
  ASSERT_EQ(counts(), (std::vector<DWORD>{3, 1, 1, 1, 1, 1}));
  // The same record shown a second time runs the fill again, and that fill must reset all six
  // values, not just those of the fields it writes.
  wnd->ShowPage(request.get());
  EXPECT_EQ(counts(), (std::vector<DWORD>{0, 0, 0, 0, 0, 0}));
  wnd->Frame()->Destroy();
}

// A group without its basic information record leaves the page and the edits as they are.
TEST_F(GroupConfigTest, AGroupWithoutBasicInformationKeepsThePageAndItsEdits) {
  auto list = kw::MakeObject<NoIdentityGroupList>();
  // The real list is created directly, not looked up as a service. Once the wrapper is mapped, a
  // lookup would return the wrapper itself, and its forwarding methods would call themselves.
  kw::CreateGroupListService(IKwGroupListService::iid, list->list_.put_void());
  ComPtr<IUnknown> unknown;
  list->QueryInterface(IUnknown::iid, unknown.put_void());
  // The lambda holds a counted pointer to the wrapper, so the service stays alive for as long as
  // the mapping does.
  kw::MapService(IKwGroupListService::iid, [unknown](REFIID riid, void** ppv) { return unknown->QueryInterface(riid, ppv); });
  auto wnd = kw::MakeObject<CGroupConfigFrame>();
  auto request = kw::MakeRecord({{u"dwGroupSvrID", kGroup}, {u"nPage", 1}, {u"nMode", 1}});
  ASSERT_EQ(wnd->Create(request.get(), nullptr), S_OK);
  wnd->ShowPage(request.get());
  ComPtr<IVuElement> name, memo;
  ASSERT_EQ(wnd->Frame()->FindChild(CKwBSTR(u"edtName"), name.put()), S_OK);
  ASSERT_EQ(wnd->Frame()->FindChild(CKwBSTR(u"edtMemo"), memo.put()), S_OK);
  EXPECT_EQ(kw::vu::GetProperty(name.get(), "text"), "\"Hikers\"");
  // Replaces the filled text with an edit, so that a refill is visible: it would bring "Hikers"
  // back.
  name.query<IVuEditCtrl>()->SetText(CKwBSTR(u"Typed"));
  kw::vu::RaiseEvent(name.get(), kEditChanged);
  kw::vu::RaiseEvent(memo.get(), kEditChanged);
  // Set only around this one update. The window has already been filled normally, and as the flag
  // is static it would otherwise carry over into later tests.
  NoIdentityGroup::noBasicInfo = true;
  wnd->UpdateGroupBasicInfo();
  NoIdentityGroup::noBasicInfo = false;
  EXPECT_EQ(kw::vu::GetProperty(name.get(), "text"), "\"Typed\"");
  // One change from the name and one from the memo. An update without a record must neither clear
  // nor add to them, or a later save would miss the user's edits.
  EXPECT_EQ(wnd->BasicInfoChangeCount(), 2u);
  EXPECT_EQ(wnd->MemoChanged(), 1u);
  wnd->Frame()->Destroy();
}

TEST_F(GroupConfigTest, CancelPostsTheCloseWhichAsksOnlyWithPendingChanges) {
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  EXPECT_EQ(Raise(u"btnCancel", kClick), 1);
  // Cancel only posts the close, so the window goes when the queued work runs. Checking before
  // this step would still find it open.
  kw::Scheduler::RunUntilQuiet();
  EXPECT_TRUE(kw::vu::OpenFrames().empty());
  EXPECT_TRUE(kw::MessageBoxes().empty());
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  Type(u"edtRemark", u"Mine");
  // The answer must be waiting before the prompt comes up, because nothing in the test can reply
  // to the box while the window is asking.
  kw::QueueMessageBoxAnswer(7);
  EXPECT_EQ(Raise(u"btnCancel", kClick), 1);
  kw::Scheduler::RunUntilQuiet();
  ASSERT_EQ(kw::MessageBoxes().size(), 1u);
  EXPECT_EQ(kw::MessageBoxes()[0].flags, 0x44u);
  EXPECT_TRUE(kw::vu::OpenFrames().empty());
}

TEST_F(GroupConfigTest, TheCloseRequestMatrix) {
  // The client may give the exit flag as a BOOL, a DWORD or an INT.
  struct Row {
    kw::KwValue exiting;
    bool pending;
    int answer;
    bool emptyName;
    bool prompt;
    const char* report;
    bool keptOpen;
  } rows[] = {
      {true, true, 6, false, false, nullptr, false},
      {DWORD(1), true, 6, false, false, nullptr, false},
      {1, true, 6, false, false, nullptr, false},
      {DWORD(0), true, 7, false, true, "6EF8A995-1BBE-4B75-8AEA-9546A2F73C06", false},
      {false, false, 6, false, false, nullptr, false},
      {false, true, 7, false, true, "6EF8A995-1BBE-4B75-8AEA-9546A2F73C06", false},
      {false, true, 6, false, true, "388DC18B-4AA3-4BBE-8094-6F6C91B7740B", false},
      {false, true, 6, true, true, "388DC18B-4AA3-4BBE-8094-6F6C91B7740B", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(kw::DumpKwData(kw::MakeRecord({{u"bExitProgram", r.exiting}}).get()) + std::to_string(r.pending) +
                 std::to_string(r.answer) + std::to_string(r.emptyName));
    // A new world for each row, so that message boxes, queued answers and windows of the row
    // before do not count in this one.
    Install({});
    auto ext = kw::MakeObject<RecordingReportExt>();
    kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, ext.get());
    ASSERT_EQ(Show(kGroup, 1), S_OK);
    if (r.pending) Type(u"edtName", r.emptyName ? u"" : u"New name");
    // Queued for the rows without a prompt as well; there the box count of 0 shows that the answer
    // was not used.
    kw::QueueMessageBoxAnswer(r.answer);
    // The record works both ways: the window reads bExitProgram from it and writes bCancelClose to
    // refuse the close. The latter starts as false, so true afterwards can come only from the
    // window.
    ComPtr<IKwData> param = kw::MakeRecord({{u"bExitProgram", r.exiting}, {u"bCancelClose", false}});
    // Holds the frame during the event, since the handler may close the window and take it out of
    // the list of open ones.
    ComPtr<IVuFrame> frame = Window();
    EXPECT_EQ(kw::vu::RaiseEvent(frame.get(), kCloseRequest, param.get()), 1);
    EXPECT_EQ(kw::MessageBoxes().size(), r.prompt ? 1u : 0u);
    EXPECT_EQ(ext->ids, r.report ? std::vector<std::string>{r.report} : std::vector<std::string>{});
    BOOL cancel = FALSE;
    param->GetBool(u"bCancelClose", &cancel);
    EXPECT_EQ(cancel != FALSE, r.keptOpen);
    if (r.keptOpen) { EXPECT_EQ(Prop(u"frm_GroupInfo", "hidden"), "0"); }
    // The recorder belongs to this pass of the loop, so it is taken off the host core before it
    // goes out of scope.
    kw::GetHostCore()->UnregisterSink(IKwDataReportExt::iid, ext.get());
  }
}

TEST_F(GroupConfigTest, GroupEventsOfOtherGroupsAreRefused) {
  auto wnd = kw::MakeObject<CGroupConfigFrame>();
  ASSERT_EQ(wnd->Create(kw::MakeRecord({{u"dwGroupSvrID", kGroup}, {u"nMode", 1}}).get(), mgr.get()), S_OK);
  // A second Create on a living window, with a record that names no mode, fails and must not
  // disturb the window; the single open frame checked below confirms it.
  EXPECT_EQ(wnd->Create(kw::MakeRecord({{u"dwGroupSvrID", kGroup}}).get(), mgr.get()), E_FAIL);
  EXPECT_EQ(wnd->OnGroupEvent(2, kOtherGroup, nullptr), E_FAIL);
  // Event 9 tells of a changed member. It is accepted for the window's own group even though no
  // member list has been filled, and the window stays open.
  EXPECT_EQ(wnd->OnGroupEvent(9, kGroup, kw::MakeRecord({{u"dwUin", DWORD(20001)}}).get()), S_OK);
  EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
  EXPECT_EQ(wnd->OnGroupEvent(2, kGroup, nullptr), S_OK);
  EXPECT_TRUE(kw::vu::OpenFrames().empty());
}

TEST_F(GroupConfigTest, AMarkupMissingElementsLoadsWhatItHas) {
  // A cut-down markup with only a few elements, placed under the fake file root. frm_Config stands
  // outside the Frame on purpose, to show that it is still found by name and hidden.
  const std::filesystem::path dir = std::filesystem::path(kw::FileRoot()) / "partial-resources";
  std::filesystem::create_directories(dir / "duml" / "GroupConfig");
  std::ofstream(dir / "duml" / "GroupConfig" / "GroupConfigFrame.xml")
      << "<duml><Frame name=\"Wnd_GroupConfig\"><Panel name=\"frm_Right\">"
         "<Panel name=\"frm_GroupInfo\"><EditCtrl name=\"edtName\"/><EditCtrl name=\"edtCreator\"/></Panel></Panel>"
         "<Button name=\"btnCard\"/><Button name=\"btnCancel\"/></Frame>"
         "<Panel name=\"frm_Config\"/></duml>";
  // Has to come before Show, because the window reads its markup when it is created.
  kw::SetResourceRoot(dir.string());
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  ASSERT_EQ(kw::vu::OpenFrames().size(), 1u);
  EXPECT_EQ(Prop(u"edtName", "text"), "\"Hikers\"");
  EXPECT_EQ(Prop(u"frm_Config", "hidden"), "1");
  // State 0, not "-": switching to page 1 has set this tab as unchecked, although the tab for page
  // 1 itself is not in the markup.
  EXPECT_EQ(Prop(u"btnCard", "state"), "0");
  // No card name edit: the card tab does nothing.
  EXPECT_EQ(Raise(u"btnCard", kClick), 1);
  EXPECT_EQ(Prop(u"btnCard", "state"), "0");
  EXPECT_EQ(Prop(u"frm_GroupInfo", "hidden"), "0");
  EXPECT_EQ(Raise(u"btnCancel", kClick), 1);
  kw::Scheduler::RunUntilQuiet();
  EXPECT_TRUE(kw::vu::OpenFrames().empty());
}

// ---- information page, roles, add-group mode -----------------------------------------------------

TEST_F(GroupConfigTest, TheInformationPageShowsTheGroupAndLogsTheFingerMemoBytes) {
  // The expected texts come from the world in Install: class 3 from dwGroupClassEx, three managers
  // from AdminMaxNum(3), and 10001 as creator because the account is the owner here.
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  EXPECT_EQ(Prop(u"edtNum", "text"), "\"100001\"");
  EXPECT_EQ(Prop(u"edtName", "text"), "\"Hikers\"");
  EXPECT_EQ(Prop(u"edtRemark", "text"), "\"My hikers\"");
  EXPECT_EQ(Prop(u"edtCreator", "text"), "\"10001\"");
  EXPECT_EQ(Prop(u"edtClass", "text"), "\"Class 3\"");
  EXPECT_EQ(Prop(u"edtMemo", "text"), "\"Weekend trips\"");
  EXPECT_EQ(Prop(u"edtFinger", "text"), "\"AB\"");
  EXPECT_EQ(kw::vu::GetProperty(Window().get(), "title"), "\"Hikers - Group settings\"");
  EXPECT_TRUE(kw::Logs().Find(3, u"GroupConfig", u"UpdateGroupBasicInfo - FingerMemo[AB]"));
  // The log gives the memo's bytes as they lie in memory, two for each character with the low one
  // first: "AB" becomes 41 00 42 00.
  EXPECT_TRUE(kw::Logs().Find(3, u"GroupConfig", u"FingerMemo[ 41 00 42 00]"));
  EXPECT_EQ(Prop(u"memList", "columns"),
            "[25:\"\",98:\"Account\",98:\"Name\",60:\"Gender\",100:\"Last spoke\"]");
  EXPECT_EQ(Prop(u"memList", "listStyle"), "8192,0");
  EXPECT_EQ(Prop(u"stGroupMgrCount", "text"), "\"The group may have up to 3 managers.\"");
}

TEST_F(GroupConfigTest, TheRoleRulesOverFourRolesAndTheCampusGroup) {
  // In the table "-" means the window left the property alone and "0" that it set it. A
  // shareholder is a plain member with bShareHolder set; such a member gets the manager's row
  // except that removing members stays hidden. The campus owner differs from the owner only in the
  // read-only finger memo.
  struct Row {
    const char* what;
    WorldSpec spec;
    const char* nameReadOnly;
    const char* setClassEnabled;
    const char* stackHidden;
    const char* setMemHidden;
    const char* delMemHidden;
    const char* setMgrHidden;
    const char* radioCheckEnabled;
    const char* fingerReadOnly;
  } rows[] = {
      {"owner", {kw::GroupRole::Owner}, "0", "1", "0", "-", "0", "0", "-", "0"},
      {"manager", {kw::GroupRole::Admin}, "0", "1", "0", "0", "0", "1", "-", "0"},
      {"shareholder", {kw::GroupRole::Member, true}, "0", "1", "0", "0", "1", "1", "-", "0"},
      {"member", {kw::GroupRole::Member}, "1", "0", "1", "-", "-", "1", "0", "1"},
      {"campus owner", {kw::GroupRole::Owner, false, true}, "0", "1", "0", "-", "0", "0", "-", "1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Install(r.spec);
    ASSERT_EQ(Show(kGroup, 1), S_OK);
    EXPECT_EQ(Prop(u"edtName", "readOnly"), r.nameReadOnly);
    // The group number is read-only in every row, so it is checked here and has no column.
    EXPECT_EQ(Prop(u"edtNum", "readOnly"), "1");
    EXPECT_EQ(Prop(u"stSetClass", "enabled"), r.setClassEnabled);
    EXPECT_EQ(Prop(u"stackpanel", "hidden"), r.stackHidden);
    EXPECT_EQ(Prop(u"btnSetMem", "hidden"), r.setMemHidden);
    EXPECT_EQ(Prop(u"btnDelMem", "hidden"), r.delMemHidden);
    EXPECT_EQ(Prop(u"btnSetMgr", "hidden"), r.setMgrHidden);
    EXPECT_EQ(Prop(u"radioCheck", "enabled"), r.radioCheckEnabled);
    EXPECT_EQ(Prop(u"edtFinger", "readOnly"), r.fingerReadOnly);
    // Only the owner sees the level icon, the manager count and the explanation link.
    const char* ownerOnly = r.spec.role == kw::GroupRole::Owner ? "-" : "1";
    EXPECT_EQ(Prop(u"imgLevelInMemMgr", "hidden"), ownerOnly);
    EXPECT_EQ(Prop(u"stGroupMgrCount", "hidden"), ownerOnly);
  }
}

// In this mode the page is filled from the record alone. Group 7001 is not in the list, so each
// value checked below must have come from the request.
TEST_F(GroupConfigTest, TheAddGroupModeShowsTheRequestReadOnly) {
  ASSERT_EQ(mgr->ShowGroupConfigFrame(kw::MakeRecord({{u"dwGroupSvrID", DWORD(7001)},
                                                      {u"nPage", 1},
                                                      {u"nMode", 2},
                                                      {u"strGroupName", u"Chess"},
                                                      {u"strGroupRemark", u"Club"},
                                                      {u"strMemo", u"Every Friday"},
                                                      {u"dwGroupOwnerUin", DWORD(30001)},
                                                      {u"cGroupOption", BYTE(2)},
                                                      {u"dwGroupLocalID", DWORD(777)},
                                                      {u"dwGroupClass", DWORD(5)},
                                                      {u"dwGroupLevel", DWORD(2)}})
                                          .get()),
            S_OK);
  // Unlike the normal mode, opening sends no request for the group's data.
  EXPECT_TRUE(kw::PendingGroupRequests().empty());
  EXPECT_EQ(Prop(u"edtName", "text"), "\"Chess\"");
  // The request's memo is shown in the finger memo field, and the memo field stays empty. Mixing
  // up the two edits would swap these expectations.
  EXPECT_EQ(Prop(u"edtFinger", "text"), "\"Every Friday\"");
  EXPECT_EQ(Prop(u"edtMemo", "text"), "\"\"");
  // The number shown is the local id, 777, and not the server id 7001 by which the window is kept.
  EXPECT_EQ(Prop(u"edtNum", "text"), "\"777\"");
  EXPECT_EQ(Prop(u"edtCreator", "text"), "\"30001\"");
  EXPECT_EQ(Prop(u"edtClass", "text"), "\"Class 5\"");
  EXPECT_EQ(Prop(u"radioCheck", "value"), "\"2\"");
  for (const char16_t* e : {u"edtNum", u"edtName", u"edtRemark", u"edtCreator", u"edtClass", u"edtMemo", u"edtFinger"})
    EXPECT_EQ(Prop(e, "readOnly"), "1");
  for (const char16_t* e : {u"MsgSet_Frame", u"btnCard", u"btnMem"}) EXPECT_EQ(Prop(e, "hidden"), "1");
  EXPECT_EQ(Prop(u"radioCheck", "enabled"), "0");
  EXPECT_EQ(Prop(u"chkSaveToServer", "enabled"), "0");
  EXPECT_EQ(kw::vu::GetProperty(Window().get(), "title"), "\"Chess - Group settings\"");
  ComPtr<IVuElement> place = Named(u"groupHead");
  ASSERT_TRUE(place);
  // The head's picture and its tag both depend on the level in the request: level 2 gives the
  // names ending in L2.
  EXPECT_NE(kw::vu::DumpTree(place.get()).find("image=\"sysres:GroupHead\\\\Default_L2.png\""), std::string::npos);
  EXPECT_NE(kw::vu::DumpTree(place.get()).find("tagImage=\"sysres:GroupHead\\\\Tag_L2.png\""), std::string::npos);
}

// ---- my card -------------------------------------------------------------------------------------

TEST_F(GroupConfigTest, TheCardSaveRecord) {
  // How the sent dwExOp follows from the stored one: with no identity and the box untouched, 4
  // goes back as 4; clearing the box turns 4 into 6 and 1 into 3; checking it turns 5 into 0. An
  // uneditable card whose box was left alone is sent like a cleared box, so 1 becomes 3.
  struct Row {
    const char* what;
    std::optional<BYTE> identity;
    DWORD storedExOp;
    std::optional<BOOL> checkTo;  // the user sets the box
    const char16_t* gender;
    const char* exOp;
    const char* genderSent;
  } rows[] = {
      {"no identity, other edit", std::nullopt, 4, std::nullopt, u"Male", "dwExOp:4", "cCardGender:1"},
      {"no identity, box cleared", std::nullopt, 4, FALSE, u"Female", "dwExOp:6", "cCardGender:2"},
      {"editable, box checked again", BYTE(0), 5, TRUE, u"Not given", "dwExOp:0", "cCardGender:0"},
      {"not editable, box left", BYTE(0x08), 1, std::nullopt, u"Other", "dwExOp:3", "cCardGender:0"},
      {"editable, box cleared", BYTE(0), 1, FALSE, u"Male", "dwExOp:3", "cCardGender:1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Install({});
    // A second world on top of Install, which has already set up the class provider and the
    // manager. It is needed because the identity and dwExOp of the account's member record change
    // from row to row.
    kw::WorldBuilder w;
    w.Account(kSelf, u"Me").Group(kGroup, 100001, u"Hikers").Member(kSelf, kw::GroupRole::Owner, u"Me", u"Me card");
    if (r.identity) w.Identity(*r.identity);
    w.MemberField(u"dwExOp", r.storedExOp).MemberField(u"strCardTel", std::u16string(u"555"));
    w.MemberField(u"strOther", std::u16string(u"kept"));
    ASSERT_TRUE(w.Install());
    // Only the rows without an identity map the wrapping list, so the key is truly missing from
    // the record the window reads, not just left at some default.
    if (!r.identity) {
      auto list = kw::MakeObject<NoIdentityGroupList>();
      kw::CreateGroupListService(IKwGroupListService::iid, list->list_.put_void());
      ComPtr<IUnknown> unknown;
      list->QueryInterface(IUnknown::iid, unknown.put_void());
      kw::MapService(IKwGroupListService::iid, [unknown](REFIID riid, void** ppv) { return unknown->QueryInterface(riid, ppv); });
    }
    ASSERT_EQ(Show(kGroup, 3), S_OK);
    // The box starts checked only when an identity is present and its bit 0x08 is clear. For
    // identity 0 it is checked; for 0x08, or with no identity at all, it is not.
    EXPECT_EQ(Prop(u"checkbtnAllowEdit", "checked"), r.identity && !(*r.identity & 0x08) ? "1" : "0");
    if (r.checkTo) {
      Named(u"checkbtnAllowEdit").query<IVuCheckButton>()->SetCheck(*r.checkTo);
      Raise(u"checkbtnAllowEdit", kCheckChanged);
    }
    // Sets the text directly, so it can also be one that is not in the list: "Other" matches no
    // item and is sent as gender 0, the same as "Not given".
    Named(u"comGender").query<IVuComboBox>()->SetValue(CKwBSTR(r.gender));
    Raise(u"comGender", kComboChanged);
    Type(u"edtCardName", u"New card");
    EXPECT_EQ(Raise(u"btnApply", kClick), 1);
    auto sent = Requests("SetMemberCards");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].data.find(r.exOp), std::string::npos) << sent[0].data;
    EXPECT_NE(sent[0].data.find(r.genderSent), std::string::npos) << sent[0].data;
    EXPECT_NE(sent[0].data.find("strCardName:\"New card\""), std::string::npos) << sent[0].data;
    // A field the window knows nothing about comes back unchanged. The save therefore starts from
    // the stored member record and replaces only what the card page edits; a record built from the
    // edits alone would lose it.
    EXPECT_NE(sent[0].data.find("strOther:\"kept\""), std::string::npos) << sent[0].data;
    EXPECT_EQ(Prop(u"btnApply", "enabled"), "0");
  }
}

// The card fill: the stored gender selects its item (the index is the value), anything else shows
// the none text; a refill while the user types keeps the caret where the typed text ended.
TEST_F(GroupConfigTest, TheCardFillShowsTheGenderAndKeepsTheCaret) {
  // Gender 3 is past the last item and nullopt leaves the field out; both must fall back to the
  // text of item 0.
  struct Row {
    std::optional<BYTE> gender;
    const char* shown;
  } rows[] = {{BYTE(0), "\"Not given\""}, {BYTE(1), "\"Male\""}, {BYTE(2), "\"Female\""},
              {BYTE(3), "\"Not given\""}, {std::nullopt, "\"Not given\""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.gender ? int(*r.gender) : -1);
    kw::ResetPlatform();
    kw::WorldBuilder w;
    w.Account(kSelf, u"Me").Group(kGroup, 100001, u"Hikers").Member(kSelf, kw::GroupRole::Owner, u"Me", u"Me card");
    if (r.gender) w.MemberField(u"cCardGender", *r.gender);
    ASSERT_TRUE(w.Install());
    auto wnd = kw::MakeObject<CGroupConfigFrame>();
    ASSERT_EQ(wnd->Create(kw::MakeRecord({{u"dwGroupSvrID", kGroup}, {u"nMode", 1}}).get(), nullptr), S_OK);
    ComPtr<IVuElement> combo, name;
    ASSERT_EQ(wnd->Frame()->FindChild(CKwBSTR(u"comGender"), combo.put()), S_OK);
    ASSERT_EQ(wnd->Frame()->FindChild(CKwBSTR(u"edtCardName"), name.put()), S_OK);
    // Puts in a text no fill would choose, so a fill that skips the combo for an unknown gender is
    // noticed.
    combo.query<IVuComboBox>()->SetValue(CKwBSTR(u"stale"));
    // Three characters typed, then the fill replaces them with "Me card". The caret is expected at
    // 3, where the typing ended, and not at 0 or at the end of the new text, 7.
    name.query<IVuEditCtrl>()->SetText(CKwBSTR(u"abc"));
    wnd->UpdateGroupCard();
    EXPECT_EQ(kw::vu::GetProperty(combo.get(), "value"), r.shown);
    EXPECT_EQ(kw::vu::GetProperty(name.get(), "text"), "\"Me card\"");
    EXPECT_EQ(kw::vu::GetProperty(name.get(), "sel"), "3,3");
    wnd->Frame()->Destroy();
  }
}

TEST_F(GroupConfigTest, TheCardSaveRepliesTellTheResult) {
  // Result -2 is success and shows nothing; -5 is a timeout; -4 is a refusal whose text comes from
  // the server's record, with a caption of its own; anything else gets the general text. A refusal
  // without a record still shows a box, with an empty text.
  struct Row {
    DWORD result;
    IKwData* record;
    const char* text;
    const char* caption;
  };
  // The rows keep a bare pointer to this record, so it has to be declared before them and live as
  // long as they do.
  ComPtr<IKwData> refusal = kw::MakeRecord({{u"strFailPrompt", u"Not allowed"}});
  const Row rows[] = {
      {static_cast<DWORD>(-2), nullptr, nullptr, nullptr},
      {static_cast<DWORD>(-5), nullptr, "Your group card could not be saved in time. Please try again.", "Group settings"},
      {static_cast<DWORD>(-4), refusal.get(), "Not allowed", "Group card not saved"},
      {static_cast<DWORD>(-4), nullptr, "", "Group card not saved"},
      {static_cast<DWORD>(-3), nullptr, "Your group card could not be saved.", "Group settings"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int32_t>(r.result));
    Install({});
    ASSERT_EQ(Show(kGroup, 3), S_OK);
    // Makes a change to the card. The save is sent only for what has changed, so without this step
    // OK would have no request to wait for.
    Type(u"edtCardTel", u"555-0000");
    // OK saves and closes the window once the answer is there, whatever it is.
    EXPECT_EQ(Raise(u"btnOK", kClick), 1);
    ASSERT_EQ(Requests("SetMemberCards").size(), 1u);
    EXPECT_TRUE(kw::AnswerGroupRequest(Requests("SetMemberCards")[0].id, r.result, r.record));
    // Taken before the queued work runs, so the box belongs to the reply itself and not to the
    // close that follows.
    const auto boxes = kw::MessageBoxes();
    if (r.text) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(Util::Convert::WSToUtf8(boxes[0].text), r.text);
      EXPECT_EQ(Util::Convert::WSToUtf8(boxes[0].caption), r.caption);
      EXPECT_EQ(boxes[0].flags, 0x30u);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    kw::Scheduler::RunUntilQuiet();
    EXPECT_TRUE(kw::vu::OpenFrames().empty());
  }
}

// The counterpart of the OK case: Apply sends the same request and gets a successful answer, but
// with no OK pending the reply must neither close the window nor show a box.
TEST_F(GroupConfigTest, ASuccessfulSaveWithoutOkLeavesTheWindowOpen) {
  ASSERT_EQ(Show(kGroup, 3), S_OK);
  Type(u"edtCardTel", u"555-0000");
  EXPECT_EQ(Raise(u"btnApply", kClick), 1);
  ASSERT_EQ(Requests("SetMemberCards").size(), 1u);
  ASSERT_TRUE(kw::AnswerGroupRequest(Requests("SetMemberCards")[0].id, static_cast<DWORD>(-2), nullptr));
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
  EXPECT_TRUE(kw::MessageBoxes().empty());
}

TEST_F(GroupConfigTest, TheDataRepliesSetTheRequestStates) {
  auto wnd = kw::MakeObject<CGroupConfigFrame>();
  ASSERT_EQ(wnd->Create(kw::MakeRecord({{u"dwGroupSvrID", kGroup}, {u"nMode", 1}}).get(), mgr.get()), S_OK);
  EXPECT_EQ(wnd->GroupInfoState(), CGroupConfigFrame::kStatePending);
  // Each request is answered with a different result, so a reply that lands in the wrong state
  // would show: only the group information succeeds, while the timeout and the refusal both count
  // as failed.
  ASSERT_TRUE(kw::AnswerGroupRequest(Requests("RequestBasicInfo")[0].id, static_cast<DWORD>(-2), nullptr));
  ASSERT_TRUE(kw::AnswerGroupRequest(Requests("RequestMemberList")[0].id, static_cast<DWORD>(-5), nullptr));
  ASSERT_TRUE(kw::AnswerGroupRequest(Requests("RequestMemberInfo")[0].id, static_cast<DWORD>(-4), nullptr));
  EXPECT_EQ(wnd->GroupInfoState(), CGroupConfigFrame::kStateSucceeded);
  EXPECT_EQ(wnd->MemberListState(), CGroupConfigFrame::kStateFailed);
  EXPECT_EQ(wnd->SelfCardState(), CGroupConfigFrame::kStateFailed);
  wnd->Frame()->Destroy();
}

TEST_F(GroupConfigTest, TheLevelLinksOpenSignedPagesWithTheKeyMasked) {
  // Set before the click because the address of the explanation page carries the language; it
  // turns up below as lang=1033.
  kw::SetLCID(1033);
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  // Both group numbers are in the address: guin is the server id 5001 and gcode the code 100001
  // from the world. Both level icons, on the information page and on the member page, lead here.
  const std::string level =
      "https://qun.tessel.invalid/level?uin=10001&guin=5001&gcode=100001&key=S1GN0123456789abcdef0123456789ab";
  struct Row {
    const char16_t* element;
    DWORD eventId;
    std::string url;
  } rows[] = {
      {u"imgLevel", kClick, level},
      {u"imgLevelInMemMgr", kClick, level},
      {u"stDetail", kClick, "https://qun.tessel.invalid/level/learn?lang=1033&uin=10001&key=S1GN0123456789abcdef0123456789ab"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(r.element));
    // The list of opened addresses grows from row to row, since all rows use one window. The count
    // taken here ties the last entry to this click.
    const size_t before = kw::OpenedUrls().size();
    EXPECT_EQ(Raise(r.element, r.eventId), 1);
    ASSERT_EQ(kw::OpenedUrls().size(), before + 1);
    EXPECT_EQ(Util::Convert::WSToUtf8(kw::OpenedUrls().back().url), r.url);
    EXPECT_EQ(kw::OpenedUrls().back().modifyLevel, 0u);
    EXPECT_TRUE(kw::OpenedUrls().back().target.empty());
  }
  // The opened address holds the real sign, but the journal must not. Looking for its first four
  // characters also catches a sign that is only partly masked.
  for (const auto& line : kw::JournalLines("url.open")) EXPECT_EQ(line.find("S1GN"), std::string::npos) << line;
}

// The signed pages come from the bundle; whatever it holds, only what the address rule takes opens.
TEST_F(GroupConfigTest, TheSignedPagesOpenOnlyWebAddresses) {
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    // Both strings are replaced while the window is open, and the next click must already use
    // them, so the window reads the bundle at each click and not once when it is created.
    kw::SetBundleString(u"platform:IDS_GROUP_LEVEL_JUMP_URL", c.address);
    kw::SetBundleString(u"platform:GroupConfig_JumpSetting", c.address);
    const size_t before = kw::OpenedUrls().size();
    EXPECT_EQ(Raise(u"imgLevel", kClick), 1);
    EXPECT_EQ(Raise(u"stSetClass", kClick), 1);
    const auto opened = kw::OpenedUrls();
    // An address with user information names another host: it never takes the sign.
    const bool signs = c.web && c.address.find(u'@') == std::u16string::npos;
    // The two links must agree: both open or neither does. A sum of one would mean that one of the
    // two paths skips the address rule.
    ASSERT_EQ(opened.size(), before + (signs ? 2 : 0));
    if (signs) EXPECT_EQ(opened.back().url, c.address);
  }
}

TEST_F(GroupConfigTest, TheClassLinkOpensTheSignedClassPageOrTheCampusPage) {
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  EXPECT_EQ(Raise(u"stSetClass", kClick), 1);
  ASSERT_EQ(kw::OpenedUrls().size(), 1u);
  EXPECT_EQ(Util::Convert::WSToUtf8(kw::OpenedUrls()[0].url),
            "https://qun.tessel.invalid/class?lang=2052&uin=10001&gid=5001&key=S1GN0123456789abcdef0123456789ab");
  // This page, unlike the level pages, is opened with a modify level and a named target, so both
  // are checked along with the address.
  EXPECT_EQ(kw::OpenedUrls()[0].modifyLevel, 2u);
  EXPECT_EQ(kw::OpenedUrls()[0].target, u"SetGroupClass_Btn");
  for (const auto& line : kw::JournalLines("url.open")) EXPECT_EQ(line.find("S1GN"), std::string::npos) << line;

  // The same element in a campus group takes another path: no address is opened, and the jump is
  // seen only in the journal. Installing again also clears the address opened above.
  Install({.campus = true});
  ASSERT_EQ(Show(kGroup, 1), S_OK);
  EXPECT_EQ(Raise(u"stSetClass", kClick), 1);
  EXPECT_TRUE(kw::OpenedUrls().empty());
  EXPECT_EQ(kw::JournalLines("url.campusjump"), std::vector<std::string>{"5001 5"});
}

}  // namespace

namespace {

// ---- type-ahead in the member list ----------------------------------------------------------------

class TypeAheadTest : public GroupConfigTest {
 protected:
  // Opens the member page and fills the list by hand, so the rows do not depend on a reply from
  // the server. Row i gets uin 20001 + i, and a negative selection leaves the list without one.
  void Fill(std::vector<std::u16string> nicks, long selected = -1) {
    ASSERT_EQ(Show(kGroup, 2), S_OK);
    list = Named(u"memList").query<IVuListCtrl>();
    ASSERT_TRUE(list);
    list->SetRowCount(static_cast<long>(nicks.size()));
    for (size_t i = 0; i < nicks.size(); ++i)
      list->SetRowData(static_cast<long>(i), 0,
                       kw::MakeRecord({{u"dwUin", DWORD(20001 + i)}, {u"strNick", nicks[i]}}).get());
    if (selected >= 0) list->SelectRow(selected);
  }
  // Sends the key as an event of the list. Modifier keys are not part of the record; a test sets
  // them with SetKeyDown.
  void Key(DWORD key) { Raise(u"memList", 0x487, kw::MakeRecord({{u"key", key}}).get()); }
  std::string Selected() { return Prop(u"memList", "selected"); }
  ComPtr<IVuListCtrl> list;
};

// The keys come at 0, 200 and 400 ms and the search at 700, 300 ms after the last one: each key
// restarts the wait. Had the wait run from the first key, "BO" would have been searched at 300 ms
// and selected "Bo" in row 0; the whole text "BOB" finds row 2.
TEST_F(TypeAheadTest, KeysTypedWithinTheDelayAreSearchedOnceTogether) {
  Fill({u"Bo", u"Anna", u"Bob", u"Carl"});
  Key('B');
  kw::Scheduler::Advance(200);
  Key('O');
  kw::Scheduler::Advance(200);
  Key('B');
  kw::Scheduler::Advance(299);
  EXPECT_EQ(Selected(), "[]");
  kw::Scheduler::Advance(1);
  EXPECT_EQ(Selected(), "[2]");
  // After the pause the next key starts a new text.
  Key('C');
  kw::Scheduler::Advance(300);
  EXPECT_EQ(Selected(), "[3]");
}

TEST_F(TypeAheadTest, NavigationKeysAndModifiedKeysAreNotCollected) {
  // The three 'C' rows would select "Carl" if the key were collected, so there it is the held
  // modifier alone that stops it. Carl is in the middle because without a selection the last row
  // is not searched.
  struct Row {
    DWORD key;
    int modifier;  // 0: none
  } rows[] = {{0x74, 0}, {0x24, 0}, {0x2E, 0}, {0x1B, 0}, {0x0D, 0}, {'C', 0x11}, {'C', 0x10}, {'C', 0x12}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    Install({});
    Fill({u"Anna", u"Carl", u"Dora"});
    if (r.modifier) kw::vu::SetKeyDown(r.modifier, true);
    Key(r.key);
    // Released before the next row, since the key state is global to the fake. For rows without a
    // modifier this is called with 0.
    kw::vu::SetKeyDown(r.modifier, false);
    kw::Scheduler::Advance(300);
    EXPECT_EQ(Selected(), "[]");
  }
}

// The search starts behind the selected row, wraps round at the end and stops before coming back
// to it. With row 1 of three selected it looks at row 2, then row 0. Without a selection it looks
// at rows 0 and 1, so "Cy" in row 2 is not found.
TEST_F(TypeAheadTest, TheSearchSkipsTheSelectedRowAndWithoutSelectionTheLastRow) {
  struct Row {
    std::vector<std::u16string> nicks;
    long selected;
    DWORD key;
    const char* after;
  } rows[] = {
      {{u"Al", u"Bea", u"Cy"}, 1, 'B', "[1]"},  // only the selected row matches: it is not examined
      {{u"Al", u"Bea", u"Cy"}, 1, 'A', "[0]"},  // C, then A
      {{u"Al", u"Bea", u"Cy"}, -1, 'C', "[]"},  // no selection: the last row is not examined
      {{u"Al", u"Bea", u"Cy"}, -1, 'B', "[1]"},
      {{u"Al"}, -1, 'A', "[]"},                 // a list of one row is never searched
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.selected) + " " + static_cast<char>(r.key));
    Install({});
    Fill(r.nicks, r.selected);
    Key(r.key);
    kw::Scheduler::Advance(300);
    EXPECT_EQ(Selected(), r.after);
  }
}

TEST_F(TypeAheadTest, GroupEventNineRefreshesTheMemberName) {
  Fill({u"Anna", u"Carl"});
  // Gives row 1 the account's own uin and an outdated name, so the event has one row to match and
  // one to leave alone.
  list->SetRowData(1, 0, kw::MakeRecord({{u"dwUin", kSelf}, {u"strNick", u"old"}}).get());
  ComPtr<IKwGroupEvent> events;
  ASSERT_EQ(mgr.query<IPlatformComponentEx>()->GetSink(IKwGroupEvent::iid, 0, 0,
                                                        reinterpret_cast<IUnknown**>(events.put())),
            S_OK);
  EXPECT_EQ(events->OnGroupEvent(9, kGroup, kw::MakeRecord({{u"dwUin", kSelf}}).get()), S_OK);
  ComPtr<IKwData> record;
  ASSERT_EQ(list->GetRowData(1, 0, record.put()), S_OK);
  CKwBSTR nick;
  record->GetStr(u"strNick", nick.put());
  // The name is taken from the group card, "Me card", and not from the nickname "Me": the card
  // comes first where the member has one.
  EXPECT_EQ(nick.View(), u"Me card");
  ComPtr<IKwData> first;
  ASSERT_EQ(list->GetRowData(0, 0, first.put()), S_OK);
  CKwBSTR firstNick;
  first->GetStr(u"strNick", firstNick.put());
  // The event named only the account, so the row of the other member keeps its text.
  EXPECT_EQ(firstNick.View(), u"Anna");
}

}  // namespace

namespace {

// Calls the reply handlers directly, without a request, so results can be given that no answer in
// the other tests uses, such as 7, which falls through to the general text.
TEST_F(GroupConfigTest, TheMemberChangeAndMessageTypeRepliesTellTheirTexts) {
  using Handler = HRESULT (CGroupConfigFrame::*)(DWORD, DWORD, IKwData*);
  struct Row {
    Handler handler;
    DWORD result;
    // What the handler returns: S_OK only for success, E_FAIL for each failure, even though the
    // user has already been told of it.
    HRESULT answer;
    const char* text;
    const char* caption;
  } rows[] = {
      {&CGroupConfigFrame::OnMemberChangeReply, static_cast<DWORD>(-2), S_OK, nullptr, nullptr},
      {&CGroupConfigFrame::OnMemberChangeReply, static_cast<DWORD>(-5), E_FAIL,
       "The members could not be added in time. Please try again.", "Group settings"},
      {&CGroupConfigFrame::OnMemberChangeReply, static_cast<DWORD>(-4), E_FAIL, "Refused",
       "The members could not be added."},
      {&CGroupConfigFrame::OnMemberChangeReply, 7, E_FAIL, "The members could not be added.", "Group settings"},
      {&CGroupConfigFrame::OnMsgTypeReply, static_cast<DWORD>(-5), E_FAIL,
       "The message setting could not be saved in time. Please try again.", "Group settings"},
      {&CGroupConfigFrame::OnMsgTypeReply, static_cast<DWORD>(-4), E_FAIL, "Refused",
       "The message setting could not be saved."},
      {&CGroupConfigFrame::OnMsgTypeReply, static_cast<DWORD>(-3), E_FAIL, "The message setting could not be saved.",
       "Group settings"},
  };
  // Passed in every row, not just for the refusals. Its text must show up only for -4; a timeout
  // or a general failure has to ignore it.
  ComPtr<IKwData> refusal = kw::MakeRecord({{u"strFailPrompt", u"Refused"}});
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int32_t>(r.result));
    Install({});
    auto wnd = kw::MakeObject<CGroupConfigFrame>();
    ASSERT_EQ(wnd->Create(kw::MakeRecord({{u"dwGroupSvrID", kGroup}, {u"nMode", 1}}).get(), mgr.get()), S_OK);
    // Calls the handler through a member pointer, which lets one table cover both handlers. The
    // group passed is the window's own.
    EXPECT_EQ(((*wnd).*(r.handler))(r.result, kGroup, refusal.get()), r.answer);
    const auto boxes = kw::MessageBoxes();
    if (!r.text) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(Util::Convert::WSToUtf8(boxes[0].text), r.text);
      EXPECT_EQ(Util::Convert::WSToUtf8(boxes[0].caption), r.caption);
    }
    // Without a pending OK the window stays open.
    kw::Scheduler::RunUntilQuiet();
    EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
    wnd->Frame()->Destroy();
  }
}

}  // namespace

namespace {

// Three characters give six bytes, each with its low byte first, so é comes out as E9 00. A
// terminator would make the length 8 and would be sent as part of the text.
TEST_F(GroupConfigTest, TextBuffersHoldTwoBytesPerCharacterWithoutTheTerminator) {
  ComPtr<IKwBuffer> buffer;
  ASSERT_TRUE(CGroupConfigFrame::MakeTextBuffer(buffer.put(), u"AB\u00e9"));
  DWORD length = 0;
  BYTE* data = nullptr;
  buffer->GetLength(&length);
  buffer->GetData(&data);
  // An ASSERT, because the vector below reads length bytes from data and a wrong length could run
  // past the buffer.
  ASSERT_EQ(length, 6u);
  EXPECT_EQ(std::vector<BYTE>(data, data + length), (std::vector<BYTE>{0x41, 0, 0x42, 0, 0xE9, 0}));
  // A null output gives false; the call must not write through it.
  EXPECT_FALSE(CGroupConfigFrame::MakeTextBuffer(nullptr, u"x"));
}

}  // namespace

// The group chat window's side bar: its registrations and timers, the home page and the page's
// calls, the member cards, menus and discussions, and the member search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatFrame/Group/SideBar/AppGroupSideBarLogic.h"
#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "Include/IGroupBtnReportCenter.h"
#include "Include/IMiniportalCallExt.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/basalt/GroupMemberSearch.h"
#include "kw/basalt/SignatureEvent.h"
#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/com/ComObject.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Cursor.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/Misc.h"
#include "kw/services/UserStores.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuWindow.h"
#include "support/FakeCampusServices.h"
#include "support/FakeGroupSpaceServices.h"
#include "support/HostileAddresses.h"

namespace {

using kw::ComPtr;
using namespace fakes;

constexpr DWORD kSelf = 10001;
// Each group has a number and a separate code: calls and events use the number, 5001 for this one,
// while the log lines checked below name its code, 100001, which SetUp gives it.
constexpr DWORD kGroup = 5001;
constexpr DWORD kCampusGroup = 5003;
constexpr GUID kSideBarId = "{DAA18A47-3553-4447-8834-5DC1705DF30A}"_guid;

// Flattens each call into one string, "command subcmd record", so a single comparison covers the
// two names and the parsed query, as in `share open {subcmd:"Open", url:"X"}`.
class RecordingCallExt : public kw::HostObject<IMiniportalCallExt> {
 public:
  HRESULT CTPCall(BSTR command, BSTR subCmd, IKwData* record) override {
    calls.push_back(Util::Convert::WSToUtf8(kw::BstrView(command)) + " " +
                    Util::Convert::WSToUtf8(kw::BstrView(subCmd)) + " " + kw::DumpKwData(record));
    return S_OK;
  }
  std::vector<std::string> calls;
};

// Stands in for the member search with canned answers. The key is the exact keyword, so the
// half-width and full-width forms of one text are separate entries, and CallLog keeps the order of
// the searches.
class RecordingMemberSearch : public kw::HostObject<IKwGroupMemberSearch>, public CallLog {
 public:
  std::map<std::u16string, std::vector<ComPtr<IKwData>>> answers;
  HRESULT Match(BSTR, BSTR, BOOL* match) override {
    if (match) *match = FALSE;
    return S_OK;
  }
  // A keyword without an entry returns S_FALSE and leaves *found unwritten, so a caller must start
  // from a null pointer. Otherwise the caller gets a new list and owns its reference.
  HRESULT SearchMembers(DWORD groupUin, LPCWSTR keyword, IKwArray** found) override {
    Add("SearchMembers(" + std::to_string(groupUin) + ", " + Util::Convert::WSToUtf8(keyword) + ")");
    auto it = answers.find(keyword);
    if (it == answers.end()) return S_FALSE;
    ComPtr<IKwArray> list = kw::MakeList({});
    for (const auto& item : it->second) {
      // Hands out copies, so that fields a caller adds to a returned record do not end up in the
      // canned answers.
      ComPtr<IKwData> copy = kw::MakeRecord({});
      item->CopyTo(copy.get());
      list->AppendData(copy.get());
    }
    *found = list.Detach();
    return S_OK;
  }
  HRESULT EndSearch() override {
    Add("EndSearch()");
    return S_OK;
  }
};

// Builds one search hit. The default hit of -1 leaves the nHitContent field out altogether instead
// of storing -1, so the dumps of such records show only dwUin.
ComPtr<IKwData> Found(DWORD uin, int hit = -1) {
  ComPtr<IKwData> item = kw::MakeRecord({{u"dwUin", uin}});
  if (hit != -1) item->SetInt(u"nHitContent", hit);
  return item;
}

// Holds one side bar with the fake home page service behind it. SetUp builds the world and the
// service, Make creates the side bar, and LoadPage brings its page up; a test that needs the
// page's calls has to go through all three in that order.
class SideBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // Bo (10002) has a card and the extra fields that the match kinds of ItemTextByMatchKind
    // print: real name, phone, and a work email nested in the record named "1". Chen (10003) has
    // no card, so his nickname is also the name shown. The first of the two keys is the value
    // expected later in the sign cookie.
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(u"S1GN0123456789abcdef0123456789ab", u"client-key")
                    .Group(kGroup, 100001, u"Hikers")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Member(10002, kw::GroupRole::Member, u"Bo", u"Bo card")
                    .MemberField(u"strRealName", std::u16string(u"Bo Li"))
                    .MemberField(u"cstrRealname", std::u16string(u"Bo card"))
                    .MemberField(u"strPhone", std::u16string(u"555"))
                    .MemberField(u"1", kw::MakeRecord({{u"strWorkEmail", std::u16string(u"bo@work")}}))
                    .Member(10003, kw::GroupRole::Member, u"Chen")
                    .Group(kCampusGroup, 100003, u"Class")
                    .Campus()
                    .Member(10002)
                    .Install());
    // Routes class creation to the module's own DllGetClassObject, so CreatePlatformObject in Make
    // goes through the class factory as a host would, not through a constructor.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    mgr = kw::MakeObject<FakeGroupMiniportalMgr>();
    MapServiceObject(IGroupMiniportalMgr::iid, mgr);
  }
  // Lets go of the elements and the logic before the platform is reset, so the side bar is
  // destroyed while the services it registered with still exist. The table tests also call this in
  // the middle of a test, followed by SetUp; the frame and mgr are then replaced by Make and
  // SetUp.
  void TearDown() override {
    web = nullptr;
    list = nullptr;
    logic = nullptr;
    kw::ResetPlatform();
  }

  // A side bar of groupUin, created under a window frame, its web element handed over.
  void Make(DWORD groupUin, bool handOver = true) {
    // A failing ASSERT here leaves only Make, not the test that called it, so a later null logic
    // in a test points back to this line.
    ASSERT_TRUE(CreatePlatformObject(kSideBarId, IAppGroupSideBarLogic::iid, logic.put_void()));
    ComPtr<IUnknown> type;
    kw::chatframe::CreateChatFrameType(ChatFrame::CFChatType_Group, groupUin, IUnknown::iid, type.put_void());
    logic->Init(type.get(), 0);
    frame = kw::vu::CreateElement(IVuFrame::iid, u"ChatFrame");
    ASSERT_EQ(logic->Create(frame.get(), 0), S_OK);
    // The two elements exist only once Create has run, so they are asked for after it. They are
    // kept as members because the tests raise events on them as the user or the page would.
    ComPtr<IUnknown> w, l;
    logic->GetMiniportalIE(w.put());
    logic->GetMemberList(l.put());
    web = w.query<IVuIE>();
    list = l;
    logic->SetChatView(frame.get());
    // Handing the element over is what starts the 150 ms load timer. Tests that pass false look at
    // a side bar whose page never loads.
    if (handOver) {
      EXPECT_EQ(logic->SetMiniportalIE(web.get()), S_OK);
    }
    // Forgets the service calls made during creation, so that the tests compare only the calls
    // they cause. The host's call log is kept, since two tests check the creation sequence in it.
    mgr->ClearCalls();
  }
  // The load timer fires; the page then loads from the loop.
  void LoadPage() {
    // Two steps are needed: the first lets the timer fire, which asks the service for the page,
    // and the second lets the navigation finish. After the first alone, page calls are still
    // refused.
    kw::Scheduler::Advance(150);
    kw::Scheduler::RunUntilQuiet();
    mgr->ClearCalls();
    kw::chatframe::ClearCallLog();
  }

  // Calls a method of the host object the way page script does: the name is resolved to an id,
  // then the id is invoked with text arguments. When the sink is missing or the name is unknown it
  // returns early and result is not written.
  HRESULT Call(const char16_t* name, std::vector<std::u16string> args, VARIANT* result) {
    ComPtr<IIEHostSink> sink = kw::vu::GetHostSink(web.get());
    if (!sink) return E_UNEXPECTED;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    if (FAILED(sink->GetIDsOfNames(GUID_NULL, names, 1, 0, &id))) return DISP_E_UNKNOWNNAME;
    std::vector<VARIANT> variants(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      // Automation passes arguments last to first. For the texts 300, 600, 7 the array holds 7 at
      // index 0, 600 at 1 and 300 at 2.
      variants[args.size() - 1 - i].vt = VT_BSTR;
      variants[args.size() - 1 - i].bstrVal = SysAllocString(args[i].c_str());
    }
    DISPPARAMS params;
    params.rgvarg = variants.data();
    params.cArgs = static_cast<UINT>(variants.size());
    // The flag value 1 is DISPATCH_METHOD, a plain method call.
    const HRESULT hr = sink->Invoke(id, GUID_NULL, 0, 1, &params, result, nullptr, nullptr);
    // The caller owns the argument strings, so they are freed here once the call has returned,
    // whatever its result.
    for (VARIANT& v : variants) VariantClear(&v);
    return hr;
  }

  ComPtr<FakeGroupMiniportalMgr> mgr;
  ComPtr<IAppGroupSideBarLogic> logic;
  ComPtr<IVuElement> frame;
  ComPtr<IVuIE> web;
  ComPtr<IUnknown> list;
};

// Picks the log entries tagged Tessel and writes each as its level and text, so a test can check
// both and is not disturbed by entries with other tags.
std::vector<std::string> TesselLogs() {
  std::vector<std::string> out;
  for (const auto& e : kw::Logs().Entries())
    if (e.tag == u"Tessel") out.push_back(std::to_string(e.level) + " " + Util::Convert::WSToUtf8(e.text.View()));
  return out;
}

TEST_F(SideBarTest, TheLogicIsTheModuleClassAndRegistersItsThreeSinksOnce) {
  Make(kGroup, false);
  // The class id is queried as an interface id along with the real interfaces, so the object must
  // answer for both.
  for (const IID& iid : {kSideBarId, IAppGroupSideBarLogic::iid, IAppChatFrameSideBarLogic::iid,
                         IAppChatFrameLogic::iid, IAppChatFrameComponent::iid, IProvideClassInfo::iid}) {
    ComPtr<IUnknown> probe;
    EXPECT_EQ(logic->QueryInterface(iid, probe.put_void()), S_OK) << kw::GuidToString(iid);
  }
  EXPECT_EQ(kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).size(), 1u);
  EXPECT_EQ(kw::GetRegisteredSinks<IGroupMiniportalEvt>(IGroupMiniportalEvt::iid, GUID_NULL).size(), 1u);
  const auto signature = kw::GetRegistrations(IKwSignatureEvent::iid);
  ASSERT_EQ(signature.size(), 1u);
  // The signature sink is registered with a filter that names a single type of signature news,
  // unlike a registration that takes all of them. A change to the filter shows up here.
  EXPECT_EQ(kw::DumpKwData(signature[0].filter.get()), "{info:[{type:\"buf32ByteValueAddedSignature\"}]}");
  // Create applied the stored size and status and showed the search box by itself.
  EXPECT_EQ(kw::chatframe::CallLog("SideBarLogic"),
            (std::vector<std::string>{"SideBarLogic.SetOuter(outer)", "SideBarLogic.Init(type(5001), 0)", "SideBarLogic.Create(\"ChatFrame\", 0)",
                                      "SideBarLogic.ApplyMiniportalSize(0, 0)",
                                      "SideBarLogic.ApplyMiniportalStatus(0, 1)",
                                      "SideBarLogic.SetChatView(\"ChatFrame\")"}))
      << "no per-account store here, so the search box is not opened by itself";
}

TEST_F(SideBarTest, AStoreThatCannotAnswerSkipsTheApplyCallsButNotTheCreate) {
  // Has to be set before Make, because Create is what reads the stored size and status. Compared
  // with the sequence in the test above, just the two Apply lines are missing.
  mgr->storeAvailable = false;
  Make(kGroup, false);
  EXPECT_EQ(kw::chatframe::CallLog("SideBarLogic"),
            (std::vector<std::string>{"SideBarLogic.SetOuter(outer)", "SideBarLogic.Init(type(5001), 0)",
                                      "SideBarLogic.Create(\"ChatFrame\", 0)",
                                      "SideBarLogic.SetChatView(\"ChatFrame\")"}));
}

TEST_F(SideBarTest, ThePageLoads150msAfterTheElementIsHandedOverAndNothingReachesTheGoneSideBar) {
  Make(kGroup);
  // Checks both sides of the limit: nothing at 149 ms, the load at exactly 150 ms.
  kw::Scheduler::Advance(149);
  EXPECT_TRUE(mgr->Calls().empty());
  kw::Scheduler::Advance(1);
  EXPECT_EQ(mgr->Calls(), std::vector<std::string>{"RefreshMiniportalPage(5001, web)"});
  EXPECT_EQ(TesselLogs(), std::vector<std::string>{"3 RefreshMiniportalPage success! GroupCode=100001"});
  // A refresh of type 0 reloads 150 ms later; another group's is ignored.
  mgr->ClearCalls();
  // Group 0 in a refresh event is taken by this side bar as its own, whereas 5009 names a
  // different group. Together the two events give one reload.
  for (auto& sink : kw::GetRegisteredSinks<IGroupMiniportalEvt>(IGroupMiniportalEvt::iid, GUID_NULL)) {
    EXPECT_EQ(sink->OnRefreshWebEvt(5009, 0, nullptr), S_OK);
    EXPECT_EQ(sink->OnRefreshWebEvt(0, 0, nullptr), S_OK);
  }
  kw::Scheduler::Advance(150);
  EXPECT_EQ(mgr->Calls().size(), 1u);

  // The hover timer runs; after the side bar goes no timer, sink or page call reaches it.
  kw::vu::AddMemberListNode(list.get(), 10002, RECT{10, 100, 180, 120}, 4);
  kw::vu::RaiseEvent(list.get(), 103, kw::MakeRecord({{u"dwItemUin", DWORD(10002)}}).get());
  // The page's sink and the group sink are held here on purpose, so that they outlive the side bar
  // and can still be called below, as a page or an event in progress might do.
  ComPtr<IIEHostSink> sink = kw::vu::GetHostSink(web.get());
  auto groupSinks = kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL);
  mgr->ClearCalls();
  web = nullptr;
  list = nullptr;
  logic = nullptr;
  frame = nullptr;
  EXPECT_TRUE(kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).empty());
  EXPECT_TRUE(kw::GetRegisteredSinks<IGroupMiniportalEvt>(IGroupMiniportalEvt::iid, GUID_NULL).empty());
  EXPECT_TRUE(kw::GetRegisteredSinks<IKwSignatureEvent>(IKwSignatureEvent::iid, GUID_NULL).empty());
  // No timer may be left to fire: neither the hover poll started above nor a load.
  EXPECT_EQ(kw::Scheduler::Advance(1000), 0u);
  DISPPARAMS none;
  // A sink that outlives its side bar answers S_OK and does nothing. The group event sent next
  // would refresh the memo if the side bar were still there, so the empty call list shows that it
  // was not reached.
  EXPECT_EQ(sink->Invoke(1, GUID_NULL, 0, 1, &none, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(groupSinks[0]->OnGroupEvent(3, kGroup, nullptr), S_OK);
  EXPECT_TRUE(mgr->Calls().empty());
}

TEST_F(SideBarTest, APageTheServiceCannotLoadIsLoggedAsFailed) {
  // The service is still asked for the page; the failure appears only in the log, with the same
  // level 3 as a success but a different text.
  mgr->pageValid = false;
  Make(kGroup);
  kw::Scheduler::Advance(150);
  EXPECT_EQ(mgr->Calls(), std::vector<std::string>{"RefreshMiniportalPage(5001, web)"});
  EXPECT_EQ(TesselLogs(),
            std::vector<std::string>{"3 [FATAL EXCEPTION] RefreshMiniportalPage failed! GroupCode=100001"});
}

TEST_F(SideBarTest, GroupEventsAndTimerIds) {
  Make(kGroup);
  LoadPage();
  auto sinks = kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL);
  ASSERT_EQ(sinks.size(), 1u);
  // Three outcomes: an event for another group is E_NOTIMPL, an event of the right group but
  // another type is S_OK with no effect, and type 3 for this group refreshes the memo with an
  // empty text.
  EXPECT_EQ(sinks[0]->OnGroupEvent(3, 5009, nullptr), E_NOTIMPL);
  EXPECT_EQ(sinks[0]->OnGroupEvent(4, kGroup, nullptr), S_OK);
  EXPECT_TRUE(mgr->Calls().empty());
  EXPECT_EQ(sinks[0]->OnGroupEvent(3, kGroup, nullptr), S_OK);
  EXPECT_EQ(mgr->Calls(), std::vector<std::string>{"RefreshMiniportalMemo(5001, \"\")"});
  // Event 1096 of the web element refreshes the memo too.
  EXPECT_EQ(kw::vu::RaiseEvent(web.get(), 1096), 1);
  EXPECT_EQ(mgr->Calls().size(), 2u);
}

TEST_F(SideBarTest, PageCallNames) {
  Make(kGroup);
  ComPtr<IIEHostSink> sink = kw::vu::GetHostSink(web.get());
  // The first name is all lower case and still resolves to id 3, so the lookup ignores case, as
  // script callers may expect. Navigate is a name the host object does not offer.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"setminiportalsize"), const_cast<LPOLESTR>(u"OnExtIECall"),
                      const_cast<LPOLESTR>(u"Navigate")};
  DISPID ids[3] = {0, 0, 0};
  EXPECT_EQ(sink->GetIDsOfNames(GUID_NULL, names, 2, 0, ids), S_OK);
  EXPECT_EQ(ids[0], 3);
  EXPECT_EQ(ids[1], 5);
  LPOLESTR two[] = {names[0], names[2]};
  DISPID ids2[2] = {0, 0};
  // One unknown name fails the whole lookup, but the ids are filled in all the same: 3 for the
  // known name and -1, which is DISPID_UNKNOWN, for the other.
  EXPECT_EQ(sink->GetIDsOfNames(GUID_NULL, two, 2, 0, ids2), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids2[0], 3);
  EXPECT_EQ(ids2[1], -1);
  EXPECT_EQ(sink->GetIDsOfNames(GUID_NULL, nullptr, 0, 0, nullptr), S_OK);
}

// Each row makes one call on a freshly loaded page and compares four things: the return code, the
// boolean given to the page, the calls that reached the service, and those that reached the host
// side bar.
TEST_F(SideBarTest, PageCallTable) {
  struct Case {
    const char* name;
    const char16_t* call;
    std::vector<std::u16string> args;
    HRESULT hr;
    VARIANT_BOOL result;
    std::vector<std::string> service;  // the service's calls
    std::vector<std::string> applied;  // the host side bar's calls
  };
  // Width is held to 162..357 and height to 196..600, so 400 by 100 becomes 357 by 196; 0 and -1
  // pass unchanged. The "Imdt" calls also read the value back and apply it, but only if the
  // service took it: time stamp 9 does, while 0 equals the stored one and stops after the first
  // call. A refused value still gives the page true; a wrong number of texts gives false and
  // reaches nothing.
  const Case cases[] = {
      {"size bounded", u"SetMiniportalSize", {u"400", u"100", u"7"}, S_OK, VARIANT_TRUE,
       {"SetMiniportalSize(5001, 357, 196, 7)"}, {}},
      {"size lower bounds", u"SetMiniportalSize", {u"1", u"195", u"7"}, S_OK, VARIANT_TRUE,
       {"SetMiniportalSize(5001, 162, 196, 7)"}, {}},
      {"size passes 0 and -1", u"SetMiniportalSize", {u"0", u"-1", u"7"}, S_OK, VARIANT_TRUE,
       {"SetMiniportalSize(5001, 0, -1, 7)"}, {}},
      {"size at the upper bounds", u"SetMiniportalSize", {u"357", u"600", u"7"}, S_OK, VARIANT_TRUE,
       {"SetMiniportalSize(5001, 357, 600, 7)"}, {}},
      {"size one above the upper bounds", u"SetMiniportalSize", {u"358", u"601", u"7"}, S_OK, VARIANT_TRUE,
       {"SetMiniportalSize(5001, 357, 600, 7)"}, {}},
      {"size one below the lower bounds", u"SetMiniportalSize", {u"161", u"195", u"7"}, S_OK, VARIANT_TRUE,
       {"SetMiniportalSize(5001, 162, 196, 7)"}, {}},
      {"size at the lower bounds", u"SetMiniportalSize", {u"162", u"196", u"7"}, S_OK, VARIANT_TRUE,
       {"SetMiniportalSize(5001, 162, 196, 7)"}, {}},
      {"size now", u"SetMiniportalSizeImdt", {u"300", u"600", u"9"}, S_OK, VARIANT_TRUE,
       {"SetMiniportalSize(5001, 300, 600, 9)", "GetMiniportalSize(5001)"}, {"SideBarLogic.ApplyMiniportalSize(300, 600)"}},
      {"size now, same time stamp", u"SetMiniportalSizeImdt", {u"300", u"600", u"0"}, S_OK, VARIANT_TRUE,
       {"SetMiniportalSize(5001, 300, 600, 0)"}, {}},
      {"size with two texts", u"SetMiniportalSize", {u"300", u"600"}, E_FAIL, VARIANT_FALSE, {}, {}},
      {"status", u"SetMiniportalStatus", {u"1", u"5"}, S_OK, VARIANT_TRUE, {"UpdateMiniportalStatus(5001, 1, 5)"}, {}},
      {"status now", u"SetMiniportalStatusImdt", {u"1", u"5"}, S_OK, VARIANT_TRUE,
       {"UpdateMiniportalStatus(5001, 1, 5)", "GetMiniportalStatus(5001)"}, {"SideBarLogic.ApplyMiniportalStatus(1, 1)"}},
      {"status now, service refuses", u"SetMiniportalStatusImdt", {u"7", u"5"}, S_OK, VARIANT_TRUE,
       {"UpdateMiniportalStatus(5001, 7, 5)"}, {}},
      {"status with three texts", u"SetMiniportalStatus", {u"1", u"5", u"6"}, E_FAIL, VARIANT_FALSE, {}, {}},
      {"ext call without prefix", u"OnExtIECall", {u"Share://x/?subcmd=a"}, E_FAIL, VARIANT_FALSE, {}, {}},
      {"ext call of the prefix only", u"OnExtIECall", {u"ExtCall:"}, E_FAIL, VARIANT_FALSE, {}, {}},
      {"ext call without /?", u"OnExtIECall", {u"ExtCall://share?subcmd=a"}, E_FAIL, VARIANT_FALSE, {}, {}},
      {"ext call without subcmd", u"OnExtIECall", {u"ExtCall://share/?url=x"}, S_OK, VARIANT_TRUE, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts every row from a new world and a new service. Otherwise the size and time stamp
    // stored by one row would decide whether the next one is accepted.
    TearDown();
    SetUp();
    Make(kGroup);
    LoadPage();
    VARIANT result;
    EXPECT_EQ(Call(c.call, c.args, &result), c.hr);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, c.result);
    EXPECT_EQ(mgr->Calls(), c.service);
    EXPECT_EQ(kw::chatframe::CallLog("SideBarLogic"), c.applied);
  }
}

// Follows one element through its states: not loaded, loading, loaded, navigated away, and loaded
// again. The page's calls are served only while the home page is the one showing.
TEST_F(SideBarTest, PageCallsNeedTheHomePageAndTheService) {
  Make(kGroup);
  VARIANT result;
  VariantInit(&result);
  // Before the page is loaded, while it is loading, and after the element went elsewhere, the page
  // gets false.
  EXPECT_EQ(Call(u"SetMiniportalSize", {u"300", u"300", u"1"}, &result), E_FAIL);
  EXPECT_EQ(result.boolVal, VARIANT_FALSE);
  kw::Scheduler::Advance(150);
  // The timer has fired and the service has been asked, but the navigation has not finished yet,
  // so the call is still refused.
  EXPECT_EQ(Call(u"SetMiniportalSize", {u"300", u"300", u"1"}, &result), E_FAIL);
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(Call(u"SetMiniportalSize", {u"300", u"300", u"1"}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  // The page the service loaded is the one served, whatever the element showed before.
  web->Navigate(CKwBSTR(u"https://elsewhere.invalid/"), 0);
  // Navigate only queues the new address. Until the loop runs, the element still shows the home
  // page, and its calls are still served; after RunUntilQuiet they are not.
  EXPECT_EQ(Call(u"SetMiniportalSize", {u"300", u"300", u"2"}, &result), S_OK) << "still the home page";
  kw::Scheduler::RunUntilQuiet();
  mgr->ClearCalls();
  EXPECT_EQ(Call(u"SetMiniportalSize", {u"300", u"300", u"3"}, &result), E_FAIL);
  EXPECT_TRUE(mgr->Calls().empty());
  // A reload brings the home page back and its calls with it.
  for (auto& sink : kw::GetRegisteredSinks<IGroupMiniportalEvt>(IGroupMiniportalEvt::iid, GUID_NULL))
    sink->OnRefreshWebEvt(kGroup, 0, nullptr);
  LoadPage();
  EXPECT_EQ(Call(u"SetMiniportalSize", {u"300", u"300", u"4"}, &result), S_OK);
  // No service: E_FAIL and the result untouched.
  kw::MapService(IGroupMiniportalMgr::iid, [](REFIID, void**) { return E_NOINTERFACE; });
  // Resets the result to VT_EMPTY, so that the check below can tell an untouched result from one
  // set to false.
  VariantInit(&result);
  EXPECT_EQ(Call(u"SetMiniportalSize", {u"300", u"300", u"5"}, &result), E_FAIL);
  EXPECT_EQ(result.vt, VT_EMPTY);
  ComPtr<IIEHostSink> sink = kw::vu::GetHostSink(web.get());
  // The service is still unmapped here, yet the answer is E_INVALIDARG and not E_FAIL: missing
  // parameters are reported whether or not there is a service.
  EXPECT_EQ(sink->Invoke(3, GUID_NULL, 0, 1, nullptr, &result, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(SideBarTest, ExtensionCallsReachEveryExtension) {
  auto ext = kw::MakeObject<RecordingCallExt>();
  kw::ComPtr<IKwCore> core;
  ASSERT_TRUE(Util::Core::GetPlatformCore(core.put()));
  // Extensions are found through the platform's sink registration, so the recorder is registered
  // like any other, with no filter.
  core->RegisterSink(IMiniportalCallExt::iid, GUID_NULL, nullptr, static_cast<IMiniportalCallExt*>(ext.get()));
  Make(kGroup);
  LoadPage();
  VARIANT result;
  // The prefix is matched in any case. The command, the sub command and the record's keys arrive
  // in lower case, but the values keep theirs: the sub command is passed as "open" while the
  // record still says "Open".
  EXPECT_EQ(Call(u"OnExtIECall", {u"EXTCALL://Share/?SubCmd=Open&Url=X"}, &result), S_OK);
  // An empty subcmd counts as a valid call and returns S_OK, but no extension hears of it, which
  // is why only one call is recorded below.
  EXPECT_EQ(Call(u"OnExtIECall", {u"extcall://x/?subcmd="}, &result), S_OK);
  EXPECT_EQ(ext->calls, std::vector<std::string>{"share open {subcmd:\"Open\", url:\"X\"}"});
}

TEST_F(SideBarTest, QueryTable) {
  struct Case {
    const char16_t* text;
    BOOL ok;
    std::string record;
  };
  // The first value of a repeated key wins, a piece without "=" is dropped, and an empty key is
  // kept. Keys are lowered and values stay as written, with %20 not decoded. The answer is FALSE
  // only where no pair was found at all, as with "novalue".
  const Case cases[] = {
      {u"a=1&a=2", TRUE, "{a:\"1\"}"},
      {u"a=1&b", TRUE, "{a:\"1\"}"},
      {u"=x", TRUE, "{\"\":\"x\"}"},
      {u"Key=V%20&k2=", TRUE, "{key:\"V%20\", k2:\"\"}"},
      {u"novalue", FALSE, "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(c.text));
    ComPtr<IKwData> record = kw::MakeRecord({});
    EXPECT_EQ(ParseQueryToKwData(c.text, record.get()), c.ok);
    EXPECT_EQ(kw::DumpKwData(record.get()), c.record);
  }
  EXPECT_FALSE(ParseQueryToKwData(u"a=1", nullptr));
  // Many pairs: no recursion to run out of.
  std::u16string many;
  // Gives 800,000 characters with 200,000 pairs of the same key. The text also ends in "&", so the
  // empty last piece must not turn the answer into FALSE.
  for (int i = 0; i < 200000; ++i) many += u"k=v&";
  ComPtr<IKwData> record = kw::MakeRecord({});
  EXPECT_TRUE(ParseQueryToKwData(CKwStringW(many), record.get()));
}

TEST_F(SideBarTest, StatusNewsAndCookiesReachThePage) {
  Make(kGroup);
  // No cookie before the element is there.
  LoadPage();
  // Loading the page has written journal lines of its own; they are dropped so that the lists
  // below hold only what the events in this test cause.
  kw::JournalClear();
  // The time stamp read at Create still matches: the service takes the host's status.
  EXPECT_EQ(logic->SetMiniportalStatus(0, 1), S_OK);
  EXPECT_EQ(mgr->Calls(), std::vector<std::string>{"SetMiniportalStatus(5001, 1, 0)"});
  // Refresh type 1 does not reload the page as type 0 does. It passes dwFreshType to the page's
  // script as text, here "2", with an empty second argument.
  for (auto& sink : kw::GetRegisteredSinks<IGroupMiniportalEvt>(IGroupMiniportalEvt::iid, GUID_NULL))
    sink->OnRefreshWebEvt(0, 1, kw::MakeRecord({{u"dwFreshType", DWORD(2)}}).get());
  // A signature change makes the side bar write its cookies again, which is how a new key would
  // reach a page that is already open.
  for (auto& sink : kw::GetRegisteredSinks<IKwSignatureEvent>(IKwSignatureEvent::iid, GUID_NULL))
    sink->OnSignatureChange(0, 0, nullptr, 0);
  EXPECT_EQ(kw::JournalLines("web.script"),
            (std::vector<std::string>{"ChangeMiniportalStatus(\"1\")", "GroupDyncUpdated(\"2\", \"\")"}));
  // The sign key only for the loaded page's own file, masked.
  EXPECT_EQ(kw::JournalLines("web.cookie"),
            (std::vector<std::string>{"file:/// ptlang=2052", "file:/// clientuin=10001",
                                      Util::Convert::WSToUtf8(fakes::FakeHomePage()) + " clientkey=***",
                                      "file:/// MxVer=205"}));
  // The journal masks the key, so its real value is read from the cookie store. Index 2 is the
  // clientkey entry, third in the order checked above.
  const auto cookies = kw::vu::Cookies();
  ASSERT_EQ(cookies.size(), 4u);
  EXPECT_EQ(cookies[2].value, u"S1GN0123456789abcdef0123456789ab");
}

// The sign cookie goes to the home page's own file only, never to an address the element shows instead.
TEST_F(SideBarTest, TheSignCookieGoesToNoOtherPage) {
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Makes the element end up at another address than the home page when the service loads it, so
    // it must be set before Make and LoadPage.
    mgr->pageShown = c.address;
    Make(kGroup);
    LoadPage();
    kw::JournalClear();
    for (auto& sink : kw::GetRegisteredSinks<IKwSignatureEvent>(IKwSignatureEvent::iid, GUID_NULL))
      sink->OnSignatureChange(0, 0, nullptr, 0);
    // The three cookies for file addresses are still written; only the clientkey line is absent,
    // for every address in the list.
    EXPECT_EQ(kw::JournalLines("web.cookie"),
              (std::vector<std::string>{"file:/// ptlang=2052", "file:/// clientuin=10001", "file:/// MxVer=205"}));
  }
}

// Records the click types and refuses each one with E_FAIL, so a test can see that the side bar
// does not pass that failure on to its own caller.
class RecordingBtnReportCenter : public kw::HostObject<IGroupBtnReportCenter> {
 public:
  HRESULT AddClickDataCount(int clickType) override {
    types.push_back(clickType);
    return E_FAIL;
  }
  std::vector<int> types;
};

TEST_F(SideBarTest, ReportClicksAndNoSignatureBeforeTheElement) {
  // Only creates the object, without Init or Create, so there is no web element yet and no group.
  // Reports and signature events have to cope with that state.
  ASSERT_TRUE(CreatePlatformObject(kSideBarId, IAppGroupSideBarLogic::iid, logic.put_void()));
  EXPECT_EQ(logic->ReportClick19(), S_OK);
  EXPECT_EQ(logic->ReportClick20(), S_OK);
  // Each click counts its own type; a refusing center changes nothing of the answer.
  auto center = InstallService<RecordingBtnReportCenter, IGroupBtnReportCenter>();
  EXPECT_EQ(logic->ReportClick19(), S_OK);
  EXPECT_EQ(logic->ReportClick20(), S_OK);
  EXPECT_EQ(center->types, (std::vector<int>{19, 20}));
  for (auto& sink : kw::GetRegisteredSinks<IKwSignatureEvent>(IKwSignatureEvent::iid, GUID_NULL))
    EXPECT_EQ(sink->OnSignatureChange(0, 0, nullptr, 0), S_OK);
  EXPECT_TRUE(kw::JournalLines("web.cookie").empty());
  // An element whose page never loaded gets no sign key.
  Make(kGroup, false);
  for (auto& sink : kw::GetRegisteredSinks<IKwSignatureEvent>(IKwSignatureEvent::iid, GUID_NULL))
    sink->OnSignatureChange(0, 0, nullptr, 0);
  EXPECT_EQ(kw::JournalLines("web.cookie"),
            (std::vector<std::string>{"file:/// ptlang=2052", "file:/// clientuin=10001", "file:/// MxVer=205"}));
}

// ---- member list ----

class CountingReportExt : public kw::HostObject<IKwDataReportExt> {
 public:
  HRESULT OnReport(BSTR reportId) override {
    ids.push_back(Util::Convert::WSToUtf8(kw::BstrView(reportId)));
    return S_OK;
  }
  std::vector<std::string> ids;
};

// Registers a recorder for data reports and returns it, so the test can read the ids afterwards.
// It has to run after SetUp, which resets the platform and its registrations.
ComPtr<CountingReportExt> RegisterReports() {
  auto ext = kw::MakeObject<CountingReportExt>();
  kw::ComPtr<IKwCore> core;
  if (Util::Core::GetPlatformCore(core.put()))
    core->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, static_cast<IKwDataReportExt*>(ext.get()));
  return ext;
}

// The list's hover event only starts a poll every 100 ms; the card is shown by a tick that finds
// the cursor over the head picture. It comes again only after a tick has seen the cursor outside,
// so resting on the picture does not repeat it.
TEST_F(SideBarTest, HoverShowsTheCardOncePerEntryIntoTheHeadPicture) {
  auto reports = RegisterReports();
  Make(kGroup);
  kw::vu::SetScreenRect(frame.get(), RECT{0, 0, 300, 700});
  frame.query<IVuWindow>()->SetFrameEdges(2, 5, 8, 2);
  kw::vu::AddMemberListNode(list.get(), 10002, RECT{10, 100, 180, 120}, 4);
  kw::JournalClear();
  kw::SetCursorPos(16, 110);  // head picture spans 15..33
  kw::vu::RaiseEvent(list.get(), 103, kw::MakeRecord({{u"dwItemUin", DWORD(10002)}}).get());
  kw::Scheduler::Advance(200);  // two ticks, one card
  kw::SetCursorPos(40, 110);    // the name part of the row
  kw::Scheduler::Advance(100);
  // Back inside the picture, near its right and lower ends. The tick at x = 40 in between ended
  // the first entry, so this one counts as the second and shows a second card.
  kw::SetCursorPos(32, 119);
  kw::Scheduler::Advance(100);
  // The anchor's right side 292 is the frame's 300 less the edge of 8, and its top 95 is the row's
  // 100 less the edge of 5. The item rectangle covers just the picture, 15 to 33, and not the
  // whole row from 10 to 180.
  const std::string card = "ShowCard(10002, 0, 3, anchor (10,95,292,120), item (15,100,33,120), null)";
  EXPECT_EQ(kw::JournalLines("cards.member"), (std::vector<std::string>{card, card}));
  EXPECT_EQ(reports->ids, (std::vector<std::string>{"04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D",
                                                    "04AD0F42-69DD-4afa-ADA6-13FBECC2BF0D"}));
  // Leave stops the poll and empties the card's rectangle.
  kw::vu::RaiseEvent(list.get(), 104, kw::MakeRecord({{u"dwGroupId", DWORD(kGroup)}}).get());
  kw::vu::RaiseEvent(list.get(), 101);
  // The cursor is put back over the picture and three poll periods pass. Had the poll survived the
  // leave event, a third card would make the list longer than four lines.
  kw::SetCursorPos(16, 110);
  kw::Scheduler::Advance(300);
  const auto lines = kw::JournalLines("cards.member");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "UpdateCardRect(0,0,0,0)");
  EXPECT_EQ(lines[3], "HideCard(0)");
}

TEST_F(SideBarTest, CampusCardsAndAMemberThatIsGone) {
  auto campus = kw::MakeObject<FakeCampusGroupUserTipMgr>();
  // The campus card manager is a separate service from the ordinary one, so its calls are read
  // from this fake and not from the journal.
  MapServiceObject(ICampusGroupUserTipMgr::iid, campus);
  auto reports = RegisterReports();
  Make(kCampusGroup);
  kw::vu::AddMemberListNode(list.get(), 10002, RECT{0, 0, 100, 20}, 0);
  kw::SetCursorPos(5, 5);
  kw::vu::RaiseEvent(list.get(), 103, kw::MakeRecord({{u"dwItemUin", DWORD(10002)}}).get());
  kw::Scheduler::Advance(100);
  ASSERT_EQ(campus->Calls().size(), 1u);
  // rfind with position 0 finds the text only at the very start, so this checks the beginning and
  // leaves the rectangles out of the comparison.
  EXPECT_EQ(campus->Calls()[0].rfind("ShowCard(10002, 0, 3, ", 0), 0u);
  EXPECT_NE(campus->Calls()[0].find("{dwGroupID:5003}"), std::string::npos);
  EXPECT_TRUE(reports->ids.empty()) << "campus cards send no report";
  // A hovered member without a node stops the poll.
  kw::vu::RaiseEvent(list.get(), 103, kw::MakeRecord({{u"dwItemUin", DWORD(10099)}}).get());
  kw::Scheduler::Advance(100);
  EXPECT_EQ(kw::Scheduler::Advance(1000), 0u);
  // A leave names its own group: a campus group's empty rectangle goes to the campus manager,
  // whatever group the side bar is for.
  Make(kGroup);
  campus->ClearCalls();
  kw::JournalClear();
  kw::vu::RaiseEvent(list.get(), 104, kw::MakeRecord({{u"dwGroupId", DWORD(kCampusGroup)}}).get());
  EXPECT_EQ(campus->Calls(), std::vector<std::string>{"UpdateCardRect(0, 0, 0, 0)"});
  EXPECT_TRUE(kw::JournalLines("cards.member").empty());
}

// One entry for the user is taken off, and 19 others are the most allowed. 19 others and the user
// make 20 - 1 = 19, which passes. 20 others give 20, and 19 others with the user twice give 21 - 1
// = 20, so both are refused, wherever in the list the user stands.
TEST_F(SideBarTest, DiscussionLimitTable) {
  struct Case {
    const char* name;
    std::vector<DWORD> uins;
    HRESULT hr;
  };
  // The numbers start at 20000, so none of them is the user's own 10001 or a member set up in the
  // world.
  auto others = [](int n) {
    std::vector<DWORD> v;
    for (int i = 0; i < n; ++i) v.push_back(20000 + i);
    return v;
  };
  std::vector<DWORD> with19 = others(19);
  with19.push_back(kSelf);
  std::vector<DWORD> twice = others(19);
  twice.push_back(kSelf);
  twice.push_back(kSelf);
  std::vector<DWORD> twiceFirst = {kSelf, kSelf};
  for (DWORD u : others(19)) twiceFirst.push_back(u);
  const Case cases[] = {
      {"19 others and the user", with19, S_OK},
      {"20 others", others(20), E_FAIL},
      {"the user twice counts once", twice, E_FAIL},
      {"the user twice at the front counts once", twiceFirst, E_FAIL},
      {"two others", others(2), S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Make(kGroup);
    ComPtr<IKwArray> uins = kw::MakeList({});
    for (DWORD u : c.uins) uins->AppendDWord(u);
    ComPtr<IUnknown> sinkUnknown;
    ASSERT_EQ(logic->GetSearchDataSink(sinkUnknown.put()), S_OK);
    ComPtr<ISearchDataSink> sink = sinkUnknown.query<ISearchDataSink>();
    EXPECT_EQ(sink->OpenDiscussChatFrame(uins.get(), 0), c.hr);
    // A refused discussion tells the user with exactly one message box; an allowed one shows none.
    EXPECT_EQ(kw::MessageBoxes().size(), c.hr == S_OK ? 0u : 1u);
  }
  EXPECT_EQ(logic->GetSearchDataSink(nullptr), E_INVALIDARG);
}

TEST_F(SideBarTest, RightClickOpensTheMenuForOneOrSeveralAndDoubleClickATemporaryChat) {
  Make(kGroup);
  kw::JournalClear();
  kw::vu::RaiseEvent(list.get(), 100);  // nothing selected: only the card goes
  EXPECT_EQ(kw::JournalLines("cards.member"), std::vector<std::string>{"HideCard(0)"});
  EXPECT_TRUE(kw::JournalLines("vu.menu").empty());
  // Several selected members go to the menu extension as one array in the order of the selection,
  // the user included, together with the group's number.
  kw::vu::SetSelectedUins(list.get(), {10002, 10003, kSelf});
  kw::SetCursorPos(50, 60);
  kw::vu::RaiseEvent(list.get(), 100);
  // Stops the test if no menu was tracked, since the next line reads the first entry.
  ASSERT_FALSE(kw::JournalLines("vu.menu").empty());
  EXPECT_EQ(kw::JournalLines("vu.menu")[0], "track 50 60 [\"ViewInfo\"]");
  EXPECT_EQ(kw::JournalLines("menuext.bind"),
            std::vector<std::string>{"{3E20D56D-2748-4350-9AF2-204C5BCDF201} {pArrayUin:[10002, 10003, 10001], "
                                     "dwGroupUin:5001}"});
  kw::vu::RaiseEvent(list.get(), 102, kw::MakeRecord({{u"dwUin", DWORD(10002)}}).get());
  // A double click whose record has no dwUin opens nothing, so the single chat below belongs to
  // 10002.
  kw::vu::RaiseEvent(list.get(), 102, kw::MakeRecord({}).get());
  EXPECT_EQ(kw::JournalLines("chatsession.contact"),
            std::vector<std::string>{"10002 {dwGroupUin:5001, cTempSessionType:1, cCFSource:1}"});
}

// ---- member search ----

TEST_F(SideBarTest, SearchMergesTheKeywordsFormsWithoutDuplicates) {
  struct Case {
    const char* name;
    const char16_t* keyword;
    std::vector<std::string> searched;
    std::string result;
  };
  // Both forms are searched, half-width first, whichever was typed, and EndSearch comes once after
  // them. 10003 is in both answers but appears once. With "ab" typed the first search's records
  // carry Key 1. With the full-width text typed they have no Key, and the second search's 10003
  // does not add one to the record already there.
  const Case cases[] = {
      {"ascii typed", u"ab", {"SearchMembers(5001, ab)", "SearchMembers(5001, ａｂ)", "EndSearch()"},
       "[{dwUin:10002, Key:INT(1)}, {dwUin:10003, Key:INT(1)}]"},
      {"full-width typed", u"ａｂ", {"SearchMembers(5001, ab)", "SearchMembers(5001, ａｂ)", "EndSearch()"},
       "[{dwUin:10002}, {dwUin:10003}]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto search = kw::MakeObject<RecordingMemberSearch>();
    search->answers[u"ab"] = {Found(10002), Found(10003)};
    search->answers[u"ａｂ"] = {Found(10003)};
    MapServiceObject(IKwGroupMemberSearch::iid, search);
    Make(kGroup);
    ComPtr<IUnknown> sinkUnknown;
    logic->GetSearchDataSink(sinkUnknown.put());
    ComPtr<ISearchDataSink> sink = sinkUnknown.query<ISearchDataSink>();
    ComPtr<IKwArray> result;
    EXPECT_EQ(sink->QuerySearchResult(c.keyword, result.put(), 0), S_OK);
    EXPECT_EQ(search->Calls(), c.searched);
    EXPECT_EQ(kw::DumpKwArray(result.get()), c.result);
  }
}

TEST_F(SideBarTest, MergeTable) {
  ComPtr<IKwArray> result = kw::MakeList({});
  // The list repeats 1 within itself, so duplicates must be found inside one source as well as
  // between the two. The first copy stays: 2 keeps the Key 1 of the first merge when it comes
  // again with 0, and 3, new in the second merge, gets no Key field.
  ComPtr<IKwArray> first = kw::MakeList({Found(1), Found(2), Found(1)});
  ComPtr<IKwArray> second = kw::MakeList({Found(2), Found(3)});
  EXPECT_EQ(MergeSearchResults(result.get(), first.get(), u"dwUin", 1), S_OK);
  EXPECT_EQ(MergeSearchResults(result.get(), second.get(), u"dwUin", 0), S_OK);
  EXPECT_EQ(kw::DumpKwArray(result.get()), "[{dwUin:1, Key:INT(1)}, {dwUin:2, Key:INT(1)}, {dwUin:3}]");
  EXPECT_EQ(MergeSearchResults(nullptr, second.get(), u"dwUin", 0), E_FAIL);
  EXPECT_EQ(MergeSearchResults(result.get(), nullptr, u"dwUin", 0), E_FAIL);
}

// The kind says which field matched, and that field is added in brackets after the name and
// number: 1 the nickname, 3 the real name, 5 the phone, 8 the work email. The other kinds listed,
// -1 among them, give the base text alone. No side bar is needed, as the text comes from the
// world's member data.
TEST_F(SideBarTest, ItemTextByMatchKind) {
  struct Case {
    int kind;
    std::string text;
  };
  // Bo's show name is his card "Bo card"; nickname "Bo".
  const Case cases[] = {
      {1, "Bo card(10002)(Bo)"},    {2, "Bo card(10002)"},          {3, "Bo card(10002)(Bo Li)"},
      {4, "Bo card(10002)"},        {5, "Bo card(10002)(555)"},     {6, "Bo card(10002)"},
      {7, "Bo card(10002)"},        {8, "Bo card(10002)(bo@work)"}, {-1, "Bo card(10002)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(Util::Convert::WSToUtf8(GetMemberSearchText(10002, c.kind, kGroup).View()), c.text);
  }
  // Chen's nickname is his show name: kind 1 shows only the base.
  EXPECT_EQ(Util::Convert::WSToUtf8(GetMemberSearchText(10003, 1, kGroup).View()), "Chen(10003)");
}

TEST_F(SideBarTest, ContactItemsKeepAGivenText) {
  Make(kGroup);
  ComPtr<IUnknown> sinkUnknown;
  logic->GetSearchDataSink(sinkUnknown.put());
  ComPtr<ISearchDataSink> sink = sinkUnknown.query<ISearchDataSink>();
  ComPtr<IUnknown> element;
  // The record has both a ready text and match kind 5, which would give "Bo card(10002)(555)". The
  // ready text wins; the item built after it has no strText and gets the composed one.
  ComPtr<IKwData> item = kw::MakeRecord({{u"dwUin", DWORD(10002)}, {u"strText", std::u16string(u"given")},
                                         {u"nHitContent", 5}, {u"strImage", std::u16string(u"head.png")}});
  EXPECT_EQ(sink->CreatContactItem(item.get(), element.put()), S_OK);
  EXPECT_EQ(kw::vu::GetProperty(element.get(), "text"), "\"given\"");
  EXPECT_EQ(kw::vu::GetProperty(element.get(), "picture"), "\"head.png\"");
  EXPECT_EQ(sink->CreatContactItem(Found(10002, 5).get(), element.put()), S_OK);
  EXPECT_EQ(kw::vu::GetProperty(element.get(), "text"), "\"Bo card(10002)(555)\"");
  EXPECT_EQ(sink->CreatContactItem(nullptr, element.put()), E_INVALIDARG);
  // A record without dwUin is E_FAIL, as opposed to E_INVALIDARG for no record at all: there is
  // nobody the item could stand for.
  EXPECT_EQ(sink->CreatContactItem(kw::MakeRecord({}).get(), element.put()), E_FAIL);
}

TEST_F(SideBarTest, TheSearchBoxOpensByItselfThreeTimesPerGroupAcrossRestarts) {
  // Gives the account a store to count in. Without one the box does not open by itself at all, as
  // the first test's call list shows.
  kw::MapUserStoreServices(kSelf);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    kw::chatframe::ClearCallLog();
    Make(kGroup, false);
    const auto calls = kw::chatframe::CallLog("SideBarLogic");
    const bool shown = std::find(calls.begin(), calls.end(), "SideBarLogic.ShowSearchEdit(1)") != calls.end();
    // Windows 1 to 3 open the box and the fourth does not, so the count must be raised and saved
    // each time a window is created.
    EXPECT_EQ(shown, i <= 3);
    web = nullptr;
    list = nullptr;
    logic = nullptr;
    frame = nullptr;
    // Nothing holds the store between windows: each count comes back from the database.
  }
}

}  // namespace

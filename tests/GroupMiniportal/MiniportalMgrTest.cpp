// The home-page manager: the page loaded into the side bar's web element with its cookies, the memo
// put into the page, the per-group status and size with their time-stamp rules, the home-page push
// turned into a refresh while the group's chat is open, and the package check's codes.
#include <string>
#include <vector>

#include "ChatFrame/Group/AppGroupChatFrameMgr.h"
#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "GroupMiniportal/GroupMiniportalMgr.h"
#include "MiniportalTestSupport.h"
#include "kw/chatframe/ChatFrameComponent.h"
#include "kw/plinth/InternetCookie.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Perf.h"
#include "kw/services/DataRouteFilter.h"
#include "kw/services/SysReceiver.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuOtherWeb.h"

namespace miniportal {
namespace {

using kw::ComPtr;
using Answer = kw::http::ScriptedTransport::Answer;

// The journals hold UTF-8 text while paths and cookies are UTF-16, so both sides are brought to
// UTF-8 before they are compared.
std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// Runs the manager as the platform does, created through the module's class factory, started as a
// component and reached as a service. The tests then see the effects in the journals, the log and
// the recorded events.
class MiniportalMgrTest : public MiniportalTest {
 protected:
  // Kept apart from Start so that tests which prepare the platform anew can bring the manager up
  // again without repeating the base setup.
  void SetUp() override {
    MiniportalTest::SetUp();
    Start();
  }
  void Start() {
    // Sends object creation to the module's own DllGetClassObject. It has to be in place before
    // the components are started and the service is asked for.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::AddComponent(CLSID_AppGroupChatFrameMgr, {IAppChatFrameComponetFactory::iid, IKwDataRouteFilter::iid});
    // The service and the component use the same class id, which lets one instance serve both
    // roles.
    kw::MapService(IGroupMiniportalMgr::iid, CLSID_GroupMiniportalMgr);
    kw::AddComponent(CLSID_GroupMiniportalMgr, {IKwSYSReceiver::iid});
    ASSERT_EQ(kw::StartComponents(), S_OK);
    ASSERT_TRUE(GetPlatformService(IGroupMiniportalMgr::iid, mgr.put()));
    ASSERT_TRUE(mgr);
    // Replaced at each start, because a listener registered with an earlier platform would not
    // hear the new one.
    recorder = kw::MakeObject<RefreshRecorder>();
    ASSERT_TRUE(RegisterPlatformSink(IGroupMiniportalEvt::iid, GUID_NULL, nullptr, recorder.get()));
  }
  void TearDown() override {
    // The reference is dropped before the base class takes the platform down, so the manager is
    // not held past the platform it uses.
    mgr.reset();
    MiniportalTest::TearDown();
  }

  // Gives a new element on each call. Tests that need the same element across steps keep the
  // returned pointer.
  static ComPtr<IVuWebBrowser> Web() {
    return kw::vu::CreateElement(IVuIE::iid, u"MiniportalIE").query<IVuWebBrowser>();
  }
  static std::vector<std::string> Journal(std::string_view category) {
    return kw::JournalLines(category);
  }
  // The page path uses a platform prefix, which a browser cannot open, so it is turned into a
  // plain file path first. Neither the cookie address nor this helper includes the "?g=" part.
  static std::string PageUrl() {
    return "file:///" + Utf8(FS::ConvertToPureFile(kPagePath).View());
  }

  // The tests reach the manager through its service interface. Those that start a second manager
  // release this one before they prepare the platform again.
  ComPtr<IGroupMiniportalMgr> mgr;
  ComPtr<RefreshRecorder> recorder;
};

TEST_F(MiniportalMgrTest, OneInstanceAnswersTheServiceAndTheComponent) {
  ComPtr<IUnknown> identity = kw::GetModuleInstance(CLSID_GroupMiniportalMgr);
  ASSERT_TRUE(identity);
  // Equal pointers after asking for the same interface show one object. Two instances would each
  // have their own package state and receiver.
  EXPECT_EQ(identity.query<IGroupMiniportalMgr>().get(), mgr.get()) << "one instance in both roles";
  auto component = identity.query<IPlatformComponentEx>();
  ASSERT_TRUE(component);
  EXPECT_TRUE(identity.query<IPlatformComponent>());
  ComPtr<IUnknown> sink;
  EXPECT_EQ(component->GetSink(IKwSYSReceiver::iid, 0, 0, sink.put()), S_OK);
  EXPECT_TRUE(sink);
  // sink still held the receiver from the call before. After the refusal it must be empty, so a
  // caller cannot go on with the wrong object.
  EXPECT_EQ(component->GetSink(IKwDataRouteFilter::iid, 0, 0, sink.put()), E_FAIL);
  EXPECT_FALSE(sink);
  EXPECT_EQ(component->GetSink(IKwSYSReceiver::iid, 0, 0, nullptr), E_POINTER);
}

// ---- page ----------------------------------------------------------------------------------------

TEST_F(MiniportalMgrTest, PageLoadsWithItsCookies) {
  auto web = Web();
  EXPECT_EQ(mgr->RefreshMiniportalPage(kGroup, web.get()), S_OK);
  EXPECT_EQ(Journal("web.cookie"),
            (std::vector<std::string>{"file:/// ptlang=2052", "file:/// clientuin=10000",
                                      PageUrl() + " clientkey=***", "file:/// MxVer=205"}));
  const auto cookies = kw::vu::Cookies();
  // The values are read from the element itself, since the journal shows the key only as "***".
  ASSERT_EQ(cookies.size(), 4u);
  EXPECT_EQ(cookies[2].value, kSign) << "the sign goes to the page's own element, for the page's own address";
  EXPECT_EQ(Journal("web.navigate"), (std::vector<std::string>{PageUrl() + "?g=20001 flags 1"}));
  // This element takes its own cookies, so the sign does not reach other pages of the process. The
  // other browser type below has to use the shared store.
  EXPECT_TRUE(kw::inet::Cookies().empty()) << "nothing in the process's store";
  EXPECT_TRUE(Logged(3, u"GetValidUrl OK: file:///"));
  // The page address, then its length in characters, each a line of its own.
  const std::u16string page = Util::Convert::Utf8ToWS(PageUrl() + "?g=20001").GetString();
  EXPECT_TRUE(kw::Logs().Find(3, u"GroupMiniport", page));
  const auto length = kw::Logs().Find(3, u"GroupMiniport", u"URL length: ");
  ASSERT_TRUE(length);
  // page is a UTF-16 string, so size() counts UTF-16 units, not bytes. The "?g=20001" at the end
  // adds 8 to the length of the address.
  EXPECT_EQ(length->text.View(), u"URL length: " + Util::Convert::Utf8ToWS(std::to_string(page.size())).str());
  // Goes through the whole log, because the sign must not appear in any line, not just in those
  // about cookies.
  for (const auto& line : kw::Logs().Entries()) EXPECT_EQ(line.text.View().find(kSign), std::u16string_view::npos);
}

TEST_F(MiniportalMgrTest, PageRefusals) {
  auto web = Web();
  EXPECT_EQ(mgr->RefreshMiniportalPage(0, web.get()), E_INVALIDARG);
  EXPECT_EQ(mgr->RefreshMiniportalPage(kGroup, nullptr), E_INVALIDARG);
  EXPECT_EQ(mgr->RefreshMiniportalPageOPIE(0, web.get()), E_INVALIDARG);
  EXPECT_EQ(mgr->RefreshMiniportalPageOPIE(kGroup, nullptr), E_INVALIDARG);
  // No package was downloaded in this test, so breaking the default one leaves no page at all. The
  // arguments are valid here, hence E_FAIL instead of E_INVALIDARG.
  SetDefaultPackage("broken");
  EXPECT_EQ(mgr->RefreshMiniportalPage(kGroup, web.get()), E_FAIL);
  EXPECT_TRUE(Journal("web.navigate").empty()) << "nothing loaded";
  // The page is looked up before the cookies are set, so a failed lookup leaves the element
  // without the sign.
  EXPECT_TRUE(Journal("web.cookie").empty());
  // A plain element without the cookie interface still gets the page.
  SetDefaultPackage(Page("default page"));
  auto other = kw::vu::CreateElement(IVuOtherWebBrowser::iid, u"other");
  EXPECT_EQ(mgr->RefreshMiniportalPageOPIE(kGroup, kw::vu::CreateElement(IVuElement::iid, u"plain").get()), E_FAIL);
  EXPECT_TRUE(Logged(2, u"[EXCEPTION] load page failed"));
}

TEST_F(MiniportalMgrTest, OtherBrowserTypeUsesTheProcessCookies) {
  auto other = kw::vu::CreateElement(IVuOtherWebBrowser::iid, u"other");
  EXPECT_EQ(mgr->RefreshMiniportalPageOPIE(kGroup, other.get()), S_OK);
  const auto jar = kw::inet::Cookies();
  // The same four cookies in the same order as for the web element, this time in the store of the
  // process.
  ASSERT_EQ(jar.size(), 4u);
  EXPECT_EQ(Utf8(jar[0].url) + " " + Utf8(jar[0].name) + "=" + Utf8(jar[0].value), "file:/// ptlang=2052");
  EXPECT_EQ(Utf8(jar[2].url), PageUrl()) << "the sign only for the page's own address";
  EXPECT_EQ(jar[2].value, kSign);
  EXPECT_EQ(Journal("otherweb.navigate"), (std::vector<std::string>{PageUrl() + "?g=20001 flags 1"}));

  // Failed cookies are logged and do not stop the page.
  kw::inet::FailNextSetCookies(2);
  EXPECT_EQ(mgr->RefreshMiniportalPageOPIE(kGroup, other.get()), S_OK);
  EXPECT_TRUE(Logged(2, u"[EXCEPTION] set cookie failed! r1=0 r2=0 r3=1 r4=1"));
  // One navigation from the first call and one from the call with the failed cookies.
  EXPECT_EQ(Journal("otherweb.navigate").size(), 2u);
}

// ---- memo ----------------------------------------------------------------------------------------

TEST_F(MiniportalMgrTest, MemoEncoding) {
  // One memo and the exact script argument it must turn into.
  struct Row {
    const char* name;
    std::u16string memo;
    std::string page;  // the argument "SetGroupMemo" gets
  };
  const std::vector<Row> rows = {
      {"plain text", u"Hello hikers", "Hello hikers"},
      {"escaped, line breaks and encoded", u"a<b> & c\r\nd", "a%26lt%3Bb%26gt%3B %26amp%3B c%3Cbr%3Ed"},
      {"a www. address", u"see www.x.test now",
       "see <a href='http://www.x.test' target=_blank>www.x.test</a> now"},
      {"an address with its scheme", u"https://x.test/a?b=1",
       "<a href='https%3A%2F%2Fx.test%2Fa%3Fb%3D1' target=_blank>https%3A%2F%2Fx.test%2Fa%3Fb%3D1</a>"},
      {"a quote cannot leave the attribute", u"http://x.test/'onclick='alert(1)",
       "<a href='http%3A%2F%2Fx.test%2F%26%2339%3Bonclick%3D%26%2339%3Balert%281%29' "
       "target=_blank>http%3A%2F%2Fx.test%2F%26%2339%3Bonclick%3D%26%2339%3Balert%281%29</a>"},
      {"double quotes are escaped", u"say \"hi\"", "say %26quot%3Bhi%26quot%3B"},
      {"a script address is only text", u"javascript:alert(1)", "javascript%3Aalert%281%29"},
      {"a blank-only memo keeps its blank", u" ", " "},
      {"an empty memo is an empty argument", u"", ""},
  };
  auto web = Web();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The memo is part of the installed world, so each row needs a new platform, a new world and a
    // newly started manager, in this order.
    kw::ResetPlatform();
    Prepare(true);
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(kSign, u"CK-0123456789")
                    .Group(kGroup, kGroupCode, u"Hikers")
                    .Memo(r.memo)
                    .Install());
    Start();
    web = Web();
    // Cleared after the start, so the journal holds the script call of this row alone.
    kw::JournalClear();
    EXPECT_EQ(mgr->RefreshMiniportalMemo(kGroup, web.get()), S_OK);
    // The argument stands between double quotes. A double quote in the memo arrives as
    // "%26quot%3B" and so cannot close it early.
    const std::string expected = "SetGroupMemo(\"" + r.page + "\")";
    EXPECT_EQ(Journal("web.script"), (std::vector<std::string>{expected}));
    // The log names the group by its code, 880001, although the call was made with the uin, 20001.
    EXPECT_TRUE(Logged(3, u"GourpCode:880001 GroupMemo: "));
  }
}

TEST_F(MiniportalMgrTest, MemoNeedsTheGroupAndTheElement) {
  auto web = Web();
  // A group that is not in the installed world is a failure, while a missing element counts as a
  // bad argument. Neither may run a script.
  EXPECT_EQ(mgr->RefreshMiniportalMemo(4242, web.get()), E_FAIL) << "unknown group";
  EXPECT_EQ(mgr->RefreshMiniportalMemo(kGroup, nullptr), E_INVALIDARG);
  EXPECT_TRUE(Journal("web.script").empty());
}

// ---- status and size -----------------------------------------------------------------------------

TEST_F(MiniportalMgrTest, StatusRules) {
  struct Row {
    const char* call;  // "set" or "update"
    int status;
    DWORD time;
    HRESULT result;
    int statusAfter;
    DWORD timeAfter;
  };
  // The rows build on each other. "set" works only when the given time equals the stored one,
  // "update" only when it differs. After the third row the record is -1 at time 100, so an update
  // at 100 returns S_FALSE, while one at 50 differs and stores 0 at 50. Values outside -1 to 1 are
  // refused and change nothing.
  const Row rows[] = {
      {"set", 1, 0, S_OK, 1, 0},           // the stored time is 0 before anything is stored
      {"set", 0, 5, S_FALSE, 1, 0},        // another time changes nothing
      {"update", -1, 100, S_OK, -1, 100},  // a new time stores both
      {"update", 1, 100, S_FALSE, -1, 100},
      {"update", 0, 50, S_OK, 0, 50},      // an older time still replaces
      {"set", 1, 50, S_OK, 1, 50},         // the stored time stays
      {"set", 2, 50, E_INVALIDARG, 1, 50},
      {"update", -2, 60, E_INVALIDARG, 1, 50},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.call) + " " + std::to_string(r.status) + " " + std::to_string(r.time));
    const HRESULT hr = std::string(r.call) == "set" ? mgr->SetMiniportalStatus(kGroup, r.status, r.time)
                                                    : mgr->UpdateMiniportalStatus(kGroup, r.status, r.time);
    EXPECT_EQ(hr, r.result);
    // 9 is neither a valid status nor one of the stored times, so an output that was not written
    // shows up.
    int status = 9;
    DWORD time = 9;
    ASSERT_EQ(mgr->GetMiniportalStatus(kGroup, &status, &time), S_OK);
    EXPECT_EQ(status, r.statusAfter);
    EXPECT_EQ(time, r.timeAfter);
  }
  int status = 0;
  DWORD time = 0;
  // Both outputs are required, even for a caller that wants just one of them.
  EXPECT_EQ(mgr->GetMiniportalStatus(kGroup, nullptr, &time), E_INVALIDARG);
  EXPECT_EQ(mgr->GetMiniportalStatus(kGroup, &status, nullptr), E_INVALIDARG);
  ASSERT_EQ(mgr->GetMiniportalStatus(20002, &status, &time), S_OK) << "another group has its own record";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(time, 0u);
}

TEST_F(MiniportalMgrTest, SizeRules) {
  struct Row {
    int first;
    int second;
    DWORD time;
    HRESULT result;
    int firstAfter;
    int secondAfter;
    DWORD timeAfter;
  };
  // Also one running record. An equal time returns S_FALSE and changes nothing. With a new time a
  // positive number replaces the value, -1 removes it so that it reads as 0, and 0 or another
  // negative number leaves it. From 0 and 320, the call with 0, -5 and 12 therefore keeps both
  // sizes and moves just the time to 12.
  const Row rows[] = {
      {0, 0, 0, S_FALSE, 0, 0, 0},       // the stored time is 0
      {120, 300, 10, S_OK, 120, 300, 10},
      {140, 310, 10, S_FALSE, 120, 300, 10},  // same time, other values
      {-1, 320, 11, S_OK, 0, 320, 11},   // -1 removes the first value
      {0, -5, 12, S_OK, 0, 320, 12},     // 0 and other values leave it; the time is written
      {99999, -1, 13, S_OK, 99999, 0, 13},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.first) + " " + std::to_string(r.second) + " " + std::to_string(r.time));
    // Called once per row and before the values are read back, as each call changes what the next
    // row starts from.
    EXPECT_EQ(mgr->SetMiniportalSize(kGroup, r.first, r.second, r.time), r.result);
    int first = 7, second = 7;
    DWORD time = 7;
    ASSERT_EQ(mgr->GetMiniportalSize(kGroup, &first, &second, &time), S_OK);
    EXPECT_EQ(first, r.firstAfter);
    EXPECT_EQ(second, r.secondAfter);
    EXPECT_EQ(time, r.timeAfter);
  }
  // The line shows the values as passed in, before -1 is turned into a removal, together with the
  // time that was stored before the call.
  EXPECT_TRUE(Logged(3, u"SetMiniportalSize(20001, -1, 320, 11)- oldTS=10"));
  EXPECT_TRUE(Logged(3, u"GetMiniportalSize(20001, 99999, 0, 13)"));
  int v = 0;
  DWORD t = 0;
  EXPECT_EQ(mgr->GetMiniportalSize(kGroup, nullptr, &v, &t), E_INVALIDARG);
  EXPECT_EQ(mgr->GetMiniportalSize(kGroup, &v, nullptr, &t), E_INVALIDARG);
  EXPECT_EQ(mgr->GetMiniportalSize(kGroup, &v, &v, nullptr), E_INVALIDARG);
}

TEST_F(MiniportalMgrTest, SettingsPersistAcrossANewManager) {
  // A profile folder that outlives the platform, as the client's does across runs.
  const std::string profile =
      (std::filesystem::temp_directory_path() / ("tessel-miniportal-" + std::to_string(::getpid()))).string();
  // The first manager goes before its platform is prepared again with the named profile folder.
  // The process id in that name keeps test runs at the same time apart.
  mgr.reset();
  Prepare(true, profile);
  Start();
  ASSERT_EQ(mgr->UpdateMiniportalStatus(kGroup, -1, 77), S_OK);
  // The status has time 77 and the size has 78, so a mix-up of the two time-stamps would be
  // noticed after the restart.
  ASSERT_EQ(mgr->SetMiniportalSize(kGroup, 150, 260, 78), S_OK);
  // From here on nothing is held over in memory. The second manager can know the values only from
  // the profile folder.
  mgr.reset();
  Prepare(true, profile);
  Start();
  int status = 0, first = 0, second = 0;
  DWORD time = 0, sizeTime = 0;
  ASSERT_EQ(mgr->GetMiniportalStatus(kGroup, &status, &time), S_OK);
  ASSERT_EQ(mgr->GetMiniportalSize(kGroup, &first, &second, &sizeTime), S_OK);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(time, 77u);
  EXPECT_EQ(first, 150);
  EXPECT_EQ(second, 260);
  EXPECT_EQ(sizeTime, 78u);
  // The manager and the platform are let go before the folder is deleted, since they may still
  // have files in it in use.
  mgr.reset();
  kw::ResetPlatform();
  std::filesystem::remove_all(profile);
}

TEST_F(MiniportalMgrTest, NoStorageMeansNoSettings) {
  mgr.reset();
  Prepare(false);
  Start();
  int status = 0;
  DWORD time = 0;
  // The arguments are valid, so E_FAIL stands for the missing storage. The calls with bad
  // arguments further down must still give E_INVALIDARG, which fixes the order of the checks.
  EXPECT_EQ(mgr->SetMiniportalStatus(kGroup, 1, 0), E_FAIL);
  EXPECT_EQ(mgr->UpdateMiniportalStatus(kGroup, 1, 5), E_FAIL);
  EXPECT_EQ(mgr->GetMiniportalStatus(kGroup, &status, &time), E_FAIL);
  EXPECT_EQ(mgr->SetMiniportalSize(kGroup, 1, 1, 5), E_FAIL);
  EXPECT_EQ(mgr->SetMiniportalStatus(kGroup, 2, 0), E_INVALIDARG) << "the status is checked first";
  EXPECT_EQ(mgr->UpdateMiniportalStatus(kGroup, 2, 0), E_INVALIDARG);
  EXPECT_EQ(mgr->GetMiniportalStatus(kGroup, nullptr, &time), E_INVALIDARG) << "the outs are checked first";
  EXPECT_EQ(mgr->GetMiniportalSize(kGroup, &status, &status, nullptr), E_INVALIDARG);
}

// The settings are stored where and as the side bar's records have always been: one record per
// group under "GroupMiniportal" / "Setting", keyed by the group uin.
TEST_F(MiniportalMgrTest, SettingsKeepTheirStoredFormat) {
  // Written through the manager and read back through the storage service, so that a change of
  // names or layout is noticed even if the manager could still read its own data.
  ASSERT_EQ(mgr->UpdateMiniportalStatus(kGroup, -1, 77), S_OK);
  ASSERT_EQ(mgr->SetMiniportalSize(kGroup, 150, 260, 78), S_OK);
  ComPtr<IKwUserStorage> storage;
  ASSERT_TRUE(GetPlatformService(IKwUserStorage::iid, storage.put()) && storage);
  ComPtr<IKwStorageNode> node, setting;
  ASSERT_EQ(storage->OpenNode(u"GroupMiniportal", 0, 0, node.put()), S_OK);
  ASSERT_EQ(node->GetChildNode(u"Setting", setting.put()), S_OK);
  ComPtr<IKwData> record;
  // The key is the uin written as decimal text, and the record holds both the status and the size
  // of that group.
  ASSERT_EQ(setting->GetData(u"20001", record.put()), S_OK);
  // The first size argument is the height and the second the width: 150 and 260 here. Renaming a
  // field would cut users off from their stored settings.
  EXPECT_EQ(kw::DumpKwData(record.get()),
            "{nMiniportalStatusVal:-1, dwMiniportalStatusTS:77, nMiniportalHeightVal:150, "
            "nMiniportalWidthVal:260, dwMiniportalSizeTS:78}");
}

// ---- push ----------------------------------------------------------------------------------------

ComPtr<IKwData> Route(std::optional<DWORD> groupUin) {
  // Leaving the field out and setting it to 0 are two different cases. The receiver answers the
  // first with E_FAIL and the second with S_OK but no event.
  ComPtr<IKwData> data;
  Util::Data::CreateKwData(data.put());
  if (groupUin) data->SetDWord(u"dwMsgFromUin", *groupUin);
  return data;
}

TEST_F(MiniportalMgrTest, PushFilters) {
  const auto sinks = kw::GetComponentSinks(IKwSYSReceiver::iid);
  ComPtr<IKwSYSReceiver> receiver;
  for (const auto& s : sinks) {
    // The chat-frame manager hands out no receiver; ours is the only one.
    receiver = s.query<IKwSYSReceiver>();
  }
  ASSERT_TRUE(receiver);
  const auto six = Packet::Push(6).Buffer();

  // 0x2D is the command this receiver takes. For another one it returns E_FAIL, although the
  // packet itself is good.
  EXPECT_EQ(receiver->OnSysDataCome(0x2C, Route(kGroup).get(), six.get()), E_FAIL);
  EXPECT_EQ(receiver->OnSysDataCome(0x2D, nullptr, six.get()), E_INVALIDARG);
  EXPECT_EQ(receiver->OnSysDataCome(0x2D, Route(kGroup).get(), nullptr), E_INVALIDARG);
  // Each of these three lines spoils one thing: the type is not 6, the head is refused by the
  // decoder, or the route names no group.
  EXPECT_EQ(receiver->OnSysDataCome(0x2D, Route(kGroup).get(), Packet::Push(14).Buffer().get()), E_FAIL);
  EXPECT_EQ(receiver->OnSysDataCome(0x2D, Route(kGroup).get(), Packet::Push(6, 2).Buffer().get()), E_FAIL);
  EXPECT_EQ(receiver->OnSysDataCome(0x2D, Route(std::nullopt).get(), six.get()), E_FAIL);
  EXPECT_FALSE(Logged(-1, u"miniportal web refresh.")) << "nothing logged for pushes that are not ours";

  // An accepted push for a group whose chat is not open: it is logged and answered with S_OK, but
  // listeners are not called.
  EXPECT_EQ(receiver->OnSysDataCome(0x2D, Route(kGroup).get(), six.get()), S_OK) << "chat closed";
  EXPECT_TRUE(Logged(3, u"group 880001 miniportal web refresh."));
  EXPECT_TRUE(recorder->calls.empty());

  // The same push is sent again after this. The open window is the sole difference, and it is what
  // lets the event through.
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  EXPECT_EQ(receiver->OnSysDataCome(0x2D, Route(kGroup).get(), six.get()), S_OK);
  // A push names its group and carries extra data. The refresh after a new package sends 0, 0 and
  // null instead, so listeners can tell the two apart.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"OnRefreshWebEvt(20001, 1, {dwFreshType:2})"}));
  EXPECT_TRUE(kw::Perfs().Find(u"*.ExtPt-CallExten<OnRefreshWebEvt(dwGroupUin, 1, pExtraData)>.Begin"));
  EXPECT_EQ(receiver->OnSysDataCome(0x2D, Route(0).get(), six.get()), S_OK) << "group 0 fires nothing";
  EXPECT_EQ(recorder->calls.size(), 1u);

  // A disconnected manager's receiver does nothing.
  kw::GetModuleInstance(CLSID_GroupMiniportalMgr).query<IPlatformComponent>()->Disconnect();
  // The chat is still open and the push is valid, so the unchanged count comes from the
  // disconnect. The call still returns S_OK.
  EXPECT_EQ(receiver->OnSysDataCome(0x2D, Route(kGroup).get(), six.get()), S_OK);
  EXPECT_EQ(recorder->calls.size(), 1u);
}

// ---- package check -------------------------------------------------------------------------------

TEST_F(MiniportalMgrTest, UpdateWebFileCodes) {
  EXPECT_EQ(mgr->UpdateWebFile(), S_OK);
  EXPECT_TRUE(Logged(3, u"CGroupMiniportalMgr::UpdateWebFile"));
  EXPECT_TRUE(Logged(3, u"UpdateMiniportalFile OK"));
  // The first request has no answer yet, so the manager passes on the center's refusal to start
  // another check as E_FAIL.
  EXPECT_EQ(mgr->UpdateWebFile(), E_FAIL) << "a check is already running";
  EXPECT_TRUE(Logged(2, u"[EXCEPTION] UpdateMiniportalFile failed!"));
  // A 304 also ends the check. Once it has been worked off, a new one may start.
  ASSERT_TRUE(net->Respond(Answer::Status(304)));
  Run();
  // Makes the transport refuse one start. The call after that must succeed, so a failed start may
  // not leave the check marked as running.
  net->RefuseNextStarts(1);
  EXPECT_EQ(mgr->UpdateWebFile(), E_FAIL);
  EXPECT_EQ(mgr->UpdateWebFile(), S_OK);
}

TEST_F(MiniportalMgrTest, NewPackageRefreshesAndIsShown) {
  auto web = Web();
  // Puts the default page in service first, so the new package has to replace a page that is
  // already unpacked and loaded.
  ASSERT_EQ(mgr->RefreshMiniportalPage(kGroup, web.get()), S_OK);
  const std::string fresh = Page("fresh page");
  ASSERT_EQ(mgr->UpdateWebFile(), S_OK);
  ASSERT_TRUE(net->Respond(Answer::Ok(fresh, {{"ETag", HashOf(fresh)}})));
  Run();
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"OnRefreshWebEvt(0, 0, null)"}));
  // The event only tells listeners that something is new. The page is loaded again when a caller
  // asks for it, as here.
  ASSERT_EQ(mgr->RefreshMiniportalPage(kGroup, web.get()), S_OK);
  // Read from the page path itself, which shows that the new package took the place of the default
  // page there.
  EXPECT_EQ(ReadText(kPagePath), "fresh page");
  EXPECT_EQ(StoredHash(), HashOf(fresh));
}

}  // namespace
}  // namespace miniportal

// The dynamic-information manager: pushes stored and announced with their read state, the feeds
// download queue and its four ends, the queries by category, the latest text feed, persistence, and
// sinks that ask again from inside their answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "GroupDync/GroupDyncInfoMgr.h"
#include "Include/IGroupChatFrameDyncExtMgr.h"
#include "Include/IGroupDyncFrameInCFRichEdit.h"
#include "GroupSpaceMsg/SpaceMsgTestSupport.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/services/SysReceiver.h"
#include "kw/services/UserStores.h"
#include "support/FakeGroupSpaceServices.h"
#include "support/FeedsRecorders.h"
#include "support/KillBurst.h"
#include "support/ServiceFakes.h"

namespace {

using kw::ComPtr;
using Answer = kw::http::ScriptedTransport::Answer;

// The packets, URLs and log lines mix two numbers for one group: the uin, which the manager's
// methods, its events and the queueing line use, and the code, which the request URL's gcode and
// the other group lines use. For the first group these are 20001 and 880001.
constexpr DWORD kSelf = 10000;
constexpr DWORD kGroupA = 20001;  // code 880001, the group of the push packets
constexpr DWORD kGroupB = 20002;  // code 880002
constexpr DWORD kPushTime = 1700000000;
// Stored as "Alice shared a file": the h node names uin 10001, whose name in the first group is
// Alice, and the t node adds its text. Member 10001 belongs to the first group and not to the
// second, so the expected text holds for the first.
const std::string kDyncXml = R"(<d><n t="h" u="10001"/><n t="t" s="shared a file"/></d>)";

// A feeds reply: frames of the given types (member 10001, time 1700000000 + position), "t", and a
// latest text feed when lt is set.
std::string Reply(const std::vector<std::string>& types, DWORD lastModify = 5000, bool lt = false) {
  std::string f;
  for (size_t i = 0; i < types.size(); ++i) {
    if (i) f += ",";
    // The position goes into the time, so a time read back tells which feed it came from:
    // 1700000003 is the fourth type of the list.
    f += R"({"t":")" + types[i] + R"(","d":{"u":10001,"d":10001,"ct":)" + std::to_string(1700000000 + i) + "}}";
  }
  std::string body = R"({"c":0,"t":)" + std::to_string(lastModify) + R"(,"f":[)" + f + "]";
  // The latest text feed is a separate object beside the list f. Its time 1700009999 lies far
  // above the times of the list, so the two cannot be mistaken for each other.
  if (lt) body += R"(,"lt":{"t":"ba","d":{"u":10001,"t":"Picnic","ct":1700009999}})";
  return body + "}";
}

using FeedsSink = fakes::FeedsSinkRecorder;
using fakes::DyncEvtRecorder;

std::string Types(IKwArray* list) { return fakes::FeedTypes(list); }

// Runs the real manager against a scripted network, a recorder of its events and a temporary
// account directory. A test acts through Push, or through UpdateGroupFeeds followed by Answer,
// then checks the recorders, the URLs sent and the stored record.
class GroupDyncInfoMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tessel-dync-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    StartClient();
  }
  void TearDown() override {
    // The raw pointer is dropped before the reset, because the reset lets go of the core that
    // keeps the manager alive.
    mgr = nullptr;
    kw::ResetPlatform();
    std::error_code ec;
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not fail a test that has passed.
    std::filesystem::remove_all(root, ec);
  }

  // A client start over the same account data: platform, world, stores, network, the manager.
  void StartClient() {
    // The file root is left as it is and everything else is made anew. Called a second time within
    // a test, this acts as a restart: records survive, while queued requests, recorded events and
    // the list of URLs begin empty.
    mgr = nullptr;
    kw::ResetPlatform();
    kw::SetFileRoot(root);
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(spacemsg::kSign, u"CLIENTKEY")
                    .Group(kGroupA, 880001, u"Trips")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Member(10001, kw::GroupRole::Member, u"Alice")
                    .Group(kGroupB, 880002, u"Books")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Install());
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::MapUserStoreServices(kSelf);
    // A new transport for each start, so the counts of URLs and of pending downloads begin at zero
    // again after a restart.
    net = std::make_shared<kw::http::ScriptedTransport>();
    kw::http::SetTransport(net);
    events = kw::MakeObject<DyncEvtRecorder>();
    // The recorder is registered before the components start, so no event of the manager can come
    // too early for it.
    ASSERT_TRUE(RegisterPlatformSink(IGroupDyncEvt::iid, GUID_NULL, nullptr, events.get()));
    kw::AddComponent(CLSID_GroupDyncInfoMgr, {IKwSYSReceiver::iid});
    kw::MapService(IGroupDyncInfoMgr::iid, CLSID_GroupDyncInfoMgr);
    ASSERT_EQ(kw::StartComponents(), S_OK);
    // The temporary pointer from query lets go at the end of this statement. The raw pointer stays
    // valid because the core holds its own reference until the platform is reset.
    mgr = static_cast<CGroupDyncInfoMgr*>(
        kw::GetModuleInstance(CLSID_GroupDyncInfoMgr).query<IGroupDyncInfoMgr>().get());
    ASSERT_NE(mgr, nullptr);
  }

  // Sends a packet the way the system does, through the receiver sink that the manager's component
  // registered, and not by a call on mgr. The defaults, command 0x2D with type 15, are the pair
  // the manager takes as its own. The call at(0) throws if no sink was registered.
  HRESULT Push(const std::string& xml, DWORD msgTime = kPushTime, WORD type = 15, DWORD groupUin = kGroupA,
               WORD command = 0x2D) {
    auto sinks = kw::GetComponentSinks(IKwSYSReceiver::iid);
    auto receiver = sinks.at(0).query<IKwSYSReceiver>();
    return receiver->OnSysDataCome(command, spacemsg::RouteData(groupUin).get(),
                                   spacemsg::Packet(xml, msgTime, type).get());
  }
  // Reads the record through a store service of its own and not through the manager, so a test
  // sees what was really stored. The result can be null when the group has no record, so a caller
  // that is not sure of one must check.
  ComPtr<IKwData> StoredRecord(DWORD groupUin) {
    ComPtr<IKwUserDataStore> service;
    kw::CreateUserDataStoreService(kSelf, IKwUserDataStore::iid, service.put_void());
    ComPtr<IKwDataStore> store;
    service->OpenStore(u"platform", u"GroupDync", store.put());
    ComPtr<IKwData> record;
    store->GetRecord(groupUin, record.put());
    return record;
  }
  std::string LastUrl() const { return net->Urls().empty() ? "" : net->Urls().back(); }
  static void RunLoop() { kw::Scheduler::RunUntilQuiet(); }
  // Answers the running download and then runs the loop until quiet, so on return the sinks have
  // been told and the next queued download has been tried. The function shares its name with the
  // alias above it; Answer::Ok still works in the tests because a name before :: is looked up
  // without regard to functions.
  bool Answer(kw::http::ScriptedTransport::Answer a) {
    const bool ok = net->Respond(std::move(a));
    RunLoop();
    return ok;
  }
  // A failed call gives "E_FAIL" whatever its code was, and a list without entries gives "[]", so
  // a missing list and an empty one stay apart in the comparisons.
  std::string Feeds(DWORD groupUin, DWORD category, DWORD max = 0) {
    ComPtr<IKwArray> list;
    const HRESULT hr = mgr->GetGroupFeeds(groupUin, category, list.put(), max);
    return FAILED(hr) ? "E_FAIL" : Types(list.get());
  }

  std::string root;
  std::shared_ptr<kw::http::ScriptedTransport> net;
  ComPtr<DyncEvtRecorder> events;
  CGroupDyncInfoMgr* mgr = nullptr;  // the core holds it
};

TEST_F(GroupDyncInfoMgrTest, MadeByItsClassIdWithItsReceiver) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_GroupDyncInfoMgr, IClassFactory::iid, factory.put_void()), S_OK);
  ComPtr<IGroupDyncInfoMgr> made;
  // This second instance is made by the factory alone and never connected. It therefore has no
  // store, which is what the refusals at the end of the test rely on.
  ASSERT_EQ(factory->CreateInstance(nullptr, IGroupDyncInfoMgr::iid, made.put_void()), S_OK);
  EXPECT_TRUE(made.query<IPlatformComponentEx>());
  EXPECT_TRUE(made.query<IProvideClassInfo>());
  ComPtr<IUnknown> sink;
  EXPECT_EQ(mgr->GetSink(IKwSYSReceiver::iid, 0, 0, sink.put()), S_OK);
  EXPECT_TRUE(sink);
  // The out pointer starts as a value that is not null, so the check below proves that the refusal
  // itself cleared it.
  IUnknown* refused = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_EQ(mgr->GetSink(IGroupDyncInfoMgr::iid, 0, 0, &refused), E_NOTIMPL);
  EXPECT_EQ(refused, nullptr);
  // Without a store every store operation refuses.
  BOOL update = TRUE;
  EXPECT_EQ(made->IsGroupUpdateDyncInfo(kGroupA, &update), E_INVALIDARG);
  EXPECT_EQ(made->SetGroupDyncInfoRead(kGroupA), E_INVALIDARG);
  EXPECT_EQ(made->ClearLatestTextFeed(kGroupA), E_FAIL);
}

TEST_F(GroupDyncInfoMgrTest, PushesOfDynamicInformation) {
  // The result and the stored flag are separate columns because they can differ: a push for a
  // group outside the group list returns S_OK and still stores nothing and announces nothing.
  struct {
    const char* name;
    WORD command, type;
    DWORD groupUin, msgTime;
    std::string xml;
    HRESULT hr;
    bool stored;
    const char16_t* error;  // the last error line, or null for none
  } const rows[] = {
      {"SpaceMessageIsNotMine", 0x2D, 14, kGroupA, kPushTime, kDyncXml, E_FAIL, false, nullptr},
      {"OtherCommand", 0x2C, 15, kGroupA, kPushTime, kDyncXml, E_FAIL, false, nullptr},
      {"NoGroup", 0x2D, 15, 0, kPushTime, kDyncXml, E_FAIL, false, nullptr},
      {"RefusedXml", 0x2D, 15, kGroupA, kPushTime, "<D/>", E_FAIL, false, u"[EXCEPTION] parse xml fail!"},
      {"NotInTheGroupList", 0x2D, 15, 20099, kPushTime, kDyncXml, S_OK, false, nullptr},
      {"Stored", 0x2D, 15, kGroupA, kPushTime, kDyncXml, S_OK, true, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The file root is the same for all rows, so a record stored by one row would still be there
    // for the next. The row that stores must stay last, or the rows after it would find its text.
    StartClient();
    // Cleared after the start, so that lines written while starting up do not count as lines of
    // this push.
    kw::Logs().Clear();
    kw::JournalClear();
    EXPECT_EQ(Push(r.xml, r.msgTime, r.type, r.groupUin, r.command), r.hr);
    ComPtr<IKwData> record = StoredRecord(r.groupUin);
    const auto errors = kw::Logs().FindAll(2, u"GroupDync", u"");
    if (r.error) {
      EXPECT_EQ(errors.back().text.str(), r.error);
    } else {
      EXPECT_TRUE(errors.empty());
    }
    if (!r.stored) {
      EXPECT_TRUE(events->Calls().empty());
      // A refused push may leave no record at all or a record without content; both count as
      // nothing stored.
      EXPECT_TRUE(!record || !Util::Data::GetKwDataStr(record.get(), u"strDyncInfoContent").size());
      continue;
    }
    ASSERT_TRUE(record);
    // The member's name is put into the text when the push is stored, so the record holds the
    // finished sentence and not the XML.
    EXPECT_EQ(kw::DumpKwData(record.get()), "{dwInfoTS:1700000000, strDyncInfoContent:\"Alice shared a file\"}");
    EXPECT_EQ(events->Calls(), std::vector<std::string>{"OnGroupDyncInfoUpdate(20001, 0)"});
    EXPECT_EQ(kw::JournalLines("group.dync-time"), std::vector<std::string>{"20001 1700000000"});
    BSTR content = nullptr;
    EXPECT_EQ(mgr->GetDyncInfoContent(kGroupA, &content), S_OK);
    EXPECT_EQ(kw::BstrView(content), u"Alice shared a file");
    // The caller owns the returned string and has to free it.
    SysFreeString(content);
    EXPECT_TRUE(kw::Logs().Contains(u"New group space dynamic info come! GroupCode: 880001"));
  }
}

TEST_F(GroupDyncInfoMgrTest, ReadStateFollowsTheTimes) {
  BOOL update = 7;
  EXPECT_EQ(mgr->IsGroupUpdateDyncInfo(kGroupA, &update), E_FAIL) << "never pushed";
  EXPECT_EQ(mgr->IsGroupUpdateDyncInfo(0, &update), E_INVALIDARG);
  EXPECT_EQ(mgr->IsGroupUpdateDyncInfo(kGroupA, nullptr), E_POINTER);
  EXPECT_EQ(mgr->SetGroupDyncInfoRead(0), E_INVALIDARG);

  // A push without its own time takes the regulated time.
  ASSERT_EQ(Push(kDyncXml, 0), S_OK);
  // The expected time is taken from the same clock the manager falls back on when the packet
  // carries 0.
  const DWORD now = static_cast<DWORD>(kw::Clock::RegulatedSeconds());
  DWORD infoTime = 0;
  StoredRecord(kGroupA)->GetDWord(u"dwInfoTS", &infoTime);
  EXPECT_EQ(infoTime, now);
  EXPECT_EQ(mgr->IsGroupUpdateDyncInfo(kGroupA, &update), S_OK);
  EXPECT_TRUE(update);
  EXPECT_TRUE(kw::Logs().Contains(Util::Convert::Utf8ToWS("Group[880001]: DyncTS=" + std::to_string(now) + "  ReadTS=0").View()));
  // Read at the same second: not newer any more.
  EXPECT_EQ(mgr->SetGroupDyncInfoRead(kGroupA), S_OK);
  EXPECT_EQ(mgr->IsGroupUpdateDyncInfo(kGroupA, &update), S_OK);
  EXPECT_FALSE(update);
  // A record without either time: nothing unread.
  ComPtr<IKwData> none;
  // Called for its side effect: afterwards the second group has a record, though one without
  // times. That turns the answer from E_FAIL, as for a group never pushed, into S_OK with nothing
  // unread.
  mgr->GetLatestTextFeed(kGroupB, none.put());
  EXPECT_EQ(mgr->IsGroupUpdateDyncInfo(kGroupB, &update), S_OK);
  EXPECT_FALSE(update);
}

TEST_F(GroupDyncInfoMgrTest, OneDownloadAtATimeAndItsFourEnds) {
  // The fake supplies the two read times that the request URL carries, so 111 and 222 below can be
  // traced back to these calls as textts and albumts.
  auto chatFrame = fakes::InstallService<fakes::FakeGroupChatFrameDyncExtMgr, IGroupChatFrameDyncExtMgr>();
  chatFrame->SetTextReadTS(kGroupA, 111);
  chatFrame->SetAlbumReadTS(kGroupA, 222);
  auto chat = kw::MakeObject<FeedsSink>();
  auto tips = kw::MakeObject<FeedsSink>();
  auto other = kw::MakeObject<FeedsSink>();

  // This request starts at once and fixes the URL: from=1 is the tips origin, although the chat
  // frame joins the same download afterwards. The second group's request, made by the chat frame,
  // goes out with from=2.
  EXPECT_EQ(mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromTips, nullptr), S_OK);
  EXPECT_EQ(mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, chat.get()), S_OK);
  // The same sink asking twice for one group is kept once: after the reply it has one call
  // recorded, not two.
  EXPECT_EQ(mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, chat.get()), S_OK);
  EXPECT_EQ(mgr->UpdateGroupFeeds(kGroupB, kGroupFeedsFromChatFrame, other.get()), S_OK);
  // Four requests have led to one URL. Two of them joined the first group's download, and the one
  // for the second group waits its turn.
  ASSERT_EQ(net->Urls().size(), 1u) << "one download at a time, one per group";
  EXPECT_EQ(LastUrl(),
            "https://qun.tessel.invalid/feeds?lang=2052&uin=10000&gcode=880001&from=1&lmts=0&textts=111&albumts=222"
            "&key=SIGNSIGNSIGNSIGNSIGNSIGNSIGNSIGN");
  EXPECT_TRUE(kw::Logs().Contains(u"CGroupDyncInfoMgr::Add2DownloadQueue(20001)"));
  EXPECT_TRUE(kw::Logs().Contains(u"group[880001] is already in queue"));
  EXPECT_FALSE(kw::Logs().Contains(spacemsg::kSign)) << "the sign is masked in the URL log";

  // 200: stored and told to both callers of group A; then group B's download starts.
  ASSERT_TRUE(Answer(Answer::Ok(Reply({"up", "su"}, 5000, true))));
  EXPECT_EQ(chat->Calls(), std::vector<std::string>{"TRUE 20001 [up su] ba"});
  EXPECT_EQ(Feeds(kGroupA, GroupFeedCategory::All), "[up su]");
  ASSERT_EQ(net->Urls().size(), 2u);
  EXPECT_NE(LastUrl().find("gcode=880002&from=2&lmts=0"), std::string::npos) << LastUrl();

  // Error: the sink hears FALSE.
  ASSERT_TRUE(Answer(Answer::Error(KWHTTP_ERR_TIMEOUT)));
  EXPECT_EQ(other->Calls(), std::vector<std::string>{"FALSE 20002 null null"});
  EXPECT_EQ(kw::Logs().FindAll(2, u"GroupDync", u"CGroupDyncInfoMgr::OnError").size(), 1u);

  // 304: the next request sends the stored time, the sink hears TRUE with nothing, nothing changes.
  chat->ClearCalls();
  // The reply above had 5000 as its time and was stored with it, so this request sends lmts=5000
  // where the very first one sent 0.
  mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, chat.get());
  EXPECT_NE(LastUrl().find("lmts=5000"), std::string::npos) << LastUrl();
  const std::string before = kw::DumpKwData(StoredRecord(kGroupA).get());
  ASSERT_TRUE(Answer(Answer::Status(304)));
  EXPECT_EQ(chat->Calls(), std::vector<std::string>{"TRUE 20001 null null"});
  EXPECT_EQ(kw::DumpKwData(StoredRecord(kGroupA).get()), before);

  // 404, a body that is not JSON and an empty 200: nobody is told, nothing changes, the next one starts.
  for (const auto& answer : {Answer::Status(404), Answer::Ok("<html>"), Answer::Ok("")}) {
    chat->ClearCalls();
    mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, chat.get());
    // Queued behind the first group, so that a bad answer to the first can be seen not to block
    // the queue.
    mgr->UpdateGroupFeeds(kGroupB, kGroupFeedsFromChatFrame, other.get());
    const size_t started = net->Urls().size();
    ASSERT_TRUE(Answer(answer));
    EXPECT_TRUE(chat->Calls().empty());
    EXPECT_EQ(kw::DumpKwData(StoredRecord(kGroupA).get()), before);
    EXPECT_EQ(net->Urls().size(), started + 1) << "group B starts at once";
    // Ends the second group's download as well. The queue must be empty before the next round, or
    // that round's requests would join or wait behind a leftover one.
    ASSERT_TRUE(Answer(Answer::Status(404)));
  }

  // A download that cannot start is dropped unanswered, and the next one is tried.
  net->RefuseNextStarts(1);
  mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, chat.get());
  mgr->UpdateGroupFeeds(kGroupB, kGroupFeedsFromChatFrame, other.get());
  EXPECT_TRUE(kw::Logs().Find(2, u"GroupDync", u"[EXCEPTION] download file failed.URL[").has_value());
  EXPECT_EQ(net->PendingCount(), 1u);
  EXPECT_NE(LastUrl().find("gcode=880002"), std::string::npos);
}

// A download that cannot start is told to the caller, so the chat window's display check is not left
// waiting for an answer that never comes: the next check asks again.
TEST_F(GroupDyncInfoMgrTest, ADownloadThatCannotStartIsToldAndTheDisplayCheckAsksAgain) {
  // The real chat frame component is mapped here and not the fake, because the test is about how
  // its display check and the manager work together.
  kw::MapService(IGroupChatFrameDyncExtMgr::iid, CLSID_GroupChatFrameDyncExtMgr);
  ComPtr<IGroupChatFrameDyncExtMgr> chatFrame;
  ASSERT_TRUE(GetPlatformService(IGroupChatFrameDyncExtMgr::iid, chatFrame.put()));
  net->RefuseNextStarts(1);
  // The refused start comes back as E_FAIL through the check. The check must then forget that it
  // is waiting, or the next call would return S_FALSE as the third one does.
  EXPECT_EQ(chatFrame->CheckDyncDisplay(kGroupA, nullptr), E_FAIL);
  EXPECT_EQ(net->PendingCount(), 0u);
  EXPECT_EQ(chatFrame->CheckDyncDisplay(kGroupA, nullptr), S_OK);
  EXPECT_EQ(net->PendingCount(), 1u);
  EXPECT_EQ(chatFrame->CheckDyncDisplay(kGroupA, nullptr), S_FALSE) << "one check per group while it waits";
  // Queued behind a running download, a request is still to be answered.
  EXPECT_EQ(mgr->UpdateGroupFeeds(kGroupB, 1, nullptr), S_OK);
  // The 404 ends the first group's download and the queued one takes its place, so one download is
  // pending again.
  ASSERT_TRUE(Answer(Answer::Status(404)));
  EXPECT_EQ(net->PendingCount(), 1u);
}

TEST_F(GroupDyncInfoMgrTest, QueriesByCategoryAndCount) {
  EXPECT_EQ(Feeds(kGroupA, 0), "E_FAIL") << "no record";
  mgr->UpdateGroupFeeds(kGroupA, 1, nullptr);
  // Each type appears once, and its position gives its time: ca is third and has 1700000002, upn
  // is ninth and has 1700000008.
  ASSERT_TRUE(Answer(Answer::Ok(Reply({"up", "su", "ca", "cb", "cv", "im", "si", "ct", "upn", "cp", "ci", "cpn", "sd", "ja",
                                       "ba", "rb", "cu"}))));
  struct {
    DWORD category, max;
    const char* feeds;
    DWORD latest;
  } const rows[] = {
      {0, 0, "[up su ca cb cv im si ct upn cp ci cpn sd ja ba rb cu]", 1700000000},
      {0, 2, "[up su]", 1700000000},
      {1, 0, "[up upn cp ci cpn]", 1700000000},
      {1, 2, "[up upn]", 1700000000},
      {1, 99, "[up upn cp ci cpn]", 1700000000},
      {2, 0, "[su sd]", 1700000001},
      {3, 0, "[ca ja ba]", 1700000002},
      {4, 0, "[cb rb]", 1700000003},
      {5, 0, "[cv]", 1700000004},
      {6, 0, "[im]", 1700000005},
      {7, 0, "[si]", 1700000006},
      {8, 0, "[ct cu]", 1700000007},
      {9, 0, "[]", 0},
      {0xFFFFFFFF, 0, "[]", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.category) + " max " + std::to_string(r.max));
    // A max of 0 means no limit. Otherwise the limit counts matching feeds and not positions:
    // category 1 with max 2 gives up and upn, though upn stands ninth in the list. A category that
    // is not known gives an empty list and no error.
    EXPECT_EQ(Feeds(kGroupA, r.category, r.max), r.feeds);
    DWORD latest = 99;
    // The time is that of the first matching feed in the order of the reply, not the largest one:
    // category 2 holds su at 1700000001 and sd at 1700000012 and gives 1700000001. The start value
    // 99 shows that a result of 0 was really written.
    EXPECT_EQ(mgr->GetLatestFeedTime(kGroupA, r.category, &latest), S_OK);
    EXPECT_EQ(latest, r.latest);
  }
  DWORD latest = 99;
  EXPECT_EQ(mgr->GetLatestFeedTime(0, 0, &latest), E_FAIL);
  EXPECT_EQ(mgr->GetLatestFeedTime(kGroupA, 0, nullptr), E_FAIL);
  EXPECT_EQ(mgr->GetGroupFeeds(kGroupA, 0, nullptr, 0), E_FAIL);
  // A record without feeds: no list, but a latest time of 0.
  ComPtr<IKwData> none;
  // Makes the record for the second group, as in the read state test. Without a record
  // GetLatestFeedTime would have nothing to answer from; with an empty one it gives S_OK and 0.
  mgr->GetLatestTextFeed(kGroupB, none.put());
  EXPECT_EQ(Feeds(kGroupB, 0), "E_FAIL");
  EXPECT_EQ(mgr->GetLatestFeedTime(kGroupB, 0, &latest), S_OK);
  EXPECT_EQ(latest, 0u);
}

TEST_F(GroupDyncInfoMgrTest, LatestTextFeedStaysUntilTaken) {
  ComPtr<IKwData> feed;
  EXPECT_EQ(mgr->GetLatestTextFeed(kGroupA, nullptr), E_INVALIDARG);
  mgr->UpdateGroupFeeds(kGroupA, 1, nullptr);
  ASSERT_TRUE(Answer(Answer::Ok(Reply({"up"}, 1, true))));
  // A later reply without one keeps it, and replaces the list and the time.
  mgr->UpdateGroupFeeds(kGroupA, 1, nullptr);
  // Carries time 2 and no latest text feed. The list and the time are overwritten by each reply,
  // while the text feed is touched only when a reply brings one.
  ASSERT_TRUE(Answer(Answer::Ok(Reply({"su", "sd"}, 2))));
  EXPECT_EQ(Feeds(kGroupA, 0), "[su sd]");
  DWORD lastModify = 0;
  StoredRecord(kGroupA)->GetDWord(u"dwLastModifyTS", &lastModify);
  EXPECT_EQ(lastModify, 2u);
  ASSERT_EQ(mgr->GetLatestTextFeed(kGroupA, feed.put()), S_OK);
  ASSERT_TRUE(feed);
  EXPECT_EQ(Util::Data::GetKwDataStr(feed.get(), u"title"), u"Picnic");
  // Emptied first, so that the checks after the next call see what that call returned and not the
  // earlier feed.
  feed = nullptr;
  ASSERT_EQ(mgr->GetLatestTextFeed(kGroupA, feed.put()), S_OK) << "still there";
  // Reading does not use the feed up; this call is what removes it, and the read after it fails
  // and leaves the out pointer null.
  EXPECT_EQ(mgr->ClearLatestTextFeed(kGroupA), S_OK);
  feed = nullptr;
  EXPECT_TRUE(FAILED(mgr->GetLatestTextFeed(kGroupA, feed.put())));
  EXPECT_FALSE(feed);
}

TEST_F(GroupDyncInfoMgrTest, EverythingStaysAcrossANewStart) {
  ASSERT_EQ(Push(kDyncXml), S_OK);
  mgr->UpdateGroupFeeds(kGroupA, 1, nullptr);
  ASSERT_TRUE(Answer(Answer::Ok(Reply({"up", "ca"}, 4242, true))));
  // From here on the manager, the transport and the recorder are new, so what the checks below
  // find can only have come from the stored record. That includes the 4242 in the next URL.
  StartClient();
  BOOL update = FALSE;
  EXPECT_EQ(mgr->IsGroupUpdateDyncInfo(kGroupA, &update), S_OK);
  EXPECT_TRUE(update);
  EXPECT_EQ(Feeds(kGroupA, 3), "[ca]");
  ComPtr<IKwData> feed;
  EXPECT_EQ(mgr->GetLatestTextFeed(kGroupA, feed.put()), S_OK);
  EXPECT_TRUE(feed);
  mgr->UpdateGroupFeeds(kGroupA, 1, nullptr);
  EXPECT_NE(LastUrl().find("lmts=4242"), std::string::npos) << LastUrl();
}

// A sink that asks for another group from inside its answer gets its own group's feeds, and the
// other group's download starts for that group.
TEST_F(GroupDyncInfoMgrTest, SinkAskingAgainGetsItsOwnGroup) {
  auto first = kw::MakeObject<FeedsSink>();
  auto second = kw::MakeObject<FeedsSink>();
  // Runs inside the manager's call to the sink, while the reply to the first group is still being
  // handled. A manager that used its current queue entry after this call could mix up the two
  // groups.
  first->onReply = [&] {
    mgr->UpdateGroupFeeds(kGroupB, kGroupFeedsFromChatFrame, second.get());
    // This counts as a new request and not as one joining the finished download, which is why a
    // third URL appears at the end. The null sink keeps the callback from being run again by that
    // download.
    mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, nullptr);  // its own group anew
  };
  mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, first.get());
  ASSERT_TRUE(Answer(Answer::Ok(Reply({"up"}))));
  EXPECT_EQ(first->Calls(), std::vector<std::string>{"TRUE 20001 [up] null"});
  ASSERT_EQ(net->Urls().size(), 2u);
  EXPECT_NE(LastUrl().find("gcode=880002"), std::string::npos) << LastUrl();
  // Two feeds of another type, so a reply stored under the wrong group would show in the lists
  // compared below.
  ASSERT_TRUE(Answer(Answer::Ok(Reply({"cv", "cv"}))));
  EXPECT_EQ(second->Calls(), std::vector<std::string>{"TRUE 20002 [cv cv] null"});
  EXPECT_EQ(Feeds(kGroupA, 0), "[up]");
  EXPECT_EQ(Feeds(kGroupB, 0), "[cv cv]");
  ASSERT_EQ(net->Urls().size(), 3u);
  EXPECT_NE(LastUrl().find("gcode=880001"), std::string::npos) << LastUrl();
}

// A chat window that asks while a tip card's request for the group is loading still gets its answer.
TEST_F(GroupDyncInfoMgrTest, QueuedRequestAnswersEveryCaller) {
  auto chat = kw::MakeObject<FeedsSink>();
  auto second = kw::MakeObject<FeedsSink>();
  // A request without a sink holds the running download. The two sinks that join it later must
  // both be told from the one reply.
  mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromTips, nullptr);
  mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, chat.get());
  mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, second.get());
  ASSERT_TRUE(Answer(Answer::Ok(Reply({"upn"}))));
  EXPECT_EQ(chat->Calls(), std::vector<std::string>{"TRUE 20001 [upn] null"});
  EXPECT_EQ(second->Calls(), std::vector<std::string>{"TRUE 20001 [upn] null"});
  EXPECT_EQ(net->Urls().size(), 1u);
}

TEST_F(GroupDyncInfoMgrTest, QueuedSinksAreNotToldWhenTheManagerGoes) {
  auto chat = kw::MakeObject<FeedsSink>();
  {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_GroupDyncInfoMgr, IClassFactory::iid, factory.put_void()), S_OK);
    ComPtr<IGroupDyncInfoMgr> own;
    ASSERT_EQ(factory->CreateInstance(nullptr, IGroupDyncInfoMgr::iid, own.put_void()), S_OK);
    // Connected by hand, since this instance is not one of the started components; it needs its
    // store before it can take requests.
    own.query<IPlatformComponentEx>()->Connect();
    own->UpdateGroupFeeds(kGroupA, 2, chat.get());
    // When the block ends, one download is running and another is queued, both with the same sink.
    // Neither may call it afterwards.
    own->UpdateGroupFeeds(kGroupB, 2, chat.get());
  }
  // The result is not checked, because the download may already have gone with its manager.
  Answer(Answer::Ok(Reply({"up"})));
  EXPECT_TRUE(chat->Calls().empty());
}

// Reply n of a burst: last-modified time n, five feeds and a latest text feed, all of time n.
std::string VersionedReply(int n) {
  const std::string t = std::to_string(n);
  std::string f;
  for (int i = 0; i < 5; ++i) f += std::string(i ? "," : "") + R"({"t":"up","d":{"u":10001,"d":10001,"ct":)" + t + "}}";
  return R"({"c":0,"t":)" + t + R"(,"f":[)" + f + R"(],"lt":{"t":"ba","d":{"u":10001,"t":"Picnic","ct":)" + t + "}}}";
}

// The reply the stored feeds of a record came from; -1 when the time, the list and the latest feed
// are not all of one reply, 0 when nothing is stored.
int StoredFeedsVersion(IKwData* record) {
  if (!record) return 0;
  DWORD stamp = 0;
  const bool hasStamp = SUCCEEDED(record->GetDWord(u"dwLastModifyTS", &stamp));
  ComPtr<IKwArray> feeds;
  ComPtr<IKwData> latest;
  record->GetArray(u"FeedsArray", feeds.put());
  record->GetData(u"dataTextFeed", latest.put());
  if (!hasStamp && !feeds && !latest) return 0;
  if (!hasStamp || !feeds || !latest) return -1;
  long count = 0;
  feeds->GetCount(&count);
  // Must match the number of feeds that VersionedReply writes.
  if (count != 5) return -1;
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> feed;
    DWORD time = 0;
    if (FAILED(feeds->GetData(i, feed.put())) || !feed || FAILED(feed->GetDWord(u"timestamp", &time)) || time != stamp)
      return -1;
  }
  DWORD latestTime = 0;
  if (FAILED(latest->GetDWord(u"timestamp", &latestTime)) || latestTime != stamp) return -1;
  return static_cast<int>(stamp);
}

// A feeds reply is stored whole: a process killed during a burst of replies leaves the last
// acknowledged one (or the next), never the time of one over the list of another.
TEST_F(GroupDyncInfoMgrTest, AKilledBurstOfFeedsRepliesLeavesOneWholeReply) {
  killtest::MemoryFiles memory;
  // The directory made by SetUp is given up here for a scratch one, so the client using it has to
  // be shut down before its files are removed.
  mgr = nullptr;
  kw::ResetPlatform();
  std::filesystem::remove_all(root);
  root = killtest::MemoryFiles::Scratch("tessel-dync-kill");  // TearDown removes it
  ASSERT_FALSE(root.empty());
  // The fixed seed makes the generator give the same sequence on each run.
  std::mt19937 random(3120);
  killtest::Tally tally;
  for (int round = 0; round < 25; ++round) {
    mgr = nullptr;
    kw::ResetPlatform();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    ASSERT_FALSE(kw::test::LimitStoreDatabasePages(kSelf, 0)) << "no store may be open across the fork";
    const int acked = killtest::KillDuringBurst(
        [&](const killtest::Ack& ack) {
          // The client is started inside the burst, in the process that will be killed, so the
          // parent holds no open store when it forks.
          StartClient();
          // The loop has no end of its own; the kill stops it.
          for (int n = 1;; ++n) {
            mgr->UpdateGroupFeeds(kGroupA, 1, nullptr);
            Answer(Answer::Ok(VersionedReply(n)));
            // Acknowledged after Answer has run the loop until quiet, so reply n has been handled
            // in full by then and must be found after the kill.
            ack(n);
          }
        },
        random, 40000);
    ASSERT_GT(acked, 0);
    // The parent starts a client over the files the killed process left, as a user would after a
    // crash.
    StartClient();
    const int stored = StoredFeedsVersion(StoredRecord(kGroupA).get());
    ++tally.rounds;
    tally.updates += acked;
    // The kill can fall between storing a reply and acknowledging it, so a newer one is accepted.
    // With 7 acknowledged, a stored 7 or 8 passes, 6 or nothing counts as lost, and -1 counts as
    // torn.
    if (stored < 0) ++tally.torn;
    else if (stored < acked) ++tally.lost;
  }
  killtest::PrintTally("feeds", tally);
  EXPECT_EQ(tally.torn, 0);
  EXPECT_EQ(tally.lost, 0);
}

// Whether a line of exactly this text was written at this level under the manager's tag.
bool Line(int level, std::u16string_view text) {
  // The search narrows the lines down, and the comparison then demands the whole text, so a longer
  // line that merely contains it does not pass.
  for (const auto& e : kw::Logs().FindAll(level, u"GroupDync", text))
    if (e.text.View() == text) return true;
  return false;
}

// Each step of a push and of the feeds road writes its line; group lines name the group's code,
// the queueing line its uin.
TEST_F(GroupDyncInfoMgrTest, EveryStepWritesItsLine) {
  kw::Logs().Clear();
  kw::Perfs().Clear();
  ASSERT_EQ(Push(kDyncXml), S_OK);
  EXPECT_TRUE(Line(3, u"parse xml succeed"));
  EXPECT_TRUE(Line(3, u"UpdateGroupDyncInfo group[880001]"));
  const auto scope = kw::Perfs().Find(u"*.ExtPt-CallExten<OnGroupDyncInfoUpdate(dwGroupUin, 0)>.Begin");
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->level, 2);
  ASSERT_EQ(mgr->SetGroupDyncInfoRead(kGroupA), S_OK);
  DWORD read = 0;
  // The read time comes from the clock, so it is taken from the record to build the line that is
  // expected.
  StoredRecord(kGroupA)->GetDWord(u"dwReadTS", &read);
  EXPECT_TRUE(Line(3, Util::Convert::Utf8ToWS("Group[880001] SetDyncInfoRead: ReadTS=" + std::to_string(read)).View()));

  auto sink = kw::MakeObject<FeedsSink>();
  // The steps depend on their order: the first leaves a download running, and the second answers
  // it. The later two make their own request and end it, so each begins with an empty queue.
  const struct {
    const char* step;
    std::function<void()> run;
    std::vector<std::pair<int, std::u16string>> lines;
  } steps[] = {
      {"request",
       [&] { mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, sink.get()); },
       {{3, u"UpdateGroupFeeds(880001)"},
        {3, u"CGroupDyncInfoMgr::Add2DownloadQueue(20001)"},
        {3, u"CGroupDyncInfoMgr::CheckDownloadQueue"}}},
      {"200",
       [&] { Answer(Answer::Ok(Reply({"up"}))); },
       {{3, u"CGroupDyncInfoMgr::OnDownloadComplete - GroupCode[880001], status[200]"},
        {3, u"Parse JSON feeds succuss!"},
        {3, u"save group feeds ok!"},
        {3, u"call back sink OnUpdateReply(succ)"},
        {3, u"Download queue is empty"}}},
      {"304",
       [&] {
         mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, sink.get());
         Answer(Answer::Status(304));
       },
       {{3, u"CGroupDyncInfoMgr::OnDownloadComplete - GroupCode[880001], status[304]"},
        {3, u"SERVER FEED IS NOT MODIFIED"},
        {3, u"call back sink OnUpdateReply(succ) at 304"}}},
      {"error",
       [&] {
         mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, sink.get());
         Answer(Answer::Error(KWHTTP_ERR_TIMEOUT));
       },
       {{3, u"call back sink OnUpdateReply(fail)"}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    // Cleared before each step and not after it, so the lines of the last step are still there for
    // the checks that follow the loop.
    kw::Logs().Clear();
    step.run();
    for (const auto& [level, text] : step.lines) EXPECT_TRUE(Line(level, text)) << Util::Convert::WSToUtf8(text);
  }
  const auto error = kw::Logs().Find(2, u"GroupDync", u"[EXCEPTION] ");
  ASSERT_TRUE(error);
  EXPECT_NE(error->text.View().find(u"CGroupDyncInfoMgr::OnError"), std::u16string_view::npos);
  EXPECT_NE(error->text.View().find(u"880001"), std::u16string_view::npos) << "the group's code";
  // The sink was handed over in three requests and has one answer for each: the list from the 200,
  // nothing new from the 304, and the failure.
  EXPECT_EQ(sink->Calls(), (std::vector<std::string>{"TRUE 20001 [up] null", "TRUE 20001 null null",
                                                     "FALSE 20001 null null"}));
}

TEST_F(GroupDyncInfoMgrTest, ContentNeedsAnOutAndARecord) {
  BSTR content = nullptr;
  EXPECT_EQ(mgr->GetDyncInfoContent(kGroupA, nullptr), E_FAIL);
  EXPECT_EQ(mgr->GetDyncInfoContent(kGroupA, &content), E_FAIL) << "never pushed";
  EXPECT_EQ(content, nullptr);
}

TEST_F(GroupDyncInfoMgrTest, ConnectFailsWithoutTheStoreService) {
  // Replaces the store service after the fixture's manager has connected, so the failure is tried
  // on a new instance made below.
  kw::MapService(IKwUserDataStore::iid, [](REFIID, void** ppv) {
    *ppv = nullptr;
    return E_FAIL;
  });
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_GroupDyncInfoMgr, IClassFactory::iid, factory.put_void()), S_OK);
  ComPtr<IPlatformComponentEx> made;
  ASSERT_EQ(factory->CreateInstance(nullptr, IPlatformComponentEx::iid, made.put_void()), S_OK);
  EXPECT_EQ(made->Connect(), E_FAIL);
}

// A request that waited behind another download and then cannot start is not dropped unheard: its
// callers were told it was under way, so they hear it failed. One refused at once is told by the
// result alone.
TEST_F(GroupDyncInfoMgrTest, AWaitingRequestThatCannotStartIsToldItFailed) {
  auto first = kw::MakeObject<FeedsSink>();
  auto waiting = kw::MakeObject<FeedsSink>();
  auto joined = kw::MakeObject<FeedsSink>();
  ASSERT_EQ(mgr->UpdateGroupFeeds(kGroupA, kGroupFeedsFromChatFrame, first.get()), S_OK);
  ASSERT_EQ(mgr->UpdateGroupFeeds(kGroupB, kGroupFeedsFromChatFrame, waiting.get()), S_OK) << "queued";
  ASSERT_EQ(mgr->UpdateGroupFeeds(kGroupB, kGroupFeedsFromTips, joined.get()), S_OK);
  // Set after the first group's download is running, so that the refusal falls on the start of the
  // waiting one.
  net->RefuseNextStarts(1);
  kw::Logs().Clear();
  // Ending the first download makes the manager try the second group, and that start is refused.
  // Both sinks that had joined this request hear FALSE, whichever origin they asked from.
  ASSERT_TRUE(Answer(Answer::Status(404)));
  EXPECT_TRUE(first->Calls().empty()) << "a 404 tells nobody";
  EXPECT_EQ(waiting->Calls(), std::vector<std::string>{"FALSE 20002 null null"});
  EXPECT_EQ(joined->Calls(), std::vector<std::string>{"FALSE 20002 null null"});
  EXPECT_TRUE(kw::Logs().Find(2, u"GroupDync", u"[EXCEPTION] download file failed.URL[").has_value());
  EXPECT_TRUE(Line(3, u"call back sink OnUpdateReply(fail)"));
  EXPECT_EQ(net->PendingCount(), 0u);

  // Refused at once: the result says so and the sink is not told as well.
  auto direct = kw::MakeObject<FeedsSink>();
  net->RefuseNextStarts(1);
  // Nothing else is running, so the start is tried within this call and its failure can be
  // returned. Telling the sink as well would report one failure twice.
  EXPECT_EQ(mgr->UpdateGroupFeeds(kGroupB, kGroupFeedsFromChatFrame, direct.get()), E_FAIL);
  EXPECT_TRUE(direct->Calls().empty());
  // And the next request is made as usual.
  EXPECT_EQ(mgr->UpdateGroupFeeds(kGroupB, kGroupFeedsFromChatFrame, direct.get()), S_OK);
  EXPECT_EQ(net->PendingCount(), 1u);
}

}  // namespace

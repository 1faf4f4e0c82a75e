/*
 * Drives the campus member-info manager through a scripted HTTP transport and a fixed clock, so a
 * test decides when a download ends and with what answer. SetUp installs one campus group and one
 * group not marked as campus, registers a listener for the update event and connects the manager.
 * A test asks for a member through Get, ends the pending download through Answer, then checks the
 * request headers, the stored record, the listener's calls and the manager's queue. The transport,
 * listener and manager are shared fixture state, and tests with a case table rebuild them for a
 * fresh start.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CampusGroup/CampusGroupUserInfoMgr.h"
#include "Frame/DllExports.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/CampusUrl.h"
#include "kw/services/UserStores.h"

namespace {

using kw::ComPtr;
using Answer = kw::http::ScriptedTransport::Answer;

constexpr DWORD kSelf = 20002;
constexpr DWORD kGroup = 700001;
constexpr DWORD kCode = 123456;
constexpr DWORD kMember = 10001;
constexpr DWORD kNow = 1700000000;

// Parses into a single KwArrayTitleInfo entry with nType 3, dwTimeSeq 1 and strContent "T"; tips
// and url are absent here and come out as empty texts in the record.
const std::string kDoc = R"(<r><response result="ok"/><cdata type="3" timeseq="1"><content>T</content></cdata></r>)";

class Listener : public kw::HostObject<ICampusGroupUserInfoEvt> {
 public:
  HRESULT OnCampusGroupUserInfoUpdate(DWORD groupId, DWORD uin, IKwData*) override {
    calls.push_back(std::to_string(groupId) + " " + std::to_string(uin));
    // Asks from inside the manager's own notification, before the completion has returned. Every
    // event asks again, so a test that answers the second download too would get a third request.
    if (reenter) {
      ComPtr<IKwData> record;
      reenter->GetUserInfo(kGroup, reenterUin, record.put(), reenterForced);
    }
    return S_OK;
  }
  HRESULT OnCampusGroupUserAlbumUpdate(DWORD, DWORD, IKwData*) override { return S_OK; }
  HRESULT OnCampusGroupUserHeadUpdate(DWORD, DWORD, IKwData*) override { return S_OK; }
  HRESULT OnCampusGroupUserCardInfoIEUpdate(DWORD, DWORD, IKwData*) override { return S_OK; }
  std::vector<std::string> calls;
  CKwCampusGroupUserInfoMgr* reenter = nullptr;
  DWORD reenterUin = kMember + 1;
  BOOL reenterForced = FALSE;
};

class CampusUserInfoMgr : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // Class creation goes to the module's own DllGetClassObject, so platform code that creates
    // these classes by id gets the real ones.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::WorldBuilder().Account(kSelf).Keys(u"SIGN32", u"CK").Group(kGroup, kCode).Campus().Group(800001, 223456).Install();
    kw::MapUserStoreServices(kSelf);
    kw::Clock::SetUtcSeconds(kNow);
    kw::SetClientVersion(2, 5);
    kw::SetBundleString(u"platform:CampusGroup_MD5", u"TESTSIG");
    kw::SetBundleString(u"platform:CampusGroup_KEY", u"TESTKEY");
    // The two numbers are the group's code and the member, not the group id: 123456/10001 for
    // kGroup and kMember.
    kw::SetBundleString(u"platform:CampusGroup_UserInfo_Server", u"https://campus.test/info/%lu/%lu");
    net = std::make_shared<kw::http::ScriptedTransport>();
    kw::http::SetTransport(net);
    listener = kw::MakeObject<Listener>();
    kw::GetHostCore()->RegisterSink(ICampusGroupUserInfoEvt::iid, GUID_NULL, nullptr, listener.get());
    mgr = kw::MakeObject<CKwCampusGroupUserInfoMgr>();
    ASSERT_EQ(mgr->Connect(), S_OK);
  }
  void TearDown() override {
    // The manager goes before the platform it is connected to. The case-table tests call TearDown
    // and SetUp themselves, so both must stand being run more than once per test.
    mgr.reset();
    kw::ResetPlatform();
  }

  HRESULT Get(DWORD uin, BOOL force = FALSE, ComPtr<IKwData>* out = nullptr) {
    ComPtr<IKwData> record;
    const HRESULT hr = mgr->GetUserInfo(kGroup, uin, record.put(), force);
    // Handed over on failure too, because a failing call may still give out the stored record.
    if (out) *out = record;
    return hr;
  }
  // Reads the store directly, past the manager, so a test can plant a record or see what a
  // download wrote. The store name spells out kGroup and must change with it. Without `create`, a
  // member with no record gives an empty pointer.
  ComPtr<IKwData> Record(DWORD uin, bool create = false) {
    ComPtr<IKwUserDataStore> service;
    kw::CreateUserDataStoreService(kSelf, IKwUserDataStore::iid, service.put_void());
    ComPtr<IKwDataStore> store;
    service->OpenStore(u"CampusGroup", u"Group700001", store.put());
    ComPtr<IKwData> record;
    if (create) store->GetOrCreateRecord(uin, record.put());
    else store->GetRecord(uin, record.put());
    return record;
  }
  std::string Header(size_t index, const std::string& name) {
    for (const auto& [n, v] : net->Requests().at(index).request.items)
      if (n == name) return v;
    // Keeps a missing header apart from one sent with an empty value.
    return "<none>";
  }
  // Inside the fixture this method hides the alias of the same name, so the type has to be written
  // ::Answer here and in the tests. Running the scheduler before returning lets the completion and
  // the start of the next download happen before the caller checks anything.
  bool Answer(::Answer a) {
    const bool ok = net->Respond(std::move(a));
    kw::Scheduler::RunUntilQuiet();
    return ok;
  }
  // The "Result: 1" header is what makes a good body count as new data; the same body without it
  // is not announced.
  static ::Answer Doc(const std::string& body = kDoc) { return ::Answer::Ok(body, {{"Result", "1"}}); }

  std::shared_ptr<kw::http::ScriptedTransport> net;
  ComPtr<Listener> listener;
  ComPtr<CKwCampusGroupUserInfoMgr> mgr;
};

TEST_F(CampusUserInfoMgr, MissingRecordIsFetchedAndAnnounced) {
  ComPtr<IKwData> record;
  // A member without a record is still S_OK: the pointer stays empty and the data comes later
  // through the event.
  EXPECT_EQ(Get(kMember, FALSE, &record), S_OK);
  EXPECT_FALSE(record);
  ASSERT_EQ(net->Requests().size(), 1u);
  EXPECT_EQ(net->Urls()[0].rfind("https://campus.test/info/123456/10001/?", 0), 0u);
  EXPECT_EQ(Header(0, "Servertime"), "0");
  // The key is the unsigned base text and the time, enciphered; the version is major * 100 + minor.
  const std::string key = Header(0, "Key");
  EXPECT_EQ(Util::Convert::WSToUtf8(kw::SymmetryDecryStr(Util::Convert::Utf8ToWS(key.c_str()), u"TESTKEY").View()),
            "https://campus.test/info/123456/10001/1700000000");
  EXPECT_EQ(Header(0, "Mxver"), "205");
  std::vector<std::string> names;
  for (const auto& item : net->Requests()[0].request.items) names.push_back(item.first);
  // Compares the whole list, so an added, missing or reordered header fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"Key", "Mxver", "Servertime"}));
  ASSERT_TRUE(Answer(Doc()));
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"700001 10001"}));
  // Neither time nor the valid span is in the document: the manager sets both times to the current
  // clock and the span to 86400.
  EXPECT_EQ(kw::DumpKwData(Record(kMember).get()),
            "{@dwMaxValidTime:86400, dwUserInfoLastUpdateTime:1700000000, KwArrayPhotoInfo:[], KwArrayTitleInfo:"
            "[{nType:3, dwTimeSeq:1, strContent:\"T\", strTips:\"\", strUrl:\"\"}], dwUserInfoLastFetchTime:1700000000}");
  EXPECT_TRUE(mgr->Queue().empty());
}

TEST_F(CampusUserInfoMgr, BadArgumentsAndOtherGroups) {
  EXPECT_EQ(mgr->GetUserInfo(kGroup, kMember, nullptr, FALSE), E_FAIL);
  ComPtr<IKwData> record;
  EXPECT_EQ(mgr->GetUserInfo(800001, kMember, record.put(), FALSE), E_FAIL);
  EXPECT_TRUE(net->Requests().empty());
  // A campus group whose code is not known yet: the stored record is handed out, nothing is asked.
  Record(kMember, true)->SetStr(u"kept", u"1");
  // Installed over the first world without a platform reset, so the record stored just before is
  // still there to be handed out.
  ASSERT_TRUE(kw::WorldBuilder().Account(kSelf).Keys(u"SIGN32", u"CK").Group(kGroup, kCode).Campus().CodeUnknown()
                  .Install());
  EXPECT_EQ(Get(kMember, TRUE, &record), E_FAIL);
  EXPECT_TRUE(record);
  EXPECT_TRUE(net->Requests().empty());
  EXPECT_TRUE(mgr->Queue().empty());
}

TEST_F(CampusUserInfoMgr, QueueDeduplicatesAndRunsInOrder) {
  Get(kMember);
  Get(kMember);
  Get(kMember + 1);
  Get(kMember + 1);
  // The member being downloaded stays in the queue until its answer, so four calls leave two
  // entries but only one request.
  EXPECT_EQ(mgr->Queue().size(), 2u);
  EXPECT_EQ(net->Requests().size(), 1u);
  ASSERT_TRUE(Answer(Doc()));
  ASSERT_EQ(net->Requests().size(), 2u);
  EXPECT_NE(net->Urls()[1].find("/10002/?"), std::string::npos);
}

TEST_F(CampusUserInfoMgr, ExpiryBoundaryAndLargeSpan) {
  struct Case {
    DWORD now, maxAge;
    // The age is now minus 1000, and it expires on reaching the span: 86399 is fresh, 86400 is
    // not. In the last case the age is 4000, but 1000 + 0xFFFFFFF0 wraps to 984 in 32 bits, so
    // comparing now with that sum would wrongly download.
    bool downloads;
  } cases[] = {{87399, 86400, false}, {87400, 86400, true}, {5000, 0xFFFFFFF0u, false}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    ComPtr<IKwData> stored = Record(kMember, true);
    stored->SetDWord(u"dwUserInfoLastFetchTime", 1000);
    stored->SetDWord(u"@dwMaxValidTime", c.maxAge);
    stored->SetDWord(u"dwUserInfoLastUpdateTime", 42);
    kw::Clock::SetUtcSeconds(c.now);
    ComPtr<IKwData> record;
    EXPECT_EQ(Get(kMember, FALSE, &record), S_OK);
    EXPECT_TRUE(record);
    EXPECT_EQ(net->Requests().size(), c.downloads ? 1u : 0u) << c.now;
    // The header carries the stored update time, not the fetch time of 1000.
    if (c.downloads) { EXPECT_EQ(Header(0, "Servertime"), "42"); }
  }
}

TEST_F(CampusUserInfoMgr, ForcedAndNewSessionRequests) {
  ComPtr<IKwData> stored = Record(kMember, true);
  stored->SetDWord(u"dwUserInfoLastFetchTime", kNow);
  stored->SetDWord(u"dwUserInfoLastUpdateTime", 42);
  // No "@dwMaxValidTime" in a new session: expired, sent with the stored stamp.
  ComPtr<IKwData> record;
  EXPECT_EQ(Get(kMember, FALSE, &record), S_OK);
  EXPECT_TRUE(record);
  EXPECT_EQ(Header(0, "Servertime"), "42");
  // Ends the first download without new data; until then the forced request could not start.
  Answer(::Answer::Ok("", {{"Result", "0"}}));
  EXPECT_TRUE(listener->calls.empty());
  EXPECT_EQ(Get(kMember, TRUE, &record), S_OK);
  EXPECT_TRUE(record);
  ASSERT_EQ(net->Requests().size(), 2u);
  // A forced request sends 0 in place of the stored 42, though the old record is still handed out.
  EXPECT_EQ(Header(1, "Servertime"), "0");
}

TEST_F(CampusUserInfoMgr, CompletionCodes) {
  struct Case {
    ::Answer answer;
    // Any 200 or 304 answer sets the fetch time, even with an unusable body; a 500 or a transport
    // error does not. Only a usable body with "Result: 1" is announced.
    bool fetchTimeSet, announced;
  } cases[] = {
      {Doc(), true, true},
      {::Answer::Ok(kDoc, {{"Result", "2"}}), true, false},
      {::Answer::Ok(kDoc), true, false},
      {::Answer::Status(304), true, false},
      {::Answer::Status(500), false, false},
      {::Answer::Error(), false, false},
      {Doc("<r><mx>99</mx></r>"), true, false},
      {Doc("not xml"), true, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A new member for each case, so a fetch time left by an earlier case cannot be mistaken for
    // this one's.
    const DWORD uin = kMember + 10 + static_cast<DWORD>(i);
    Get(uin);
    ASSERT_TRUE(Answer(cases[i].answer)) << i;
    ComPtr<IKwData> record = Record(uin);
    DWORD fetched = 0;
    if (record) record->GetDWord(u"dwUserInfoLastFetchTime", &fetched);
    EXPECT_EQ(fetched != 0, cases[i].fetchTimeSet) << i;
    EXPECT_EQ(listener->calls.size(), cases[i].announced ? 1u : 0u) << i;
    listener->calls.clear();
    EXPECT_TRUE(mgr->Queue().empty()) << i;
  }
}

TEST_F(CampusUserInfoMgr, DownloadThatCannotStartIsDropped) {
  // The refused entry must leave the queue at once, or the next member would wait behind it for an
  // answer that never comes.
  net->RefuseNextStarts(1);
  Get(kMember);
  EXPECT_TRUE(mgr->Queue().empty());
  Get(kMember + 1);
  EXPECT_EQ(net->PendingCount(), 1u);
}

// The finished request has left the queue when the listeners run: a request from inside the event,
// also a forced one for the same member, is queued and downloaded, not merged into the finished one.
TEST_F(CampusUserInfoMgr, ListenerMayAskAgainInsideTheEvent) {
  struct Case {
    const char* what;
    DWORD uin;
    BOOL forced;
  } cases[] = {
      {"another member", kMember + 1, FALSE},
      {"the same member, forced", kMember, TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    listener->reenter = mgr.get();
    listener->reenterUin = c.uin;
    listener->reenterForced = c.forced;
    Get(kMember);
    ASSERT_TRUE(Answer(Doc()));
    ASSERT_EQ(net->Requests().size(), 2u);
    EXPECT_NE(net->Urls()[1].find("/" + std::to_string(c.uin) + "/?"), std::string::npos);
    // Zero for both cases: the other member has no record, and the forced request ignores the
    // stamp just stored for the same one.
    EXPECT_EQ(Header(1, "Servertime"), "0");
    EXPECT_EQ(net->PendingCount(), 1u) << "one download at a time";
    ASSERT_EQ(mgr->Queue().size(), 1u);
    EXPECT_EQ(mgr->Queue()[0].dwUin, c.uin);
  }
}

TEST_F(CampusUserInfoMgr, LateCompletionAfterReconnectIsNotTheNewHeads) {
  // The download for 10001 outlives the disconnect. Its answer must not be taken for 10002, the
  // new head of the queue, but its end must still let 10002 start.
  Get(kMember);
  mgr->Disconnect();
  mgr->Connect();
  Get(kMember + 1);
  EXPECT_EQ(net->Requests().size(), 1u);  // waits for the old download to end
  ASSERT_TRUE(Answer(Doc()));
  EXPECT_TRUE(listener->calls.empty());
  EXPECT_FALSE(Record(kMember + 1));
  ASSERT_EQ(net->Requests().size(), 2u);
  EXPECT_NE(net->Urls()[1].find("/10002/?"), std::string::npos);
}

// An interface the manager does not serve is no error: callers have to test the pointer, not the
// result.
TEST_F(CampusUserInfoMgr, SinkForOtherInterfacesIsSuccessWithNothing) {
  ComPtr<IUnknown> sink;
  EXPECT_EQ(mgr->GetSink(ICampusGroupUserInfoMgr::iid, 0, 0, sink.put()), S_OK);
  EXPECT_FALSE(sink);
  EXPECT_EQ(mgr->GetSink(IKwSYSReceiver::iid, 0, 0, sink.put()), S_OK);
  EXPECT_TRUE(sink);
}

}  // namespace

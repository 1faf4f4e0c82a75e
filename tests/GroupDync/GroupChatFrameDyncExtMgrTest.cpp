// The chat-frame feed extension manager: the read times, one display check per group and online
// period, the reply decisions, and the latest-feed element it makes for the chat window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "GroupDync/GroupChatFrameDyncExtMgr.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/ContactStatusEvt.h"
#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Platform.h"
#include "kw/services/UserStores.h"
#include "kw/vu/VuElementExt.h"
#include "kw/vu/VuHost.h"
#include "support/ServiceFakes.h"

namespace {

using kw::ComPtr;

// The own account; the status test sends events for this uin and for another one.
constexpr DWORD kSelf = 10000;
// The number passed as groupUin in these tests, not the 880001 which the world gives the same
// group.
constexpr DWORD kGroup = 20001;

// Records the feeds requests and keeps their sinks, so that a test can answer them.
class FeedsRequestRecorder : public kw::HostObject<IGroupDyncInfoMgr> {
 public:
  // Only UpdateGroupFeeds does anything here; the other methods answer E_NOTIMPL, so the manager
  // under test can get nothing out of them.
  HRESULT IsGroupUpdateDyncInfo(DWORD, BOOL*) override { return E_NOTIMPL; }
  HRESULT SetGroupDyncInfoRead(DWORD) override { return E_NOTIMPL; }
  HRESULT GetDyncInfoContent(DWORD, BSTR*) override { return E_NOTIMPL; }
  // Nothing is answered from here: the sink is kept with a reference and the test replies through
  // it later. The request is recorded before the result is returned, so refused requests are in
  // the list too.
  HRESULT UpdateGroupFeeds(DWORD groupUin, DWORD from, IGroupFeedsUpdateSink* sink) override {
    requests.push_back(std::to_string(groupUin) + " from " + std::to_string(from));
    last = sink;
    return result;
  }
  HRESULT GetGroupFeeds(DWORD, DWORD, IKwArray**, DWORD) override { return E_NOTIMPL; }
  HRESULT GetLatestFeedTime(DWORD, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetLatestTextFeed(DWORD, IKwData**) override { return E_NOTIMPL; }
  HRESULT ClearLatestTextFeed(DWORD) override { return E_NOTIMPL; }

  std::vector<std::string> requests;
  ComPtr<IGroupFeedsUpdateSink> last;
  // What UpdateGroupFeeds returns; E_FAIL stands for a request that cannot be made.
  HRESULT result = S_OK;
};

class CheckSinkRecorder : public kw::HostObject<IDyncDisplayCheckSink> {
 public:
  // Both outcomes would be recorded, so a test that expects an empty list also rules out a "hide"
  // call.
  HRESULT OnCheckDyncDisplayResult(DWORD groupUin, BOOL show) override {
    calls.push_back(std::to_string(groupUin) + (show ? " show" : " hide"));
    return 0;
  }
  std::vector<std::string> calls;
};

// Makes a record with just the two fields these tests vary, the feed type and its time.
ComPtr<IKwData> Feed(const char16_t* type, DWORD timestamp) {
  ComPtr<IKwData> item;
  Util::Data::CreateKwData(item.put());
  item->SetStr(u"type", type);
  item->SetDWord(u"timestamp", timestamp);
  return item;
}

// With no items this gives an empty list, not null. The reply test needs the difference, since
// null is how it passes "not modified".
ComPtr<IKwArray> Feeds(std::vector<ComPtr<IKwData>> items) {
  ComPtr<IKwArray> list;
  Util::Data::CreateKwArray(list.put());
  for (auto& item : items) list->AppendData(item.get());
  return list;
}

class GroupChatFrameDyncExtMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the directory's real name over the X characters, so the pattern has to be a
    // writable array and not a pointer to a literal.
    char pattern[] = "/tmp/tessel-cfdync-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    // The reset comes before the file root, the world and the mappings, which are all set up anew
    // for each test.
    kw::ResetPlatform();
    kw::SetFileRoot(root);
    ASSERT_TRUE(kw::WorldBuilder().Account(kSelf, u"Me").Group(kGroup, 880001, u"Trips").Member(kSelf, kw::GroupRole::Owner, u"Me").Install());
    // Class creation is led to the module's own DllGetClassObject, so the class ids mapped below
    // give the real manager and not a fake.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::MapUserStoreServices(kSelf);
    // The fake feeds manager is in place before the manager under test is fetched, so it is found
    // no matter when the manager looks for it.
    dync = fakes::InstallService<FeedsRequestRecorder, IGroupDyncInfoMgr>();
    kw::MapService(IGroupChatFrameDyncExtMgr::iid, CLSID_GroupChatFrameDyncExtMgr);
    ASSERT_TRUE(GetPlatformService(IGroupChatFrameDyncExtMgr::iid, mgr.put()));
    sink = kw::MakeObject<CheckSinkRecorder>();
  }
  void TearDown() override {
    // All references are dropped before the platform is reset and the directory removed, so the
    // manager is not kept alive by the fixture past its services and files.
    mgr = nullptr;
    dync = nullptr;
    sink = nullptr;
    kw::ResetPlatform();
    std::error_code ec;
    // The overload with an error code does not throw on a failed removal, so cleaning up cannot
    // fail a test.
    std::filesystem::remove_all(root, ec);
  }

  std::string root;
  ComPtr<FeedsRequestRecorder> dync;
  ComPtr<IGroupChatFrameDyncExtMgr> mgr;
  ComPtr<CheckSinkRecorder> sink;
};

TEST_F(GroupChatFrameDyncExtMgrTest, ReadTimesAreKeptPerGroupAndZeroIsNeverWritten) {
  DWORD time = 0;
  EXPECT_EQ(mgr->GetTextReadTS(kGroup, &time), E_FAIL);  // no record yet
  EXPECT_EQ(mgr->SetTextReadTS(kGroup, 0), E_FAIL);
  EXPECT_EQ(mgr->SetTextReadTS(0, 5), E_FAIL);
  EXPECT_EQ(mgr->SetTextReadTS(kGroup, 500), S_OK);
  EXPECT_EQ(mgr->SetAlbumReadTS(kGroup, 700), S_OK);
  // A zero is refused after a good value too, and the read below still gives 500, not 0. The 700
  // beside it shows that text and album times are stored apart.
  EXPECT_EQ(mgr->SetTextReadTS(kGroup, 0), E_FAIL);
  EXPECT_EQ(mgr->GetTextReadTS(kGroup, &time), S_OK);
  EXPECT_EQ(time, 500u);
  EXPECT_EQ(mgr->GetAlbumReadTS(kGroup, &time), S_OK);
  EXPECT_EQ(time, 700u);
  EXPECT_EQ(mgr->GetAlbumReadTS(kGroup, nullptr), E_FAIL);
  EXPECT_EQ(mgr->GetAlbumReadTS(0, &time), E_FAIL);
}

TEST_F(GroupChatFrameDyncExtMgrTest, EachGroupIsCheckedOncePerOnlinePeriod) {
  // Group 0 is refused before any request is made: the list checked below holds only the request
  // for 20001.
  EXPECT_EQ(mgr->CheckDyncDisplay(0, sink.get()), E_INVALIDARG);
  EXPECT_EQ(mgr->CheckDyncDisplay(kGroup, sink.get()), S_OK);
  // S_FALSE means that the group already has its check; no second request goes out, as the list
  // below shows.
  EXPECT_EQ(mgr->CheckDyncDisplay(kGroup, sink.get()), S_FALSE);
  EXPECT_EQ(dync->requests, std::vector<std::string>{"20001 from 2"});
  // Going offline drops the entry, so the next check asks again and the same request appears a
  // second time.
  kw::SetOwnStatus(kw::kStatusOffline);
  kw::SetOwnStatus(kw::kStatusOnline);
  EXPECT_EQ(mgr->CheckDyncDisplay(kGroup, sink.get()), S_OK);
  EXPECT_EQ(dync->requests, (std::vector<std::string>{"20001 from 2", "20001 from 2"}));
}

TEST_F(GroupChatFrameDyncExtMgrTest, ACheckWhoseRequestCannotBeMadeMayBeMadeAgain) {
  dync->result = E_FAIL;
  EXPECT_EQ(mgr->CheckDyncDisplay(kGroup, sink.get()), E_FAIL);
  dync->result = S_OK;
  // S_OK and not S_FALSE: the failed request left no entry behind. Both attempts count, as the
  // recorder notes a request before it fails it.
  EXPECT_EQ(mgr->CheckDyncDisplay(kGroup, sink.get()), S_OK);
  EXPECT_EQ(dync->requests.size(), 2u);
}

// Each row gives one reply and what must come of it. Result 0 goes with a call to the sink, result
// 1 with none. The album read time is 100 in every row, so a feed of time 100 is not new and one
// of 101 is.
TEST_F(GroupChatFrameDyncExtMgrTest, TheReplyDecidesWhetherTheWindowShowsTheElement) {
  struct Case {
    const char* name;
    BOOL succeeded;
    DWORD groupUin;
    std::vector<ComPtr<IKwData>> feeds;
    bool noFeeds;  // a "not modified" reply
    bool latestText;
    HRESULT result;
    bool shown;
  };
  // The first two rows carry a latest text feed and are still turned down, so success and the
  // group are decisive before the content. The third shows that a text feed is enough even with an
  // empty list. The last has types that do not count, however new they are.
  const std::vector<Case> cases = {
      {"failed download", FALSE, kGroup, {}, true, true, 1, false},
      {"group 0", TRUE, 0, {}, false, true, 1, false},
      {"latest text feed, empty list", TRUE, kGroup, {}, false, true, 0, true},
      {"not modified", TRUE, kGroup, {}, true, false, 1, false},
      {"album feed as old as the read time", TRUE, kGroup, {Feed(u"upn", 100)}, false, false, 1, false},
      {"album feed newer than the read time", TRUE, kGroup, {Feed(u"cp", 900), Feed(u"upn", 101)}, false, false, 0, true},
      {"photo contents and impressions only", TRUE, kGroup, {Feed(u"cp", 900), Feed(u"cpn", 900), Feed(u"ci", 900)},
       false, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a fresh manager, because a group is checked only once per online period:
    // without this the second row's check would answer S_FALSE. The records in the table are held
    // by the table and outlast the resets.
    TearDown();
    SetUp();
    ASSERT_EQ(mgr->SetAlbumReadTS(kGroup, 100), S_OK);
    ASSERT_EQ(mgr->CheckDyncDisplay(kGroup, sink.get()), S_OK);
    ASSERT_TRUE(dync->last);
    auto list = Feeds(c.feeds);
    // The temporary text feed lives until the whole statement ends, so its plain pointer is valid
    // during the call.
    EXPECT_EQ(dync->last->OnUpdateReply(c.succeeded, c.groupUin, c.noFeeds ? nullptr : list.get(),
                                        c.latestText ? Feed(u"rb", 5).get() : nullptr),
              c.result);
    // A reply that is turned down leaves the sink uncalled; it is not told "hide".
    EXPECT_EQ(sink->calls, c.shown ? std::vector<std::string>{"20001 show"} : std::vector<std::string>{});
    EXPECT_EQ(mgr->CheckDyncDisplay(kGroup, sink.get()), S_FALSE);  // the entry stays, answered or not
  }
}

TEST_F(GroupChatFrameDyncExtMgrTest, TheElementExtensionAnswersOnlyItsTypeForPlainGroups) {
  ComPtr<IPlatformComponentEx> component;
  ASSERT_EQ(mgr->QueryInterface(IPlatformComponentEx::iid, component.put_void()), S_OK);
  ComPtr<IUnknown> unknown;
  // The sink is chosen by id: an interface the manager merely uses is refused, while the element
  // extension's id below is answered.
  EXPECT_EQ(component->GetSink(IGroupDyncInfoMgr::iid, 0, 0, unknown.put()), E_FAIL);
  ASSERT_EQ(component->GetSink(ELEMENTEXT_GroupLatestDync, 0, 0, unknown.put()), S_OK);
  auto ext = unknown.query<IVuElementExt>();
  ASSERT_TRUE(ext);

  bool made = false;
  // Stands in for the creation of the element: it notes that it was reached and then fails. This
  // separates requests refused by the extension's own tests from those that got as far as making
  // the element.
  kw::MapObject(IGroupDyncFrameInCFRichEdit::iid, [&made](REFIID, void** out) {
    made = true;
    *out = nullptr;
    return E_FAIL;
  });
  // Builds the property record handed to GetControl. A null frame type leaves the field out
  // altogether.
  auto props = [](const char16_t* type, IUnknown* frameType) {
    ComPtr<IKwData> record;
    Util::Data::CreateKwData(record.put());
    record->SetStr(LatestDyncElementProps::bsType, type);
    if (frameType) record->SetInterface(LatestDyncElementProps::interfaceCFType, frameType);
    return record;
  };
  // Three chat frame types: a group with its uin, a group with uin 0, and a campus frame with the
  // same uin as the first. Only the first is a plain group the element can be made for.
  ComPtr<IUnknown> groupType, campusType, noUinType;
  kw::chatframe::CreateChatFrameType(ChatFrame::CFChatType_Group, kGroup, IUnknown::iid, groupType.put_void());
  kw::chatframe::CreateChatFrameType(ChatFrame::CFChatType_Group, 0, IUnknown::iid, noUinType.put_void());
  kw::chatframe::CreateCampusChatFrameType(kGroup, IUnknown::iid, campusType.put_void());
  ComPtr<IVuElement> out;
  EXPECT_EQ(ext->GetControl(GUID_NULL, 0, nullptr, nullptr, out.put()), E_FAIL);
  EXPECT_EQ(ext->GetControl(GUID_NULL, 0, props(u"strOtherType", groupType.get()).get(), nullptr, out.put()), E_FAIL);
  EXPECT_EQ(ext->GetControl(GUID_NULL, 0, props(u"strGroupLatestDync", nullptr).get(), nullptr, out.put()), E_FAIL);
  EXPECT_EQ(ext->GetControl(GUID_NULL, 0, props(u"strGroupLatestDync", campusType.get()).get(), nullptr, out.put()),
            E_FAIL);
  EXPECT_EQ(ext->GetControl(GUID_NULL, 0, props(u"strGroupLatestDync", noUinType.get()).get(), nullptr, out.put()),
            E_FAIL);
  // None of the five calls above reached the creation: no record, another type, no frame type, a
  // campus frame and a group with uin 0 are all refused earlier.
  EXPECT_FALSE(made);
  EXPECT_EQ(ext->GetControl(GUID_NULL, 0, props(u"strGroupLatestDync", groupType.get()).get(), nullptr, out.put()),
            E_FAIL);  // the element cannot be made
  EXPECT_TRUE(made);
  EXPECT_FALSE(out);
}

// Only the own account's status event while it is not online drops the checks.
TEST_F(GroupChatFrameDyncExtMgrTest, OnlyTheOwnAccountGoingOfflineDropsTheChecks) {
  ComPtr<IKwContactIMStatusEvt> status;
  // The manager's own sink is taken from the platform's registrations, so that the test can send
  // it status events directly. If several have one, the last is used.
  for (const auto& r : kw::GetRegistrations(IKwContactIMStatusEvt::iid))
    if (r.sink) status = r.sink.query<IKwContactIMStatusEvt>();
  ASSERT_TRUE(status);
  struct {
    const char* what;
    DWORD ownStatus;
    DWORD kind;
    DWORD uin;
    bool dropped;
  } const rows[] = {
      {"another kind", kw::kStatusOffline, 2, kSelf, false},
      {"another account", kw::kStatusOffline, 1, 10001, false},
      {"own account still online", kw::kStatusOnline, 1, kSelf, false},
      {"own account offline", kw::kStatusOffline, 1, kSelf, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    kw::SetOwnStatus(kw::kStatusOffline);  // a clean start
    // The status is set before the check is made, so the only thing that can drop the new entry is
    // the event sent by hand below.
    kw::SetOwnStatus(r.ownStatus);
    ASSERT_EQ(mgr->CheckDyncDisplay(kGroup, sink.get()), S_OK);
    EXPECT_EQ(status->OnContactIMStatusEvt(r.kind, r.uin, nullptr), 0);
    // S_OK means that the entry was gone and a new check has started; S_FALSE means that it was
    // still there. Only the last row has the right kind, the right account and an account that is
    // not online.
    EXPECT_EQ(mgr->CheckDyncDisplay(kGroup, sink.get()), r.dropped ? S_OK : S_FALSE);
  }
}

// Without the dynamic-information manager the check is kept and nothing answers it.
TEST_F(GroupChatFrameDyncExtMgrTest, ACheckWithoutTheFeedsManagerIsKept) {
  // Replaces the fake feeds manager from SetUp with a service that is not there. The manager is
  // then created directly by its class, so it has not seen the fake before.
  fakes::MapMissingService(IGroupDyncInfoMgr::iid);
  ComPtr<IGroupChatFrameDyncExtMgr> own;
  ASSERT_EQ(kw::CreateModuleObject(CLSID_GroupChatFrameDyncExtMgr, IGroupChatFrameDyncExtMgr::iid, own.put_void()), S_OK);
  // With nobody to ask, the check still succeeds and is kept. It differs from a request that
  // fails, which leaves no entry.
  EXPECT_EQ(own->CheckDyncDisplay(kGroup, sink.get()), S_OK);
  EXPECT_EQ(own->CheckDyncDisplay(kGroup, sink.get()), S_FALSE);
  EXPECT_TRUE(sink->calls.empty());
}

// Without a store the element extension still answers, the read times refuse, and a reply's album
// feeds are compared with 0; a disconnected manager's element extension answers nothing.
TEST_F(GroupChatFrameDyncExtMgrTest, WithoutAStoreAndAfterDisconnect) {
  kw::MapService(IKwUserDataStore::iid, [](REFIID, void** ppv) {
    *ppv = nullptr;
    return E_FAIL;
  });
  ComPtr<IPlatformComponentEx> component;
  ASSERT_EQ(kw::CreateModuleObject(CLSID_GroupChatFrameDyncExtMgr, IPlatformComponentEx::iid, component.put_void()),
            S_OK);
  // Connect reports the missing store, but the object stays usable, as the calls below show.
  EXPECT_EQ(component->Connect(), E_FAIL);
  auto own = component.query<IGroupChatFrameDyncExtMgr>();
  ASSERT_TRUE(own);
  DWORD time = 7;
  EXPECT_EQ(own->SetAlbumReadTS(kGroup, 5), E_FAIL);
  EXPECT_EQ(own->GetAlbumReadTS(kGroup, &time), E_FAIL);
  ASSERT_EQ(own->CheckDyncDisplay(kGroup, sink.get()), S_OK);
  ASSERT_TRUE(dync->last);
  // Without a store there is no read time and 0 is used, so even a feed of time 1 is newer and the
  // window is told to show the element.
  EXPECT_EQ(dync->last->OnUpdateReply(TRUE, kGroup, Feeds({Feed(u"up", 1)}).get(), nullptr), 0);
  EXPECT_EQ(sink->calls, std::vector<std::string>{"20001 show"});

  ComPtr<IUnknown> unknown;
  ASSERT_EQ(component->GetSink(ELEMENTEXT_GroupLatestDync, 0, 0, unknown.put()), S_OK);
  auto ext = unknown.query<IVuElementExt>();
  ASSERT_TRUE(ext);
  ComPtr<IVuElement> out;
  // A null record is refused with E_FAIL only as long as a handler looks at it. After Disconnect
  // the same call gives S_OK and no element, though the test still holds the extension.
  EXPECT_EQ(ext->GetControl(GUID_NULL, 0, nullptr, nullptr, out.put()), E_FAIL) << "the handler is set";
  EXPECT_EQ(component->Disconnect(), S_OK);
  EXPECT_EQ(ext->GetControl(GUID_NULL, 0, nullptr, nullptr, out.put()), S_OK) << "no handler: nothing done";
  EXPECT_FALSE(out);
}

}  // namespace

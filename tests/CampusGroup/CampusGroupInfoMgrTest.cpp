/*
 * Drives CKwCampusGroupInfoMgr through a simulated platform: an account with two groups, a
 * scheduler run by hand, queued commands and downloads that a test answers itself. Two flows are
 * covered. Campus info goes from GetCampusInfo through a signature and a command to OnRecvReply,
 * which fills the group's record; the dynamic page goes from GetDynInfoIE or a push through a
 * download to a cache file, a stored time and an announcement. Both share the
 * "CampusGroup"/"CampusInfo" record and per-session flags. Nothing asynchronous moves until the
 * test calls RunPending, DeliverCsReply or CompleteP2PTask, so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CampusGroup/CampusGroupCodecs.h"
#include "CampusGroup/CampusGroupDynInfoCtrl.h"
#include "CampusGroup/CampusGroupInfoMgr.h"
#include "CampusGroup/CampusRequest.h"
#include "Frame/DllExports.h"
#include "kw/basalt/World.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/InternetCookie.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/CampusUrl.h"
#include "kw/services/CSProcessor.h"
#include "kw/services/HttpP2PDownloader.h"
#include "kw/services/UserStores.h"
#include "kw/vu/VuHost.h"
#include "support/KillBurst.h"
#include "support/ServiceFakes.h"

namespace {

using kw::ComPtr;

// The id that callers pass to the manager and that names the cache file. In command bytes it reads
// 00 0A AE 61, as 700001 is 0x000AAE61.
constexpr DWORD kGroup = 700001;
// The second number of the same group, 0x0001E240 or bytes 00 01 E2 40. The page URL and the head
// of a push carry this one, not kGroup, so mixing them up shows as a wrong URL or a missing group.
constexpr DWORD kCode = 123456;
constexpr DWORD kNow = 1700000000;

std::string U8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// Keeps each announcement as one string, the group id followed by the dumped data, so a test
// compares sender and content at once. The list grows until a test clears it.
class Listener : public kw::HostObject<ICampusGroupInfoEvt> {
 public:
  HRESULT OnCampusGroupDynInfoIEUpdate(DWORD groupId, IKwData* info) override {
    calls.push_back(std::to_string(groupId) + " " + kw::DumpKwData(info));
    return S_OK;
  }
  std::vector<std::string> calls;
};

// Builds a packet from integers and characters. Zero bytes are kept because each value is pushed
// singly, where a string built from a plain literal would stop at the first zero.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// Fixture that holds one connected manager and one listener on a fresh platform for each test. Its
// helpers read results from three sides: what the manager returns, what the downloader was given,
// and what the store holds.
class CampusInfoMgr : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }
  // The platform, the world and the manager; over the files of root when one is given.
  void Start(const std::string& root) {
    // The reset has to come first: the file root, class provider, world, clock and strings set
    // below belong to the platform it clears.
    kw::ResetPlatform();
    if (!root.empty()) kw::SetFileRoot(root);
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    // Two groups with different roles: kGroup is a campus group whose signature bytes 1, 2, 3 end
    // the command body, while 800001 is a plain group and makes the manager's calls fail with
    // E_FAIL.
    kw::WorldBuilder()
        .Account(20002)
        .Keys(u"SIGN32", u"CK")
        .Group(kGroup, kCode)
        .Campus()
        .GroupField(u"bufSignature", kw::Bytes{1, 2, 3})
        .Group(800001, 223456)
        .Install();
    kw::MapUserStoreServices(20002);
    kw::Clock::SetUtcSeconds(kNow);
    kw::SetClientVersion(2, 5);
    kw::SetGuidSequence(1);
    // The first string signs the page URL, the second decrypts the "Key" item, and in the third
    // %lu is replaced by the group's code, giving a path that ends in /dyn/123456.
    kw::SetBundleString(u"platform:CampusGroup_MD5", u"TESTSIG");
    kw::SetBundleString(u"platform:CampusGroup_KEY", u"TESTKEY");
    kw::SetBundleString(u"platform:CampusGroup_AIODynIEDownloadFriendUrl", u"https://campus.test/dyn/%lu");
    listener = kw::MakeObject<Listener>();
    kw::GetHostCore()->RegisterSink(ICampusGroupInfoEvt::iid, GUID_NULL, nullptr, listener.get());
    mgr = kw::MakeObject<CKwCampusGroupInfoMgr>();
    ASSERT_EQ(mgr->Connect(), S_OK);
  }
  void TearDown() override {
    // The manager is released while the platform it connected to still exists; the reset follows.
    mgr.reset();
    kw::ResetPlatform();
  }

  // Copies the path out even when the call fails, so that a test can check a path handed out
  // together with E_FAIL.
  HRESULT Page(BOOL force, std::string* path = nullptr) {
    CKwBSTR out;
    const HRESULT hr = mgr->GetDynInfoIE(kGroup, out.put(), force);
    if (path) *path = U8(out.View());
    return hr;
  }
  static std::string PagePath() { return "UserSysMisc:CampusInfo\\IE\\DynInfo700001.html"; }
  static std::string Item(const kw::P2PTask& task, const char16_t* name) {
    for (const auto& [n, v] : task.items)
      if (n == name) return U8(v);
    return "<none>";
  }
  // Reads the record straight from the store, not through the manager, so looking at it starts no
  // request. It also works while mgr is empty, as in the kill test, and gives null when the group
  // has no record.
  ComPtr<IKwData> Record() {
    ComPtr<IKwUserDataStore> service;
    kw::CreateUserDataStoreService(20002, IKwUserDataStore::iid, service.put_void());
    ComPtr<IKwDataStore> store;
    service->OpenStore(u"CampusGroup", u"CampusInfo", store.put());
    ComPtr<IKwData> record;
    store->GetRecord(kGroup, record.put());
    return record;
  }

  ComPtr<Listener> listener;
  ComPtr<CKwCampusGroupInfoMgr> mgr;
};

TEST_F(CampusInfoMgr, CampusInfoFlowFetchesOncePerSession) {
  ComPtr<IKwData> info;
  // S_OK here means that the request was accepted, not that data exists: info stays null until a
  // reply has been stored.
  EXPECT_EQ(mgr->GetCampusInfo(kGroup, info.put(), FALSE), S_OK);
  EXPECT_FALSE(info);
  kw::Scheduler::RunPending();  // the signature answers
  auto pending = kw::PendingCsRequests();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].command, 2);
  // The body is the subcommand 75, the group 000AAE61, the code 0001E240, the signature length 03
  // and the signature 010203.
  EXPECT_EQ(kw::CsHex(pending[0].body), "75000AAE610001E24003010203");
  // After the subcommand, the result 1 and the group come strings with a length in bytes and two
  // bytes per character: 4 for "SU", 2 for "C". The join time is four bytes, 00 00 07 E0, which is
  // 2016, and the degrees "B" come last.
  const std::string reply = Bytes({0x75, 1, 0, 0x0A, 0xAE, 0x61, 4, 0, 'S', 0, 'U', 2, 0, 'C', 0, 0, 0x07, 0xE0,
                                   2, 0, 'B'});
  ASSERT_TRUE(kw::DeliverCsReply(0, reply));
  EXPECT_EQ(mgr->GetCampusInfo(kGroup, info.put(), FALSE), S_OK);
  ASSERT_TRUE(info);
  EXPECT_EQ(kw::DumpKwData(info.get()),
            "{cstCampusName:\"SU\", cstCollegeName:\"C\", dwJoinTime:2016, cstrDegrees:\"B\", "
            "@bHaveFetchedCampusInfo:1}");
  // The command leaves only after the signature has answered, so the queue must be run before its
  // emptiness proves anything.
  kw::Scheduler::RunPending();
  EXPECT_TRUE(kw::PendingCsRequests().empty());  // fetched in this session: nothing asked

  // Forced: asks again, the record stays handed out.
  EXPECT_EQ(mgr->GetCampusInfo(kGroup, info.put(), TRUE), S_OK);
  EXPECT_TRUE(info);
  kw::Scheduler::RunPending();
  EXPECT_EQ(kw::PendingCsRequests().size(), 1u);
  // Timing out the forced request takes it off the list, so the single pending request counted
  // below is a new one.
  ASSERT_TRUE(kw::DeliverCsTimeOut(0));

  // A new client session drops the session flag: the next call asks again.
  kw::StartNewStoreSession(20002);
  EXPECT_EQ(mgr->GetCampusInfo(kGroup, info.put(), FALSE), S_OK);
  kw::Scheduler::RunPending();
  EXPECT_EQ(kw::PendingCsRequests().size(), 1u);
}

// A campus group whose code the client does not know yet: no campus info command goes out, and a
// due page download fails before it starts, keeping the path it handed out.
TEST_F(CampusInfoMgr, AGroupWithoutCodeSendsAndDownloadsNothing) {
  // Replaces the world under the manager that SetUp connected: same group and signature, but the
  // code is unknown, so neither the command nor the page URL can be built.
  ASSERT_TRUE(kw::WorldBuilder().Account(20002).Keys(u"SIGN32", u"CK").Group(kGroup, kCode).Campus().CodeUnknown()
                  .GroupField(u"bufSignature", kw::Bytes{1, 2, 3}).Install());
  ComPtr<IKwData> info;
  EXPECT_EQ(mgr->GetCampusInfo(kGroup, info.put(), FALSE), S_OK);
  kw::Scheduler::RunPending();  // the signature answers; the command cannot be made
  EXPECT_TRUE(kw::PendingCsRequests().empty());
  std::string path;
  EXPECT_EQ(Page(FALSE, &path), E_FAIL);
  EXPECT_EQ(path, "");
  // With a cache file in place the path is returned although the download still fails; before this
  // the same failure came with an empty path.
  ASSERT_TRUE(kw::WriteFileBytes(Util::Convert::Utf8ToWS(PagePath()).View(), "<html/>"));
  EXPECT_EQ(Page(TRUE, &path), E_FAIL);
  EXPECT_EQ(path, PagePath());
  EXPECT_TRUE(kw::P2PTasks().empty());
}

// Both replies go through the whole command path and must leave the group without a record. In the
// second the group bytes 00 0C 35 01 read 800001, while the request was for 700001.
TEST_F(CampusInfoMgr, RepliesThatDoNotFitChangeNothing) {
  struct Case {
    std::string bytes;
  };
  const Case cases[] = {
      {Bytes({0x75, 0})},                                                                    // failed
      {Bytes({0x75, 1, 0, 0x0C, 0x35, 0x01, 1, 'X', 1, 'Y', 0, 0, 0, 1, 1, 'Z'})},           // another group
  };
  for (const Case& c : cases) {
    mgr->GetCampusInfo(kGroup, nullptr, TRUE);
    kw::Scheduler::RunPending();
    ASSERT_TRUE(kw::DeliverCsReply(0, c.bytes));
    EXPECT_FALSE(Record());
  }
  // Other results of the handler itself.
  auto request = kw::MakeRecord({{u"cSubCmd", BYTE(0x75)}, {u"dwGroupId", kGroup}});
  auto other = kw::MakeRecord({{u"cSubCmd", BYTE(0x24)}});
  // OnRecvReply takes the reply first and the request second. A missing reply or a request without
  // a subcommand gives E_UNEXPECTED, whereas a request with another subcommand is passed over with
  // S_OK.
  EXPECT_EQ(mgr->OnRecvReply(nullptr, request.get()), E_UNEXPECTED);
  EXPECT_EQ(mgr->OnRecvReply(request.get(), kw::MakeRecord({}).get()), E_UNEXPECTED);
  EXPECT_EQ(mgr->OnRecvReply(request.get(), other.get()), S_OK);
  EXPECT_EQ(mgr->OnTimeOut(nullptr), E_UNEXPECTED);
  EXPECT_EQ(mgr->OnTimeOut(request.get()), S_OK);
  ComPtr<IKwData> info;
  EXPECT_EQ(mgr->GetCampusInfo(800001, info.put(), FALSE), E_FAIL);  // no campus group
}

TEST_F(CampusInfoMgr, PageDownloadIsSignedStoredAndAnnounced) {
  // Starts as "x" so that the check for "" proves the call's output was copied, not that the
  // variable was never touched.
  std::string path = "x";
  EXPECT_EQ(Page(FALSE, &path), S_OK);
  EXPECT_EQ(path, "");  // no cache file yet
  auto tasks = kw::P2PTasks();
  ASSERT_EQ(tasks.size(), 1u);
  const std::string base = "https://campus.test/dyn/123456";
  EXPECT_EQ(U8(tasks[0].url), base + "/?" + U8(CampusSignature(u"https://campus.test/dyn/123456", u"TESTSIG").View()));
  const CKwStringW key = Util::Convert::Utf8ToWS(Item(tasks[0], u"Key"));
  // The decrypted key is the unsigned URL plus the clock's seconds, hence the fixed kNow. The test
  // needs the clock to stand still between the call and this check.
  EXPECT_EQ(U8(kw::SymmetryDecryStr(key, u"TESTKEY").View()), base + "/1700000000");
  // The key goes to the downloader as it is, and shows masked wherever it is recorded.
  EXPECT_EQ(kw::JournalLines("p2p.item"), (std::vector<std::string>{"1 Key ***", "1 Mxver 205", "1 Servertime 0"}));
  for (const auto& line : kw::JournalLines()) EXPECT_EQ(line.find(U8(key.View())), std::string::npos) << line;
  // Client version 2, 5 is sent as 205. Servertime is 0 because no page time has been stored yet.
  EXPECT_EQ(Item(tasks[0], u"Mxver"), "205");
  EXPECT_EQ(Item(tasks[0], u"Servertime"), "0");
  EXPECT_EQ(kw::inet::Cookies().size(), 2u);
  // Copied now, because the task leaves the list on completion and the test then checks that its
  // temporary file is gone.
  const std::u16string temp = tasks[0].file;

  // Asking again while it runs starts nothing more.
  EXPECT_EQ(Page(FALSE), S_OK);
  EXPECT_EQ(kw::P2PTasks().size(), 1u);

  ASSERT_TRUE(kw::CompleteP2PTask(0, 0, "<html>v1</html>", {{u"Servertime", 1699990000}}));
  std::string stored;
  ASSERT_TRUE(kw::ReadFileBytes(Util::Convert::Utf8ToWS(PagePath()).View(), &stored));
  EXPECT_EQ(stored, "<html>v1</html>");
  EXPECT_FALSE(FS::IsFileExist(CKwStringW(temp)));
  ASSERT_EQ(listener->calls.size(), 1u);
  // The dump escapes backslashes, so each single one in PagePath() appears doubled in this text.
  EXPECT_EQ(listener->calls[0], "700001 {strDynIEPath:\"UserSysMisc:CampusInfo\\\\IE\\\\DynInfo700001.html\"}");
  ComPtr<IKwData> record = Record();
  DWORD time = 0;
  record->GetDWord(u"dwDynInfoIELastUpdateTime", &time);
  // The stored time is the Servertime the download reported, 1699990000, not the local clock's
  // 1700000000.
  EXPECT_EQ(time, 1699990000u);

  // Same session, unforced: the path, nothing started.
  EXPECT_EQ(Page(FALSE, &path), S_OK);
  EXPECT_EQ(path, PagePath());
  EXPECT_TRUE(kw::P2PTasks().empty());
  // Forced: the path, and a download with Servertime 0.
  EXPECT_EQ(Page(TRUE, &path), S_OK);
  EXPECT_EQ(path, PagePath());
  ASSERT_EQ(kw::P2PTasks().size(), 1u);
  // Forcing sends 0 even though 1699990000 is stored. The stored value itself survives, as the
  // next unforced download shows by sending it again.
  EXPECT_EQ(Item(kw::P2PTasks()[0], u"Servertime"), "0");
  ASSERT_TRUE(kw::CompleteP2PTask(0, 2, "", {}));
  // The forced call cleared the session's flag: with that download failed, the next one asks again.
  EXPECT_EQ(Page(FALSE, &path), S_OK);
  ASSERT_EQ(kw::P2PTasks().size(), 1u);
  EXPECT_EQ(Item(kw::P2PTasks()[0], u"Servertime"), "1699990000");
  ASSERT_TRUE(kw::CompleteP2PTask(0, 2, "", {}));

  // A new session downloads again, sending the stored time.
  kw::StartNewStoreSession(20002);
  EXPECT_EQ(Page(FALSE, &path), S_OK);
  ASSERT_EQ(kw::P2PTasks().size(), 1u);
  EXPECT_EQ(Item(kw::P2PTasks()[0], u"Servertime"), "1699990000");
}

// Runs one forced download per result over an existing page. Result 0 replaces "old" with "new"
// and announces it once; results 1 and 2 leave the page as it was and announce nothing.
TEST_F(CampusInfoMgr, CompletionResults) {
  struct Case {
    DWORD result;
    bool storesPage;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
    kw::WriteFileBytes(Util::Convert::Utf8ToWS(PagePath()).View(), "old");
    mgr->GetDynInfoIE(kGroup, nullptr, TRUE);
    auto tasks = kw::P2PTasks();
    ASSERT_EQ(tasks.size(), 1u);
    // Whatever the result, no temporary file stays behind.
    kw::WriteFileBytes(tasks[0].file, "partial");
    listener->calls.clear();
    ASSERT_TRUE(kw::CompleteP2PTask(0, c.result, "new", {}));
    std::string stored;
    kw::ReadFileBytes(Util::Convert::Utf8ToWS(PagePath()).View(), &stored);
    EXPECT_EQ(stored, c.storesPage ? "new" : "old") << c.result;
    EXPECT_EQ(listener->calls.size(), c.storesPage ? 1u : 0u);
    EXPECT_FALSE(FS::IsFileExist(CKwStringW(tasks[0].file))) << c.result;
  }
  BOOL handled = FALSE;
  // A task id the manager did not start is refused, and handled stays FALSE.
  EXPECT_EQ(mgr->OnDownloadGroupDynIETaskComplete(99, 0, nullptr, 0, &handled), E_FAIL);
  EXPECT_FALSE(handled);
}

TEST_F(CampusInfoMgr, PushOfKindEightForcesANewPage) {
  // The head opens with the group's code, 00 01 E2 40, and ends with 00 00 4E 22, the account
  // 20002. A pack follows it: two bytes of length, two of kind, then the rest.
  const std::string head = Bytes({0, 1, 0xE2, 0x40, 7, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 11, 1, 0, 0, 0x4E, 0x22});
  struct Case {
    WORD type;
    std::string bytes;
    HRESULT hr;
    size_t tasks;
  };
  // In the accepted case length 6 covers the kind 8 and four more bytes. The others each break one
  // condition: kind 9, a pack of length 2 that ends after its kind, a push cut after 10 bytes,
  // code 5 that matches no group, and type 0x2C in place of 0x2D.
  const Case cases[] = {
      {0x2D, head + Bytes({0, 6, 0, 8, 0, 0, 0, 0}), S_OK, 1},
      {0x2D, head + Bytes({0, 10, 0, 9, 0, 0, 0x27, 0x11, 0, 0, 0, 0}), E_FAIL, 0},  // a member's head
      {0x2D, head + Bytes({0, 2, 0, 8}), E_FAIL, 0},                                // short pack
      {0x2D, head.substr(0, 10), E_FAIL, 0},                                         // short push
      {0x2D, Bytes({0, 0, 0, 5}) + head.substr(4) + Bytes({0, 6, 0, 8, 0, 0, 0, 0}), E_FAIL, 0},  // no group
      {0x2C, head + Bytes({0, 6, 0, 8, 0, 0, 0, 0}), E_FAIL, 0},
  };
  for (const Case& c : cases) {
    ComPtr<IKwBuffer> buffer;
    Util::Data::CreateKwBuffer(buffer.put());
    buffer->SetData(reinterpret_cast<const BYTE*>(c.bytes.data()), static_cast<DWORD>(c.bytes.size()));
    EXPECT_EQ(mgr->OnSysDataCome(c.type, nullptr, buffer.get()), c.hr);
    EXPECT_EQ(kw::P2PTasks().size(), c.tasks);
    // Fails whatever was started until no task is left, so the next case counts its tasks from
    // zero.
    while (kw::CompleteP2PTask(0, 2, "", {})) {
    }
  }
}

TEST_F(CampusInfoMgr, SinksAndOuts) {
  ComPtr<IUnknown> sink;
  EXPECT_EQ(mgr->GetSink(IKwSYSReceiver::iid, 0, 0, sink.put()), S_OK);
  EXPECT_TRUE(sink);
  // An interface the manager does not serve still gives S_OK, with a null sink, so a caller has to
  // test the pointer and not the result.
  EXPECT_EQ(mgr->GetSink(IKwGroupSink::iid, 0, 0, sink.put()), S_OK);
  EXPECT_FALSE(sink);
  // The out string is overwritten with null and not freed by the call, even on failure. The test
  // therefore keeps its own pointer and frees it afterwards.
  BSTR stale = kw::AllocBstr(u"stale");
  BSTR path = stale;
  EXPECT_EQ(mgr->GetDynInfoIE(800001, &path, FALSE), E_FAIL);
  EXPECT_EQ(path, nullptr);
  SysFreeString(stale);
  // Without a downloader, pages are skipped and nothing fails.
  kw::SetP2PDownloaderAvailable(false);
  auto other = kw::MakeObject<CKwCampusGroupInfoMgr>();
  ASSERT_EQ(other->Connect(), S_OK);
  EXPECT_EQ(other->GetDynInfoIE(kGroup, nullptr, FALSE), S_OK);
  EXPECT_TRUE(kw::P2PTasks().empty());
}

// Two page elements of one group, over this manager: one download serves both, each shows the page
// it brought, and none starts another download when the other has taken the cache file over.
TEST_F(CampusInfoMgr, TwoPageElementsOfOneGroupShareOneDownloadAndBothShowIt) {
  // The elements find the manager through this mapping, so it must exist before they are created.
  fakes::MapServiceObject(ICampusGroupInfoMgr::iid, mgr);
  ComPtr<IVuElement> parent = kw::vu::CreateElement(IVuPanel::iid, u"sidebar");
  std::vector<ComPtr<ICampusGroupDynInfoCtrl>> elements;
  for (int i = 0; i < 2; ++i) {
    auto made = kw::MakeObject<CKwCampusGroupDynInfoCtrl>();
    ComPtr<ICampusGroupDynInfoCtrl> element(static_cast<ICampusGroupDynInfoCtrl*>(made.get()));
    element->SetGroupUin(kGroup);
    element->Create(parent.get(), 0);
    elements.push_back(element);
  }
  // Reads the URL from the child that shows the page; "nothing" stands for a child or property
  // that is not there.
  auto shown = [](ICampusGroupDynInfoCtrl* element) {
    return kw::vu::GetProperty(kw::vu::FindByPath(element, u"CampusDynInfoIE").get(), "url").value_or("nothing");
  };
  ASSERT_EQ(kw::P2PTasks().size(), 1u) << "one download for the group";
  for (const char* page : {"<html>v1</html>", "<html>v2</html>"}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(kw::CompleteP2PTask(0, 0, page, {}));
    // Completing the download is not enough: the elements take up the new page in queued work,
    // which has to run before their URLs are read.
    kw::Scheduler::RunPending();
    EXPECT_TRUE(kw::P2PTasks().empty()) << "no download follows the announcement";
    std::vector<std::string> urls;
    for (auto& element : elements) {
      const std::string url = shown(element.get());
      ASSERT_NE(url, "nothing");
      const std::string plain = url.substr(1, url.size() - 2);  // the tree prints the path quoted
      const std::u16string file = u"OSRoot:" + std::u16string(Util::Convert::Utf8ToWS(plain).View());
      std::string body;
      ASSERT_TRUE(kw::ReadFileBytes(file, &body)) << url;
      EXPECT_EQ(body, page);
      urls.push_back(url);
    }
    EXPECT_NE(urls[0], urls[1]) << "each element shows its own copy";
    // A pushed page is downloaded once more, for both.
    mgr->GetDynInfoIE(kGroup, nullptr, TRUE);
    ASSERT_EQ(kw::P2PTasks().size(), 1u);
  }
  parent->Close();
}

// A campus info reply is stored whole: a process killed during a burst of replies leaves the fields
// of the last acknowledged reply (or of the next), never fields of two.
TEST_F(CampusInfoMgr, AKilledBurstOfRepliesLeavesTheFieldsOfOneReply) {
  killtest::MemoryFiles memory;
  const std::string base = killtest::MemoryFiles::Scratch("tessel-campus-kill");
  ASSERT_FALSE(base.empty());
  // A fixed seed repeats the same random sequence on each run.
  std::mt19937 random(5101);
  killtest::Tally tally;
  for (int round = 0; round < 25; ++round) {
    const std::string root = base + "/" + std::to_string(round);
    std::filesystem::create_directories(root);
    // The parent lets go of the manager and the platform before the burst, so that no store is
    // open when the process forks. Each round has its own root and starts without records.
    mgr.reset();
    kw::ResetPlatform();
    kw::SetFileRoot(root);
    ASSERT_FALSE(kw::test::LimitStoreDatabasePages(20002, 0)) << "no store may be open across the fork";
    const int acked = killtest::KillDuringBurst(
        [&](const killtest::Ack& ack) {
          // Builds the platform and manager inside the burst, on the same root that the parent
          // reads after the kill.
          Start(root);
          ComPtr<IKwData> request = kw::MakeRecord({{u"cSubCmd", BYTE(kCampusInfoSubCmd)}, {u"dwGroupId", kGroup}});
          // The loop has no end of its own; the kill stops it. The number n goes into all four
          // fields, so a mixture of two replies can be recognised afterwards.
          for (int n = 1;; ++n) {
            const std::u16string t = Util::Convert::Utf8ToWS(std::to_string(n)).str();
            ComPtr<IKwData> reply = kw::MakeRecord({{u"cOpResult", BYTE(1)},
                                                    {u"dwGroupId", kGroup},
                                                    {u"cstCampusName", u"campus " + t},
                                                    {u"cstCollegeName", u"college " + t},
                                                    {u"dwJoinTime", DWORD(n)},
                                                    {u"cstrDegrees", u"degrees " + t}});
            mgr->OnRecvReply(reply.get(), request.get());
            // Acknowledged only after OnRecvReply has returned, so a reply that was still
            // unwritten at that point counts as lost.
            ack(n);
          }
        },
        random, 40000);
    ASSERT_GT(acked, 0);
    ComPtr<IKwData> record = Record();
    int stored = 0;
    // A record made but not yet written holds none of the fields: nothing was stored.
    bool any = false;
    for (const char16_t* key : {u"cstCampusName", u"cstCollegeName", u"dwJoinTime", u"cstrDegrees"}) {
      BOOL has = FALSE;
      if (record) record->HasKey(key, &has);
      any = any || has;
    }
    if (any) {
      DWORD joined = 0;
      record->GetDWord(u"dwJoinTime", &joined);
      const std::string t = std::to_string(joined);
      // The join time tells which reply was stored, and the three strings must carry the same
      // number. With 41 stored, "college 40" beside "campus 41" gives -1.
      stored = U8(Util::Data::GetKwDataStr(record.get(), u"cstCampusName")) == "campus " + t &&
                       U8(Util::Data::GetKwDataStr(record.get(), u"cstCollegeName")) == "college " + t &&
                       U8(Util::Data::GetKwDataStr(record.get(), u"cstrDegrees")) == "degrees " + t
                   ? static_cast<int>(joined)
                   : -1;
    }
    // Released before the next round, which requires that no store is open.
    record = nullptr;
    ++tally.rounds;
    tally.updates += acked;
    // With 40 acknowledged, 40 or 41 is accepted, since the next reply may have been written
    // before its acknowledgement; 39 is lost, as is 0 when no field was found. A torn record is
    // counted once and not also as lost.
    if (stored < 0) ++tally.torn;
    else if (stored < acked) ++tally.lost;
  }
  killtest::PrintTally("campus info", tally);
  EXPECT_EQ(tally.torn, 0);
  EXPECT_EQ(tally.lost, 0);
  kw::ResetPlatform();
  std::filesystem::remove_all(base);
}

}  // namespace

/*
 * Tests how CKwCampusGroupUserInfoMgr fetches and caches a campus member's head picture, card page
 * and album photos. A getter returns the cache path if the file exists, decides whether a download
 * is due and starts a task on the scripted downloader; the test then ends that task through
 * kw::CompleteP2PTask with a chosen result. Completion can replace the cache file, update the
 * member's record and raise an event, which Listener journals. The fixture holds the manager,
 * store session and listener, and connects the manager only once the platform, world and bundle
 * strings are ready.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CampusGroup/CampusGroupUserInfoMgr.h"
#include "Frame/DllExports.h"
#include "kw/basalt/World.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/services/HttpP2PDownloader.h"
#include "kw/services/UserStores.h"
#include "support/HostileAddresses.h"

namespace {

using kw::ComPtr;

// The group number and its code differ on purpose: cache paths carry 700001 while request
// addresses carry 123456, so a mix-up of the two shows in the expected strings.
constexpr DWORD kSelf = 20002;
constexpr DWORD kGroup = 700001;
constexpr DWORD kCode = 123456;
constexpr DWORD kMember = 10001;
constexpr DWORD kNow = 1700000000;

const std::u16string kHeadPath = u"UserDataMisc:CampusInfo\\UserHeadPic\\700001_10001";
const std::u16string kCardPath = u"UserSysMisc:CampusInfo\\IE\\CardInfo700001_10001.html";
const std::u16string kPhotoUrl = u"http://photo.test/p1.jpg";
// The last part is the save name derived from kPhotoUrl. ReadingADocumentPrefetchesMissingPhotos
// checks that derivation by parsing the address; the other tests store the name directly.
const std::u16string kPhotoPath = u"UserDataMisc:CampusInfo\\AlbumPhoto\\C80ADB573758ED4916495DA5A04671C6";

std::string U8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// Journals every event as "<event> <group> <uin> <data>".
class Listener : public kw::HostObject<ICampusGroupUserInfoEvt> {
 public:
  HRESULT OnCampusGroupUserInfoUpdate(DWORD g, DWORD u, IKwData*) override { return Note("info", g, u, nullptr); }
  HRESULT OnCampusGroupUserAlbumUpdate(DWORD g, DWORD u, IKwData* d) override { return Note("album", g, u, d); }
  // With reenter set, it asks for the same head again with force while the manager is still inside
  // its completion handler. The returned path is thrown away, since only the effect on the task
  // map matters.
  HRESULT OnCampusGroupUserHeadUpdate(DWORD g, DWORD u, IKwData* d) override {
    Note("head", g, u, d);
    if (reenter) {
      CKwBSTR path;
      reenter->GetUserHead(g, u, path.put(), TRUE);
    }
    return S_OK;
  }
  HRESULT OnCampusGroupUserCardInfoIEUpdate(DWORD g, DWORD u, IKwData* d) override { return Note("card", g, u, d); }
  std::vector<std::string> calls;
  // Not an owning pointer: it must be cleared before the manager goes away.
  CKwCampusGroupUserInfoMgr* reenter = nullptr;

 private:
  // A null d leaves out the trailing data, so such a line ends after the uin.
  HRESULT Note(const char* what, DWORD g, DWORD u, IKwData* d) {
    calls.push_back(std::string(what) + " " + std::to_string(g) + " " + std::to_string(u) +
                    (d ? " " + kw::DumpKwData(d) : std::string()));
    return S_OK;
  }
};

class CampusMemberDownloads : public ::testing::Test {
 protected:
  // Also called by hand from the table tests, so it has to rebuild everything from a platform
  // reset and may not rely on leftovers of the previous row.
  void SetUp() override {
    kw::ResetPlatform();
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::WorldBuilder().Account(kSelf).Keys(u"SIGN32", u"CK").Group(kGroup, kCode).Campus().Group(800001, 223456).Install();
    kw::MapUserStoreServices(kSelf);
    // Held as the running client holds it: the session, and its "@" keys, last until TearDown.
    kw::CreateUserDataStoreService(kSelf, IKwUserDataStore::iid, stores.put_void());
    kw::Clock::SetUtcSeconds(kNow);
    // The two parts 2 and 5 come back as the "Mxver" item "205" on a head request.
    kw::SetClientVersion(2, 5);
    // Restarts the generated ids, which makes temporary file names predictable: the first download
    // goes to {00000001-0000-4000-8000-000000000000}.
    kw::SetGuidSequence(1);
    kw::SetBundleString(u"platform:CampusGroup_MD5", u"TESTSIG");
    kw::SetBundleString(u"platform:CampusGroup_KEY", u"TESTKEY");
    kw::SetBundleString(u"platform:CampusGroup_UserInfo_Server", u"https://campus.test/info/%lu/%lu");
    kw::SetBundleString(u"platform:CampusGroup_UserHead_Server", u"https://campus.test/head/%lu/%lu");
    // Two card templates exist: this one serves the logged-in user's own card, the one ending in 2
    // serves other members. The paths mycard and card let a test tell which was taken.
    kw::SetBundleString(u"platform:CampusGroup_GroupCardIEDownloadUrl", u"https://campus.test/mycard?gc=%lu&u=%lu");
    kw::SetBundleString(u"platform:CampusGroup_GroupCardIEDownloadUrl2", u"https://campus.test/card?gc=%lu&u=%lu");
    net = std::make_shared<kw::http::ScriptedTransport>();
    kw::http::SetTransport(net);
    listener = kw::MakeObject<Listener>();
    // Registered before the manager exists, so no event it raises can be missed.
    kw::GetHostCore()->RegisterSink(ICampusGroupUserInfoEvt::iid, GUID_NULL, nullptr, listener.get());
    mgr = kw::MakeObject<CKwCampusGroupUserInfoMgr>();
    ASSERT_EQ(mgr->Connect(), S_OK);
  }
  // The manager and the store session are released before the platform they were built on is
  // reset.
  void TearDown() override {
    mgr.reset();
    stores.reset();
    kw::ResetPlatform();
  }

  // Reads the store of kGroup only, because its name is fixed. Without create, a member who has no
  // record yields a null pointer, which LateCompletionsAfterDisconnectAreInert relies on.
  ComPtr<IKwData> Record(DWORD uin = kMember, bool create = false) {
    ComPtr<IKwDataStore> store;
    stores->OpenStore(u"CampusGroup", u"Group700001", store.put());
    ComPtr<IKwData> record;
    if (create) store->GetOrCreateRecord(uin, record.put());
    else store->GetRecord(uin, record.put());
    return record;
  }
  // A member record with one photo of address url.
  void StorePhoto(const std::u16string& url, const std::u16string& saveName) {
    ComPtr<IKwData> record = Record(kMember, true);
    ComPtr<IKwArray> photos;
    Util::Data::CreateKwArray(photos.put());
    ComPtr<IKwData> item;
    Util::Data::CreateKwData(item.put());
    item->SetStr(u"strUrl", url.c_str());
    item->SetStr(u"strPhotoSaveName", saveName.c_str());
    photos->InsertData(0, item.get());
    // The list is replaced rather than extended, so index 0 is the latest photo however often a
    // test calls this.
    record->SetArray(u"KwArrayPhotoInfo", photos.get());
  }
  static std::string Item(const kw::P2PTask& task, const char16_t* name) {
    for (const auto& [n, v] : task.items)
      if (n == name) return U8(v);
    return "<none>";
  }
  static std::string File(const std::u16string& path) {
    std::string bytes;
    if (!kw::ReadFileBytes(path, &bytes)) return "<none>";
    return bytes;
  }
  // The out string is fresh on each call and is copied to path whatever the HRESULT, so a test can
  // see a path that was written before the call failed. "<null>" means none was written.
  HRESULT Head(BOOL force, std::string* path = nullptr) {
    CKwBSTR out;
    const HRESULT hr = mgr->GetUserHead(kGroup, kMember, out.put(), force);
    if (path) *path = out ? U8(out.View()) : "<null>";
    return hr;
  }
  HRESULT Card(BOOL force, std::string* path = nullptr, DWORD uin = kMember) {
    CKwBSTR out;
    const HRESULT hr = mgr->GetCardInfoIE(kGroup, uin, out.put(), force);
    if (path) *path = out ? U8(out.View()) : "<null>";
    return hr;
  }
  HRESULT Album(DWORD index, BOOL force, std::string* path = nullptr) {
    CKwBSTR out;
    const HRESULT hr = mgr->GetUserAlbumPhoto(kGroup, kMember, index, out.put(), force);
    if (path) *path = out ? U8(out.View()) : "<null>";
    return hr;
  }

  ComPtr<IKwUserDataStore> stores;
  std::shared_ptr<kw::http::ScriptedTransport> net;
  ComPtr<Listener> listener;
  ComPtr<CKwCampusGroupUserInfoMgr> mgr;
};

// Rules behind the rows: an existing file gives its path; a download is due when forced, or when
// the file is missing and the session flag is not set. The stored stamp 77 is sent only while the
// file is there. Without the file the request sends 0 even though the record says 77, since a "no
// change" answer would leave nothing to show.
TEST_F(CampusMemberDownloads, HeadDecisionTable) {
  struct Case {
    const char* name;
    bool file, force, record, fetched;
    const char* path;     // written path, "<null>" when none
    // Doubles as the switch for the number of tasks expected: nullptr means none, any string means
    // exactly one.
    const char* servertime;  // the task's "Servertime", nullptr when nothing is downloaded
  } cases[] = {
      {"cached, not forced", true, false, true, false, "UserDataMisc:CampusInfo\\UserHeadPic\\700001_10001", nullptr},
      {"cached, forced", true, true, true, true, "UserDataMisc:CampusInfo\\UserHeadPic\\700001_10001", "77"},
      {"cached, forced, no record", true, true, false, false, "UserDataMisc:CampusInfo\\UserHeadPic\\700001_10001",
       "0"},
      {"missing, fetched this session", false, false, true, true, "<null>", nullptr},
      {"missing, not fetched", false, false, true, false, "<null>", "0"},
      {"missing, no record", false, false, false, false, "<null>", "0"},
      {"missing, fetched, forced", false, true, true, true, "<null>", "0"},
  };
  for (const Case& c : cases) {
    // A fresh platform for each row drops earlier tasks and files and restarts the id sequence;
    // without it the fixed temporary name below would match only the first download.
    TearDown();
    SetUp();
    if (c.file) {
      ASSERT_TRUE(kw::WriteFileBytes(kHeadPath, "old"));
    }
    if (c.record) {
      ComPtr<IKwData> record = Record(kMember, true);
      record->SetDWord(u"dwUserHeadLastUpdateTime", 77);
      // A key starting with "@" lives only as long as the store session, so this flag means
      // "already fetched in this session".
      record->SetBool(u"@bHaveFetchedUserHead", c.fetched);
    }
    std::string path;
    EXPECT_EQ(Head(c.force, &path), S_OK) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
    const auto tasks = kw::P2PTasks();
    ASSERT_EQ(tasks.size(), c.servertime ? 1u : 0u) << c.name;
    if (!c.servertime) continue;
    EXPECT_EQ(U8(tasks[0].url), "https://campus.test/head/123456/10001") << c.name;
    EXPECT_EQ(U8(tasks[0].file), "GlobalSysTemp:Temp\\{00000001-0000-4000-8000-000000000000}") << c.name;
    EXPECT_TRUE(tasks[0].started) << c.name;
    EXPECT_EQ(Item(tasks[0], u"Mxver"), "205") << c.name;
    EXPECT_NE(Item(tasks[0], u"Key"), "<none>") << c.name;
    EXPECT_EQ(Item(tasks[0], u"Servertime"), c.servertime) << c.name;
  }
}

// Group 800001 is in the world but is not a campus group, so each getter refuses it before a task
// is made, even when forced.
TEST_F(CampusMemberDownloads, OtherGroupsAndNullOuts) {
  CKwBSTR path;
  EXPECT_EQ(mgr->GetUserHead(800001, kMember, path.put(), TRUE), E_FAIL);
  EXPECT_EQ(mgr->GetCardInfoIE(800001, kMember, path.put(), TRUE), E_FAIL);
  EXPECT_EQ(mgr->GetUserAlbumPhoto(800001, kMember, 0, path.put(), TRUE), E_FAIL);
  EXPECT_TRUE(kw::P2PTasks().empty());
  // No out for the path: the download still starts.
  EXPECT_EQ(mgr->GetUserHead(kGroup, kMember, nullptr, FALSE), S_OK);
  EXPECT_EQ(kw::P2PTasks().size(), 1u);
}

// A campus group whose code the client does not know yet: a due download fails before it starts,
// and a path already written stays with the caller.
TEST_F(CampusMemberDownloads, AGroupWithoutCodeFailsTheDueDownloads) {
  // Replaces the world from SetUp, where the code was known. The code goes into the request
  // address, so no request can be built here.
  ASSERT_TRUE(kw::WorldBuilder().Account(kSelf).Keys(u"SIGN32", u"CK").Group(kGroup, kCode).Campus().CodeUnknown()
                  .Install());
  std::string path;
  EXPECT_EQ(Head(FALSE, &path), E_FAIL);
  EXPECT_EQ(path, "<null>");
  EXPECT_EQ(Card(FALSE, &path), E_FAIL);
  EXPECT_EQ(path, "<null>");
  ASSERT_TRUE(kw::WriteFileBytes(kHeadPath, "old"));
  ASSERT_TRUE(kw::WriteFileBytes(kCardPath, "old"));
  // Forcing makes the download due although the file exists. The path is written before the code
  // is looked up, so the caller gets E_FAIL and a usable path together.
  EXPECT_EQ(Head(TRUE, &path), E_FAIL);
  EXPECT_EQ(path, U8(kHeadPath));
  EXPECT_EQ(Card(TRUE, &path), E_FAIL);
  EXPECT_EQ(path, U8(kCardPath));
  // Not due: the cached head answers as always.
  EXPECT_EQ(Head(FALSE, &path), S_OK);
  EXPECT_EQ(path, U8(kHeadPath));
  EXPECT_TRUE(kw::P2PTasks().empty());
  EXPECT_TRUE(mgr->HeadTasks().empty() && mgr->CardTasks().empty());
}

// A second head request finds the member's running task and returns S_OK without starting another.
// Card requests have no such check, which gives one head task and two card tasks, three in all.
TEST_F(CampusMemberDownloads, OneHeadTaskPerMemberButEveryCardCallStartsOne) {
  EXPECT_EQ(Head(TRUE), S_OK);
  EXPECT_EQ(Head(TRUE), S_OK);
  EXPECT_EQ(Card(TRUE), S_OK);
  EXPECT_EQ(Card(TRUE), S_OK);
  EXPECT_EQ(mgr->HeadTasks().size(), 1u);
  EXPECT_EQ(mgr->CardTasks().size(), 2u);
  const auto tasks = kw::P2PTasks();
  ASSERT_EQ(tasks.size(), 3u);
  // Index 0 is the head, so 1 is the first card. Finding the text at position 0 is a prefix test;
  // whatever follows "p=" is left unchecked.
  EXPECT_EQ(U8(tasks[1].url).rfind("https://campus.test/card?gc=123456&u=10001&p=", 0), 0u);
  EXPECT_EQ(U8(tasks[1].file).substr(U8(tasks[1].file).size() - 5), ".html");
  // The logged-in user's own card comes from the other template.
  EXPECT_EQ(Card(FALSE, nullptr, kSelf), S_OK);
  EXPECT_EQ(U8(kw::P2PTasks().back().url).rfind("https://campus.test/mycard?gc=123456&u=20002&p=", 0), 0u);
}

// Follows one cached page through four stages: missing, fetched in this session, a new session,
// and forced. Each CompleteP2PTask(0, ...) ends the oldest pending task, whose second argument is
// the result: 0 for new content, 1 for no change.
TEST_F(CampusMemberDownloads, CardDecisions) {
  std::string path;
  // No cached page: always a download, no path.
  EXPECT_EQ(Card(FALSE, &path), S_OK);
  EXPECT_EQ(path, "<null>");
  ASSERT_TRUE(kw::CompleteP2PTask(0, 0, "<html>card</html>", {{u"Servertime", 1699990000}}));
  EXPECT_EQ(File(kCardPath), "<html>card</html>");
  // Cached and fetched in this session: the path, nothing downloaded.
  EXPECT_EQ(Card(FALSE, &path), S_OK);
  EXPECT_EQ(path, U8(kCardPath));
  EXPECT_TRUE(kw::P2PTasks().empty());
  // A new session downloads once, sending the stored stamp.
  kw::StartNewStoreSession(kSelf);
  EXPECT_EQ(Card(FALSE, &path), S_OK);
  ASSERT_EQ(kw::P2PTasks().size(), 1u);
  EXPECT_EQ(Item(kw::P2PTasks()[0], u"Servertime"), "1699990000");
  ASSERT_TRUE(kw::CompleteP2PTask(0, 1, "", {}));
  // Forced: the flag goes back to FALSE and the request sends 0.
  EXPECT_EQ(Card(TRUE, &path), S_OK);
  EXPECT_EQ(path, U8(kCardPath));
  // Starts as TRUE so that the check below fails if the key is absent and nothing gets written
  // here.
  BOOL fetched = TRUE;
  Record()->GetBool(u"@bHaveFetchedCardInfoIE", &fetched);
  EXPECT_FALSE(fetched);
  ASSERT_EQ(kw::P2PTasks().size(), 1u);
  // A forced head differs: HeadDecisionTable shows it sending the stored stamp 77, while a forced
  // card sends 0 although 1699990000 was stored.
  EXPECT_EQ(Item(kw::P2PTasks()[0], u"Servertime"), "0");
}

// Result 0 replaces the cache file, raises the event and, for head and card, stores both the
// session flag and the stamp. Result 1 sets just the flag: the old file is still current, so
// nobody is told. Result 2 stands for failure and leaves the flag unset, so a later request is
// free to try again.
TEST_F(CampusMemberDownloads, CompletionTablePerKindAndResult) {
  enum Kind { kHead, kCard, kAlbum };
  struct Case {
    Kind kind;
    DWORD result;
    const char* cache;  // the cache file afterwards
    const char* event;  // the event heard, or nullptr
    // nullptr marks the album rows, where the record is compared with its own dump from before the
    // download.
    const char* record; // the member record afterwards
  } cases[] = {
      {kHead, 0, "new", "head 700001 10001 {strFilePath:\"UserDataMisc:CampusInfo\\\\UserHeadPic\\\\700001_10001\"}",
       "{@bHaveFetchedUserHead:1, dwUserHeadLastUpdateTime:1699990000}"},
      {kHead, 1, "old", nullptr, "{@bHaveFetchedUserHead:1}"},
      {kHead, 2, "old", nullptr, "{}"},
      {kCard, 0, "new",
       "card 700001 10001 {strFilePath:\"UserSysMisc:CampusInfo\\\\IE\\\\CardInfo700001_10001.html\"}",
       "{@bHaveFetchedCardInfoIE:1, dwCardInfoIELastUpdateTime:1699990000}"},
      {kCard, 1, "old", nullptr, "{@bHaveFetchedCardInfoIE:1}"},
      {kCard, 2, "old", nullptr, "{}"},
      {kAlbum, 0, "new",
       "album 700001 10001 {strFilePath:\"UserDataMisc:CampusInfo\\\\AlbumPhoto\\\\C80ADB573758ED4916495DA5A04671C6\"}",
       nullptr},
      {kAlbum, 1, "old", nullptr, nullptr},
      {kAlbum, 2, "old", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    const std::string name = std::to_string(c.kind) + "/" + std::to_string(c.result);
    const std::u16string cache = c.kind == kHead ? kHeadPath : c.kind == kCard ? kCardPath : kPhotoPath;
    // The old content must be there first, or results 1 and 2 could not show that the cache file
    // survives.
    ASSERT_TRUE(kw::WriteFileBytes(cache, "old"));
    // Cuts the save name out of the full path: everything after the last backslash.
    if (c.kind == kAlbum) StorePhoto(kPhotoUrl, kPhotoPath.substr(kPhotoPath.rfind(u'\\') + 1));
    std::string before = c.kind == kAlbum ? kw::DumpKwData(Record().get()) : std::string();
    if (c.kind == kHead) Head(TRUE);
    if (c.kind == kCard) Card(TRUE);
    if (c.kind == kAlbum) Album(0, TRUE);
    ASSERT_EQ(kw::P2PTasks().size(), 1u) << name;
    // Read before completion, because a finished task leaves the list and its temporary name goes
    // with it.
    const std::u16string target = kw::P2PTasks()[0].file;
    // The server stamp is supplied with each result, so the rows for 1 and 2 also prove that it is
    // ignored there.
    ASSERT_TRUE(kw::CompleteP2PTask(0, c.result, "new", {{u"Servertime", 1699990000}})) << name;
    EXPECT_EQ(File(cache), c.cache) << name;
    EXPECT_FALSE(FS::IsFileExist(target.c_str())) << name;  // the downloaded file is gone
    EXPECT_EQ(listener->calls, c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{}) << name;
    if (c.record) EXPECT_EQ(kw::DumpKwData(Record().get()), c.record) << name;
    else EXPECT_EQ(kw::DumpKwData(Record().get()), before) << name;  // album: the record is not touched
    // Whatever the result, the finished task must leave its map. A head entry left behind would
    // block that member's later downloads.
    EXPECT_TRUE(mgr->HeadTasks().empty() && mgr->CardTasks().empty() && mgr->AlbumTasks().empty()) << name;
  }
}

TEST_F(CampusMemberDownloads, HeadCompletionLogs) {
  Head(TRUE);
  // No "Servertime" comes back with this completion, which forces the fallback to the clock: kNow,
  // 1700000000, is stored instead.
  ASSERT_TRUE(kw::CompleteP2PTask(0, 0, "img", {}));
  auto changed = kw::Logs().Find(2, u"campusgroup", u"Downloaded userHead finish--Changed");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->function.View(), u"CKwCampusGroupUserInfoMgr::OnDownloadUserHeadTaskComplete");
  // Without a stamp from the server the time of the completion is stored.
  DWORD stamp = 0;
  Record()->GetDWord(u"dwUserHeadLastUpdateTime", &stamp);
  EXPECT_EQ(stamp, kNow);
  Head(TRUE);
  ASSERT_TRUE(kw::CompleteP2PTask(0, 1, "", {}));
  EXPECT_TRUE(kw::Logs().Find(2, u"campusgroup", u"Downloaded userHead finish--No Change"));
  // The card page completion logs nothing, changed or not.
  const size_t logged = kw::Logs().Entries().size();
  for (DWORD result : {0u, 1u}) {
    Card(TRUE);
    ASSERT_TRUE(kw::CompleteP2PTask(0, result, "<html/>", {}));
  }
  EXPECT_EQ(kw::Logs().Entries().size(), logged);
}

// Id 99 was never handed out. Each handler returns E_FAIL and leaves handled FALSE, which tells
// the downloader that the completion belonged to nobody.
TEST_F(CampusMemberDownloads, CompletionOfAnUnknownTaskIsRefused) {
  BOOL handled = FALSE;
  EXPECT_EQ(mgr->OnDownloadUserHeadTaskComplete(99, 0, nullptr, 0, &handled), E_FAIL);
  EXPECT_EQ(mgr->OnDownloadGroupCardIETaskComplete(99, 0, nullptr, 0, &handled), E_FAIL);
  EXPECT_EQ(mgr->OnDownloadAlbumTaskComplete(99, 0, nullptr, 0, &handled), E_FAIL);
  EXPECT_FALSE(handled);
}

TEST_F(CampusMemberDownloads, DownloadThatCannotStartIsReportedAndHoldsNoPlace) {
  // Makes StartTask fail after the task was created. The getters still return S_OK, so the failure
  // shows only in the log and in the task maps.
  kw::SetP2PStartResult(E_FAIL);
  EXPECT_EQ(Head(TRUE), S_OK);
  EXPECT_TRUE(mgr->HeadTasks().empty());
  EXPECT_TRUE(kw::Logs().Contains(u"could not start"));
  StorePhoto(kPhotoUrl, u"C80ADB573758ED4916495DA5A04671C6");
  EXPECT_EQ(Album(0, FALSE), S_OK);
  EXPECT_TRUE(mgr->AlbumTasks().empty());
  EXPECT_EQ(Card(FALSE), S_OK);
  EXPECT_TRUE(mgr->CardTasks().empty());
  // The next ask starts the member's download again.
  kw::SetP2PStartResult(S_OK);
  // Works only because the failed start was taken out of the map; a leftover entry would look like
  // a running download and swallow this request.
  EXPECT_EQ(Head(TRUE), S_OK);
  EXPECT_EQ(mgr->HeadTasks().size(), 1u);
  EXPECT_EQ(Album(0, FALSE), S_OK);
  EXPECT_EQ(mgr->AlbumTasks().size(), 1u);
}

TEST_F(CampusMemberDownloads, WithoutDownloadersNothingIsFetched) {
  // The manager from SetUp is already connected with a downloader, so a new one has to connect
  // after downloaders are switched off.
  mgr.reset();
  kw::SetP2PDownloaderAvailable(false);
  mgr = kw::MakeObject<CKwCampusGroupUserInfoMgr>();
  ASSERT_EQ(mgr->Connect(), S_OK);
  StorePhoto(kPhotoUrl, u"C80ADB573758ED4916495DA5A04671C6");
  EXPECT_EQ(Head(TRUE), S_OK);
  EXPECT_EQ(Card(TRUE), S_OK);
  EXPECT_EQ(Album(0, TRUE), S_OK);
  EXPECT_TRUE(kw::P2PTasks().empty());
}

// Goes through the lookup in order: record, photo list, index, then file. The first three fail
// with E_FAIL, and index 1 fails with a list of one because indexes start at 0. A missing file is
// no error: the call returns S_OK without a path and starts the download.
TEST_F(CampusMemberDownloads, AlbumPhotoLookups) {
  EXPECT_EQ(Album(0, FALSE), E_FAIL);  // no record
  Record(kMember, true);
  EXPECT_EQ(Album(0, FALSE), E_FAIL);  // no photo list
  StorePhoto(kPhotoUrl, u"C80ADB573758ED4916495DA5A04671C6");
  EXPECT_EQ(Album(1, FALSE), E_FAIL);  // index equal to the count
  std::string path;
  EXPECT_EQ(Album(0, FALSE, &path), S_OK);
  EXPECT_EQ(path, "<null>");
  auto tasks = kw::P2PTasks();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].url, kPhotoUrl);
  // Album requests go out with the bare photo address, without the "Mxver", "Key" and "Servertime"
  // items that a head request carries.
  EXPECT_TRUE(tasks[0].items.empty());
  EXPECT_EQ(Album(0, TRUE), S_OK);  // the same file is being fetched
  EXPECT_EQ(kw::P2PTasks().size(), 1u);
  ASSERT_TRUE(kw::CompleteP2PTask(0, 0, "jpg", {}));
  // Completion moved the photo to the path made from its save name, so this call finds it there
  // and starts nothing.
  EXPECT_EQ(Album(0, FALSE, &path), S_OK);
  EXPECT_EQ(path, U8(kPhotoPath));
  EXPECT_TRUE(kw::P2PTasks().empty());
}

// Only http and https addresses with something after the scheme start a task. A refused address is
// not reported to the caller: the call still returns S_OK.
TEST_F(CampusMemberDownloads, AlbumAddressesOtherThanWebAreNotFetched) {
  for (const char16_t* url : {u"file:///etc/passwd", u"ftp://photo.test/a.jpg", u"http://", u"javascript:x"}) {
    StorePhoto(url, u"00000000000000000000000000000000");
    EXPECT_EQ(Album(0, TRUE), S_OK);
    EXPECT_TRUE(kw::P2PTasks().empty()) << U8(url);
  }
  // The scheme is compared without regard to case.
  StorePhoto(u"HTTPS://photo.test/a.jpg", u"00000000000000000000000000000000");
  EXPECT_EQ(Album(0, TRUE), S_OK);
  EXPECT_EQ(kw::P2PTasks().size(), 1u);
}

TEST_F(CampusMemberDownloads, AlbumAddressesFollowTheAddressRule) {
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    StorePhoto(c.address, u"00000000000000000000000000000000");
    EXPECT_EQ(Album(0, TRUE), S_OK);
    const auto tasks = kw::P2PTasks();
    ASSERT_EQ(tasks.size(), c.web ? 1u : 0u);
    if (!c.web) continue;
    EXPECT_EQ(tasks[0].url, c.address);
    // The cases share one save name, and a file already being fetched is not fetched twice. Ending
    // the task here lets the next web address start its own; result 1 does so without creating a
    // cache file.
    ASSERT_TRUE(kw::CompleteP2PTask(0, 1, "", {}));
  }
}

// Parsing a member document starts downloads by itself. Of the four photos, the second has the
// same address and so the same cache file as the first, the third is already on disk and the
// fourth is not a web address, which leaves one task.
TEST_F(CampusMemberDownloads, ReadingADocumentPrefetchesMissingPhotos) {
  const std::string doc =
      "<r><cdata type=\"6\" timeseq=\"1\"><url>http://photo.test/p1.jpg</url></cdata>"
      "<cdata type=\"6\" timeseq=\"2\"><url>http://photo.test/p1.jpg</url></cdata>"
      "<cdata type=\"6\" timeseq=\"3\"><url>http://photo.test/cached.jpg</url></cdata>"
      "<cdata type=\"6\" timeseq=\"4\"><url>file:///etc/passwd</url></cdata></r>";
  const std::u16string file = u"GlobalSysTemp:doc.xml";
  ASSERT_TRUE(kw::WriteFileBytes(file, doc));
  CKwStringW cached;
  // Builds the path with the same functions the manager's cache uses, so the file written below is
  // the one the parser looks for.
  CampusAlbumPhotoPath(CampusPhotoSaveName(u"http://photo.test/cached.jpg").GetString(), &cached);
  ASSERT_TRUE(kw::WriteFileBytes(cached.View(), "jpg"));
  ComPtr<IKwData> record = Record(kMember, true);
  ASSERT_TRUE(mgr->ParseUserInfoFile(file.c_str(), CampusUserRequest{kMember, kGroup, kCode, 0}, record.get()));
  const auto tasks = kw::P2PTasks();
  ASSERT_EQ(tasks.size(), 1u);  // one per cache file, none for the cached or non-web photo
  EXPECT_EQ(tasks[0].url, kPhotoUrl);
  // The temporary file ends in .gif although the address ends in .jpg; the extension does not
  // follow the address.
  EXPECT_EQ(U8(tasks[0].file).substr(U8(tasks[0].file).size() - 4), ".gif");
  ASSERT_EQ(mgr->AlbumTasks().size(), 1u);
  // The map entry keeps the final cache path, which completion needs because the task itself only
  // knows the temporary file.
  EXPECT_EQ(mgr->AlbumTasks().begin()->second.strPath.View(), kPhotoPath);
}

// The strip shows five photos: a long album fetches only its first five ahead, and says so.
TEST_F(CampusMemberDownloads, ReadingALongAlbumPrefetchesWhatTheStripShows) {
  std::string doc = "<r>";
  for (int i = 0; i < 200; ++i)
    doc += "<cdata type=\"6\" timeseq=\"" + std::to_string(i) + "\"><url>http://photo.test/p" + std::to_string(i) +
           ".jpg</url></cdata>";
  doc += "</r>";
  const std::u16string file = u"GlobalSysTemp:doc.xml";
  ASSERT_TRUE(kw::WriteFileBytes(file, doc));
  ComPtr<IKwData> record = Record(kMember, true);
  ASSERT_TRUE(mgr->ParseUserInfoFile(file.c_str(), CampusUserRequest{kMember, kGroup, kCode, 0}, record.get()));
  std::vector<std::string> urls;
  for (const auto& task : kw::P2PTasks()) urls.push_back(U8(task.url));
  // Compares the whole list, so both the number and the order p0 to p4 are fixed.
  EXPECT_EQ(urls, (std::vector<std::string>{"http://photo.test/p0.jpg", "http://photo.test/p1.jpg",
                                            "http://photo.test/p2.jpg", "http://photo.test/p3.jpg",
                                            "http://photo.test/p4.jpg"}));
  EXPECT_EQ(mgr->AlbumTasks().size(), 5u);
  // 200 photos less the 5 fetched gives the 195 in the message.
  EXPECT_TRUE(kw::Logs().Find(3, u"campusgroup", u"195 album photos not fetched ahead: the strip shows 5").has_value());
  // The record still lists every photo.
  ComPtr<IKwArray> photos;
  // The limit applies to fetching ahead, not to what is stored; the remaining photos can still be
  // fetched one by one through GetUserAlbumPhoto.
  ASSERT_EQ(record->GetArray(u"KwArrayPhotoInfo", photos.put()), S_OK);
  long count = 0;
  photos->GetCount(&count);
  EXPECT_EQ(count, 200);
}

TEST_F(CampusMemberDownloads, PushOfKindNineRedownloadsTheHead) {
  ASSERT_TRUE(kw::WriteFileBytes(kHeadPath, "old"));
  ComPtr<IKwData> record = Record(kMember, true);
  record->SetDWord(u"dwUserHeadLastUpdateTime", 1699000000);
  // File and flag together mean a plain request would download nothing, so the task seen later
  // proves that the push forces one.
  record->SetBool(u"@bHaveFetchedUserHead", TRUE);
  auto bytes = [](std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back(static_cast<char>(v));
    return s;
  };
  // Numbers in a push are big-endian: the first four bytes, 00 01 E2 40, are the group code
  // 123456, and the last four, 00 00 4E 22, are 20002, the logged-in user.
  const std::string head = bytes({0, 1, 0xE2, 0x40, 7, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 11, 1, 0, 0, 0x4E, 0x22});
  // Each pack starts with a two-byte length that does not count itself, then a two-byte kind, then
  // four-byte values. 00 00 27 11 is member 10001. Length 10 is 2 + 4 + 4; length 6 is 2 + 4, so
  // the second value is absent and the pack is refused.
  struct Case {
    std::string pack;
    HRESULT hr;
  } cases[] = {
      {bytes({0, 10, 0, 8, 0, 0, 0x27, 0x11, 0, 0, 0, 0}), E_FAIL},  // the group page's kind
      {bytes({0, 6, 0, 9, 0, 0, 0x27, 0x11}), E_FAIL},               // no second value
      {bytes({0, 10, 0, 9, 0, 0, 0x27, 0x11, 0, 0, 0, 0}), S_OK},
  };
  for (const Case& c : cases) {
    const std::string push = head + c.pack;
    ComPtr<IKwBuffer> buffer;
    Util::Data::CreateKwBuffer(buffer.put());
    buffer->SetData(reinterpret_cast<const BYTE*>(push.data()), static_cast<DWORD>(push.size()));
    EXPECT_EQ(mgr->OnSysDataCome(0x2D, nullptr, buffer.get()), c.hr);
  }
  const auto tasks = kw::P2PTasks();
  // Three pushes but one task: the two refused packs must not have started anything.
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(U8(tasks[0].url), "https://campus.test/head/123456/10001");
  EXPECT_EQ(Item(tasks[0], u"Servertime"), "1699000000");
  EXPECT_TRUE(net->Requests().empty());  // not the member info
  ASSERT_TRUE(kw::CompleteP2PTask(0, 0, "new", {{u"Servertime", 1699500000}}));
  EXPECT_EQ(File(kHeadPath), "new");
  ASSERT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(listener->calls[0].rfind("head 700001 10001", 0), 0u);
}

TEST_F(CampusMemberDownloads, ListenerMayAskForTheHeadAgainInsideTheEvent) {
  // The nested call runs inside CompleteP2PTask. If the finished task were still in the map, the
  // one-task-per-member rule would drop the request and the map would end up empty.
  listener->reenter = mgr.get();
  Head(TRUE);
  ASSERT_TRUE(kw::CompleteP2PTask(0, 0, "img", {}));
  // The finished task left the map first, so the forced ask from the event started a new one.
  ASSERT_EQ(mgr->HeadTasks().size(), 1u);
  EXPECT_EQ(kw::P2PTasks().size(), 1u);
  // Cleared before TearDown releases the manager the pointer refers to.
  listener->reenter = nullptr;
}

// A downloader that ends every task inside StartTask, with result 1 and no file.
class SyncDownloader : public kw::HostObject<IHttpP2PDownloader> {
 public:
  HRESULT CreateTask(BSTR, DWORD, BSTR, DWORD* taskId) override {
    *taskId = ++m_last;
    return S_OK;
  }
  HRESULT AddTaskInfoStr(DWORD, LPCWSTR, BSTR) override { return S_OK; }
  HRESULT AddTaskInfoDWord(DWORD, LPCWSTR, DWORD) override { return S_OK; }
  // Leaves the out value unset, so a completion finds no server stamp.
  HRESULT QueryTaskInfoDWord(DWORD, LPCWSTR, DWORD*) override { return S_FALSE; }
  HRESULT SetSink(IKwHttpP2PDownloaderSink* sink) override {
    m_sink = sink;
    return S_OK;
  }
  HRESULT StartTask(DWORD taskId) override {
    BOOL handled = FALSE;
    if (m_sink) m_sink->OnComplete(taskId, 0, nullptr, 1, &handled);
    // A sink that does not know the task yet leaves handled FALSE, and that turns into a failed
    // start. The test sees such an ordering mistake as a "could not start" log entry.
    return handled ? S_OK : E_UNEXPECTED;
  }

 private:
  DWORD m_last = 0;
  ComPtr<IKwHttpP2PDownloaderSink> m_sink;
};

TEST_F(CampusMemberDownloads, TaskThatEndsInsideItsStartIsHandled) {
  mgr.reset();
  // Mapped between releasing the old manager and connecting the new one, so the new one picks up
  // this downloader. Each request for the interface creates a separate object with its own ids and
  // sink.
  kw::MapObject(IHttpP2PDownloader::iid, [](REFIID riid, void** ppv) -> HRESULT {
    return kw::MakeObject<SyncDownloader>()->QueryInterface(riid, ppv);
  });
  mgr = kw::MakeObject<CKwCampusGroupUserInfoMgr>();
  ASSERT_EQ(mgr->Connect(), S_OK);
  EXPECT_EQ(Head(TRUE), S_OK);
  // The entry must go during the nested completion and must not be put back once StartTask
  // returns.
  EXPECT_TRUE(mgr->HeadTasks().empty());
  BOOL fetched = FALSE;
  Record()->GetBool(u"@bHaveFetchedUserHead", &fetched);
  EXPECT_TRUE(fetched);
  EXPECT_EQ(Card(TRUE), S_OK);
  EXPECT_TRUE(mgr->CardTasks().empty());
  EXPECT_FALSE(kw::Logs().Contains(u"could not start"));
}

// Disconnect forgets the tasks while the downloader still has them. Their later completions must
// raise no event, write no cache file and create no member record.
TEST_F(CampusMemberDownloads, LateCompletionsAfterDisconnectAreInert) {
  Head(TRUE);
  Card(TRUE);
  mgr->Disconnect();
  EXPECT_TRUE(mgr->HeadTasks().empty() && mgr->CardTasks().empty());
  // Ends the first pending task again and again until none is left and the call returns false.
  while (kw::CompleteP2PTask(0, 0, "late", {})) {
  }
  EXPECT_TRUE(listener->calls.empty());
  EXPECT_FALSE(FS::IsFileExist(kHeadPath.c_str()));
  EXPECT_FALSE(Record());
}

}  // namespace

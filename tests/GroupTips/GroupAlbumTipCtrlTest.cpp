// The tip content controls' default object and the album tip control: what a bind shows from the
// snapshot cache and what it queues, when the binder hears that the queue has drained, the clicks,
// and the cache clean-up when the control goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "Misc/DownloadFileCenter.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuDesiredSize.h"
#include "kw/vu/VuHost.h"
#include "support/ServiceFakes.h"
#include "support/HostileAddresses.h"

namespace {

using kw::ComPtr;
using Answer = kw::http::ScriptedTransport::Answer;

// Binds the album tip control to groups whose feeds come from a fake service, with snapshot files
// in a temporary folder and a scripted transport in place of the network. A bind filters the
// feeds, shows the pictures already in the cache and queues the others for download; when that
// queue has drained, the sink given to the bind is told. Results are read from the control's
// images, from the log and from the sink. Tests with a table call TearDown and SetUp for each row,
// so that cache, log and queue start empty.
constexpr DWORD kSelf = 10000;
constexpr DWORD kGroupA = 20001;  // code 880001
constexpr DWORD kGroupB = 20002;  // code 880002
constexpr const char16_t* kSign = u"SIGN32SIGN32SIGN32SIGN32SIGN32AB";
// The helpers place and look for files in this folder through a download centre of their own. It
// has to be the folder the control uses, or a file put there by Cache would never be found by a
// bind.
constexpr const char16_t* kCacheFolder = u"GlobalSysMisc:\\GroupAlbumSnapshot";

std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// Fills the cache files and the good answers. Plain text would not do, since the drain test shows
// that a body that is not a picture counts as a failed download.
const std::string& Png() {
  static const unsigned char bytes[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A,
      0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x38, 0x21, 0x27, 0x27,
      0x77, 0x42, 0x8E, 0x01, 0x42, 0x01, 0x00, 0x1D, 0xD2, 0x04, 0x11, 0x25, 0x4E, 0xCF, 0xA7, 0x00,
      0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
  };
  // The size is passed explicitly because the data contains zero bytes; built from the pointer
  // alone, the string would end at the first of them.
  static const std::string png(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return png;
}

// The album feeds a test gives a group; every other operation is not used here.
class FakeDyncInfoMgr : public kw::HostObject<IGroupDyncInfoMgr> {
 public:
  HRESULT IsGroupUpdateDyncInfo(DWORD, BOOL*) override { return E_NOTIMPL; }
  HRESULT SetGroupDyncInfoRead(DWORD) override { return E_NOTIMPL; }
  HRESULT GetDyncInfoContent(DWORD, BSTR*) override { return E_NOTIMPL; }
  HRESULT UpdateGroupFeeds(DWORD, DWORD, IGroupFeedsUpdateSink*) override { return E_NOTIMPL; }
  // Notes the category asked for, then answers with the group's list. A group without a list gives
  // E_FAIL, which is not the same as an empty list: a bind answers E_FAIL to the first and S_FALSE
  // to the second. The caller receives a reference of its own, so releasing it leaves the list in
  // the map intact.
  HRESULT GetGroupFeeds(DWORD groupUin, DWORD category, IKwArray** out, DWORD) override {
    categories.push_back(category);
    auto it = feeds.find(groupUin);
    if (it == feeds.end()) return E_FAIL;
    *out = ComPtr<IKwArray>(it->second).Detach();
    return S_OK;
  }
  HRESULT GetLatestFeedTime(DWORD, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetLatestTextFeed(DWORD, IKwData**) override { return E_NOTIMPL; }
  HRESULT ClearLatestTextFeed(DWORD) override { return E_NOTIMPL; }

  std::map<DWORD, ComPtr<IKwArray>> feeds;
  std::vector<DWORD> categories;
};

// Keeps the group of each success call. Failure calls are answered but not noted, so the lists in
// the tests speak of successes only.
class PicSinkRecorder : public kw::HostObject<IPicDownloadSink> {
 public:
  HRESULT OnPicDownloadSucc(DWORD groupUin, BSTR, IKwData*) override {
    calls.push_back(groupUin);
    return S_OK;
  }
  HRESULT OnPicDownloadFailed(DWORD, IKwData*) override { return S_OK; }
  std::vector<DWORD> calls;
};

struct Feed {
  std::u16string type;
  DWORD timestamp;
  std::u16string name;  // the photo title; the snapshot is http://pics.test/NAME.png (SnapshotUrl)
};

// A name with a colon is the whole address.
std::u16string SnapshotUrl(const std::u16string& name) {
  return name.find(u':') != std::u16string::npos ? name : u"http://pics.test/" + name + u".png";
}

class GroupAlbumTipCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be a writable array, because mkdtemp puts the final name in place of the X
    // characters.
    char pattern[] = "/tmp/tessel-album-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    kw::ResetPlatform();
    kw::SetFileRoot(root);
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(kSign, u"CLIENTKEY")
                    .Group(kGroupA, 880001, u"Trips")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Member(10001, kw::GroupRole::Member, u"Alice")
                    .Group(kGroupB, 880002, u"Books")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Install());
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::MapObject(IGroupTipInternalCtrl::iid, CLSID_GroupTipInternalCtrl);
    kw::MapObject(IGroupAlbumTipCtrl::iid, CLSID_GroupAlbumTipCtrl);
    // The three parts stand side by side with no separator, so the line breaks seen in a finished
    // tip are added by the control.
    kw::SetBundleString(u"platform:IDS_GROUP_ALBUM_TIPS", u"$MEMB$$ALBUM$$PHOTO$");
    kw::SetBundleString(u"platform:IDS_GROUP_JUMP_FROM_TIPS",
                                    u"https://group.test/jump?g=$GCODE$&k=$KEY$&t=$TARGET$");
    // Shared with the platform, so a test can go on feeding answers to the same transport the
    // control sends its requests through.
    net = std::make_shared<kw::http::ScriptedTransport>();
    kw::http::SetTransport(net);
    dync = fakes::InstallService<FakeDyncInfoMgr, IGroupDyncInfoMgr>();
    host = kw::vu::CreateElement(IVuPanel::iid, u"host");
    ASSERT_TRUE(host);
    // Made last, when the strings, the transport and the feed service it may ask for are all in
    // place.
    ctrl = NewControl();
    ASSERT_TRUE(ctrl);
  }
  void TearDown() override {
    // The control goes before the platform is reset, since its end cleans the cache and needs the
    // file root. The folder is deleted only after that.
    ctrl = nullptr;
    host = nullptr;
    dync = nullptr;
    kw::ResetPlatform();
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::filesystem::remove_all(root, ec);
  }

  ComPtr<IGroupTipInternalCtrl> NewControl() {
    ComPtr<IGroupTipInternalCtrl> made;
    CreatePlatformObject(IGroupAlbumTipCtrl::iid, IGroupTipInternalCtrl::iid, made.put_void());
    // A control whose Create fails is returned as null, so callers need only one check.
    if (made && made->Create(host.get(), 0) != S_OK) return nullptr;
    return made;
  }
  // Replaces the whole list of the group. An empty vector stores an empty list, which still counts
  // as having feeds.
  void Give(DWORD groupUin, const std::vector<Feed>& feeds) {
    ComPtr<IKwArray> list;
    Util::Data::CreateKwArray(list.put());
    for (const Feed& f : feeds) {
      ComPtr<IKwData> item;
      Util::Data::CreateKwData(item.put());
      item->SetStr(u"type", f.type.c_str());
      item->SetDWord(u"timestamp", f.timestamp);
      item->SetStr(u"snapshot_url", SnapshotUrl(f.name).c_str());
      // 10001 is Alice in group A, while membname says "al". The tip test expects "Alice", so it
      // also proves that the name comes from the member list and not from the feed.
      item->SetDWord(u"uin", 10001);
      item->SetStr(u"membname", u"al");
      item->SetStr(u"albumtitle", u"Trip");
      item->SetStr(u"phototitle", f.name.c_str());
      item->SetStr(u"url", (u"album/show/" + f.name).c_str());
      list->AppendData(item.get());
    }
    dync->feeds[groupUin] = list;
  }
  static void Cache(const std::u16string& name, INT64 mtime = 0) {
    CDownloadFileCenter center(kCacheFolder);
    // The centre derives the path from the address, which puts the file just where a bind will
    // look for that snapshot.
    const CKwStringW path = center.GetCacheFilePath(SnapshotUrl(name).c_str());
    ASSERT_TRUE(kw::WriteFileBytes(path.View(), Png()));
    // With 0 the file keeps the time of its writing; other values let a test make it look old.
    if (mtime) { ASSERT_TRUE(kw::test::SetMTime(path.View(), mtime)); }
  }
  static bool IsCached(const std::u16string& name) {
    CDownloadFileCenter center(kCacheFolder);
    return center.IsFileCached(SnapshotUrl(name).c_str());
  }
  // The visible images in order, each as its photo title (the last line of its tip).
  std::string Shown() {
    std::string out;
    for (int i = 1; i <= 5; ++i) {
      auto image = kw::vu::FindByPath(ctrl.get(), u"sp_AlbumShow/image" + std::u16string(1, char16_t(u'0' + i)));
      if (!image) return "no image" + std::to_string(i);
      // An image without the property counts as visible.
      if (kw::vu::GetProperty(image.get(), "hidden").value_or("0") == "1") continue;
      std::string tip = kw::vu::GetProperty(image.get(), "tip").value_or("");
      // The property comes in its quoted, escaped form, so the search is for a backslash followed
      // by an n, two characters. For "Alice\x0d\nTrip\x0d\nBeach" the cut falls before the last
      // part, and skipping two characters leaves Beach and the closing quote, which is then taken
      // off.
      const size_t cut = tip.rfind("\\n");
      if (!out.empty()) out += ",";
      out += tip.substr(cut == std::string::npos ? 0 : cut + 2, std::string::npos);
      if (!out.empty() && out.back() == '"') out.pop_back();
    }
    return out;
  }
  // The snapshot addresses the bind queued, in order.
  static std::vector<std::string> Queued() {
    std::vector<std::string> urls;
    const std::string prefix = "CDownloadFileCenter::Add2DownloadQueue(";
    for (const auto& e : kw::Logs().Entries()) {
      const std::string text = Utf8(e.text.View());
      if (text.rfind(prefix, 0) == 0) urls.push_back(text.substr(prefix.size(), text.size() - prefix.size() - 1));
    }
    return urls;
  }
  static void RunLoop() { kw::Scheduler::RunUntilQuiet(); }

  std::string root;
  std::shared_ptr<kw::http::ScriptedTransport> net;
  ComPtr<FakeDyncInfoMgr> dync;
  ComPtr<IVuElement> host;
  ComPtr<IGroupTipInternalCtrl> ctrl;
};

TEST_F(GroupAlbumTipCtrlTest, TheDefaultObjectAnchorsItselfAndBindsNothing) {
  ComPtr<IGroupTipInternalCtrl> plain;
  ASSERT_TRUE(CreatePlatformObject(IGroupTipInternalCtrl::iid, IGroupTipInternalCtrl::iid, plain.put_void()));
  // The default answer comes before any look at the arguments: group 0, which the album control
  // refuses with E_INVALIDARG, gives E_NOTIMPL here too. The caller's latest value is not touched.
  EXPECT_EQ(plain->BindAccount(0, nullptr, 0, nullptr), E_NOTIMPL);
  DWORD latest = 7;
  EXPECT_EQ(plain->BindAccount(kGroupA, &latest, 5, nullptr), E_NOTIMPL);
  EXPECT_EQ(latest, 7u);
  EXPECT_EQ(plain->Create(host.get(), 0), S_OK);
  EXPECT_EQ(kw::vu::GetProperty(plain.get(), "anchor"), "\"TOPLEFT,RIGHT\"");
  ComPtr<IVuElement> parent;
  plain->GetParent(parent.put());
  EXPECT_EQ(parent.get(), host.get()) << "the create goes on to the standard element with its arguments";

  // Without its standard element the default object cannot be created into anything.
  kw::vu::SetCreateFailure(IVuElement::iid, E_OUTOFMEMORY);
  ComPtr<IGroupTipInternalCtrl> hollow;
  // The object itself is still made; the missing inner element shows only when Create is called.
  ASSERT_TRUE(CreatePlatformObject(IGroupTipInternalCtrl::iid, IGroupTipInternalCtrl::iid, hollow.put_void()));
  EXPECT_EQ(hollow->Create(host.get(), 0), E_FAIL);
  EXPECT_EQ(hollow->BindAccount(kGroupA, nullptr, 0, nullptr), E_NOTIMPL);
}

// What the album control writes to the log, whole lines in order: one snapshot line per item it
// looks up, with the cached path or none.
TEST_F(GroupAlbumTipCtrlTest, ABindLogsItsStepsOneSnapshotLinePerItemLookedUp) {
  // The fixture has already made a control, so the log is cleared and another one created to have
  // its Create line among those compared.
  kw::Logs().Clear();
  ctrl = NewControl();
  ASSERT_TRUE(ctrl);
  Give(kGroupA, {{u"up", 300, u"a"}, {u"cp", 250, u"skipped"}, {u"up", 200, u"b"}});
  Cache(u"b");
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  std::vector<std::string> lines;
  for (const auto& e : kw::Logs().Entries()) {
    // Other components write to the same log; only entries from the album control's own functions
    // are compared.
    if (e.function.View().find(u"CGroupAlbumTipCtrl") != 0) continue;
    lines.push_back(std::to_string(e.level) + " " + Utf8(e.tag.View()) + " " + Utf8(e.function.View()) + ": " +
                    Utf8(e.text.View()));
    EXPECT_NE(Utf8(e.file.View()).find("GroupTips/GroupAlbumTipCtrl"), std::string::npos) << Utf8(e.file.View());
  }
  CDownloadFileCenter center(kCacheFolder);
  const std::string cached = Utf8(center.GetCacheFilePath(SnapshotUrl(u"b").c_str()).View());
  // The bind names the group by its code, 880001, and not by the uin it was called with. All 3
  // feeds are counted, but the one of type cp is passed over before the lookup and gets no line.
  // The brackets stay empty for a, which is not cached.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "3 GroupTips CGroupAlbumTipCtrl::Create: CGroupAlbumTipCtrl::Create ok",
                       "3 GroupTips CGroupAlbumTipCtrl::BindAccount: CGroupAlbumTipCtrl::BindAccount(880001)",
                       "3 GroupTips CGroupAlbumTipCtrl::BindAccount: Group Album Feeds num: 3",
                       "3 GroupTips CGroupAlbumTipCtrl::BindAccount: Group Album SnapshotUrl[http://pics.test/a.png] FilePath[]",
                       "3 GroupTips CGroupAlbumTipCtrl::BindAccount: Group Album SnapshotUrl[http://pics.test/b.png] FilePath[" +
                           cached + "]",
                   }));
}

TEST_F(GroupAlbumTipCtrlTest, BindShowsCachedSnapshotsAndQueuesTheOthers) {
  struct Case {
    const char* name;
    std::vector<Feed> feeds;
    std::vector<std::u16string> cached;
    DWORD since;
    HRESULT result;
    std::string shown;
    DWORD latest;
    std::vector<std::string> queued;
  };
  // The types up, upn and ci all count as pictures. There are two more than the control has
  // images, so p6 and p7 find no place.
  const std::vector<Feed> seven = {{u"up", 107, u"p1"}, {u"upn", 106, u"p2"}, {u"ci", 105, u"p3"}, {u"up", 104, u"p4"},
                                   {u"up", 103, u"p5"}, {u"up", 102, u"p6"}, {u"up", 101, u"p7"}};
  const std::vector<Feed> three = {{u"up", 300, u"a"}, {u"up", 200, u"b"}, {u"upn", 100, u"c"}};
  // The latest value is the newest timestamp shown, not the newest received: with a (300) uncached
  // and b (200) shown it is 200, so a later bind since 200 would still take a. The limit is
  // strict: since 100 leaves out the feed at 100, and since 0 leaves out one at 0. With nothing to
  // show the result is S_FALSE and latest becomes 0.
  const std::vector<Case> cases = {
      {"seven cached", seven, {u"p1", u"p2", u"p3", u"p4", u"p5", u"p6", u"p7"}, 0, S_OK, "p1,p2,p3,p4,p5", 107, {}},
      {"first uncached", three, {u"b", u"c"}, 0, S_OK, "b,c", 200, {"http://pics.test/a.png"}},
      {"none cached", three, {}, 0, S_FALSE, "", 0,
       {"http://pics.test/a.png", "http://pics.test/b.png", "http://pics.test/c.png"}},
      {"since the newest", three, {u"a", u"b", u"c"}, 300, S_FALSE, "", 0, {}},
      {"since an older one", three, {u"a", u"b", u"c"}, 100, S_OK, "a,b", 300, {}},
      {"timestamp 0 left out at since 0", {{u"up", 0, u"z"}, {u"up", 5, u"y"}}, {u"z", u"y"}, 0, S_OK, "y", 5, {}},
      {"photo contents only", {{u"cp", 900, u"cp1"}, {u"cpn", 800, u"cpn1"}}, {u"cp1", u"cpn1"}, 0, S_FALSE, "", 0, {}},
      {"not a web address", {{u"up", 50, u"file:///etc/passwd"}}, {}, 0, S_FALSE, "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each row afresh; files, log lines and feed requests of the row before would otherwise
    // be counted again.
    TearDown();
    SetUp();
    Give(kGroupA, c.feeds);
    for (const auto& name : c.cached) Cache(name);
    // A value that no case expects, which proves that the bind writes latest even when it shows
    // nothing.
    DWORD latest = 12345;
    EXPECT_EQ(ctrl->BindAccount(kGroupA, &latest, c.since, nullptr), c.result);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(latest, c.latest);
    EXPECT_EQ(Queued(), c.queued);
    // Also checks the number of calls: one bind asks for the feeds once, and only for the album
    // category.
    EXPECT_EQ(dync->categories, std::vector<DWORD>{GroupFeedCategory::Album});
  }
}

TEST_F(GroupAlbumTipCtrlTest, OnlyWebSnapshotAddressesAreFetched) {
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Give(kGroupA, {{u"up", 50, u"x"}});
    // GetData gives the item held in the list, so the address written here is the one the bind
    // will read.
    ComPtr<IKwData> item;
    ASSERT_EQ(dync->feeds[kGroupA]->GetData(0, item.put()), S_OK);
    item->SetStr(u"snapshot_url", c.address.c_str());
    // S_FALSE for accepted addresses as well, since nothing is cached. What separates the cases is
    // whether the address is queued and a request goes out.
    EXPECT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_FALSE);
    EXPECT_EQ(Queued(), c.web ? std::vector<std::string>{Utf8(c.address)} : std::vector<std::string>{});
    EXPECT_EQ(net->Requests().size(), c.web ? 1u : 0u);
  }
}

TEST_F(GroupAlbumTipCtrlTest, ABindRefusesUinZeroAndFailsWithoutFeeds) {
  EXPECT_EQ(ctrl->BindAccount(0, nullptr, 0, nullptr), E_INVALIDARG);
  // No Give was made for this group, so the fake refuses. Next the service itself is taken away,
  // with the same result for the caller.
  EXPECT_EQ(ctrl->BindAccount(kGroupB, nullptr, 0, nullptr), E_FAIL);  // no feed list for the group
  fakes::MapMissingService(IGroupDyncInfoMgr::iid);
  EXPECT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), E_FAIL);
  // A control whose markup was never built has no images to fill.
  ComPtr<IGroupTipInternalCtrl> bare;
  ASSERT_TRUE(CreatePlatformObject(IGroupAlbumTipCtrl::iid, IGroupTipInternalCtrl::iid, bare.put_void()));
  EXPECT_EQ(bare->BindAccount(kGroupA, nullptr, 0, nullptr), E_FAIL);
}

TEST_F(GroupAlbumTipCtrlTest, AMissingImageFailsTheBindAfterHidingTheImagesBefore) {
  Give(kGroupA, {{u"up", 300, u"a"}, {u"up", 200, u"b"}, {u"up", 100, u"c"}, {u"up", 90, u"d"}});
  for (const auto* name : {u"a", u"b", u"c", u"d"}) Cache(name);
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  ASSERT_EQ(Shown(), "a,b,c,d");
  // Renaming the element makes the lookup by path fail, as if the markup lacked the third image.
  kw::vu::FindByPath(ctrl.get(), u"sp_AlbumShow/image3")->SetName(CKwBSTR(u"gone"));
  DWORD latest = 5;
  EXPECT_EQ(ctrl->BindAccount(kGroupA, &latest, 0, nullptr), E_FAIL);
  EXPECT_TRUE(kw::Logs().Find(2, u"GroupTips", u"[EXCEPTION] get element failed!"));
  // This failure leaves latest alone, unlike a bind that merely finds nothing to show, which sets
  // it to 0.
  EXPECT_EQ(latest, 5u);
  auto hidden = [&](const char16_t* path) {
    return kw::vu::GetProperty(kw::vu::FindByPath(ctrl.get(), path).get(), "hidden").value_or("0");
  };
  // The images are hidden in order before new ones are filled in, so the failure at the third
  // leaves the first two hidden and the fourth still showing its old picture.
  EXPECT_EQ(hidden(u"sp_AlbumShow/image1"), "1");
  EXPECT_EQ(hidden(u"sp_AlbumShow/image2"), "1");
  EXPECT_EQ(hidden(u"sp_AlbumShow/image4"), "0");  // after the missing one: left as it was
  // The single request is that of the first, successful bind; the second stops before it gets that
  // far.
  EXPECT_EQ(dync->categories.size(), 1u) << "the feeds are not asked for";
}

TEST_F(GroupAlbumTipCtrlTest, ImagesCarryTheTipAndOpenTheirJumpAddress) {
  Give(kGroupA, {{u"up", 100, u"Beach"}});
  Cache(u"Beach");
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  auto image = kw::vu::FindByPath(ctrl.get(), u"sp_AlbumShow/image1");
  EXPECT_EQ(kw::vu::GetProperty(image.get(), "tip"), "\"Alice\\x0d\\nTrip\\x0d\\nBeach\"");
  kw::JournalClear();
  EXPECT_EQ(kw::vu::RaiseEvent(image.get(), 0x1003), 1);
  const auto opened = kw::OpenedUrls();
  ASSERT_EQ(opened.size(), 1u);
  // g is the group code, k the account's signature, and t the feed's own address with its slashes
  // percent-encoded: album/show/Beach becomes album%2Fshow%2FBeach.
  EXPECT_EQ(Utf8(opened[0].url), "https://group.test/jump?g=880001&k=" + Utf8(kSign) + "&t=album%2Fshow%2FBeach");
  EXPECT_EQ(opened[0].modifyLevel, 0u);
  bool logged = false;
  // The signature has to be in the opened address but in no log line; the click's own line shows
  // *** in its place.
  for (const auto& e : kw::Logs().Entries()) {
    const std::string text = Utf8(e.text.View());
    EXPECT_EQ(text.find(Utf8(kSign)), std::string::npos) << text;
    logged = logged || text.rfind("CGroupAlbumTipCtrl::OnClickImage(https://group.test/jump?g=880001&k=***", 0) == 0;
  }
  EXPECT_TRUE(logged);

  // Without the template the address is empty: the click is logged and opens nothing.
  kw::RemoveBundleString(u"platform:IDS_GROUP_JUMP_FROM_TIPS");
  ASSERT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  EXPECT_EQ(kw::vu::RaiseEvent(image.get(), 0x1003), 1);
  // The journal has not been cleared since the first click, so the one address is still that one
  // and the second click added none.
  EXPECT_EQ(kw::OpenedUrls().size(), 1u);
  EXPECT_EQ(Utf8(kw::Logs().Entries().back().text.View()), "CGroupAlbumTipCtrl::OnClickImage()");
}

TEST_F(GroupAlbumTipCtrlTest, TheBinderHearsOnceWhenTheQueueHasDrained) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    bool rebindToB;  // a bind of another group before the snapshots arrive
    std::vector<DWORD> calls;
  };
  // One call is expected however many snapshots arrive, and it comes if at least one of them was
  // stored. In the third case two errors and a body that is no picture leave nothing to show, so
  // the sink stays silent. After a bind to group B the downloads for A still finish, but nobody is
  // told, since the control no longer shows A.
  const std::vector<Case> cases = {
      {"three arrive", {Answer::Ok(Png()), Answer::Ok(Png()), Answer::Ok(Png())}, false, {kGroupA}},
      // The snapshots that came are on disk: the binder still has to hear of them.
      {"the last one fails", {Answer::Ok(Png()), Answer::Ok(Png()), Answer::Status(404)}, false, {kGroupA}},
      {"none arrives", {Answer::Status(404), Answer::Ok("not a picture"), Answer::Status(500)}, false, {}},
      {"another group bound meanwhile", {Answer::Ok(Png()), Answer::Ok(Png()), Answer::Ok(Png())}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Give(kGroupA, {{u"up", 300, u"a"}, {u"up", 200, u"b"}, {u"up", 100, u"c"}});
    // An empty list, so that the bind to this group succeeds with S_FALSE; without any list it
    // would fail with E_FAIL.
    Give(kGroupB, {});
    auto sink = kw::MakeObject<PicSinkRecorder>();
    EXPECT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, sink.get()), S_FALSE);
    if (c.rebindToB) { EXPECT_EQ(ctrl->BindAccount(kGroupB, nullptr, 0, sink.get()), S_FALSE); }
    for (const Answer& a : c.answers) {
      // Respond has to find a request waiting. The loop runs after each answer so that it is dealt
      // with before the next one is given.
      ASSERT_TRUE(net->Respond(a));
      RunLoop();
    }
    EXPECT_EQ(sink->calls, c.calls);
  }
}

TEST_F(GroupAlbumTipCtrlTest, ABinderThatBindsAgainFromTheCallSeesTheSnapshots) {
  Give(kGroupA, {{u"up", 300, u"a"}, {u"up", 200, u"b"}});
  // Binds the control again from inside its own call. For that to work the snapshots must already
  // be in the cache, and the control ready for a new bind, by the time the sink is called. The
  // control is held as a plain pointer, which the fixture keeps valid.
  struct Rebinder : kw::HostObject<IPicDownloadSink> {
    IGroupTipInternalCtrl* ctrl = nullptr;
    std::vector<HRESULT> results;
    HRESULT OnPicDownloadSucc(DWORD groupUin, BSTR, IKwData*) override {
      DWORD latest = 0;
      results.push_back(ctrl->BindAccount(groupUin, &latest, 0, this));
      // The timestamp goes into the same list as the result, which keeps both in call order for a
      // single comparison.
      results.push_back(static_cast<HRESULT>(latest));
      return S_OK;
    }
    HRESULT OnPicDownloadFailed(DWORD, IKwData*) override { return S_OK; }
  };
  auto sink = kw::MakeObject<Rebinder>();
  sink->ctrl = ctrl.get();
  EXPECT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, sink.get()), S_FALSE);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(net->Respond(Answer::Ok(Png())));
    RunLoop();
  }
  // S_OK and 300 show that the inner bind found both files. Exactly two entries also mean a single
  // call: binding again with the same sink did not set off another one.
  EXPECT_EQ(sink->results, (std::vector<HRESULT>{S_OK, 300}));
  EXPECT_EQ(Shown(), "a,b");
}

TEST_F(GroupAlbumTipCtrlTest, OldSnapshotsAreShownAndCleanedWhenTheControlGoes) {
  const INT64 now = kw::Clock::RegulatedSeconds();
  Give(kGroupA, {{u"up", 300, u"old"}, {u"up", 200, u"new"}});
  // Ages of 40 and 10 days, in seconds, lie on either side of the clean-up limit. They are counted
  // from the platform's clock and not from the system time.
  Cache(u"old", now - 40 * 86400);
  Cache(u"new", now - 10 * 86400);
  EXPECT_EQ(ctrl->BindAccount(kGroupA, nullptr, 0, nullptr), S_OK);
  EXPECT_EQ(Shown(), "old,new");
  EXPECT_TRUE(Queued().empty());  // no expiry: an old snapshot is not fetched again
  // The clean-up belongs to the end of the control, so the host is closed and the test's own
  // reference dropped before the cache is looked at.
  kw::vu::FindByPath(host.get(), u"")->Close();
  ctrl = nullptr;
  EXPECT_FALSE(IsCached(u"old"));
  EXPECT_TRUE(IsCached(u"new"));
}

TEST_F(GroupAlbumTipCtrlTest, TheSizeQueryIsTheAlbumPanels) {
  ComPtr<IVuDesiredSize> query;
  ASSERT_EQ(ctrl->QueryInterface(IVuDesiredSize::iid, query.put_void()), S_OK);
  SIZE size{};
  // The answer is the panel's fixed size and does not follow the 100 by 100 offered.
  EXPECT_EQ(query->GetDesiredSize(100, 100, &size), S_OK);
  EXPECT_EQ(size.cx, 230);
  EXPECT_EQ(size.cy, 48);
  ComPtr<IGroupTipInternalCtrl> bare;
  ASSERT_TRUE(CreatePlatformObject(IGroupAlbumTipCtrl::iid, IGroupTipInternalCtrl::iid, bare.put_void()));
  ComPtr<IVuDesiredSize> bareQuery;
  // The interface is there even before Create; only the question itself fails, because there is no
  // panel yet to answer it.
  ASSERT_EQ(bare->QueryInterface(IVuDesiredSize::iid, bareQuery.put_void()), S_OK);
  EXPECT_EQ(bareQuery->GetDesiredSize(100, 100, &size), E_FAIL);
}

}  // namespace

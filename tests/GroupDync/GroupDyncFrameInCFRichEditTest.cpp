// The chat window's latest-feed element: the latest text feed's line by feed type, which feeds are
// taken and which read times are written, the album part, the clicks and the size query.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "Include/IGroupDyncFrameInCFRichEdit.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "Misc/DownloadFileCenter.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Cursor.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/services/UserStores.h"
#include "kw/vu/VuDesiredSize.h"
#include "kw/vu/VuHost.h"
#include "support/FakeGroupSpaceServices.h"
#include "support/ServiceFakes.h"

namespace {

using kw::ComPtr;

// The own account. The uin 10000 is kept for the feed of the "system member" row below.
constexpr DWORD kSelf = 20000;
constexpr DWORD kGroup = 30001;  // code 880001
constexpr DWORD kAlice = 10001;

// The body of the answers to the snapshot downloads; once it has arrived the album part is
// expected to show.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A,
    0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x38, 0x21, 0x27, 0x27,
    0x77, 0x42, 0x8E, 0x01, 0x42, 0x01, 0x00, 0x1D, 0xD2, 0x04, 0x11, 0x25, 0x4E, 0xCF, 0xA7, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// The latest text feed and the album feeds a test gives; the text feed is taken by Clear.
class FakeDyncInfoMgr : public kw::HostObject<IGroupDyncInfoMgr> {
 public:
  HRESULT IsGroupUpdateDyncInfo(DWORD, BOOL*) override { return E_NOTIMPL; }
  HRESULT SetGroupDyncInfoRead(DWORD) override { return E_NOTIMPL; }
  HRESULT GetDyncInfoContent(DWORD, BSTR*) override { return E_NOTIMPL; }
  HRESULT UpdateGroupFeeds(DWORD, DWORD, IGroupFeedsUpdateSink*) override { return E_NOTIMPL; }
  // A copy of the pointer is detached, so the caller gets a reference of its own and the member
  // keeps its one. With no album set, the output is null and the call fails.
  HRESULT GetGroupFeeds(DWORD, DWORD, IKwArray** out, DWORD) override {
    *out = ComPtr<IKwArray>(album).Detach();
    return *out ? S_OK : E_FAIL;
  }
  HRESULT GetLatestFeedTime(DWORD, DWORD, DWORD*) override { return E_NOTIMPL; }
  // Handed out like the album, but a missing text feed gives S_FALSE and not a failure.
  HRESULT GetLatestTextFeed(DWORD, IKwData** out) override {
    *out = ComPtr<IKwData>(latest).Detach();
    return *out ? S_OK : S_FALSE;
  }
  // Drops the feed, so a later GetLatestTextFeed finds none, and counts the call, by which the
  // tests see whether the element took the feed.
  HRESULT ClearLatestTextFeed(DWORD) override {
    latest = nullptr;
    ++clears;
    return S_OK;
  }
  ComPtr<IKwData> latest;
  ComPtr<IKwArray> album;
  int clears = 0;
};

// Only the fields given are set, so a row can leave a field out, as the vote without a title does,
// or set it to an empty text, as the post with no content does.
ComPtr<IKwData> Record(const std::vector<std::pair<const char16_t*, std::u16string>>& texts, DWORD uin,
                       DWORD timestamp) {
  ComPtr<IKwData> r;
  Util::Data::CreateKwData(r.put());
  for (const auto& [key, value] : texts) r->SetStr(key, value.c_str());
  r->SetDWord(u"uin", uin);
  r->SetDWord(u"timestamp", timestamp);
  return r;
}

class GroupDyncFrameInCFRichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tessel-cfelem-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    kw::ResetPlatform();
    kw::SetFileRoot(root);
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(u"SIGNSIGNSIGN", u"CLIENTKEY")
                    .Group(kGroup, 880001, u"Trips")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Member(kAlice, kw::GroupRole::Member, u"Alice")
                    .Install());
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::MapUserStoreServices(kSelf);
    // The element's inner controls are mapped to their real classes, so the tests run the whole
    // element and replace only the services around it.
    kw::MapObject(IGroupTipInternalCtrl::iid, CLSID_GroupTipInternalCtrl);
    kw::MapObject(IGroupAlbumTipCtrl::iid, CLSID_GroupAlbumTipCtrl);
    kw::MapObject(IGroupDyncFrameInCFRichEdit::iid, CLSID_GroupDyncFrameInCFRichEdit);
    kw::MapService(IGroupChatFrameDyncExtMgr::iid, CLSID_GroupChatFrameDyncExtMgr);
    // Requests wait in this transport until a test answers them, which lets a test look at the
    // element before a snapshot has arrived.
    net = std::make_shared<kw::http::ScriptedTransport>();
    kw::http::SetTransport(net);
    dict = fakes::InstallService<fakes::FakeGroupSpaceI18NDictMgr, IGroupSpaceI18NDictMgr>();
    // Each listed id gets a text that names it, such as "act9" for 9, so the action shown tells
    // which id the element looked up. Votes do not use these: their text is the bundle string set
    // below.
    for (DWORD id : {1, 2, 9, 19, 21, 22, 27}) dict->texts[id] = u"act" + Util::Convert::Utf8ToWS(std::to_string(id));
    kw::SetBundleString(u"platform:GroupDym_Action_Create_Vote", u"started a vote");
    // The address opened by a click on a feed. The click test expects the group code in place of
    // the first marker and the feed's encoded url in place of the last.
    kw::SetBundleString(u"platform:IDS_GROUPMSG_JUMP_URL", u"https://group.test/go?g=$GCODE$&k=$KEY$&t=$TARGET$");
    dync = fakes::InstallService<FakeDyncInfoMgr, IGroupDyncInfoMgr>();
    // The tests set and read the read times through this service, to see what the element wrote.
    ASSERT_TRUE(GetPlatformService(IGroupChatFrameDyncExtMgr::iid, ext.put()));
    host = kw::vu::CreateElement(IVuPanel::iid, u"msgArea");
  }
  void TearDown() override {
    // The element and then its host panel go before the services and the platform, since the
    // element still writes the album read time while it is going.
    element = nullptr;
    host = nullptr;
    ext = nullptr;
    dync = nullptr;
    dict = nullptr;
    kw::ResetPlatform();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // Create must come before ShowLatestDync: it brings the child elements into being, and without
  // them a feed is not taken. A failed assertion in here ends only this helper, not the test that
  // called it.
  void Show() {
    ASSERT_TRUE(CreatePlatformObject(IGroupDyncFrameInCFRichEdit::iid, IGroupDyncFrameInCFRichEdit::iid,
                                     element.put_void()));
    ASSERT_EQ(element->Create(host.get(), 0), S_OK);
    ASSERT_EQ(element->ShowLatestDync(kGroup), S_OK);
  }
  // A missing element gives "<no ...>" with its path and a missing property gives "-", so a failed
  // comparison tells the two apart. Text values come back in quotes.
  std::string Prop(const char16_t* path, const char* key) {
    auto e = kw::vu::FindByPath(element.get(), path);
    if (!e) return "<no " + Utf8(path) + ">";
    return kw::vu::GetProperty(e.get(), key).value_or("-");
  }
  // A failed read leaves 0, which the tests take as "never written". That is unambiguous because
  // the manager refuses to store a 0.
  DWORD TextReadTime() {
    DWORD time = 0;
    ext->GetTextReadTS(kGroup, &time);
    return time;
  }

  DWORD AlbumReadTime() {
    DWORD time = 0;
    ext->GetAlbumReadTS(kGroup, &time);
    return time;
  }

  std::string root;
  std::shared_ptr<kw::http::ScriptedTransport> net;
  ComPtr<fakes::FakeGroupSpaceI18NDictMgr> dict;
  ComPtr<FakeDyncInfoMgr> dync;
  ComPtr<IGroupChatFrameDyncExtMgr> ext;
  ComPtr<IVuElement> host;
  ComPtr<IGroupDyncFrameInCFRichEdit> element;
};

// Each row gives one stored text feed and the line expected from it: the action text, the title
// and, for board posts and replies with content, the summary.
TEST_F(GroupDyncFrameInCFRichEditTest, TheTextLineFollowsTheFeedType) {
  struct Case {
    const char* name;
    ComPtr<IKwData> feed;
    bool shown;
    std::string action, title, summary;  // summary "-": left hidden
    // 0 means that no read time is written.
    DWORD readTime;
  };
  // Being shown and being marked read are separate. The vote without a title and the album photo
  // are neither. The feed of uin 10000 is not shown, yet its time 511 is written. For "ba" the
  // action is shown with an empty title and no summary, although the record has both texts.
  const std::vector<Case> cases = {
      {"board post", Record({{u"type", u"cb"}, {u"title", u"Trip"}, {u"content", u"See you"}}, kAlice, 500), true,
       "\"act1\"", "\"Trip\"", "\"See you\"", 500},
      {"board post, no content", Record({{u"type", u"cb"}, {u"title", u"Trip"}, {u"content", u""}}, kAlice, 501), true,
       "\"act1\"", "\"Trip\"", "-", 501},
      {"board reply", Record({{u"type", u"rb"}, {u"title", u"Re"}, {u"content", u"ok"}}, kAlice, 502), true,
       "\"act2\"", "\"Re\"", "\"ok\"", 502},
      {"activity", Record({{u"type", u"ca"}, {u"activityName", u"Picnic"}}, kAlice, 503), true, "\"act9\"",
       "\"Picnic\"", "-", 503},
      {"joined activity", Record({{u"type", u"ja"}, {u"activityName", u"Picnic"}}, kAlice, 504), true, "\"act19\"",
       "\"Picnic\"", "-", 504},
      {"activity content, as written", Record({{u"type", u"ba"}, {u"title", u"T"}, {u"content", u"C"}}, kAlice, 505),
       true, "\"act27\"", "\"\"", "-", 505},
      {"chat log", Record({{u"type", u"ct"}, {u"msg", u" hi"}}, kAlice, 506), true, "\"act21\"", "\" hi\"", "-", 506},
      {"chat log, other kind", Record({{u"type", u"cu"}, {u"msg", u" yo"}}, kAlice, 507), true, "\"\"", "\" yo\"", "-",
       507},
      {"vote", Record({{u"type", u"cv"}, {u"title", u"Where?"}}, kAlice, 508), true, "\"started a vote\"",
       "\"Where?\"", "-", 508},
      {"vote without title", Record({{u"type", u"cv"}}, kAlice, 509), false, "-", "-", "-", 0},
      {"album photo", Record({{u"type", u"up"}}, kAlice, 510), false, "-", "-", "-", 0},
      {"system member", Record({{u"type", u"cb"}, {u"title", u"x"}}, 10000, 511), false, "-", "-", "-", 511},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a fresh fixture a row would see the read time of the row before: the vote without a
    // title expects 0 and would find 508.
    TearDown();
    SetUp();
    dync->latest = c.feed;
    Show();
    EXPECT_EQ(dync->clears, 1);  // taken, whether shown or not
    EXPECT_EQ(Prop(u"spContent/spTitle", "hidden"), c.shown ? "0" : "1");
    EXPECT_EQ(Prop(u"", "hidden"), c.shown ? "0" : "1");  // no album part either
    if (c.shown) {
      EXPECT_EQ(Prop(u"spContent/spTitle/stMemName", "text"), "\"Alice\"");
      EXPECT_EQ(Prop(u"spContent/spTitle/stAction", "text"), c.action);
      EXPECT_EQ(Prop(u"spContent/spTitle/stTitle", "text"), c.title);
      // The summary's text is read only while it is visible. A hidden one becomes "-", the value
      // the table uses for it.
      EXPECT_EQ(Prop(u"spContent/stSummary", "hidden") == "0" ? Prop(u"spContent/stSummary", "text") : "-", c.summary);
    }
    EXPECT_EQ(TextReadTime(), c.readTime);
  }
}

TEST_F(GroupDyncFrameInCFRichEditTest, AFeedThatCannotBeShownForWantOfItsLineStaysStored) {
  dync->latest = Record({{u"type", u"cb"}, {u"title", u"Trip"}}, kAlice, 500);
  // The element is made but Create is left out, so the line has nowhere to go.
  ASSERT_TRUE(CreatePlatformObject(IGroupDyncFrameInCFRichEdit::iid, IGroupDyncFrameInCFRichEdit::iid,
                                   element.put_void()));
  // Never created from its markup: none of its children exist.
  EXPECT_EQ(element->ShowLatestDync(kGroup), S_OK);
  // The table test expects one clear even for feeds that are not shown. Here the feed is neither
  // cleared nor marked read, so a later element can still show it.
  EXPECT_EQ(dync->clears, 0);
  EXPECT_TRUE(dync->latest);
  EXPECT_EQ(TextReadTime(), 0u);
  EXPECT_EQ(element->ShowLatestDync(0), E_INVALIDARG);
}

TEST_F(GroupDyncFrameInCFRichEditTest, ClicksOpenTheFeedPageAndTheMenuOfAGroupMember) {
  dync->latest = Record({{u"type", u"rb"}, {u"title", u"Trip"}, {u"url", u"bbs/view/cd/7/td/9"}}, kAlice, 500);
  Show();
  EXPECT_EQ(kw::vu::RaiseEvent(element.get(), u"spContent/spTitle/stTitle", 1), 1);
  const auto opened = kw::OpenedUrls();
  ASSERT_EQ(opened.size(), 1u);
  // The first 32 characters end just after "&k". What follows is the key, which is not compared;
  // the target behind it is looked for separately below.
  EXPECT_EQ(Utf8(opened[0].url).substr(0, 32), "https://group.test/go?g=880001&k");
  // The feed's url is only a path; it goes into the address as one parameter, so each slash has to
  // arrive as %2F.
  EXPECT_NE(Utf8(opened[0].url).find("&t=bbs%2Fview%2Fcd%2F7%2Ftd%2F9"), std::string::npos);
  // The journal is emptied so that the lines read below come from the click on the name alone. The
  // cursor position is set first because the menu opens there: 50 60 is expected in its line.
  kw::JournalClear();
  kw::SetCursorPos(50, 60);
  EXPECT_EQ(kw::vu::RaiseEvent(element.get(), u"spContent/spTitle/stMemName", 1), 1);
  // The group member menu of the feed's member, at the cursor.
  const auto lines = kw::JournalLines("memmenu");
  ASSERT_FALSE(lines.empty());
  // rfind with position 0 tests for a prefix, so what follows the listed fields may differ.
  EXPECT_EQ(lines[0].rfind("track 50 60 {sourceFrameType:0, uin:10001, gid:30001, discuss:0,", 0), 0u) << lines[0];

  // A member uin from the feed that is not in the group opens no menu.
  TearDown();
  SetUp();
  // Uin 55555 is not among the members set up in the world.
  dync->latest = Record({{u"type", u"rb"}, {u"title", u"Trip"}}, 55555, 500);
  Show();
  kw::JournalClear();
  // The click is still handled, as the result 1 shows, but nothing at all is written to the
  // journal.
  EXPECT_EQ(kw::vu::RaiseEvent(element.get(), u"spContent/spTitle/stMemName", 1), 1);
  EXPECT_TRUE(kw::JournalLines().empty());
}

TEST_F(GroupDyncFrameInCFRichEditTest, NewAlbumPicturesShowOnceTheirSnapshotsHaveArrived) {
  // Read time 100 splits the two feeds below: 700 is newer, 100 is not.
  ASSERT_EQ(ext->SetAlbumReadTS(kGroup, 100), S_OK);
  Util::Data::CreateKwArray(dync->album.put());
  dync->album->AppendData(Record({{u"type", u"upn"}, {u"snapshot_url", u"http://pics.test/new.png"}}, kAlice, 700).get());
  dync->album->AppendData(Record({{u"type", u"up"}, {u"snapshot_url", u"http://pics.test/old.png"}}, kAlice, 100).get());
  Show();
  EXPECT_EQ(Prop(u"", "hidden"), "1");  // the snapshot is not here yet
  // Only the newer feed's picture is asked for; the feed as old as the read time causes no
  // download.
  EXPECT_EQ(net->Urls(), std::vector<std::string>{"http://pics.test/new.png"});
  ASSERT_TRUE(net->Respond(kw::http::ScriptedTransport::Answer::Ok(std::string(reinterpret_cast<const char*>(kPng), sizeof kPng))));
  // Lets the work caused by the answer run to its end; the checks below depend on it being done.
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(Prop(u"", "hidden"), "0");
  EXPECT_EQ(Prop(u"spContent/stAlbumTitle", "hidden"), "0");
  // No text feed was stored, so the element is visible with its album part only.
  EXPECT_EQ(Prop(u"spContent/spTitle", "hidden"), "1");
  // The time of the newest feed shown is written as soon as the pictures are shown.
  EXPECT_EQ(AlbumReadTime(), 700u);
}

// The newest album feed shown is written as read again when the element goes.
TEST_F(GroupDyncFrameInCFRichEditTest, TheAlbumReadTimeIsWrittenWhenTheElementGoes) {
  ASSERT_EQ(ext->SetAlbumReadTS(kGroup, 100), S_OK);
  Util::Data::CreateKwArray(dync->album.put());
  dync->album->AppendData(Record({{u"type", u"upn"}, {u"snapshot_url", u"http://pics.test/new.png"}}, kAlice, 700).get());
  Show();
  ASSERT_TRUE(net->Respond(kw::http::ScriptedTransport::Answer::Ok(std::string(reinterpret_cast<const char*>(kPng), sizeof kPng))));
  kw::Scheduler::RunUntilQuiet();
  ASSERT_EQ(AlbumReadTime(), 700u);
  // Without setting the time back, the 700 written at display would hide whether anything is
  // written at the end.
  ASSERT_EQ(ext->SetAlbumReadTS(kGroup, 100), S_OK);  // moved back behind the element's back
  element = nullptr;
  // The element was created inside the host panel, so the panel is let go as well as the test's
  // own pointer.
  host = nullptr;
  EXPECT_EQ(AlbumReadTime(), 700u);

  // An element that showed no album feed writes nothing.
  dync->album = nullptr;
  host = kw::vu::CreateElement(IVuPanel::iid, u"msgArea");
  Show();
  ASSERT_EQ(ext->SetAlbumReadTS(kGroup, 100), S_OK);
  element = nullptr;
  host = nullptr;
  // The 100 set by hand is still there, so the second element did not write the 700 of the one
  // before.
  EXPECT_EQ(AlbumReadTime(), 100u);
}

TEST_F(GroupDyncFrameInCFRichEditTest, TheSizeQueryIsTheContentPanelsWithItsLeftMargin) {
  Show();
  ComPtr<IVuDesiredSize> query;
  ASSERT_EQ(element->QueryInterface(IVuDesiredSize::iid, query.put_void()), S_OK);
  // A missing output is refused as a bad argument, which differs from the E_FAIL of an element
  // without content below.
  EXPECT_EQ(query->GetDesiredSize(0, 0, nullptr), E_INVALIDARG);
  SIZE size{};
  EXPECT_EQ(query->GetDesiredSize(0, 0, &size), S_OK);
  EXPECT_EQ(size.cx, 406);  // 400 and the left margin 6
  EXPECT_EQ(size.cy, 96);
  // This element is made without Create, so it has no content panel to measure and the query fails
  // although the output is valid.
  ComPtr<IGroupDyncFrameInCFRichEdit> bare;
  ASSERT_TRUE(CreatePlatformObject(IGroupDyncFrameInCFRichEdit::iid, IGroupDyncFrameInCFRichEdit::iid, bare.put_void()));
  ComPtr<IVuDesiredSize> bareQuery;
  ASSERT_EQ(bare->QueryInterface(IVuDesiredSize::iid, bareQuery.put_void()), S_OK);
  EXPECT_EQ(bareQuery->GetDesiredSize(0, 0, &size), E_FAIL);
}

// The title ends where its line ends, the summary where the content panel ends: once a text feed is
// shown and again after each size query.
TEST_F(GroupDyncFrameInCFRichEditTest, TheTitleAndTheSummaryEndWithTheirPanels) {
  dync->latest = Record({{u"type", u"cb"}, {u"title", u"Trip"}, {u"content", u"See you"}}, kAlice, 500);
  Show();
  // The limit is what is left of the line to the right of the title: 390 - 150 = 240.
  EXPECT_EQ(Prop(u"spContent/spTitle/stTitle", "widthLimit"), "240");  // line 390, title at 150
  EXPECT_EQ(Prop(u"spContent/stSummary", "widthLimit"), "398");        // content 400, left margin 2
  auto content = kw::vu::FindByPath(element.get(), u"spContent");
  auto line = kw::vu::FindByPath(element.get(), u"spContent/spTitle");
  ASSERT_TRUE(content && line);
  // The panels are resized behind the element's back; the size query below is what brings the two
  // limits up to date.
  content->SetSize(SIZE{300, 96});
  line->SetSize(SIZE{290, 20});
  ComPtr<IVuDesiredSize> query;
  ASSERT_EQ(element->QueryInterface(IVuDesiredSize::iid, query.put_void()), S_OK);
  SIZE size{};
  ASSERT_EQ(query->GetDesiredSize(0, 0, &size), S_OK);
  // The new content width 300 and the left margin 6.
  EXPECT_EQ(size.cx, 306);
  // The line is now 290 wide and the title still starts at 150, which leaves 140. The summary's
  // limit below follows the content panel: 300 - 2 = 298.
  EXPECT_EQ(Prop(u"spContent/spTitle/stTitle", "widthLimit"), "140");
  EXPECT_EQ(Prop(u"spContent/stSummary", "widthLimit"), "298");
}

}  // namespace

// The custom group head window: its sections of earlier and system heads, the preview and OK,
// the OK decision by head type and permission, the reject bubble, waiting, Cancel and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CustomGroupHead/CustomGroupHeadWndLogic.h"
#include "CustomGroupHead/HeadFixtures.h"
#include "CustomGroupHead/HeadImageFrames.h"
#include "CustomGroupHead/GroupHeadRecord.h"
#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "Include/IGroupBtnReportCenter.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/FileDialog.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/SignAndUrl.h"
#include "support/OutsideTestData.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuTabKinds.h"
#include "kw/vu/VuWindows.h"
#include "kw/plinth/StringBundle.h"
#include "support/HostileAddresses.h"

namespace {

using kw::ComPtr;

// Opens the group head window on a made-up account and group, raises events on its named elements,
// and checks the element properties, the calls its owner receives and the click reports. Install
// builds that world and a new window logic; Show then opens the window, and only after that do
// Named and Prop find anything. Picking a head sets the preview and enables OK, and OK either
// reports a click and calls ChangeHead or shows a bubble. HeadUploadTest adds the file dialog,
// which has to be answered before the upload button is pressed.
constexpr DWORD kSelf = 10001;
constexpr DWORD kGroup = 5001;
// The event raised on the OK, Cancel, upload and more-heads buttons. Head buttons use kHeadClick
// instead, and the links in the bubble use the codes 1 and 101.
constexpr DWORD kClick = 0x1003;
constexpr DWORD kHeadClick = 703;

// Stands in for the window's owner and keeps its notices as text in the order they arrive.
// Comparing the whole list therefore also catches a second or an unwanted call.
class RecordingOwner : public kw::HostObject<ICustomGroupHeadWndMgr> {
 public:
  std::vector<std::string> calls;
  HRESULT ShowWnd(DWORD, IVuFrame*) override { return S_OK; }
  HRESULT OnWndClosed(DWORD uin) override {
    calls.push_back("OnWndClosed(" + std::to_string(uin) + ")");
    return S_OK;
  }
  HRESULT ChangeHead(DWORD uin, IKwData* head) override {
    // The head is dumped during the call, so a later change to the record cannot alter what was
    // noted.
    calls.push_back("ChangeHead(" + std::to_string(uin) + ", " + kw::DumpKwData(head) + ")");
    return S_OK;
  }
};

class RecordingClicks : public kw::HostObject<IGroupBtnReportCenter> {
 public:
  std::vector<int> types;
  HRESULT AddClickDataCount(int type) override {
    types.push_back(type);
    return S_OK;
  }
};

// An unset optional leaves the field out of the group record, which is a different case from
// writing false or 0. A null history likewise leaves out arHeadHistory.
struct GroupSpec {
  bool campus = false;
  std::optional<bool> canUpload;
  std::optional<bool> canUseServerHeads;
  ComPtr<IKwArray> history;
  std::optional<DWORD> levelFlag;
};

// SetUp installs a plain group, so a test calls Install again only when it needs other fields.
// Each Install replaces the window logic and both recorders, so their lists start empty.
class HeadWndLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { Install({}); }
  void TearDown() override {
    // Frames go first, while the logic and the owner still exist, because a closing window reports
    // to its owner.
    for (auto& frame : kw::vu::OpenFrames()) frame->Destroy();
    wnd = nullptr;
    owner = nullptr;
    clicks = nullptr;
    kw::ResetPlatform();
  }

  // Starts over completely: open frames, window logic and platform state go before the new world
  // is built. Files a test needs are therefore written after this call, and Show comes last.
  void Install(const GroupSpec& spec) {
    for (auto& frame : kw::vu::OpenFrames()) frame->Destroy();
    wnd = nullptr;
    kw::ResetPlatform();
    kw::WorldBuilder w;
    w.Account(kSelf, u"Me").Keys(u"S1GN0123456789abcdef0123456789ab", u"client-key");
    w.Group(kGroup, 100001, u"Hikers");
    if (spec.campus) w.Campus();
    if (spec.canUpload) w.GroupField(u"bCanUploadHead", kw::KwValue::Bool(*spec.canUpload));
    if (spec.canUseServerHeads) w.GroupField(u"bCanUseSrvPushHead", kw::KwValue::Bool(*spec.canUseServerHeads));
    if (spec.history) w.GroupField(u"arHeadHistory", spec.history);
    if (spec.levelFlag) w.GroupField(u"dwLevelFlag", *spec.levelFlag);
    w.Member(kSelf, kw::GroupRole::Owner, u"Me");
    ASSERT_TRUE(w.Install());
    // Class requests made through the host are answered by the module's own class factory export.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    owner = kw::MakeObject<RecordingOwner>();
    clicks = kw::MakeObject<RecordingClicks>();
    ComPtr<IUnknown> unknown;
    clicks->QueryInterface(IUnknown::iid, unknown.put_void());
    // Every request for the report service gets this same recorder. The lambda holds its own
    // reference, so the object stays alive as long as the mapping does, even after the fixture
    // drops clicks.
    kw::MapService(SID_GroupBtnReportCenter,
                   [unknown](REFIID riid, void** ppv) { return unknown->QueryInterface(riid, ppv); });
    wnd = kw::MakeObject<CCustomGroupHeadWndLogic>();
  }

  HRESULT Show(DWORD group = kGroup) { return wnd->Show(group, owner.get()); }

  static ComPtr<IVuFrame> Window() {
    auto frames = kw::vu::OpenFrames();
    // The first open frame is taken as the head window, so it must be the first one opened. It is
    // null before Show and after closing.
    return frames.empty() ? nullptr : frames.front();
  }
  static ComPtr<IVuElement> Named(const char16_t* name) {
    ComPtr<IVuElement> found;
    // The search runs anew on each call and gives null for an unknown name or when no window is
    // open. Once both server pages are built, names such as HeadStack_Control occur in each of
    // them, so tests then search below one page.
    if (auto frame = Window()) frame->FindChild(CKwBSTR(name), found.put());
    return found;
  }
  static std::string Prop(const char16_t* name, const std::string& key) {
    // The window is the root of the tree and not its own child, so its name is served from the
    // frame itself. The two failures stay apart: a dash means the property was not set, the other
    // text that the element was not found. String values come back with their quotes and with
    // backslashes doubled.
    ComPtr<IVuElement> e = std::u16string_view(name) == u"wndCustomHead" ? ComPtr<IVuElement>(Window().get()) : Named(name);
    return e ? kw::vu::GetProperty(e.get(), key).value_or("-") : "<no element>";
  }
  // Only an explicit 0 counts as disabled. An element whose property was not set reads as enabled,
  // and so does a name that is not found.
  static bool Enabled(const char16_t* name) { return Prop(name, "enabled") != "0"; }

  // Every head button under root, in tree order.
  static void HeadButtons(IVuElement* root, std::vector<ComPtr<IVuHeadButton>>* out) {
    long count = 0;
    root->GetChildCount(&count);
    for (long i = 0; i < count; ++i) {
      ComPtr<IVuElement> child;
      // A child that cannot be fetched is skipped and the walk goes on. Results are appended to
      // out, which is not cleared first.
      if (FAILED(root->GetChildAt(i, child.put())) || !child) continue;
      ComPtr<IVuHeadButton> button;
      if (SUCCEEDED(child->QueryInterface(IVuHeadButton::iid, button.put_void())) && button) out->push_back(button);
      HeadButtons(child.get(), out);
    }
  }
  // The image files of the head buttons of the section titled with titleStart.
  static std::vector<std::string> SectionImages(const std::string& titleStart, std::string* title = nullptr) {
    std::vector<std::string> images;
    auto panel = Named(u"pnlLocalHead");
    if (!panel) return images;
    long count = 0;
    panel->GetChildCount(&count);
    for (long i = 0; i < count; ++i) {
      ComPtr<IVuElement> section, label;
      panel->GetChildAt(i, section.put());
      // Children of the panel without a title label are not sections and are passed over.
      if (!section || section->FindChild(CKwBSTR(u"stTitle"), label.put()) != S_OK) continue;
      const std::string text = kw::vu::GetProperty(label.get(), "text").value_or("");
      // A starts-with test, because the title ends in a count that differs between tests, as in
      // Used before (7). The leading quote is part of the property text. When nothing matches, the
      // list is empty and title keeps its old value.
      if (text.rfind("\"" + titleStart, 0) != 0) continue;
      if (title) *title = text;
      std::vector<ComPtr<IVuHeadButton>> buttons;
      HeadButtons(section.get(), &buttons);
      for (auto& b : buttons) images.push_back(kw::vu::GetProperty(b.get(), "image").value_or("-"));
    }
    return images;
  }
  static ComPtr<IKwData> Record(const std::string& text) {
    // Bad record text marks the test as failed, with the parser's message, at the place where it
    // was written.
    auto parsed = kw::ParseKwData(text);
    EXPECT_TRUE(parsed) << text << ": " << parsed.error;
    return parsed.value;
  }
  // The content is no image at all: picking a head from a list asks only that its file exists.
  // Uploads, which do decode the file, use real image bytes.
  static void PutFile(const char16_t* path) { ASSERT_TRUE(kw::WriteFileBytes(path, "head")); }

  ComPtr<CCustomGroupHeadWndLogic> wnd;
  ComPtr<RecordingOwner> owner;
  ComPtr<RecordingClicks> clicks;
};

TEST_F(HeadWndLogicTest, ShowsEarlierHeadsNewestFirstAtMostSeven) {
  // Nine usable custom heads, one whose file is gone and one system head in the history.
  auto history = kw::MakeList({});
  // The history runs from oldest to newest: h1 to h5, the missing file, h6, the system head, then
  // h7 to h9. Walking back from h9, the two unusable entries are skipped without using up a place,
  // so seven heads reach down to h3. If they counted, the list would end at h5.
  for (int i = 1; i <= 9; ++i) {
    const std::u16string path = u"UserDataImage:h" + std::u16string(1, char16_t(u'0' + i)) + u".bmp";
    history->AppendData(Record("{cUseCustomFace:1, strImageFilePath:\"" + Util::Convert::WSToUtf8(path) +
                               "\", dwHeadType:2}").get());
    if (i == 5) history->AppendData(Record("{cUseCustomFace:1, strImageFilePath:\"UserDataImage:gone.bmp\"}").get());
    if (i == 6) history->AppendData(Record("{cUseCustomFace:0, wGroupFace:2}").get());
  }
  GroupSpec spec;
  spec.history = history;
  Install(spec);
  // Written after Install, which resets the platform. The file gone.bmp is left out on purpose.
  for (int i = 1; i <= 9; ++i) PutFile((u"UserDataImage:h" + std::u16string(1, char16_t(u'0' + i)) + u".bmp").c_str());
  ASSERT_EQ(Show(), S_OK);
  std::string title;
  const auto images = SectionImages("Used before", &title);
  // The count is that of the heads shown, not of the eleven entries in the history.
  EXPECT_EQ(title, "\"Used before (7)\"");
  EXPECT_EQ(images, (std::vector<std::string>{"\"UserDataImage:h9.bmp\"", "\"UserDataImage:h8.bmp\"",
                                              "\"UserDataImage:h7.bmp\"", "\"UserDataImage:h6.bmp\"",
                                              "\"UserDataImage:h5.bmp\"", "\"UserDataImage:h4.bmp\"",
                                              "\"UserDataImage:h3.bmp\""}));
  EXPECT_EQ(Prop(u"wndCustomHead", "title"), "\"Hikers - Change the group head\"");
  EXPECT_EQ(Prop(u"wndCustomHead", "shown"), "1");
}

TEST_F(HeadWndLogicTest, SystemHeadsZeroToThreeOrFourForACampusGroup) {
  struct Row {
    bool campus;
    std::vector<std::string> images;
  };
  // The backslashes are doubled twice, once for the C++ literal and once because the property dump
  // escapes them.
  const std::vector<std::string> four = {"\"sysres:GroupHead\\\\Default_L0.png\"", "\"sysres:GroupHead\\\\Sys1_40.png\"",
                                         "\"sysres:GroupHead\\\\Sys2_40.png\"", "\"sysres:GroupHead\\\\Sys3_40.png\""};
  std::vector<std::string> five = four;
  five.push_back("\"sysres:GroupHead\\\\Sys4_40.png\"");
  for (const Row& row : {Row{false, four}, Row{true, five}}) {
    GroupSpec spec;
    spec.campus = row.campus;
    Install(spec);
    ASSERT_EQ(Show(), S_OK);
    std::string title;
    EXPECT_EQ(SectionImages("Recommended", &title), row.images) << row.campus;
    EXPECT_EQ(title, "\"Recommended (" + std::to_string(row.images.size()) + ")\"");
    // An empty history gives no section of its own.
    EXPECT_TRUE(SectionImages("Used before").empty());
  }
}

TEST_F(HeadWndLogicTest, OkIsDisabledUntilAHeadIsPicked) {
  ASSERT_EQ(Show(), S_OK);
  EXPECT_FALSE(Enabled(u"btnOK"));
  EXPECT_EQ(Prop(u"Preview_Is", "image"), "\"sysres:GroupHead\\\\Sys0_32.png\"");
  // The preview asks for a 40 pixel head although its first image is the one with 32 in its name.
  EXPECT_EQ(Prop(u"Preview_Is", "headSize"), "40");
  // The preview is marked for the next paint, not drawn at once.
  const auto drawn = [this] {
    // Takes the preview's own line from the dump, without its children. The added space ends the
    // last attribute like the others, so the cut works wherever the counter stands. The result is
    // invalidates=1, for example, and a redraw counter in the same line adds its own words, which
    // makes the comparison fail.
    std::string line = kw::vu::DumpTree(Named(u"Preview_Is").get());
    line = line.substr(0, line.find('\n')) + " ";
    const size_t at = line.find(" invalidates=");
    return (at == std::string::npos ? std::string("no invalidates") : line.substr(at + 1, line.find(' ', at + 1) - at - 1)) +
           (line.find(" redraws=") == std::string::npos ? "" : " and redraws");
  };
  EXPECT_EQ(drawn(), "invalidates=1");
  // OK without a picked head sends nothing.
  kw::vu::RaiseEvent(Named(u"btnOK").get(), kClick);
  // The event is raised on the button directly and so gets past its disabled state. The handler
  // itself has to refuse when no head is picked.
  EXPECT_TRUE(owner->calls.empty());

  std::vector<ComPtr<IVuHeadButton>> buttons;
  HeadButtons(Named(u"pnlLocalHead").get(), &buttons);
  ASSERT_EQ(buttons.size(), 4u);
  // The third button is system head 2: the same number shows in the preview image below and as
  // wGroupFace in the change sent at the end.
  kw::vu::RaiseEvent(buttons[2].get(), kHeadClick);
  EXPECT_TRUE(Enabled(u"btnOK"));
  EXPECT_EQ(Prop(u"Preview_Is", "image"), "\"sysres:GroupHead\\\\Sys2_40.png\"");
  // This group has no level flags and its first preview is undecorated, yet a picked head is shown
  // with the decoration.
  EXPECT_EQ(Prop(u"Preview_Is", "decoration"), "0x21");
  EXPECT_EQ(drawn(), "invalidates=2");

  kw::vu::RaiseEvent(Named(u"btnOK").get(), kClick);
  EXPECT_EQ(clicks->types, std::vector<int>{kHeadClickSystem});
  ASSERT_EQ(owner->calls.size(), 1u);
  // Only the start is compared, since more fields may follow the face number.
  EXPECT_EQ(owner->calls[0].rfind("ChangeHead(5001, {cUseCustomFace:0, wGroupFace:2", 0), 0u) << owner->calls[0];
}

// The preview starts with the group's head, decorated for the grades 1 to 3 of its level flags.
TEST_F(HeadWndLogicTest, ThePreviewIsDecoratedByTheGroupsGrade) {
  struct Row {
    std::optional<DWORD> levelFlag;
    // The grade is taken from the low bits: 0x13 reads as 3 and is decorated, while 0x10 reads as
    // 0 and is not. Grade 4 is outside the range, and a missing field behaves like 0.
    const char* decoration;
  } rows[] = {{std::nullopt, "0x0"}, {0, "0x0"}, {1, "0x21"}, {2, "0x21"},
              {3, "0x21"},           {4, "0x0"}, {0x13, "0x21"}, {0x10, "0x0"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.levelFlag ? std::to_string(*r.levelFlag) : "none");
    GroupSpec spec;
    spec.levelFlag = r.levelFlag;
    Install(spec);
    ASSERT_EQ(Show(), S_OK);
    EXPECT_EQ(Prop(u"Preview_Is", "decoration"), r.decoration);
  }
}

TEST_F(HeadWndLogicTest, AHeadWhoseFileIsMissingIsNotPreviewed) {
  ASSERT_EQ(Show(), S_OK);
  // The click is dropped as a whole: neither the preview nor the OK button changes, so OK cannot
  // send a head that has no file.
  wnd->OnHeadClicked(Record("{cUseCustomFace:1, strImageFilePath:\"UserDataImage:none.bmp\", dwHeadType:2}").get());
  EXPECT_FALSE(Enabled(u"btnOK"));
  EXPECT_EQ(Prop(u"Preview_Is", "image"), "\"sysres:GroupHead\\\\Sys0_32.png\"");
}

// OK by head type and permission: a click report and the change, or the bubble and nothing sent.
TEST_F(HeadWndLogicTest, OkDecisionTable) {
  struct Row {
    const char* head;
    bool canUpload;
    bool canUseServerHeads;
    int click;           // 0: none
    const char* bubble;  // null: none
    bool learnHidden;
  };
  // In each row exactly one permission is given, so the outcome shows which one was asked. Type 2,
  // a missing type and 7 follow canUpload; types 1 and 0 follow canUseServerHeads. Type 0 is the
  // odd one: it needs the server permission but is refused with the second bubble text, the one
  // used for uploads. An accepted head is reported as local only for type 2, the others here as
  // custom.
  const Row rows[] = {
      {"dwHeadType:2", true, false, kHeadClickLocal, nullptr, false},
      {"dwHeadType:2", false, true, 0, "CustomGroupHead_BubbleTip2", false},
      {"dwHeadType:1", false, true, kHeadClickCustom, nullptr, false},
      {"dwHeadType:1", true, false, 0, "CustomGroupHead_BubbleTip1", true},
      // No head type reads as 3: a file of the user's own.
      {"", true, false, kHeadClickCustom, nullptr, false},
      {"", false, true, 0, "CustomGroupHead_BubbleTip2", false},
      {"dwHeadType:7", true, false, kHeadClickCustom, nullptr, false},
      {"dwHeadType:0", false, true, kHeadClickCustom, nullptr, false},
      {"dwHeadType:0", true, false, 0, "CustomGroupHead_BubbleTip2", false},
  };
  const std::map<std::string, std::string> bubbleTexts = {
      {"CustomGroupHead_BubbleTip1", "\"Heads from this list are for advanced groups only.\""},
      {"CustomGroupHead_BubbleTip2", "\"Your group cannot use a picture of its own yet.\""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.head) + " upload=" + std::to_string(row.canUpload) +
                 " server=" + std::to_string(row.canUseServerHeads));
    GroupSpec spec;
    spec.canUpload = row.canUpload;
    spec.canUseServerHeads = row.canUseServerHeads;
    Install(spec);
    PutFile(u"UserDataImage:pick.bmp");
    ASSERT_EQ(Show(), S_OK);
    std::string text = "{cUseCustomFace:1, strImageFilePath:\"UserDataImage:pick.bmp\"";
    // An empty string leaves dwHeadType out of the record altogether, which is the case of no
    // type.
    if (*row.head) text += std::string(", ") + row.head;
    wnd->OnHeadClicked(Record(text + "}").get());
    // Picking does not look at the permissions. OK is enabled even for a head that will be
    // refused, and the decision falls when it is pressed.
    ASSERT_TRUE(Enabled(u"btnOK"));
    kw::vu::RaiseEvent(Named(u"btnOK").get(), kClick);
    ComPtr<IVuElement> bubble;
    // The bubble is attached as a child of the OK button. Without one the call leaves the pointer
    // null, which is what the accepted rows check.
    Named(u"btnOK")->GetChildAt(0, bubble.put());
    if (row.click) {
      EXPECT_EQ(clicks->types, std::vector<int>{row.click});
      ASSERT_EQ(owner->calls.size(), 1u);
      EXPECT_EQ(owner->calls[0].rfind("ChangeHead(5001, ", 0), 0u);
      EXPECT_FALSE(bubble);
    } else {
      EXPECT_TRUE(clicks->types.empty());
      // A refusal must leave no trace at the owner or in the click reports; the bubble is its only
      // effect.
      EXPECT_TRUE(owner->calls.empty());
      ASSERT_TRUE(bubble);
      EXPECT_EQ(kw::vu::GetProperty(bubble.get(), "text"), bubbleTexts.at(row.bubble));
      EXPECT_EQ(kw::vu::GetProperty(bubble.get(), "show"), "5");
      EXPECT_EQ(kw::vu::GetProperty(bubble.get(), "close"), "6000");
      EXPECT_EQ(kw::vu::GetProperty(bubble.get(), "arrow"), "\"BOTTOMRIGHT\"");
      EXPECT_EQ(kw::vu::GetProperty(bubble.get(), "icon"), "\"sysres:Tips\\\\Tip2.png\"");
      RECT ok{};
      Named(u"btnOK")->GetScreenRect(&ok);
      // The bubble is placed relative to the button on the screen, 7 to the right of its left edge
      // and 2 below its top.
      EXPECT_EQ(kw::vu::GetProperty(bubble.get(), "at"), std::to_string(ok.left + 7) + "," + std::to_string(ok.top + 2));
      ComPtr<IVuElement> learn, adv;
      bubble->FindChild(CKwBSTR(u"LearnGroupLevel"), learn.put());
      bubble->FindChild(CKwBSTR(u"BeAdvGroup"), adv.put());
      ASSERT_TRUE(learn && adv);
      // A property that was not set means visible, hence the default of 0. Only the text about
      // advanced groups hides the learn link; the other link shows with both texts.
      EXPECT_EQ(kw::vu::GetProperty(learn.get(), "hidden").value_or("0"), row.learnHidden ? "1" : "0");
      EXPECT_EQ(kw::vu::GetProperty(adv.get(), "hidden").value_or("0"), "0");
    }
  }
}

// The pages come from the bundle; whatever a bundle holds, only what the address rule takes opens.
TEST_F(HeadWndLogicTest, BubbleLinksOpenOnlyWebAddresses) {
  GroupSpec spec;
  spec.canUseServerHeads = false;
  Install(spec);
  PutFile(u"UserDataImage:pick.bmp");
  ASSERT_EQ(Show(), S_OK);
  // A type 1 head without the server permission is the shortest way to get a bubble with its
  // links.
  wnd->OnHeadClicked(Record("{cUseCustomFace:1, strImageFilePath:\"UserDataImage:pick.bmp\", dwHeadType:1}").get());
  kw::vu::RaiseEvent(Named(u"btnOK").get(), kClick);
  auto adv = Named(u"BeAdvGroup");
  ASSERT_TRUE(adv);
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    // The strings are replaced while the bubble is already open, so this also relies on the
    // address being read at the click and not when the bubble was built.
    kw::SetBundleString(u"platform:GoupHead_BeAdvGroup_Url", c.address);
    kw::SetBundleString(u"platform:GoupHead_NeedToKnow_Url", c.address);
    const size_t before = kw::OpenedUrls().size();
    // The events go straight to the elements, so the links keep answering in later rounds, after
    // an earlier click has hidden the bubble.
    kw::vu::RaiseEvent(adv.get(), 1);
    kw::vu::RaiseEvent(Named(u"richPrompt").get(), 101);
    const auto urls = kw::OpenedUrls();
    // The list of opened pages grows over the whole loop, so each case is measured against its own
    // start: two more for an accepted address, one from each link, and none for a refused one.
    ASSERT_EQ(urls.size(), before + (c.web ? 2 : 0));
    if (c.web) EXPECT_EQ(urls.back().url, c.address);
  }
}

TEST_F(HeadWndLogicTest, BubbleLinksReportAndOpenTheirPages) {
  GroupSpec spec;
  spec.canUseServerHeads = false;
  Install(spec);
  PutFile(u"UserDataImage:pick.bmp");
  ASSERT_EQ(Show(), S_OK);
  wnd->OnHeadClicked(Record("{cUseCustomFace:1, strImageFilePath:\"UserDataImage:pick.bmp\", dwHeadType:1}").get());
  kw::vu::RaiseEvent(Named(u"btnOK").get(), kClick);
  auto adv = Named(u"BeAdvGroup");
  ASSERT_TRUE(adv);
  kw::vu::RaiseEvent(adv.get(), 1);
  kw::vu::RaiseEvent(Named(u"richPrompt").get(), 101);
  const auto urls = kw::OpenedUrls();
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0].url, u"https://qun.tessel.invalid/grouphead/advanced");
  // The second link opens the help page, and it alone is checked for its modify level.
  EXPECT_EQ(urls[1].url, u"https://qun.tessel.invalid/grouphead/help");
  EXPECT_EQ(urls[1].modifyLevel, 5u);
  ComPtr<IVuElement> bubble;
  Named(u"btnOK")->GetChildAt(0, bubble.put());
  // Following a link hides the bubble but does not remove it: it is still the first child of OK,
  // and its show value has gone from 5 to 0.
  EXPECT_EQ(kw::vu::GetProperty(bubble.get(), "show"), "0");
}

// The sign key goes only into our own https template, and no journal or log line shows it.
TEST_F(HeadWndLogicTest, MoreHeadsOpensTheSignedPageInItsOwnWindow) {
  ASSERT_EQ(Show(), S_OK);
  kw::vu::RaiseEvent(Named(u"VIPHeadMore").get(), kClick);
  // Exactly one line is expected, so a second window opened by the same click would be noticed.
  const auto opened = kw::JournalLines("url.openwnd");
  ASSERT_EQ(opened.size(), 1u);
  // The number in the address is the user's own account, not the group. The comparison stops where
  // the key's value starts, so that value is not tested here.
  EXPECT_EQ(opened[0].rfind("https://vip.tessel.invalid/group?uin=10001&where=675&key=", 0), 0u) << opened[0];
  EXPECT_NE(opened[0].find(" level 7 size 640x525 title \"Group upgrades\" icon \"sysres:vip\\vip_head.png\""),
            std::string::npos)
      << opened[0];
  // Called without a name, this goes through the lines of all journal channels, not just the one
  // that opened the page. The text searched for is the sign key that Install gave the account.
  for (const std::string& line : kw::JournalLines())
    EXPECT_EQ(line.find("S1GN0123456789abcdef0123456789ab"), std::string::npos) << line;
}

TEST_F(HeadWndLogicTest, WaitingCancelAndClose) {
  ASSERT_EQ(Show(), S_OK);
  EXPECT_EQ(wnd->SetWaiting(TRUE), S_OK);
  EXPECT_FALSE(Enabled(u"ClientArea"));
  EXPECT_FALSE(Enabled(u"btnOK"));
  EXPECT_TRUE(Enabled(u"btnCancel"));
  EXPECT_EQ(wnd->SetWaiting(FALSE), S_OK);
  EXPECT_TRUE(Enabled(u"ClientArea"));
  // Ending the wait enables OK whether or not a head was picked; here none was. The handler's own
  // check still keeps an empty choice from being sent.
  EXPECT_TRUE(Enabled(u"btnOK"));
  // Waiting is switched on again so that Cancel is tried in the state where the rest of the window
  // is disabled.
  wnd->SetWaiting(TRUE);
  kw::vu::RaiseEvent(Named(u"btnCancel").get(), kClick);
  EXPECT_TRUE(kw::vu::OpenFrames().empty());
  // The owner is told once, with the group's number and not the user's.
  EXPECT_EQ(owner->calls, std::vector<std::string>{"OnWndClosed(5001)"});
  ComPtr<IVuFrame> frame;
  // The logic object outlives its window. From here on its window calls fail cleanly with E_FAIL,
  // and a caller that still holds it has to expect that.
  EXPECT_EQ(wnd->GetWindow(frame.put()), E_FAIL);
  EXPECT_EQ(wnd->Activate(nullptr), E_FAIL);
  EXPECT_EQ(wnd->Close(nullptr), E_FAIL);
}

TEST_F(HeadWndLogicTest, ActivateWithAndWithoutParent) {
  ASSERT_EQ(Show(), S_OK);
  // Without a parent the window is only shown and brought to the front. With one, as below, it is
  // also made an owned window of that parent.
  EXPECT_EQ(wnd->Activate(nullptr), S_OK);
  EXPECT_EQ(Prop(u"wndCustomHead", "showCommand"), "5");
  EXPECT_EQ(Prop(u"wndCustomHead", "front"), "1");
  auto parent = kw::vu::CreateElement(IVuFrame::iid, u"Wnd_GroupConfig").query<IVuFrame>();
  EXPECT_EQ(wnd->Activate(parent.get()), S_OK);
  EXPECT_EQ(Prop(u"wndCustomHead", "owner"), "\"Wnd_GroupConfig\"");
  ComPtr<IVuFrame> frame;
  ASSERT_EQ(wnd->GetWindow(frame.put()), S_OK);
  // A null out pointer is refused even while the window is open.
  EXPECT_EQ(wnd->GetWindow(nullptr), E_FAIL);
  DWORD code = 0;
  // Closing by call reports to the owner just as Cancel does, once and with the group's number.
  EXPECT_EQ(wnd->Close(&code), S_OK);
  EXPECT_EQ(owner->calls, std::vector<std::string>{"OnWndClosed(5001)"});
  // The parent was created by this test and is not closed along with the head window, so the test
  // has to destroy it.
  parent->Destroy();
}

TEST_F(HeadWndLogicTest, UnknownGroupBuildsNothing) {
  EXPECT_EQ(Show(5999), E_FAIL);
  // The failure must come before a window is made, or an empty frame would be left open.
  EXPECT_TRUE(kw::vu::OpenFrames().empty());
}

// ---- server head pages ----

TEST_F(HeadWndLogicTest, TabControlIsSetUpAndShowsItsFirstPage) {
  ASSERT_EQ(Show(), S_OK);
  EXPECT_EQ(Prop(u"VIPHeadTabCtrl", "pageContainer"), "\"TabContainer\"");
  EXPECT_EQ(Prop(u"DynHeadButton", "state"), "3");
  EXPECT_EQ(Prop(u"ClassicHeadButton", "state"), "3");
  // The tab control shows its first page (the dynamic heads) once it is set up.
  EXPECT_NE(wnd->DynamicHeads(), nullptr);
  // The second page does not exist until its tab is pushed, so code that uses it has to allow for
  // null.
  EXPECT_EQ(wnd->ClassicHeads(), nullptr);
}

TEST_F(HeadWndLogicTest, PagesAreBuiltOnceWhenFirstShownAndTakeHeadsByType) {
  ASSERT_EQ(Show(), S_OK);
  auto tabs = Named(u"VIPHeadTabCtrl");
  // The argument is spliced into the record text, so it must bring its own leading comma, as in
  // the calls below.
  auto head = [](const char* type) {
    return Record(std::string("{cUseCustomFace:1, strImageFilePath:\"GlobalSysMisc:GroupHead\\\\h.bmp\", dwHeadType:1") +
                  type + "}");
  };
  auto count = [](ICustomGroupHeadContainer* grid) {
    DWORD n = 0;
    // A page that is not built counts as 0 heads, so the lambda can be used before and after the
    // page exists.
    if (grid) grid->GetCount(&n);
    return n;
  };
  ICustomGroupHeadContainer* dyn = wnd->DynamicHeads();
  ASSERT_NE(dyn, nullptr);
  EXPECT_EQ(Prop(u"HeadTileFrame", "hidden"), "1");
  EXPECT_EQ(Prop(u"HeadStack", "margins"), "(4,0,0,0)");
  // Pushing the tab of the page already shown must not build it again. The pointer has to stay the
  // same and the container must still hold one child.
  ASSERT_TRUE(kw::vu::PushTabButton(tabs.get(), u"DynHeadButton", TRUE));
  EXPECT_EQ(wnd->DynamicHeads(), dyn) << "a page is built once";
  long built = 0;
  Named(u"VipHeadsControl_Dyn")->GetChildCount(&built);
  EXPECT_EQ(built, 1);

  EXPECT_EQ(wnd->OnCallback(-2, head("").get()), S_OK);               // no cHeadType: dynamic
  EXPECT_EQ(wnd->OnCallback(-2, head(", cHeadType:0").get()), S_OK);  // classic, not built yet
  // Of the two heads just sent only the one without cHeadType came here; the other waits for the
  // classic page.
  EXPECT_EQ(count(dyn), 1u);
  EXPECT_EQ(wnd->ClassicHeads(), nullptr);
  // The classic page, built later, shows the head delivered before it.
  ASSERT_TRUE(kw::vu::PushTabButton(tabs.get(), u"ClassicHeadButton", TRUE));
  EXPECT_EQ(count(wnd->ClassicHeads()), 1u);
  EXPECT_EQ(wnd->OnCallback(-2, head(", cHeadType:0").get()), S_OK);
  EXPECT_EQ(wnd->OnCallback(-2, head(", cHeadType:5").get()), S_OK);
  // Types 0 and 5 both land on the classic page: the head that waited and these two make 3. Type 1
  // and a missing type go to the dynamic page, as the loop further down shows.
  EXPECT_EQ(count(wnd->ClassicHeads()), 3u);
  // Only -2 notices count.
  EXPECT_EQ(wnd->OnCallback(0, head("").get()), E_FAIL);
  // A notice without data fails as well, even with the right code.
  EXPECT_EQ(wnd->OnCallback(-2, nullptr), E_FAIL);
  EXPECT_EQ(count(dyn), 1u);
  // At most 28 heads a page.
  for (int i = 0; i < 30; ++i) wnd->OnCallback(-2, head(", cHeadType:1").get());
  // The page held 1 head and was sent 30 more; it stops at 28, and the surplus is dropped without
  // a message.
  EXPECT_EQ(count(dyn), 28u);
  // The page takes the size of its head panel, which follows the grid: 28 heads, six a row, five rows.
  ComPtr<IVuElement> dynPage;
  // Searched below the dynamic container, because by now both pages exist and each has its own
  // HeadStack_Control.
  Named(u"VipHeadsControl_Dyn")->FindChild(CKwBSTR(u"HeadStack_Control"), dynPage.put());
  ASSERT_TRUE(dynPage);
  SIZE pageSize{};
  dynPage->GetSize(&pageSize);
  EXPECT_EQ(pageSize.cx, 350);
  // 28 heads at six a row need five rows, the last with four heads, at 51 each: 255.
  EXPECT_EQ(pageSize.cy, 5 * 51);
  // A new index empties both pages.
  EXPECT_EQ(wnd->OnCallback(-2, Record("{cActionType:1}").get()), S_OK);
  // The pages are emptied in place. The same grids stay in use, so the pointer taken at the start
  // is still good.
  EXPECT_EQ(count(dyn), 0u);
  EXPECT_EQ(count(wnd->ClassicHeads()), 0u);
}

// Heads delivered before a page is built wait for it: at most a page's 28, and a new index drops them.
TEST_F(HeadWndLogicTest, APageBuiltLaterTakesTheHeadsDeliveredBefore) {
  ASSERT_EQ(Show(), S_OK);
  auto tabs = Named(u"VIPHeadTabCtrl");
  auto classic = [](int n) {
    return Record("{cUseCustomFace:1, strImageFilePath:\"GlobalSysMisc:GroupHead\\\\c" + std::to_string(n) +
                  ".bmp\", dwHeadType:1, cHeadType:2}");
  };
  auto count = [](ICustomGroupHeadContainer* grid) {
    DWORD n = 0;
    if (grid) grid->GetCount(&n);
    return n;
  };
  // Head 0 belongs to the old index. It waits for the unbuilt page until the record with
  // cActionType 1 throws it away.
  wnd->OnCallback(-2, classic(0).get());
  wnd->OnCallback(-2, Record("{cActionType:1}").get());
  for (int i = 1; i <= 30; ++i) wnd->OnCallback(-2, classic(i).get());
  EXPECT_EQ(wnd->ClassicHeads(), nullptr);
  ASSERT_TRUE(kw::vu::PushTabButton(tabs.get(), u"ClassicHeadButton", TRUE));
  ASSERT_NE(wnd->ClassicHeads(), nullptr);
  // Of heads 1 to 30 the first 28 are kept and the last two dropped; the limit holds while they
  // wait as well.
  EXPECT_EQ(count(wnd->ClassicHeads()), 28u);
  auto stack = Named(u"VipHeadsControl_Classic");
  ASSERT_TRUE(stack);
  // The first head after the new index comes first, in the order delivered.
  const std::string tree = kw::vu::DumpTree(stack.get());
  // The names can be searched as plain text: with the leading letter and the ending included,
  // c1.bmp is not found inside c11.bmp.
  EXPECT_EQ(tree.find("c0.bmp"), std::string::npos);
  EXPECT_LT(tree.find("c1.bmp"), tree.find("c2.bmp"));
  EXPECT_NE(tree.find("c28.bmp"), std::string::npos);
  EXPECT_EQ(tree.find("c29.bmp"), std::string::npos);
}

TEST_F(HeadWndLogicTest, TabButtonEvents) {
  ASSERT_EQ(Show(), S_OK);
  auto tabs = Named(u"VIPHeadTabCtrl");
  auto page = Named(u"HeadStack_Control");
  ASSERT_TRUE(page);  // the first page, shown when the tab control was set up
  // Showing the first page during set-up does not give it the focus; only a pushed tab button
  // does.
  EXPECT_EQ(kw::vu::GetProperty(page.get(), "focus"), std::nullopt);
  ASSERT_TRUE(kw::vu::PushTabButton(tabs.get(), u"DynHeadButton", TRUE));
  EXPECT_EQ(kw::vu::GetProperty(page.get(), "focus"), "1");
  // Released: no focus moves.
  ASSERT_TRUE(kw::vu::PushTabButton(tabs.get(), u"DynHeadButton", FALSE));
  // The property counts focus calls, so an unchanged 1 means that releasing the button made no
  // further call.
  EXPECT_EQ(kw::vu::GetProperty(page.get(), "focus"), "1");

  ComPtr<IVuElement> button = Named(u"DynHeadButton");
  ComPtr<IVuElement> dynPage = Named(u"VipHeadsControl_Dyn");
  struct Row {
    IUnknown* element;
    ComPtr<IKwData> param;
    HRESULT expected;
  };
  // A null record and an event from an element other than the tab control are accepted but
  // ignored. For the tab control itself the record must hold the button and a pushed state that is
  // not zero, or the answer is E_FAIL. The state may be a bool, a DWORD or an int, and each kind
  // is tried with a zero value too.
  const Row rows[] = {
      {tabs.get(), kw::MakeRecord({{u"pTabButton", button}, {u"bPushed", kw::KwValue::Bool(FALSE)}, {u"pTabPage", dynPage}}), E_FAIL},
      {tabs.get(), kw::MakeRecord({{u"bPushed", kw::KwValue::Bool(TRUE)}, {u"pTabPage", dynPage}}), E_FAIL},
      {tabs.get(), nullptr, S_OK},
      {button.get(), kw::MakeRecord({{u"pTabButton", button}, {u"bPushed", kw::KwValue::Bool(TRUE)}}), S_OK},
      {tabs.get(), kw::MakeRecord({{u"pTabButton", button}, {u"bPushed", DWORD(1)}, {u"pTabPage", dynPage}}), S_OK},
      {tabs.get(), kw::MakeRecord({{u"pTabButton", button}, {u"bPushed", 1}, {u"pTabPage", dynPage}}), S_OK},
      {tabs.get(), kw::MakeRecord({{u"pTabButton", button}, {u"bPushed", 0}, {u"pTabPage", dynPage}}), E_FAIL},
      {tabs.get(), kw::MakeRecord({{u"pTabButton", button}, {u"bPushed", DWORD(0)}, {u"pTabPage", dynPage}}), E_FAIL},
  };
  for (const Row& row : rows)
    EXPECT_EQ(wnd->OnTabButtonPushed(row.element, row.param.get()), row.expected) << kw::DumpKwData(row.param.get());
  // One focus call came from the push above and two from the rows with the numeric 1. The two
  // ignored rows returned S_OK without moving the focus.
  EXPECT_EQ(kw::vu::GetProperty(page.get(), "focus"), "3");
  // The classic page is not built: its focus is skipped.
  EXPECT_EQ(wnd->OnTabButtonPushed(
                tabs.get(), kw::MakeRecord({{u"pTabButton", button}, {u"bPushed", kw::KwValue::Bool(TRUE)}}).get()),
            S_OK);
}

// ---- local upload ----

class HeadUploadTest : public HeadWndLogicTest {
 protected:
  // Puts bytes where the user picks them (inside the private root) and answers the next dialog.
  static void Pick(const std::string& bytes, const char16_t* name = u"UserDataRoot:picked") {
    ASSERT_TRUE(kw::WriteFileBytes(name, bytes));
    // The dialog answers with a native path, as a real one would, so the file's name is converted
    // first. The answer is used up by one dialog, so each Upload needs its own Pick.
    kw::QueueFileDialogAnswer(std::u16string(FS::ConvertToPureFile(name).View()));
  }
  static void Upload() { kw::vu::RaiseEvent(Named(u"btnUpload").get(), kClick); }
  static std::vector<std::string> Converted() {
    std::vector<std::string> names;
    std::string native;
    // No temp folder means that nothing was converted, so the answer is an empty list.
    if (!kw::ResolvePath(u"GlobalSysTemp:", &native) || !std::filesystem::is_directory(native)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(native)) {
      const std::string name = entry.path().filename().string();
      // Converted heads have a second extension after .bmp, as in 1000.bmp.bmp or 1000.bmp.gif.
      // The filter leaves out other files in the folder, such as the scaled GIF that is kept after
      // a refusal for its size.
      if (name.find(".bmp.") != std::string::npos) names.push_back(name);
    }
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Bmp() { return headfix::MakeBmp(60, 40, {200, 10, 10}); }
};

TEST_F(HeadUploadTest, ErrorTextOfEachLoadAnswer) {
  // Any answer outside the known ones, here -9, falls back to the text for an unknown error.
  const std::pair<int, std::u16string> rows[] = {{-1, u"CustomHead_TooManyFrame"},
                                                 {0, u"CustomHead_Format_Error"},
                                                 {-2, u"CustomHead_TooLarge"},
                                                 {-3, u"CustomHead_UnkownError"},
                                                 {-9, u"CustomHead_UnkownError"}};
  for (const auto& [result, id] : rows) EXPECT_EQ(LocalHeadErrorTextId(result), id) << result;
}

TEST_F(HeadUploadTest, AConvertedBmpIsPreviewedAndEnablesOk) {
  ASSERT_EQ(Show(), S_OK);
  Pick(Bmp());
  Upload();
  // The first extension is part of the generated name; the second tells the real format and is
  // .gif for a GIF.
  EXPECT_EQ(Prop(u"Preview_Is", "image"), "\"GlobalSysTemp:\\\\1000.bmp.bmp\"");
  EXPECT_EQ(Prop(u"Preview_Is", "decoration"), "0x21");
  EXPECT_TRUE(Enabled(u"btnOK"));
  EXPECT_EQ(Converted(), std::vector<std::string>{"1000.bmp.bmp"});
  EXPECT_TRUE(kw::MessageBoxes().empty());
  kw::vu::RaiseEvent(Named(u"btnOK").get(), kClick);
  EXPECT_EQ(clicks->types, std::vector<int>{kHeadClickLocal});
  ASSERT_EQ(owner->calls.size(), 1u);
  // The whole record is compared: an uploaded head is sent as custom, with the path of the
  // converted file and not of the picked one, and with type 2.
  EXPECT_EQ(owner->calls[0],
            "ChangeHead(5001, {cUseCustomFace:1, strImageFilePath:\"GlobalSysTemp:\\\\1000.bmp.bmp\", dwHeadType:2})");
}

TEST_F(HeadUploadTest, EachUploadGetsANewFileAndOnlyTheLastStays) {
  ASSERT_EQ(Show(), S_OK);
  Pick(Bmp());
  Upload();
  Pick(Bmp());
  Upload();
  // Same tick: the second head gets a name of its own, and only then the first file goes.
  EXPECT_EQ(Prop(u"Preview_Is", "image"), "\"GlobalSysTemp:\\\\1001.bmp.bmp\"");
  EXPECT_EQ(Converted(), std::vector<std::string>{"1001.bmp.bmp"});
  // A GIF stays a GIF.
  Pick(headfix::MakeGif({.width = 8, .height = 8, .frames = 2}));
  Upload();
  // The second upload removed the file numbered 1000, so that number is free for the third.
  EXPECT_EQ(Prop(u"Preview_Is", "image"), "\"GlobalSysTemp:\\\\1000.bmp.gif\"");
  EXPECT_EQ(Converted(), std::vector<std::string>{"1000.bmp.gif"});
  // The path itself has one backslash; the property dump above shows it doubled.
  EXPECT_EQ(wnd->TempFilePath(), u"GlobalSysTemp:\\1000.bmp.gif");
  // The window's end takes the last converted file with it.
  for (auto& frame : kw::vu::OpenFrames()) frame->Destroy();
  // The frame and the logic object both have to go before the folder is checked.
  wnd = nullptr;
  EXPECT_TRUE(Converted().empty());
}

TEST_F(HeadUploadTest, AFileThatCannotBeUsedShowsItsBoxAndChangesNothing) {
  struct Row {
    std::string bytes;
    std::u16string text;
  };
  const Row rows[] = {
      {"not a picture", u"This file is not a picture the group head can use."},
      {headfix::MakeGif({.width = 2, .height = 2, .frames = 41}),
       u"This animation has too many frames. Please choose one with at most 40."},
      {headfix::MakeGif({.width = 40, .height = 40, .frames = 40, .noise = true}),
       u"This picture is too large for a group head."},
  };
  ASSERT_EQ(Show(), S_OK);
  // A good upload comes first, so that there is an earlier head which the failures could damage.
  Pick(Bmp());
  Upload();
  ASSERT_EQ(Converted(), std::vector<std::string>{"1000.bmp.bmp"});
  for (const Row& row : rows) {
    // Boxes pile up over the loop, so each row is measured by the one it adds.
    const size_t before = kw::MessageBoxes().size();
    Pick(row.bytes);
    Upload();
    const auto boxes = kw::MessageBoxes();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().text, row.text);
    EXPECT_EQ(boxes.back().caption, u"Tessel");
    EXPECT_EQ(boxes.back().flags, 0x30u);
    // The earlier converted head is still there, previewed, and OK still sends it.
    EXPECT_EQ(Converted(), std::vector<std::string>{"1000.bmp.bmp"});
    EXPECT_EQ(Prop(u"Preview_Is", "image"), "\"GlobalSysTemp:\\\\1000.bmp.bmp\"");
    EXPECT_TRUE(Enabled(u"btnOK"));
  }
}

// A conversion that fails after the checks passed leaves nothing for OK to send.
TEST_F(HeadUploadTest, AFailedConversionResetsThePreviewAndDisablesOk) {
  ASSERT_EQ(Show(), S_OK);
  Pick(Bmp());
  Upload();
  ASSERT_TRUE(Enabled(u"btnOK"));
  // The save step is a function that can be replaced, and it is shared by all windows because it
  // is static. It is put back right after the upload and before the first ASSERT, which could
  // leave the test early and let the failing version leak into later tests.
  const auto previous = CCustomGroupHeadWndLogic::SaveConvertedHead();
  CCustomGroupHeadWndLogic::SaveConvertedHead() = [](CHeadImageFrames&, const CKwStringW&) -> BOOL { return FALSE; };
  Pick(Bmp());
  Upload();
  CCustomGroupHeadWndLogic::SaveConvertedHead() = previous;
  const auto boxes = kw::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The picture could not be used as the group head.");
  // Unlike a refused file, a failed conversion also gives up the earlier choice: the preview
  // returns to the default head and OK is disabled, although the earlier file still exists.
  EXPECT_EQ(Prop(u"Preview_Is", "image"), "\"sysres:GroupHead\\\\Sys0_32.png\"");
  EXPECT_FALSE(Enabled(u"btnOK"));
  kw::vu::RaiseEvent(Named(u"btnOK").get(), kClick);
  // Raised past the disabled button, the event shows that the picked head itself was cleared and
  // not just the button's state.
  EXPECT_TRUE(owner->calls.empty());
  // The earlier converted file is kept until the window goes; no half-written one is left.
  EXPECT_EQ(Converted(), std::vector<std::string>{"1000.bmp.bmp"});
  for (auto& frame : kw::vu::OpenFrames()) frame->Destroy();
  wnd = nullptr;
  EXPECT_TRUE(Converted().empty());
}

TEST_F(HeadUploadTest, CancelledDialogChangesNothing) {
  ASSERT_EQ(Show(), S_OK);
  kw::QueueFileDialogCancel();
  // An upload with no queued answer also counts as cancelled, so a forgotten Pick in another test
  // shows up as an unchanged window and not as an error.
  Upload();
  Upload();  // nothing queued: cancelled too
  EXPECT_FALSE(Enabled(u"btnOK"));
  EXPECT_TRUE(Converted().empty());
  EXPECT_TRUE(kw::MessageBoxes().empty());
}

// PngSuite: a PNG decodes but cannot become a head (the unknown-error box); a corrupt one is no
// picture at all. Neither leaves a converted file.
TEST_F(HeadUploadTest, PngSuite) {
  TESSEL_OUTSIDE_SET_OR_SKIP(dir, "png");
  // One window serves the whole loop, so this also shows that many failed uploads in a row leave
  // it usable.
  ASSERT_EQ(Show(), S_OK);
  size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const size_t before = kw::MessageBoxes().size();
    Pick(testdata::ReadFixture(entry.path()));
    Upload();
    const auto boxes = kw::MessageBoxes();
    // Exactly one box for each file; the text then tells whether the file failed to decode or
    // could not be converted.
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().text, name[0] == 'x' ? u"This file is not a picture the group head can use."
                                                : u"The picture could not be used as the group head.");
    ++seen;
  }
  // Keeps the test from passing when the folder holds few or no PNG files.
  EXPECT_GT(seen, 100u);
  // Checked once after the loop, which is enough because no upload in it succeeds and so none
  // would remove a file left by another.
  EXPECT_TRUE(Converted().empty());
  EXPECT_FALSE(Enabled(u"btnOK"));
}

}  // namespace

// The prompt bar of group chat windows: the prompt logic's item clicks (two open a signed page,
// every other click reaches the host's prompt logic), the offline-message tip (one bar per run of
// messages older than the login), and the bar records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatFrame/Group/AppGroupChatFramePromptCtrlLogic.h"
#include "ChatFrame/Group/BlueBar.h"
#include "ChatFrame/Group/Handler/OfflineMsgTipHandler.h"
#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/LoginServerTime.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"

namespace {

using kw::ComPtr;

// Tests three pieces that meet in the prompt bar: the logic that answers clicks on bar items, the
// handler that shows a bar for messages received while offline, and the functions that write and
// read bar records. Results are read from the journal, where opened pages and events sent to a
// view appear as text lines. The fixture installs one group and the module's classes. Tests that
// loop over cases reset and call SetUp again, so the journal holds one case at a time.
constexpr DWORD kSelf = 10001;
constexpr DWORD kGroup = 5001;
constexpr DWORD kGroupCode = 100001;
constexpr GUID kPromptLogicId = "{9066095E-5596-44F7-990A-936D99018EC9}"_guid;
const std::u16string kSign = u"S1GN0123456789abcdef0123456789ab";

// The logic recognises its items by these exact texts, so a change of wording in the module has to
// be made here as well.
const std::string kMoreMsg = "View more messages";
const std::string kUploadPhoto = "Upload it to the group album";
// The jump page takes the group code 100001 as gcode and the album page takes it as gid; neither
// uses the group's id 5001.
const std::string kJumpUrl =
    "https://qun.tessel.invalid/jump?lang=2052&uin=10001&gcode=100001&target=chatlog&key=***";
const std::string kAlbumUrl = "https://qun.tessel.invalid/album/upload?lang=2052&uin=10001&gid=100001&key=***";

class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(kSign, u"client-key")
                    .Group(kGroup, kGroupCode, u"Hikers")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Install());
    // Classes are asked of the module's own DllGetClassObject. The reset comes first, so the
    // provider is set anew on each fresh platform.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  }
  void TearDown() override { kw::ResetPlatform(); }

  static std::vector<std::string> Opened() { return kw::JournalLines("url.open"); }
  static std::vector<std::string> Bars() { return kw::JournalLines("chatframe.event"); }
};

// ---- the prompt logic ------------------------------------------------------------------------------

ComPtr<IAppGroupChatFramePromptCtrlLogic> MakeLogic(DWORD groupUin) {
  // With groupUin 0 the logic is returned without Init, which stands for a window that has no
  // group yet. A failed creation gives null, for the caller to assert on.
  ComPtr<IAppGroupChatFramePromptCtrlLogic> logic;
  if (!CreatePlatformObject(kPromptLogicId, kPromptLogicId, logic.put())) return nullptr;
  if (groupUin) {
    ComPtr<IUnknown> type;
    kw::chatframe::CreateChatFrameType(ChatFrame::CFChatType_Group, groupUin, IUnknown::iid, type.put_void());
    logic->Init(type.get(), 0);
  }
  return logic;
}

// A click carries both an id and a text. Tests vary them separately to show which of the two
// decides.
ComPtr<IKwData> Click(const std::u16string& id, const std::string& text) {
  return kw::MakeRecord({{u"strId", id}, {u"strText", std::u16string(Util::Convert::Utf8ToWS(text).View())}});
}

TEST_F(PromptTest, TheLogicIsTheModuleClassOverTheHostPromptLogic) {
  ComPtr<IAppGroupChatFramePromptCtrlLogic> logic = MakeLogic(0);
  ASSERT_TRUE(logic);
  EXPECT_EQ(kw::JournalLines("chatframe.create"),
            std::vector<std::string>{"{9066095E-5596-44F7-990A-936D99018EC9} module"});
  for (const IID& iid : {kPromptLogicId, IAppGroupChatFramePromptCtrlLogic::iid, IAppChatFrameLogic::iid,
                         IAppChatFrameComponent::iid, IProvideClassInfo::iid}) {
    ComPtr<IUnknown> probe;
    EXPECT_EQ(logic->QueryInterface(iid, probe.put_void()), S_OK) << kw::GuidToString(iid);
  }
  // Everything but the item click is the host's.
  kw::chatframe::ClearCallLog();
  EXPECT_EQ(logic->HideBar(), S_OK);
  EXPECT_EQ(logic->ShowBar(nullptr), S_OK);
  EXPECT_EQ(kw::chatframe::CallLog("PromptLogic"),
            (std::vector<std::string>{"PromptLogic.HideBar()", "PromptLogic.ShowBar(null)"}));
}

// The text alone decides and the id is ignored: "View more messages" opens the chat log page for
// id 1 and id 7 alike. The match is exact, so one trailing blank sends the click to the host. A
// click goes to one side only, never to both.
TEST_F(PromptTest, ItemClicks) {
  struct Case {
    const char* name;
    bool withData;
    std::u16string id;
    std::string text;
    std::string opened;  // empty: nothing opened, the host's prompt logic has the click
  };
  const Case cases[] = {
      {"more messages", true, u"1", kMoreMsg, kJumpUrl},
      {"more messages from another bar", true, u"7", kMoreMsg, kJumpUrl},
      {"upload to the album", true, u"2", kUploadPhoto, kAlbumUrl},
      {"another item", true, u"3", "Close", ""},
      {"a text that only starts like ours", true, u"4", kMoreMsg + " ", ""},
      {"an item without text", true, u"5", "", ""},
      {"no data", false, u"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kw::ResetPlatform();
    SetUp();
    ComPtr<IAppGroupChatFramePromptCtrlLogic> logic = MakeLogic(kGroup);
    ASSERT_TRUE(logic);
    kw::chatframe::ClearCallLog();
    ComPtr<IKwData> click = c.withData ? Click(c.id, c.text) : nullptr;
    EXPECT_EQ(logic->OnItemClick(click.get()), S_OK);
    const auto hostCalls = kw::chatframe::CallLog("PromptLogic");
    if (c.opened.empty()) {
      EXPECT_TRUE(Opened().empty());
      ASSERT_EQ(hostCalls.size(), 1u);
      // Comparing the dump with that of the record sent shows that the host gets the click's
      // fields unchanged, or null when there was no data.
      EXPECT_EQ(hostCalls[0], "PromptLogic.OnItemClick(" + (click ? kw::DumpKwData(click.get()) : "null") + ")");
    } else {
      EXPECT_EQ(Opened(), std::vector<std::string>{c.opened + " level 0 target \"\""});
      EXPECT_TRUE(hostCalls.empty());
      // The sign is in the page's address, masked only where it is written down.
      ASSERT_EQ(kw::OpenedUrls().size(), 1u);
      EXPECT_NE(kw::OpenedUrls()[0].url.find(u"key=" + kSign), std::u16string::npos);
    }
  }
}

TEST_F(PromptTest, PageAddressesFollowLocaleAndWindow) {
  // The locale is set after SetUp, whose reset comes first; 1033 must then show up as lang in both
  // addresses, in place of 2052.
  kw::SetLCID(1033);
  ComPtr<IAppGroupChatFramePromptCtrlLogic> logic = MakeLogic(kGroup);
  ASSERT_EQ(logic->OnItemClick(Click(u"1", kMoreMsg).get()), S_OK);
  // Before Init the window has no group: its code is 0.
  ComPtr<IAppGroupChatFramePromptCtrlLogic> early = MakeLogic(0);
  ASSERT_EQ(early->OnItemClick(Click(u"1", kUploadPhoto).get()), S_OK);
  EXPECT_EQ(Opened(),
            (std::vector<std::string>{
                "https://qun.tessel.invalid/jump?lang=1033&uin=10001&gcode=100001&target=chatlog&key=*** level 0 "
                "target \"\"",
                "https://qun.tessel.invalid/album/upload?lang=1033&uin=10001&gid=0&key=*** level 0 target \"\""}));
}

TEST_F(PromptTest, WithoutTheHostLogicOnlyOurClicksSucceed) {
  // The host's prompt logic cannot be made, but the module's logic still can: creation does not
  // depend on it.
  kw::MapObject(IAppGroupChatFramePromptCtrlLogic::iid, [](REFIID, void** out) {
    if (out) *out = nullptr;
    return E_OUTOFMEMORY;
  });
  ComPtr<IAppGroupChatFramePromptCtrlLogic> logic = MakeLogic(0);
  ASSERT_TRUE(logic);
  // Clicks meant for the host fail, with or without data, because nobody is there to take them.
  // The page click below needs no host.
  EXPECT_EQ(logic->OnItemClick(Click(u"1", "Close").get()), E_FAIL);
  EXPECT_EQ(logic->OnItemClick(nullptr), E_FAIL);
  EXPECT_EQ(logic->OnItemClick(Click(u"1", kMoreMsg).get()), S_OK);
  EXPECT_EQ(Opened().size(), 1u);
}

// ---- the offline-message tip -----------------------------------------------------------------------

// A window's view (the host's panel control: a chat frame that hears events) with the message area
// two levels below it.
struct Window {
  // Members are initialised in the order they are declared, and each element is the parent of the
  // next, so this order must stay.
  ComPtr<IVuElement> view = kw::vu::CreateElement(IAppChatFramePanelCtrl::iid, u"View");
  ComPtr<IVuElement> panel = kw::vu::CreateElement(IVuPanel::iid, u"Body", view.get());
  ComPtr<IVuElement> msgCtrl = kw::vu::CreateElement(IAppChatMsgCtrl::iid, u"MsgCtrl", panel.get());
  ~Window() {
    // Closing the view when the window leaves scope spares the tests from doing it themselves,
    // also when an assertion ends them early.
    if (view) view->Close();
  }
};

// The handler is made through its class factory directly, without the platform's class provider.
// The result of CreateInstance is not looked at, so callers see a failure as a null handler.
ComPtr<IOfflineMsgTipHandler> MakeHandler() {
  ComPtr<IClassFactory> factory;
  if (FAILED(DllGetClassObject(CLSID_OfflineMsgTipHandler, IClassFactory::iid, factory.put_void())) || !factory)
    return nullptr;
  ComPtr<IOfflineMsgTipHandler> handler;
  factory->CreateInstance(nullptr, IOfflineMsgTipHandler::iid, handler.put_void());
  return handler;
}

// The time sits in a record nested under iMsgData. A dwMsgTime at the top level is not read, as a
// test below checks.
ComPtr<IKwData> Message(DWORD msgTime) {
  return kw::MakeRecord({{u"iMsgData", kw::MakeRecord({{u"dwMsgTime", msgTime}})}});
}

// After a reset the login time equals the clock's start, so tests that set no login time can count
// from this value.
const DWORD kLogin = static_cast<DWORD>(kw::Clock::kStartUtcSeconds);
const std::string kOfflineBar =
    "view 101 {parrSubItems:[\"View more messages\"], nIconIndex:DWORD(2), strText:\"Some messages arrived while you were "
    "away.\", nLifetime:DWORD(5000)}";

// An older message shows a bar only if it begins a run; a live message or a time of 0 ends the
// run, so the next older one shows a bar again. With the times login, login-1, login, login-1 the
// result is two bars, because a message at exactly the login time is not older.
TEST_F(PromptTest, OfflineTipSequences) {
  struct Case {
    const char* name;
    std::vector<DWORD> times;
    size_t bars;
  };
  const Case cases[] = {
      {"ten older messages", std::vector<DWORD>(10, kLogin - 60), 1},
      {"older, live, older", {kLogin - 60, kLogin + 5, kLogin - 30}, 2},
      {"a time of 0 ends the run without a bar", {kLogin - 60, 0, 0, kLogin - 30}, 2},
      {"a message at the login time is not older", {kLogin, kLogin - 1, kLogin, kLogin - 1}, 2},
      {"live messages only", {kLogin + 1, kLogin + 2}, 0},
      {"times of 0 only", {0, 0}, 0},
      {"the oldest time", {1, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kw::ResetPlatform();
    SetUp();
    Window window;
    ComPtr<IOfflineMsgTipHandler> handler = MakeHandler();
    ASSERT_TRUE(handler);
    ASSERT_EQ(handler->Attach(window.msgCtrl.get()), S_OK);
    // Every message gives S_OK whether or not a bar is shown, so only the journal tells the cases
    // apart.
    for (DWORD t : c.times) EXPECT_EQ(handler->OnRecvMessage(Message(t).get()), S_OK);
    EXPECT_EQ(Bars(), std::vector<std::string>(c.bars, kOfflineBar));
  }
}

TEST_F(PromptTest, TheLoginTimeIsTheServersAtLogin) {
  Window window;
  ComPtr<IOfflineMsgTipHandler> handler = MakeHandler();
  handler->Attach(window.msgCtrl.get());
  // The login time changes after Attach and still counts, so it is read when a message arrives. It
  // is now kLogin + 1000: a message at +1500 is live, and one at +999 is older by a second.
  kw::SetLoginServerTime(kLogin + 1000);
  // The clock going on does not make messages older.
  kw::Clock::Advance(5000 * 1000);
  handler->OnRecvMessage(Message(kLogin + 1500).get());
  EXPECT_TRUE(Bars().empty());
  handler->OnRecvMessage(Message(kLogin + 999).get());
  EXPECT_EQ(Bars().size(), 1u);
}

TEST_F(PromptTest, MessagesWithoutDataOrControlChangeNothing) {
  Window window;
  ComPtr<IOfflineMsgTipHandler> handler = MakeHandler();
  // Not attached: ignored, the flag kept.
  EXPECT_EQ(handler->OnRecvMessage(Message(kLogin - 1).get()), S_OK);
  EXPECT_TRUE(Bars().empty());

  handler->Attach(window.msgCtrl.get());
  EXPECT_EQ(handler->OnRecvMessage(nullptr), S_OK);
  // The record has a time but not under iMsgData, so it is treated as having no message data and
  // is ignored.
  EXPECT_EQ(handler->OnRecvMessage(kw::MakeRecord({{u"dwMsgTime", DWORD(1)}}).get()), S_OK);
  EXPECT_EQ(handler->OnRecvMessage(kw::MakeRecord({{u"iMsgData", kw::MakeRecord({})}}).get()), S_OK);
  EXPECT_TRUE(Bars().empty());
  handler->OnRecvMessage(Message(kLogin - 1).get());
  EXPECT_EQ(Bars().size(), 1u);

  // A live message while detached does not end the run: no second bar after attaching again.
  EXPECT_EQ(handler->Detach(), S_OK);
  // A detached handler ignores messages altogether, so the run begun before Detach is still open
  // after attaching again.
  handler->OnRecvMessage(Message(kLogin + 1).get());
  handler->Attach(window.msgCtrl.get());
  handler->OnRecvMessage(Message(kLogin - 1).get());
  EXPECT_EQ(Bars().size(), 1u);
  // A message without a time ends it.
  handler->OnRecvMessage(kw::MakeRecord({{u"iMsgData", kw::MakeRecord({})}}).get());
  handler->OnRecvMessage(Message(kLogin - 1).get());
  EXPECT_EQ(Bars().size(), 2u);
}

// Whether a bar can be shown and whether a run has begun are separate matters. An older message
// begins its run even when no chat frame is found above the control to show a bar.
TEST_F(PromptTest, AControlOutsideAWindowShowsNoBarButEndsTheRun) {
  ComPtr<IVuElement> orphan = kw::vu::CreateElement(IAppChatMsgCtrl::iid, u"MsgCtrl");
  // The control itself is a chat frame here: it is not asked.
  ComPtr<IVuElement> view = kw::vu::CreateElement(IAppChatFramePanelCtrl::iid, u"LoneView");
  Window window;
  ComPtr<IOfflineMsgTipHandler> handler = MakeHandler();
  for (IVuElement* control : {orphan.get(), view.get()}) {
    handler->Attach(control);
    handler->OnRecvMessage(Message(kLogin - 1).get());
    // The live message ends the run, so the second control starts afresh and its empty result is
    // its own.
    handler->OnRecvMessage(Message(kLogin + 1).get());
  }
  EXPECT_TRUE(Bars().empty());
  handler->Attach(orphan.get());
  handler->OnRecvMessage(Message(kLogin - 1).get());
  // Attaching to another control does not end the run begun on the orphan. The next older message
  // is therefore not the first, and even a proper window shows nothing.
  handler->Attach(window.msgCtrl.get());
  handler->OnRecvMessage(Message(kLogin - 1).get());
  EXPECT_TRUE(Bars().empty());
  // These two belong to no Window, so they are closed by hand.
  view->Close();
  orphan->Close();
}

// Counts live objects to see what the handler keeps alive. Attaching an element releases the one
// before it, and attaching the same element twice must not leave an extra reference behind.
TEST_F(PromptTest, TheHandlerHoldsOneControlAtATime) {
  const long before = kw::LiveHostObjectCount();
  ComPtr<IOfflineMsgTipHandler> handler = MakeHandler();
  {
    ComPtr<IVuElement> first = kw::vu::CreateElement(IVuPanel::iid, u"First");
    handler->Attach(first.get());
    handler->Attach(first.get());
  }
  // The local pointer has gone, so the element is kept alive by the handler alone.
  const long holding = kw::LiveHostObjectCount();
  EXPECT_GT(holding, before);
  {
    ComPtr<IVuElement> second = kw::vu::CreateElement(IVuPanel::iid, u"Second");
    handler->Attach(second.get());
  }
  // The first went when the second came.
  EXPECT_EQ(kw::LiveHostObjectCount(), holding);
  handler->Attach(nullptr);
  // The handler still exists here although the count is back at its start, so the handler itself
  // is not part of this count.
  EXPECT_EQ(kw::LiveHostObjectCount(), before);
  // Detach with nothing attached must also be harmless.
  handler->Detach();
}

TEST_F(PromptTest, TheHandlerIsADispatchObjectWithoutTypeInformation) {
  ComPtr<IOfflineMsgTipHandler> handler = MakeHandler();
  ASSERT_TRUE(handler);
  EXPECT_TRUE(handler.query<IDispatch>());
  ComPtr<IProvideClassInfo> info = handler.query<IProvideClassInfo>();
  ASSERT_TRUE(info);
  // A start value that is not null lets the last check prove that GetClassInfo clears the pointer
  // when it fails.
  ITypeInfo* typeInfo = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(info->GetClassInfo(&typeInfo), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(typeInfo, nullptr);
}

// ---- the bar records ---------------------------------------------------------------------------------

TEST_F(PromptTest, BarRecords) {
  ComPtr<IKwData> bar;
  ASSERT_EQ(BlueBar::MakeBlueBarRecord(u"Hello", {u"A", u"B"}, bar.put()), S_OK);
  // The whole record is compared as text, so the order in which the fields are written matters
  // too.
  EXPECT_EQ(kw::DumpKwData(bar.get()), "{parrSubItems:[\"A\", \"B\"], nIconIndex:DWORD(2), strText:\"Hello\", nLifetime:DWORD(5000)}");

  ComPtr<IKwData> tip;
  ASSERT_EQ(BlueBar::MakeBlueBarTipRecord(u"See A and B", {u"A", u"B"},
                                          {u"https://a.invalid/", u"https://b.invalid/"}, tip.put()),
            S_OK);
  // A tip has a close button and links but no nLifetime, while the plain bar above has a lifetime
  // of 5000 and no button.
  EXPECT_EQ(kw::DumpKwData(tip.get()),
            "{nIconIndex:DWORD(2), strText:\"See A and B\", bCloseButton:DWORD(1), parrSubItems:[\"A\", \"B\"], "
            "parrSubLinks:[\"https://a.invalid/\", \"https://b.invalid/\"]}");
  // odd starts out holding a record, so finding it empty afterwards means something. One text with
  // no link is refused, as texts and links go in pairs.
  ComPtr<IKwData> odd = bar;
  EXPECT_EQ(BlueBar::MakeBlueBarTipRecord(u"x", {u"A"}, {}, odd.put()), E_INVALIDARG);
  EXPECT_FALSE(odd);
  EXPECT_EQ(BlueBar::MakeBlueBarRecord(u"x", {}, nullptr), E_POINTER);

  struct Case {
    const char* name;
    ComPtr<IKwData> data;
    int id;
    int chatFrameType;
  };
  // Both numeric kinds are accepted. An absent field, the string "3" and a null record all read as
  // -1: text is not converted to a number.
  const Case cases[] = {
      {"int fields", kw::MakeRecord({{u"nBlueBarID", 3}, {u"nChatFrameType", 1}}), 3, 1},
      {"DWORD fields", kw::MakeRecord({{u"nBlueBarID", DWORD(4)}, {u"nChatFrameType", DWORD(3)}}), 4, 3},
      {"absent", kw::MakeRecord({}), -1, -1},
      {"another kind", kw::MakeRecord({{u"nBlueBarID", u"3"}}), -1, -1},
      {"no data", nullptr, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BlueBar::ReadBlueBarId(c.data.get()), c.id);
    EXPECT_EQ(BlueBar::ReadChatFrameType(c.data.get()), c.chatFrameType);
  }
}

// ---- the stand-in's pieces -----------------------------------------------------------------------------

TEST_F(PromptTest, OpeningAPageIsJournaledWithTheSignMasked) {
  EXPECT_EQ(Util::Misc::Get32ByteValueAddedSign().View(), kSign);
  // The sign follows k= here and not key=, so the masking goes by the sign's value rather than by
  // the parameter's name.
  const std::u16string url = u"https://qun.tessel.invalid/x?k=" + kSign;
  EXPECT_EQ(Util::URL::OpenUrlInIM(url.c_str(), 7, u"main"), S_OK);
  EXPECT_EQ(Util::URL::OpenUrlInIM(u"", 0, u""), E_INVALIDARG);
  EXPECT_EQ(Util::URL::OpenUrlInIM(nullptr, 0, nullptr), E_INVALIDARG);
  // The two refused calls with an empty and a null address leave no journal line.
  EXPECT_EQ(Opened(), std::vector<std::string>{"https://qun.tessel.invalid/x?k=*** level 7 target \"main\""});
  kw::ResetPlatform();
  EXPECT_TRUE(kw::OpenedUrls().empty());
  EXPECT_TRUE(Util::Misc::Get32ByteValueAddedSign().IsEmpty());
  // A reset also puts the login time back, which the offline tests rely on for kLogin.
  EXPECT_EQ(Util::Time::GetLoginServerTime(), kLogin);
}

}  // namespace

namespace {

// A window view that lets the offline tip go when it hears the bar, as a window closing on the
// event would.
kw::ComPtr<IOfflineMsgTipHandler>* g_releasedByView = nullptr;

// Has the interfaces of a chat frame that hears events, so the handler finds it as the parent of
// the attached control. It notes the event first and then drops the test's reference.
class CReleasingView
    : public kw::vu::CVuElementImpl<IVuPanel, IAppChatFrame, IAppChatFrameEventHandler> {
 public:
  CReleasingView() : CVuElementImpl("ReleasingView") {}
  HRESULT HandleEvent(DWORD eventId, IKwData*) override {
    events.push_back(eventId);
    // This runs inside the handler's own OnRecvMessage and gives up the reference the test holds,
    // so the handler must keep itself alive until that call returns.
    if (g_releasedByView) g_releasedByView->reset();
    return S_OK;
  }
  HRESULT HandleEventEx(IUnknown*, DWORD, DWORD) override { return S_OK; }
  std::vector<DWORD> events;
};

TEST_F(PromptTest, AViewThatLetsTheHandlerGoInsideTheEventIsSafe) {
  auto view = kw::MakeObject<CReleasingView>();
  ASSERT_TRUE(view);
  {
    ComPtr<IVuElement> control =
        kw::vu::CreateElement(IAppChatMsgCtrl::iid, u"MsgCtrl", static_cast<IVuElement*>(view.get()));
    ASSERT_TRUE(control);
    ComPtr<IOfflineMsgTipHandler> handler = MakeHandler();
    handler->Attach(control.get());
    g_releasedByView = &handler;
    // The call goes through the raw pointer, because the view empties the smart pointer while the
    // call is still running.
    EXPECT_EQ(handler.get()->OnRecvMessage(Message(kLogin - 1).get()), S_OK);
    g_releasedByView = nullptr;
    // An empty pointer proves that the release really took place during the event; otherwise the
    // test would show nothing.
    EXPECT_FALSE(handler);
  }
  // Exactly one event, the one that shows a bar, reached the view although its sender was let go
  // meanwhile.
  EXPECT_EQ(view->events, std::vector<DWORD>{BlueBar::kEventShowBar});
  static_cast<IVuElement*>(view.get())->Close();
}

}  // namespace

// The group message area's logic: member-name links, the security tip, group events, the order in
// which its overrides reach the handlers and the host default, and the latest-feed element.
#include <optional>

#include "ChatFrameMsgCtrl/MsgTestSupport.h"
#include "Frame/DllExports.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/basalt/MsgPack.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/LoginServerTime.h"
#include "kw/rbutil/GroupObjects.h"
#include "support/ServiceFakes.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/services/CommonServerConfig.h"
#include "kw/services/DataRouteFilter.h"
#include "kw/vu/VuElementImpl.h"
#include "support/FakeGroupSpaceServices.h"

namespace msgtest {
namespace {

// Click data in the form the logic receives it. Without a key the record has no pIDataInfo at all,
// which is a different case from an item whose key is not a usable uin.
ComPtr<IKwData> Link(GUID id, DWORD msg, std::optional<std::u16string> key) {
  ComPtr<IKwData> link = kw::MakeRecord({{u"dwMsg", msg}});
  link->SetGuid(u"guidLink", id);
  if (key) link->SetInterface(u"pIDataInfo", kw::MakeRecord({{u"key", *key}}).get());
  return link;
}

// Counts the "memmenu" journal lines that begin with "track"; the comparison adds 1 or 0, so other
// lines in that channel do not count. The journal must be cleared before each case, or menus from
// earlier ones are included.
size_t MenusShown() {
  size_t n = 0;
  for (const auto& line : kw::JournalLines("memmenu")) n += line.rfind("track", 0) == 0;
  return n;
}

// Each click ends in one of three ways: a menu opens, the click is swallowed without a menu, or it
// goes on to the host default.
TEST_F(MsgTest, MemberLinksOpenTheMemberMenu) {
  struct Row {
    const char* what;
    GUID link;
    DWORD msg;
    std::optional<std::u16string> key;
    HRESULT hr;
    size_t menus;
    // Whether the host default gets the click, seen as exactly one "MsgLogic" entry in the call
    // log.
    bool toHost;
  };
  const GUID member = LinkClickData::kLinkMemberName;
  // Link and message number decide who owns the click; the key decides just whether a menu opens.
  // Once a member link comes with 0x202, a missing item, 10009, "bob" or "+10002" still gives S_OK
  // and the host hears nothing.
  const Row rows[] = {
      {"a member", member, 0x202, u"10002", S_OK, 1, false},
      {"another kind of click", member, 0x201, u"10002", S_OK, 0, true},
      {"another link", LinkClickData::kLinkGroupSpaceMsg, 0x202, u"10002", S_OK, 0, true},
      {"no item", member, 0x202, std::nullopt, S_OK, 0, false},
      {"not a member of this group", member, 0x202, u"10009", S_OK, 0, false},
      {"no uin", member, 0x202, u"bob", S_OK, 0, false},
      {"a uin with a sign", member, 0x202, u"+10002", S_OK, 0, false},
  };
  Make();
  for (const Row& row : rows) {
    // Both logs are cleared because the checks below compare totals: the menu of the first row
    // would otherwise be counted in the second.
    kw::JournalClear();
    kw::chatframe::ClearCallLog();
    EXPECT_EQ(logic->OnClickLink(Link(row.link, row.msg, row.key).get()), row.hr) << row.what;
    EXPECT_EQ(MenusShown(), row.menus) << row.what;
    EXPECT_EQ(kw::chatframe::CallLog("MsgLogic").size(), row.toHost ? 1u : 0u) << row.what;
  }
  EXPECT_EQ(logic->OnClickLink(nullptr), E_INVALIDARG);
  // Comes last because the mapping stays in force. The link is the one that opened a menu in the
  // first row, so E_FAIL here is due to the missing service alone.
  fakes::MapMissingService(IKwGroupListService::iid);
  EXPECT_EQ(logic->OnClickLink(Link(member, 0x202, u"10002").get()), E_FAIL);
}

TEST_F(MsgTest, SecurityTipsComeFromServerConfiguration) {
  struct Row {
    const char* what;
    // No value removes the configuration item, while an empty string stores an item without
    // content. Both end in E_NOTIMPL with a log line.
    std::optional<std::string> document;
    HRESULT hr;
    std::u16string tip;
    bool logged;
  };
  // The match is on type "Group", case included, and the first one wins: "Discuss" and "group" are
  // passed over, the third entry is returned, and "second" is not reached.
  const std::string good =
      "<Cfg><ChatFrameCfg><SecurityTips><Text type=\"Discuss\" text=\"d\"/><Text type=\"group\" text=\"lower\"/>"
      "<Text type=\"Group\" text=\"Never share your password\"/><Text type=\"Group\" text=\"second\"/>"
      "</SecurityTips></ChatFrameCfg></Cfg>";
  // A readable document without a matching entry is a quiet E_NOTIMPL; one that is absent, empty,
  // broken or too large is logged as well. The malformed row holds a complete "Group" entry before
  // the break, yet "partial" must not come back: a document that fails to parse yields no tip.
  const Row rows[] = {
      {"good", good, S_OK, u"Never share your password", false},
      {"with a byte-order mark", "\xEF\xBB\xBF" + good, S_OK, u"Never share your password", false},
      {"only another case", "<Cfg><ChatFrameCfg><SecurityTips><Text type=\"group\" text=\"x\"/></SecurityTips>"
                            "</ChatFrameCfg></Cfg>", E_NOTIMPL, u"", false},
      {"empty", std::string(), E_NOTIMPL, u"", true},
      {"no such item", std::nullopt, E_NOTIMPL, u"", true},
      {"malformed", "<Cfg><ChatFrameCfg><SecurityTips><Text type=\"Group\" text=\"partial\"/>", E_NOTIMPL,
       u"", true},
      {"oversized", "<Cfg><ChatFrameCfg><SecurityTips><Text type=\"Group\" text=\"" + std::string(70000, 'x') +
                        "\"/></SecurityTips></ChatFrameCfg></Cfg>", E_NOTIMPL, u"", true},
  };
  Make();
  for (const Row& row : rows) {
    if (row.document)
      kw::SetCommonServerConfigItem(7, 18, *row.document);
    else
      kw::RemoveCommonServerConfigItem(7, 18);
    // Clearing here ties the check on the log to this row; an earlier failure would otherwise
    // satisfy it.
    kw::Logs().Clear();
    // Starts as null so that a failing call leaves nothing stale to compare or free; SysFreeString
    // accepts null.
    BSTR tip = nullptr;
    EXPECT_EQ(logic->GetSecurityTips(&tip), row.hr) << row.what;
    EXPECT_EQ(kw::BstrView(tip), row.tip) << row.what;
    SysFreeString(tip);
    EXPECT_EQ(kw::Logs().Contains(u"security tips"), row.logged) << row.what;
  }
  EXPECT_EQ(logic->GetSecurityTips(nullptr), E_POINTER);
}

// The rows vary event number, group, data and language, and check both outputs each time, so an
// event that should write a tip line is also shown to raise no bar, and the reverse.
TEST_F(MsgTest, GroupEventsWriteTheTipLineAndTheBar) {
  // $OLD$ and $NEW$ are filled from dwOldCreator and dwNewCreator. In the first row 10003 becomes
  // "Ann(10003)", while 10004 appears as the bare number.
  kw::SetBundleString(u"platform:IDS_AIO_GROUP_ADMINCHANGE", u"$OLD$ handed the group to $NEW$");
  kw::SetBundleString(u"platform:CF_GROUP_BLUEBAR_SEND_PIC_FAIL", u"The picture could not be sent");
  kw::SetBundleString(u"platform:GROUP_BLUEBAR_UPLOAD_PHOTO", u"Upload it to the album");
  struct Row {
    const char* what;
    DWORD event;
    DWORD group;
    ComPtr<IKwData> data;
    LCID lcid;
    HRESULT hr;
    std::vector<std::string> tips;
    std::vector<std::string> events;
  };
  // The picture bar needs a reason that is not empty, though the reason itself is not shown, and
  // language 2052; with 1033 the event is accepted and ignored. An event for another group is
  // answered E_FAIL, an event number without handling S_OK.
  const Row rows[] = {
      {"creator changed", 10, kGroup, kw::MakeRecord({{u"dwOldCreator", DWORD(10003)}, {u"dwNewCreator", DWORD(10004)}}),
       2052, S_OK, {"group 5001 0 \"Ann(10003) handed the group to 10004\""}, {}},
      {"creator changed, no data", 10, kGroup, nullptr, 2052, S_OK, {}, {}},
      {"picture failed", 21, kGroup, kw::MakeRecord({{u"strPicError", std::u16string(u"timeout")}}), 2052, S_OK, {},
       {"view 101 {parrSubItems:[\"Upload it to the album\"], nIconIndex:DWORD(2), "
        "strText:\"The picture could not be sent\", nLifetime:DWORD(5000)}"}},
      {"picture failed, no reason", 21, kGroup, kw::MakeRecord({{u"strPicError", std::u16string()}}), 2052, S_OK, {}, {}},
      {"picture failed, other language", 21, kGroup, kw::MakeRecord({{u"strPicError", std::u16string(u"x")}}), 1033,
       S_OK, {}, {}},
      {"another group", 10, kOtherGroup, kw::MakeRecord({{u"dwOldCreator", DWORD(1)}}), 2052, E_FAIL, {}, {}},
      {"another event", 3, kGroup, nullptr, 2052, S_OK, {}, {}},
  };
  Make();
  for (const Row& row : rows) {
    // Set for every row, since the 1033 of one row would otherwise carry over into the next.
    kw::SetLCID(row.lcid);
    kw::JournalClear();
    // The window's panel logic listens too; the message logic registered last.
    auto sinks = kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL);
    // Stops the test here if nothing is registered, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(sinks.empty());
    EXPECT_EQ(sinks.back()->OnGroupEvent(row.event, row.group, row.data.get()), row.hr) << row.what;
    EXPECT_EQ(kw::JournalLines("chattip.line"), row.tips) << row.what;
    EXPECT_EQ(kw::JournalLines("chatframe.event"), row.events) << row.what;
  }
  // Compared as a difference, not with zero, because the window's panel logic stays registered.
  // Just the size is kept, so no list of sinks is alive when the logic is let go.
  const size_t before = kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).size();
  logic = nullptr;
  EXPECT_EQ(kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).size(), before - 1);
}

// The call log is cleared before each override, and whole lists are compared, so an extra, missing
// or swapped call fails the test.
TEST_F(MsgTest, OverridesReachHandlersAndHostInOrder) {
  Make();
  // Attaching happens once the area is built, after the host default's own step.
  EXPECT_TRUE(kw::GetRegistrations(IKwDataRouteFilter::iid).empty());
  EXPECT_EQ(logic->OnInitComplete(), S_OK);
  EXPECT_EQ(kw::chatframe::CallLog("MsgLogic"), std::vector<std::string>{"MsgLogic.OnInitComplete()"});
  auto filters = kw::GetRegistrations(IKwDataRouteFilter::iid);
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(kw::DumpKwData(filters[0].filter.get()), "{route:\"strLinkRouteName\", level:\"1\"}");

  kw::chatframe::ClearCallLog();
  EXPECT_EQ(logic->InitQuickbar(), S_OK);
  // The quickbar's layout is set first, then the quickbar logic gets its outer object, then it is
  // initialised, and last it is handed to the host default, which thus receives it ready for use.
  EXPECT_EQ(kw::chatframe::CallLog(),
            (std::vector<std::string>{"MsgCtrl.SetQuickbarDuml(\"platformduml:ChatFrame\\\\Quickbar.xml|Quickbar_Group\")",
                                      "QuickbarLogic.SetOuter(outer)", "QuickbarLogic.Init(\"Quickbar\", null)",
                                      "MsgLogic.SetQuickbarLogic(object)"}));

  // A null message still reaches the host default, and the handlers attached above do not turn it
  // into an error.
  kw::chatframe::ClearCallLog();
  EXPECT_EQ(logic->OnRecvMessage(nullptr), S_OK);
  EXPECT_EQ(kw::chatframe::CallLog(), std::vector<std::string>{"MsgLogic.OnRecvMessage(null)"});
  kw::chatframe::ClearCallLog();
  EXPECT_EQ(logic->SetChatView(nullptr), S_OK);
  EXPECT_EQ(kw::chatframe::CallLog(), std::vector<std::string>{"MsgLogic.SetChatView(null)"});
}

// Checks the order through one shared call log: the bar raised by a handler and the host default's
// own entry land in the same list.
TEST_F(MsgTest, HandlersSeeTheMessageBeforeTheHostDefault) {
  Make();
  // A message area inside the window, so that the offline tip's bar reaches the window's view.
  kw::chat::OpenChat chat;
  ASSERT_TRUE(kw::chat::FindOpenChat(1, kGroup, &chat));
  ComPtr<IVuElement> inWindow = kw::vu::CreateElement(IAppChatMsgCtrl::iid, u"MsgCtrl", chat.view.query<IVuElement>().get());
  // The view goes in before OnInitComplete, so it is already there when the handlers are attached.
  logic->SetChatView(inWindow.get());
  logic->OnInitComplete();
  kw::SetLoginServerTime(1000);
  // Message time 10 against server time 1000: old enough to count as sent while offline, which is
  // what raises the bar.
  ComPtr<IKwData> old = kw::MakeRecord({});
  old->SetData(u"iMsgData", kw::MakeRecord({{u"dwMsgTime", DWORD(10)}}).get());
  kw::chatframe::ClearCallLog();
  EXPECT_EQ(logic->OnRecvMessage(old.get()), S_OK);
  const auto calls = kw::chatframe::CallLog();
  // Exactly two calls, and the check must stop the test on failure because both are indexed below.
  // rfind with position 0 tests for a prefix, leaving the arguments open.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].rfind("PanelCtrl.HandleEvent(101, ", 0), 0u) << "the offline tip's bar comes first";
  EXPECT_EQ(calls[1].rfind("MsgLogic.OnRecvMessage(", 0), 0u);

  // A null view lets the offline tip go before the host default hears of it.
  kw::chatframe::ClearCallLog();
  EXPECT_EQ(logic->SetChatView(nullptr), S_OK);
  kw::SetLoginServerTime(2000);
  // One message later than the server time of 2000 and the old one again. The old one raised a bar
  // before, so the empty list shows that the handler is detached and not merely unimpressed by the
  // time.
  ComPtr<IKwData> newer = kw::MakeRecord({});
  newer->SetData(u"iMsgData", kw::MakeRecord({{u"dwMsgTime", DWORD(3000)}}).get());
  logic->OnRecvMessage(newer.get());
  logic->OnRecvMessage(old.get());
  EXPECT_EQ(kw::chatframe::CallLog("PanelCtrl"), std::vector<std::string>{}) << "detached: no further bar";
}

// A chat window that notes what the received message's pack looked like when the bar came.
class CPackWatchingWindow : public kw::vu::CVuElementImpl<IVuElement, IAppChatFrame, IAppChatFrameEventHandler> {
 public:
  CPackWatchingWindow() : CVuElementImpl("Window") {}
  // The dump is taken inside the event because the pack is changed in place later; looking at it
  // after OnRecvMessage would show the marked picture.
  HRESULT HandleEvent(DWORD eventId, IKwData*) override {
    if (eventId == 101 && pack) packAtBar = kw::DumpMsgPack(pack.get());
    return S_OK;
  }
  HRESULT HandleEventEx(IUnknown*, DWORD, DWORD) override { return S_OK; }
  ComPtr<IKwMsgPack> pack;
  // Stays empty until event 101 arrives, so comparing it with the unmarked dump also fails when no
  // bar came at all.
  std::string packAtBar;
};

TEST_F(MsgTest, TheOfflineTipSeesTheMessageBeforeItsPicturesAreMarked) {
  Make();
  auto window = kw::MakeObject<CPackWatchingWindow>();
  ComPtr<IVuElement> inWindow =
      kw::vu::CreateElement(IAppChatMsgCtrl::iid, u"MsgCtrl", static_cast<IVuElement*>(window.get()));
  ASSERT_TRUE(inWindow);
  // The bar can reach this window just if the control's parent answers as a chat frame; checking
  // that first keeps a broken setup from looking like a wrong order.
  ComPtr<IVuElement> parent;
  inWindow->GetParent(parent.put());
  ASSERT_TRUE(parent);
  EXPECT_TRUE(parent.query<IAppChatFrame>());
  logic->SetChatView(inWindow.get());
  logic->OnInitComplete();
  kw::SetLoginServerTime(1000);

  const GUID pic = "{11111111-2222-3333-4444-555555555555}"_guid;
  ComPtr<IKwMsgPack> pack;
  Util::Msg::CreateMsgPack(pack.put());
  ComPtr<IKwMsgImageElement> image;
  pack->AppendElement(3, IKwMsgImageElement::iid, image.put_void());
  image->SetImagePath(u"UserDataImage:Group\\a.gif");
  image->SetPicGuid(pic);
  // Taken before the message is delivered, as the reference for both later comparisons.
  const std::string unmarked = kw::DumpMsgPack(pack.get());
  // The list names the same identifier as the image in the pack; that match is what gets the
  // picture marked.
  ComPtr<IKwData> item = kw::MakeRecord({});
  item->SetGuid(u"guidPic", pic);
  ComPtr<IKwData> data = kw::MakeRecord({{u"dwMsgTime", DWORD(10)}, {u"arGroupPicInfo", kw::MakeList({item})}});
  ComPtr<IKwData> message = kw::MakeRecord({});
  message->SetData(u"iMsgData", data.get());
  message->SetInterface(u"iMsgPack", pack.get());
  window->pack = pack;

  EXPECT_EQ(logic->OnRecvMessage(message.get()), S_OK);
  EXPECT_EQ(window->packAtBar, unmarked) << "the bar comes before the pictures are marked";
  EXPECT_NE(kw::DumpMsgPack(pack.get()), unmarked) << "the picture was marked afterwards";
  // Clearing the view makes the offline tip drop its hold on the control before the window is
  // closed.
  logic->SetChatView(nullptr);
  static_cast<IVuElement*>(window.get())->Close();
}

// Stands between the logic and the host default; notes how many references the old view still
// had when the host default heard that the view goes.
class CViewCountingDefault : public kw::HostObject<IAppGroupChatMsgLogic, IAppChatFrameEventHandler> {
 public:
  explicit CViewCountingDefault(ComPtr<IAppGroupChatMsgLogic> real) : real_(std::move(real)) {}
// Turns each entry of an interface's method list into an override that passes its arguments to
// real_ and returns its result. D and slot are required by the list macro and not used here.
#define KW_TEST_FORWARD(D, slot, name, params, args) \
  HRESULT name params override { return real_->name args; }
  KW_FOR_EACH_METHOD(IAppChatFrameComponent, KW_TEST_FORWARD, _)
  KW_FOR_EACH_METHOD(IAppChatMsgLogic, KW_TEST_FORWARD, _)
#undef KW_TEST_FORWARD
  HRESULT Init(IUnknown* type, DWORD param) override { return real_->Init(type, param); }
  HRESULT GetChatFrameType(IUnknown** out) override { return real_->GetChatFrameType(out); }
  HRESULT GetChatView(IUnknown** out) override { return real_->GetChatView(out); }
  HRESULT SetChatView(IUnknown* view) override {
    // AddRef followed by Release leaves the count as it was and returns it. It is read before the
    // call is forwarded, so the real default's own reference is still included.
    if (!view && watched) {
      watched->AddRef();
      refsWhenToldNull = watched->Release();
    }
    return real_->SetChatView(view);
  }
  HRESULT HandleEvent(DWORD, IKwData*) override { return S_OK; }
  HRESULT HandleEventEx(IUnknown*, DWORD, DWORD) override { return S_OK; }
  // A plain pointer, because an owning one would add to the count being measured. The test keeps
  // the object alive through ctrl.
  IUnknown* watched = nullptr;
  ULONG refsWhenToldNull = 0;

 private:
  ComPtr<IAppGroupChatMsgLogic> real_;
};

TEST_F(MsgTest, ANullViewLetsTheOfflineTipGoBeforeTheHostDefaultHearsOfIt) {
  ComPtr<IAppGroupChatMsgLogic> real;
  // The real default must be created before the mapping below; afterwards the same class
  // identifier yields the counting object, which would then end up forwarding to itself.
  ASSERT_TRUE(CreatePlatformObject(IAppGroupChatMsgLogic::iid, IAppGroupChatMsgLogic::iid, real.put_void()));
  auto between = kw::MakeObject<CViewCountingDefault>(real);
  kw::MapObject(IAppGroupChatMsgLogic::iid, [between](REFIID riid, void** out) {
    return static_cast<IAppGroupChatMsgLogic*>(between.get())->QueryInterface(riid, out);
  });
  // Must follow the mapping, so that the logic picks up the counting object as its host default.
  Make();
  logic->OnInitComplete();  // the offline tip now holds the control too
  between->watched = ctrl.get();
  EXPECT_EQ(logic->SetChatView(nullptr), S_OK);
  // The test's own reference and the host default's: the offline tip had let go already.
  EXPECT_EQ(between->refsWhenToldNull, 2u);
}

// The feed element arrives in two steps: InitMsgView puts an empty host element into the view and
// asks for the check, and the positive answer fills it.
TEST_F(MsgTest, APositiveDisplayCheckShowsTheLatestFeed) {
  auto dync = fakes::InstallService<fakes::FakeGroupChatFrameDyncExtMgr, IGroupChatFrameDyncExtMgr>();
  Make();
  ComPtr<IUnknown> view;
  ASSERT_EQ(ctrl.query<IAppChatMsgCtrl>()->GetMsgView(view.put()), S_OK);
  EXPECT_EQ(logic->InitMsgView(), S_OK);
  EXPECT_EQ(dync->Calls(), std::vector<std::string>{"CheckDyncDisplay(5001, sink)"});
  EXPECT_EQ(kw::vu::GetProperty(view.get(), "sel"), "(0,0)");
  auto* edit = kw::vu::CoreOf(view.get());
  // The host element is there before the answer, but without children, so nothing of the feed
  // exists yet.
  ASSERT_EQ(edit->Children().size(), 1u);
  auto* hostCore = kw::vu::CoreOf(edit->Children()[0].get());
  EXPECT_EQ(hostCore->Prop("namespace"), "\"platform\"");
  EXPECT_TRUE(hostCore->Children().empty());

  // The answer adds one panel to the host element, and inside it the extension element that is
  // recognised by its extId.
  EXPECT_TRUE(dync->ReplyFeeds(kGroup));
  ASSERT_EQ(hostCore->Children().size(), 1u);
  auto* panel = kw::vu::CoreOf(hostCore->Children()[0].get());
  EXPECT_EQ(panel->Prop("anchor"), "\"TOPLEFT,RIGHT\"");
  ASSERT_EQ(panel->Children().size(), 1u);
  auto* ext = kw::vu::CoreOf(panel->Children()[0].get());
  EXPECT_EQ(ext->Prop("extId"), "{83CF92DF-803E-4CA0-BB16-0F9F3B768496}");
  EXPECT_EQ(ext->Prop("flags"), "1,1");
  EXPECT_EQ(hostCore->Prop("visible"), "1");
  EXPECT_EQ(logic->InitMsgView(), S_OK) << "a second check is answered S_FALSE and ignored";
}

TEST_F(MsgTest, DisplayCheckAnswersForOtherGroupsChangeNothing) {
  Make();
  ComPtr<IUnknown> view;
  ctrl.query<IAppChatMsgCtrl>()->GetMsgView(view.put());
  logic->InitMsgView();
  auto* edit = kw::vu::CoreOf(view.get());
  auto* hostCore = kw::vu::CoreOf(edit->Children()[0].get());
  // The answer is delivered by calling the concrete class directly, which lets the test choose
  // group and result freely.
  auto* self = dynamic_cast<CAppGroupChatMsgLogic*>(logic.get());
  ASSERT_TRUE(self);
  // Group and result must both fit: the other group with TRUE and the own group with FALSE each
  // leave the host element empty. The fitting pair comes last because the child it adds remains.
  EXPECT_EQ(self->OnCheckDyncDisplayResult(kOtherGroup, TRUE), 0);
  EXPECT_EQ(self->OnCheckDyncDisplayResult(kGroup, FALSE), 0);
  EXPECT_TRUE(hostCore->Children().empty());
  EXPECT_EQ(self->OnCheckDyncDisplayResult(kGroup, TRUE), 0);
  EXPECT_EQ(hostCore->Children().size(), 1u);
}

}  // namespace
}  // namespace msgtest

namespace msgtest {
namespace {

// Goes through the module's exported entry point as a COM client would: class factory first, then
// the object, asked for directly by its own interface.
TEST_F(MsgTest, BothClassesComeFromTheObjectMap) {
  struct Row {
    CLSID clsid;
    IID own;
  };
  const Row rows[] = {{CLSID_AppGroupChatMsgLogic, IGroupChatMsgLogic::iid},
                      {"{E47A35E5-B8A7-46AD-80B1-7F377FDA1C7A}"_guid, "{4D602BDF-A9E6-4C2E-9CCF-4BA145AF9A12}"_guid}};
  for (const Row& row : rows) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(row.clsid, IClassFactory::iid, factory.put_void()), S_OK);
    ComPtr<IUnknown> object;
    // The null first argument means no aggregation, which COM requires when the interface asked
    // for is not IUnknown.
    ASSERT_EQ(factory->CreateInstance(nullptr, row.own, object.put_void()), S_OK);
    EXPECT_TRUE(object);
  }
}

}  // namespace
}  // namespace msgtest

// The group chat-frame manager: the parts of each kind of chat window made by the ids of its
// table, the route filter's behaviour rules for incoming messages and the pass-on through the
// route center, and group event 2 closing the group's session.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ChatFrame/Group/AppGroupChatFrameMgr.h"
#include "ChatSession/AppDiscussChatSession.h"
#include "ChatSession/AppGroupChatSession.h"
#include "kw/basalt/DiscussEvent.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/DataReportEvent.h"
#include "kw/services/DataRouteCenter.h"
#include "kw/trellis/ChatSession.h"
#include "support/ChatWorld.h"
#include "support/FakeCampusServices.h"

namespace {

using chatworld::ChatTest;
using chatworld::JournalCount;
using kw::ComPtr;
namespace ids = AppChatFrameIds;

// Asks the host for its instance of the manager and gives null if there is none, which Sink relies
// on.
ComPtr<IPlatformComponentEx> Manager() {
  ComPtr<IPlatformComponentEx> mgr;
  kw::ComPtr<IUnknown> instance = kw::GetModuleInstance(CLSID_AppGroupChatFrameMgr);
  if (instance) instance->QueryInterface(IPlatformComponentEx::iid, mgr.put_void());
  return mgr;
}

// Fetches one of the manager's sinks by interface id and queries it for that interface; null if
// the manager, the sink or the interface is missing.
template <class I>
ComPtr<I> Sink() {
  ComPtr<IUnknown> sink;
  if (!Manager() || FAILED(Manager()->GetSink(I::iid, 0, 0, sink.put()))) return nullptr;
  return sink.query<I>();
}

ComPtr<IDataRouteCenter> Center() {
  ComPtr<IDataRouteCenter> center;
  kw::GetHostCore()->QueryService(IDataRouteCenter::iid, center.put_void());
  return center;
}

// Serves discussions too, despite its name: chat type 1 makes a group type and 3 a discussion
// type.
ComPtr<IUnknown> GroupType(DWORD chatType, DWORD uin) {
  ComPtr<IUnknown> type;
  kw::chatframe::CreateChatFrameType(chatType, uin, IUnknown::iid, type.put_void());
  return type;
}

// Changes only the GUID the type reports; the interfaces it answers to stay as they were. That
// lets a test make the two disagree. The object passed in must be a chat-frame type, since the
// query result is not checked.
ComPtr<IUnknown> WithTypeGuid(ComPtr<IUnknown> type, REFGUID typeGuid) {
  type.query<IRbChatFrameType>()->SetTypeGuid(typeGuid);
  return type;
}

TEST_F(ChatTest, GetSinkHandsOutTheFactoryAndTheRouteFilterOnly) {
  ComPtr<IPlatformComponentEx> mgr = Manager();
  ASSERT_TRUE(mgr);
  EXPECT_TRUE(mgr.query<IAppGroupChatFrameMgr>());
  EXPECT_TRUE(mgr.query<IProvideClassInfo>());
  EXPECT_EQ(mgr->Connect(), S_OK);
  EXPECT_EQ(mgr->Disconnect(), S_OK);

  ComPtr<IUnknown> factory, filter;
  ASSERT_EQ(mgr->GetSink(IAppChatFrameComponetFactory::iid, 0, 0, factory.put()), S_OK);
  // The two numbers are arbitrary: they do not keep the sink from being handed out.
  ASSERT_EQ(mgr->GetSink(IKwDataRouteFilter::iid, 7, 9, filter.put()), S_OK);
  EXPECT_TRUE(factory.query<IAppChatFrameComponetFactory>());
  EXPECT_TRUE(filter.query<IKwDataRouteFilter>());
  // The factory from GetSink must be the very object the host found for its component sinks, not a
  // second one.
  EXPECT_TRUE(kw::SameObject(factory.get(), kw::GetComponentSinks(IAppChatFrameComponetFactory::iid).at(0).get()));

  for (const IID& other : {IKwDataReportEvent::iid, IKwGroupEvent::iid, IUnknown::iid}) {
    // A non-null start value, so that the null seen afterwards must have been written by GetSink
    // itself. The tests below use the same trick.
    IUnknown* out = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(mgr->GetSink(other, 0, 0, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(mgr->GetSink(IAppChatFrameComponetFactory::iid, 0, 0, nullptr), E_POINTER);
}

// Every id of the table mapped to the host's default object of its kind, recording what was made.
class FactoryTable : public ChatTest {
 protected:
  // Holds a reference of its own, so the object can still be compared and its count read after the
  // factory has let go of it.
  struct Made {
    GUID id;
    ComPtr<IUnknown> object;
  };

  // The base set-up comes first, because the mappings and the factory live in the platform it
  // prepares. The mappings are in place before any test asks the factory for a part.
  void SetUp() override {
    ChatTest::SetUp();
    Record(ids::GroupSession, IRbChatSession::iid);
    Record(ids::DiscussSession, IRbChatSession::iid);
    Record(ids::GroupView, IAppChatFramePanelCtrl::iid);
    Record(ids::DiscussView, IAppChatFramePanelCtrl::iid);
    Record(ids::GroupPanelLogic, IAppChatFramePanelLogic::iid);
    Record(ids::CampusPanelLogic, IAppChatFramePanelLogic::iid);
    Record(ids::DiscussPanelLogic, IAppChatFramePanelLogic::iid);
    factory = kw::GetComponentSinks(IAppChatFrameComponetFactory::iid).at(0).query<IAppChatFrameComponetFactory>();
    ASSERT_TRUE(factory);
  }

  // Routes the id to the host's default object and notes each success in made. Failed creations
  // are not noted, so made lists only objects that really existed. Mapping an id again replaces
  // the earlier mapping, which the failure test uses in both directions.
  void Record(REFGUID id, REFGUID hostDefault) {
    kw::MapObject(id, [this, id, hostDefault](REFIID, void** ppv) {
      const HRESULT hr = kw::GetHostCore()->CreateObject(hostDefault, hostDefault, ppv);
      if (SUCCEEDED(hr)) made.push_back({id, static_cast<IUnknown*>(*ppv)});
      return hr;
    });
  }
  void Fail(REFGUID id) {
    kw::MapObject(id, [](REFIID, void** ppv) {
      *ppv = nullptr;
      return E_FAIL;
    });
  }
  // The ids in order of creation, so comparing them also checks that the view is made before its
  // logic.
  std::vector<GUID> MadeIds() const {
    std::vector<GUID> out;
    for (const auto& m : made) out.push_back(m.id);
    return out;
  }

  ComPtr<IAppChatFrameComponetFactory> factory;
  std::vector<Made> made;
};

TEST_F(FactoryTable, EachKindGetsTheSessionViewAndLogicOfItsRow) {
  // A GUID that belongs to none of the three kinds.
  const GUID kOtherKind = "{0D1B2C3A-0000-4000-8000-00000000D001}"_guid;
  struct Row {
    const char* what;
    std::function<ComPtr<IUnknown>()> type;
    HRESULT sessionResult;
    std::vector<GUID> sessionIds;
    HRESULT viewResult;
    std::vector<GUID> viewIds;  // view, then logic
  };
  // GUID and interface must both fit. A group GUID on a discussion type and a discussion GUID on a
  // group type are refused for session and view alike. The campus GUID on a plain group type is
  // the odd row: the session is the ordinary group one and is made, while the view needs the
  // campus interface and is refused.
  const Row rows[] = {
      {"group", [] { return GroupType(1, chatworld::kGroup); }, S_OK, {ids::GroupSession}, S_OK,
       {ids::GroupView, ids::GroupPanelLogic}},
      {"campus",
       [] {
         ComPtr<IUnknown> t;
         kw::chatframe::CreateCampusChatFrameType(chatworld::kCampusGroup, IUnknown::iid, t.put_void());
         return t;
       },
       S_OK, {ids::GroupSession}, S_OK, {ids::GroupView, ids::CampusPanelLogic}},
      {"discussion", [] { return GroupType(3, chatworld::kDiscuss); }, S_OK, {ids::DiscussSession}, S_OK,
       {ids::DiscussView, ids::DiscussPanelLogic}},
      {"unknown type GUID", [&] { return WithTypeGuid(GroupType(1, 5001), kOtherKind); }, E_NOTIMPL, {}, E_NOTIMPL, {}},
      {"campus GUID, no campus interface",
       [] { return WithTypeGuid(GroupType(1, 5001), IRbCampusGroupChatFrameType::iid); }, S_OK, {ids::GroupSession},
       E_NOTIMPL, {}},
      {"discussion GUID on a group type",
       [] { return WithTypeGuid(GroupType(1, 5001), IRbDiscussChatFrameType::iid); }, E_NOTIMPL, {}, E_NOTIMPL, {}},
      {"group GUID on a discussion type",
       [] { return WithTypeGuid(GroupType(3, 7001), IRbGroupChatFrameType::iid); }, E_NOTIMPL, {}, E_NOTIMPL, {}},
      {"no type", [] { return ComPtr<IUnknown>(); }, E_NOTIMPL, {}, E_NOTIMPL, {}},
      {"not a type", [] { return kw::MakeRecord({}).query<IUnknown>(); }, E_NOTIMPL, {}, E_NOTIMPL, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Emptied before each of the two calls, so the ids compared afterwards belong to that call
    // alone.
    made.clear();
    ComPtr<IUnknown> type = row.type();
    IUnknown* session = reinterpret_cast<IUnknown*>(0x1);
    // The second argument is just some non-zero parameter for the session; for the view, 4 is used
    // and must turn up again in the logic's Init call.
    EXPECT_EQ(factory->CreateChatSession(type.get(), 9, &session), row.sessionResult);
    EXPECT_EQ(MadeIds(), row.sessionIds);
    // Takes over the reference the factory handed out, so the session is released when the row
    // ends.
    ComPtr<IUnknown> heldSession = kw::Adopt(session);
    EXPECT_EQ(session != nullptr, SUCCEEDED(row.sessionResult));
    if (session) {
      EXPECT_TRUE(kw::SameObject(session, made.at(0).object.get()));
    }

    made.clear();
    IUnknown* view = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(factory->CreateChatView(type.get(), 4, &view), row.viewResult);
    ComPtr<IUnknown> heldView = kw::Adopt(view);
    EXPECT_EQ(MadeIds(), row.viewIds);
    // A refused view must also clear the out pointer, and there is nothing further to look at in
    // that row.
    if (FAILED(row.viewResult)) {
      EXPECT_EQ(view, nullptr);
      continue;
    }
    // Stops the test here if view or logic is missing, since made[0] and made[1] are used below.
    ASSERT_EQ(made.size(), 2u);
    // The window's view is the view's IAppChatView; the view took the logic, which was given the
    // type and the parameter.
    EXPECT_TRUE(heldView.query<IAppChatView>());
    EXPECT_TRUE(kw::SameObject(view, made[0].object.get()));
    ComPtr<IUnknown> logicOfView;
    heldView.query<IAppChatFrameCtrl>()->GetLogic(logicOfView.put());
    EXPECT_TRUE(kw::SameObject(logicOfView.get(), made[1].object.get()));
    ComPtr<IUnknown> typeOfLogic;
    made[1].object.query<IAppChatFrameLogic>()->GetChatFrameType(typeOfLogic.put());
    EXPECT_TRUE(kw::SameObject(typeOfLogic.get(), type.get()));
    // Only the last call is looked at, because a module logic may log a call before its Init. The
    // entry must start with Init on a type and end with the parameter 4.
    const auto logicCalls = kw::chatframe::CallLog("PanelLogic");
    ASSERT_FALSE(logicCalls.empty());
    EXPECT_EQ(logicCalls.back().rfind("PanelLogic.Init(type(", 0), 0u) << logicCalls.back();
    EXPECT_NE(logicCalls.back().find("), 4)"), std::string::npos) << logicCalls.back();
    // Cleared so that the last entry seen in the next row is that row's own Init call.
    kw::chatframe::ClearCallLog();
    heldView.query<IVuElementBase>()->Close();
  }
}

TEST_F(FactoryTable, AFailedCreationGivesEFailAndReleasesWhatWasMade) {
  ComPtr<IUnknown> type = GroupType(1, chatworld::kGroup);
  IUnknown* out = reinterpret_cast<IUnknown*>(0x1);

  // Replaces the recording mapping made in SetUp with one that fails.
  Fail(ids::GroupSession);
  EXPECT_EQ(factory->CreateChatSession(type.get(), 0, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);

  Fail(ids::GroupPanelLogic);
  EXPECT_EQ(factory->CreateChatView(type.get(), 0, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  // The view was created before the logic failed, so it appears here alone.
  ASSERT_EQ(MadeIds(), std::vector<GUID>{ids::GroupView});
  // AddRef returns the new count: one reference held by made plus this one is 2. A higher number
  // would mean the factory had kept the half-built view. The extra reference is given back on the
  // next line.
  EXPECT_EQ(made[0].object->AddRef(), 2u) << "only the test still holds the view";
  made[0].object->Release();
  EXPECT_TRUE(kw::chatframe::CallLog("PanelCtrl").empty()) << "no logic was set";

  made.clear();
  Fail(ids::GroupView);
  // The logic can be made again and would be recorded, so an empty list proves the factory never
  // asked for it once the view had failed.
  Record(ids::GroupPanelLogic, IAppChatFramePanelLogic::iid);
  EXPECT_EQ(factory->CreateChatView(type.get(), 0, &out), E_FAIL);
  EXPECT_TRUE(made.empty()) << "no logic without a view";

  // A view that is no chat view: the logic is made and initialised, the request still fails.
  kw::MapObject(ids::GroupView, [this](REFIID, void** ppv) {
    // A plain element in place of the view: creation succeeds, but the object does not offer the
    // chat view interface the factory has to return.
    const HRESULT hr = kw::GetHostCore()->CreateObject(IVuElement::iid, IVuElement::iid, ppv);
    if (SUCCEEDED(hr)) made.push_back({ids::GroupView, static_cast<IUnknown*>(*ppv)});
    return hr;
  });
  EXPECT_EQ(factory->CreateChatView(type.get(), 0, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(MadeIds(), (std::vector<GUID>{ids::GroupView, ids::GroupPanelLogic}));

  EXPECT_EQ(factory->CreateChatSession(type.get(), 0, nullptr), E_POINTER);
  EXPECT_EQ(factory->CreateChatView(type.get(), 0, nullptr), E_POINTER);
}

// Through the host's chat-frame framework and its registry: the module's sessions and group panel
// and discussion panel parts; the campus panel logic is the host's until the module's own exists.
TEST_F(ChatTest, TheHostOpensAGroupACampusAndADiscussionWindow) {
  struct Row {
    DWORD chatType;
    DWORD uin;
    GUID typeGuid;
    GUID sessionId;
    std::vector<std::string> created;
  };
  // The created column lists, in order, the parts the host journals for a window. The campus row
  // has the same three as the group row and then one more. The session interface is the group one
  // for both; only the discussion has its own.
  const Row rows[] = {
      {1, chatworld::kGroup, IRbGroupChatFrameType::iid, IAppGroupChatSession::iid,
       {"{05D5EABE-F0BE-4115-862C-F8156FDAEEF7} module", "{EEBE1BAE-310C-4DAD-A1B7-05AF80668DE6} module",
        "{87518BFE-9436-4F7B-ACB0-05E80B50215D} module"}},
      {1, chatworld::kCampusGroup, IRbCampusGroupChatFrameType::iid, IAppGroupChatSession::iid,
       {"{05D5EABE-F0BE-4115-862C-F8156FDAEEF7} module", "{EEBE1BAE-310C-4DAD-A1B7-05AF80668DE6} module",
        "{87518BFE-9436-4F7B-ACB0-05E80B50215D} module", "{4F0992D0-801E-4FE7-BEE1-BA65A5906F57} module"}},
      {3, chatworld::kDiscuss, IRbDiscussChatFrameType::iid, IAppDiscussChatSession::iid,
       {"{B6214A7F-5642-44FF-91CC-54326A5EA1B1} module", "{2395498F-AEB9-408B-90BA-CCF25182B62A} module",
        "{6868039D-6B94-4F49-B49E-0DA1D239A2F5} module"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.uin);
    // Journal and call log are emptied per window, because the windows of earlier rows stay open
    // and their entries would mix with this row's.
    kw::JournalClear();
    kw::chatframe::ClearCallLog();
    kw::chat::OpenChat chat;
    ASSERT_EQ(kw::chat::OpenChatWindow(row.chatType, row.uin, &chat), S_OK);
    EXPECT_EQ(kw::JournalLines("chatframe.create"), row.created);
    GUID typeGuid{};
    chat.type->GetTypeGuid(&typeGuid);
    EXPECT_EQ(typeGuid, row.typeGuid);
    ComPtr<IUnknown> own;
    // Only the module's own session answers to this interface id, so the query shows that the
    // window did not get a host default.
    EXPECT_EQ(chat.session->QueryInterface(row.sessionId, own.put_void()), S_OK);
    const std::string uin = std::to_string(row.uin);
    // A module panel logic first tells the default its outer.
    const auto logicCalls = kw::chatframe::CallLog("PanelLogic");
    ASSERT_FALSE(logicCalls.empty());
    EXPECT_EQ(logicCalls.back(), "PanelLogic.Init(type(" + uin + "), 0)");
    // The view is given its logic exactly once.
    EXPECT_EQ(kw::chatframe::CallLog("PanelCtrl"), std::vector<std::string>{"PanelCtrl.SetLogic(object)"});
    // The session knows its window, and the window is a frame.
    ComPtr<IUnknown> view;
    ASSERT_EQ(chat.session->GetChatView(view.put()), S_OK);
    EXPECT_TRUE(kw::SameObject(view.get(), chat.view.get()));
    ComPtr<IVuFrame> frame;
    EXPECT_EQ(view.query<IAppChatView>()->GetFrame(frame.put()), S_OK);
    EXPECT_TRUE(kw::SameObject(frame.get(), chat.frame.get()));
  }
  // A second request for an open window is no error: it gives S_FALSE and adds nothing, so the
  // count below is still the three windows of the loop.
  EXPECT_EQ(kw::chat::OpenChatWindow(1, chatworld::kGroup), S_FALSE) << "the window is open already";
  EXPECT_EQ(kw::chat::OpenChats().size(), 3u);
}

TEST_F(ChatTest, ACampusWindowGetsTheCampusPanelLogic) {
  // Mapped before the window opens, since opening it is what creates the logic.
  auto campus = fakes::MapFakeCampusPanelLogic();
  ASSERT_EQ(kw::chat::OpenChatWindow(1, chatworld::kCampusGroup), S_OK);
  ASSERT_EQ(campus->created.size(), 1u);
  // Init is the only call expected, with the type and a parameter of 0.
  EXPECT_EQ(campus->created[0]->Calls(), std::vector<std::string>{"Init(type, 0)"});
  ComPtr<IUnknown> type;
  campus->created[0]->GetChatFrameType(type.put());
  EXPECT_TRUE(type.query<IRbCampusGroupChatFrameType>()) << "the logic was given the campus interface";
}

// ---- the route filter ------------------------------------------------------------------------

struct RouteRow {
  const char* what;
  const char* route;
  const char* key;
  // The account's own online status, given to the world when it is installed.
  DWORD ownStatus;
  std::vector<std::pair<DWORD, DWORD>> openFirst;  // (chat type, uin) of sessions open before
  const char* preset;                              // the behaviour record as it arrives
  const char* flags;                               // the behaviour record as it leaves
  std::vector<std::string> opened;                 // sessions the message opened
  // Runs after the component has started and before the sessions of openFirst are opened; a row
  // uses it to break something on purpose.
  std::function<void()> setup = nullptr;
};

// Plays one row from scratch: a new world, the component started, the listed sessions opened, then
// one text message sent through the route center. It checks the flags left in the behaviour
// record, the sessions opened, the event each new session got, and that the message was passed on
// once and reached the end of the route.
void RunRouteRow(const RouteRow& row) {
  SCOPED_TRACE(row.what);
  // A fresh platform per row, because a session opened by one row would change which rule the next
  // row meets.
  kw::ResetPlatform();
  ASSERT_TRUE(chatworld::InstallWorld(row.ownStatus));
  ASSERT_EQ(chatworld::StartChatFrameComponent(), S_OK);
  if (row.setup) row.setup();
  for (const auto& [chatType, uin] : row.openFirst)
    ASSERT_TRUE(Util::ChatSession::GetKwChatSession(uin, chatType, nullptr));
  // Cleared after the sessions of openFirst exist, so only sessions opened by the message itself
  // are counted.
  kw::JournalClear();

  auto data = kw::MakeRecord({{u"key", Util::Convert::Utf8ToWS(row.key).str()}, {u"subtype", u"text"}});
  auto state = kw::ParseKwData(row.preset).value;
  ASSERT_TRUE(state);
  const std::u16string route = Util::Convert::Utf8ToWS(row.route).str();
  EXPECT_EQ(Center()->RouteData(route.c_str(), data.get(), state.get()), S_OK);

  // The dump shows order and number kind of the fields as well as their values, so the comparison
  // is strict on all three.
  EXPECT_EQ(kw::DumpKwData(state.get()), row.flags);
  EXPECT_EQ(kw::JournalLines("chatsession.open"), row.opened);
  // One event is expected per session the message opened. A session that was already open gets
  // none here.
  std::vector<std::string> events;
  for (size_t i = 0; i < row.opened.size(); ++i)
    events.push_back("session 100 {key:\"" + std::string(row.key) + "\", subtype:\"text\"}");
  EXPECT_EQ(kw::JournalLines("chatframe.event"), events) << "a new session gets the message with event 100";
  // Holds for every row, also those where no flag was set: deciding and passing on are
  // independent.
  EXPECT_EQ(JournalCount("route.pass"), 1u);
  EXPECT_EQ(kw::JournalLines("route.end").size(), 1u);
}

TEST(ChatRouteFilter, BehaviourRulesForEachCase) {
  const DWORD online = kw::kStatusOnline;
  // The rows call this one "own status 70".
  const DWORD quiet = kw::kStatusDoNotDisturb;
  // A flag that was absent is written as a 32-bit number.
  const char* kAll = "{bMsgBehavior_ShowTip:DWORD(1), bMsgBehavior_Dispose:DWORD(1), bMsgBehavior_AddTray:DWORD(1)}";
  // The result when the message is not taken: the tip and the tray entry are asked for, the
  // dispose flag stays absent.
  const char* kTipTray = "{bMsgBehavior_ShowTip:DWORD(1), bMsgBehavior_AddTray:DWORD(1)}";
  // Tip and tray follow the receive type and the own status. Dispose is set only when a session
  // had to be opened for the message, so an open session leaves it out, and a dispose flag already
  // set means none is opened. A flag of 0 counts as undecided, and any number kind holding 1 as
  // decided. The filter never adds the sound flag. Discussion type 0x101 behaves like type 1, and
  // 0x102 sets nothing.
  const RouteRow rows[] = {
      {"group, receive type 1, no session", "group", "5001", online, {}, "{}", kAll, {"group 5001"}},
      {"group, session open", "group", "5001", online, {{1, 5001}}, "{}", kTipTray, {}},
      {"group, receive type 2", "group", "5002", online, {}, "{}", "{}", {}},
      {"group, own status 70", "group", "5001", quiet, {}, "{}", "{}", {}},
      {"group, own status 70, session open", "group", "5001", quiet, {{1, 5001}}, "{}", "{}", {}},
      {"group, dispose already set", "group", "5001", online, {}, "{bMsgBehavior_Dispose:1}",
       "{bMsgBehavior_Dispose:1, bMsgBehavior_ShowTip:DWORD(1), bMsgBehavior_AddTray:DWORD(1)}", {}},
      {"group, every flag already set", "group", "5001", online, {},
       "{bMsgBehavior_PlaySound:1, bMsgBehavior_ShowTip:1, bMsgBehavior_Dispose:1, bMsgBehavior_AddTray:1}",
       "{bMsgBehavior_PlaySound:1, bMsgBehavior_ShowTip:1, bMsgBehavior_Dispose:1, bMsgBehavior_AddTray:1}", {}},
      {"group, a flag set as a number", "group", "5001", online, {}, "{bMsgBehavior_ShowTip:DWORD(1)}",
       "{bMsgBehavior_ShowTip:DWORD(1), bMsgBehavior_Dispose:DWORD(1), bMsgBehavior_AddTray:DWORD(1)}", {"group 5001"}},
      {"group, a flag set as an INT", "group", "5001", online, {}, "{bMsgBehavior_Dispose:INT(1)}",
       "{bMsgBehavior_Dispose:INT(1), bMsgBehavior_ShowTip:DWORD(1), bMsgBehavior_AddTray:DWORD(1)}", {}},
      // A flag the host gave as 0 comes back 1 in the kind the host used.
      {"group, a flag 0 as it arrives", "group", "5001", online, {}, "{bMsgBehavior_AddTray:0}",
       "{bMsgBehavior_AddTray:1, bMsgBehavior_ShowTip:DWORD(1), bMsgBehavior_Dispose:DWORD(1)}", {"group 5001"}},
      {"group, flags 0 as a DWORD and an INT", "group", "5001", online, {},
       "{bMsgBehavior_ShowTip:DWORD(0), bMsgBehavior_AddTray:INT(0)}",
       "{bMsgBehavior_ShowTip:DWORD(1), bMsgBehavior_AddTray:INT(1), bMsgBehavior_Dispose:DWORD(1)}", {"group 5001"}},
      {"group, another group's session open", "group", "5001", online, {{1, 5003}}, "{}", kAll, {"group 5001"}},
      {"group, the discussion of the same number open", "group", "5001", online, {{3, 5001}}, "{}", kAll,
       {"group 5001"}},
      {"campus group", "group", "5003", online, {}, "{}", kAll, {"group 5003"}},
      {"group unknown to the world", "group", "9999", online, {}, "{}", "{}", {}},
      {"group key not a number", "group", "abc", online, {}, "{}", "{}", {}},
      {"discussion, type 1, no session", "discuss", "7001", online, {}, "{}", kAll, {"discuss 7001"}},
      {"discussion, session open", "discuss", "7001", online, {{3, 7001}}, "{}", kTipTray, {}},
      {"discussion, type 0x101", "discuss", "7002", online, {}, "{}", kAll, {"discuss 7002"}},
      {"discussion, type 0x102", "discuss", "7003", online, {}, "{}", "{}", {}},
      {"discussion, own status 70", "discuss", "7001", quiet, {}, "{}", "{}", {}},
      {"a group number on the discussion route", "discuss", "5001", online, {}, "{}", "{}", {}},
      {"buddy route", "buddy", "10002", online, {}, "{}", "{}", {}},
      {"system route", "system", "5001", online, {}, "{}", "{}", {}},
      {"mobile route", "mobile", "5001", online, {}, "{}", "{}", {}},
      {"link route", "strLinkRouteName", "5001", online, {}, "{}", "{}", {}},
      {"route name in another case", "Group", "5001", online, {}, "{}", "{}", {}},
      // No session can be made: the message is not marked as taken, so nothing is lost.
      {"group, no session can be made", "group", "5001", online, {}, "{}", kTipTray, {},
       [] {
         kw::MapObject(AppChatFrameIds::GroupSession, [](REFIID, void** ppv) {
           *ppv = nullptr;
           return E_FAIL;
         });
       }},
  };
  for (const RouteRow& row : rows) RunRouteRow(row);
  // This test has no fixture, so it clears the last row's world itself.
  kw::ResetPlatform();
}

// Picks the records of the route filter in the order they were written; "MsgRoute" occurs in both
// the DoMsgRoute and the OnMsgRoute names. Other records are left out.
std::vector<std::string> RoutePerfNames() {
  std::vector<std::string> names;
  for (const auto& e : kw::Perfs().Entries()) {
    const std::string name = Util::Convert::WSToUtf8(e.name.View());
    if (name.find("MsgRoute") != std::string::npos) names.push_back(name);
  }
  return names;
}

TEST_F(ChatTest, TheFilterWritesItsPerfRecords) {
  // Opened before the records are cleared, so that opening the session adds nothing to the list
  // checked below.
  ASSERT_TRUE(Util::ChatSession::GetKwChatSession(chatworld::kGroup, 1, nullptr));
  kw::Perfs().Clear();
  auto data = kw::MakeRecord({{u"key", u"5001"}, {u"subtype", u"pic"}});
  // Dispose is decided beforehand, so the list below has a Begin and End pair for the other three
  // flags and none for this one. The flag pairs lie inside the pair of the whole route, whose name
  // is built from route, subtype and key.
  auto state = kw::MakeRecord({{u"bMsgBehavior_Dispose", true}});
  ASSERT_EQ(Center()->RouteData(u"group", data.get(), state.get()), S_OK);
  EXPECT_EQ(RoutePerfNames(), (std::vector<std::string>{
                                  "*.DoMsgRoute<group-pic-5001>.Begin",
                                  "*.OnMsgRoute<bMsgBehavior_PlaySound>.Begin",
                                  "*.OnMsgRoute<bMsgBehavior_PlaySound>.End",
                                  "*.OnMsgRoute<bMsgBehavior_ShowTip>.Begin",
                                  "*.OnMsgRoute<bMsgBehavior_ShowTip>.End",
                                  "*.OnMsgRoute<bMsgBehavior_AddTray>.Begin",
                                  "*.OnMsgRoute<bMsgBehavior_AddTray>.End",
                                  "*.DoMsgRoute<group-pic-5001>.End",
                              }));
  auto route = kw::Perfs().Find(u"*.DoMsgRoute<group-pic-5001>.Begin");
  ASSERT_TRUE(route);
  // File, line, level and function are compared literally, so any change in what the filter
  // reports for them fails here.
  EXPECT_EQ(route->file.View(), u"Kernel/include/MsgRoute");
  EXPECT_EQ(route->line, 80);
  EXPECT_EQ(route->level, 1);
  EXPECT_EQ(route->function.View(), u"CKwMsgRouteFilter<class CAppGroupChatFrameMgr>::DoMsgRoute");
  auto flag = kw::Perfs().Find(u"*.OnMsgRoute<bMsgBehavior_ShowTip>.End");
  ASSERT_TRUE(flag);
  EXPECT_EQ(flag->file.View(), u"Kernel/include/MsgRoute");
  EXPECT_EQ(flag->line, 28);
  EXPECT_EQ(flag->level, 1);
  EXPECT_EQ(flag->function.View(), u"CKwMsgRouteFilter<class CAppGroupChatFrameMgr>::OnMsgRoute");

  // A route that is no message route gets no records; one whose key and subtype are missing names them empty.
  kw::Perfs().Clear();
  ASSERT_EQ(Center()->RouteData(u"strLinkRouteName", data.get(), state.get()), S_OK);
  EXPECT_TRUE(RoutePerfNames().empty());
  auto bare = kw::MakeRecord({});
  ASSERT_EQ(Center()->RouteData(u"buddy", bare.get(), state.get()), S_OK);
  // Route, subtype and key are joined with "-"; with the last two empty that leaves "buddy--"
  // between the angle brackets.
  EXPECT_EQ(RoutePerfNames().front(), "*.DoMsgRoute<buddy-->.Begin");
}

TEST_F(ChatTest, EveryMessageRouteGetsItsPerfRecordsWithoutAFlag) {
  auto data = kw::MakeRecord({{u"key", u"5001"}, {u"subtype", u"text"}});
  for (const char16_t* route : {u"buddy", u"group", u"discuss", u"system", u"mobile"}) {
    const std::string name = Util::Convert::WSToUtf8(route);
    SCOPED_TRACE(name);
    kw::Perfs().Clear();
    // Every flag already decided: the rules are not reached, the records are still written.
    auto state = kw::ParseKwData(
                     "{bMsgBehavior_PlaySound:1, bMsgBehavior_ShowTip:1, bMsgBehavior_Dispose:1, "
                     "bMsgBehavior_AddTray:1}")
                     .value;
    ASSERT_EQ(Center()->RouteData(route, data.get(), state.get()), S_OK);
    // Only the pair for the route itself: a flag already decided is not asked for and gets no
    // pair.
    EXPECT_EQ(RoutePerfNames(), (std::vector<std::string>{"*.DoMsgRoute<" + name + "-text-5001>.Begin",
                                                          "*.DoMsgRoute<" + name + "-text-5001>.End"}));
  }
  for (const char16_t* route : {u"buddy", u"system", u"mobile"}) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(route));
    kw::Perfs().Clear();
    auto state = kw::MakeRecord({});
    ASSERT_EQ(Center()->RouteData(route, data.get(), state.get()), S_OK);
    // Two records for the route plus two for each of the four flags: 2 + 4 * 2 = 10. The flags are
    // asked for on these routes too, but nobody decides them, so the record stays empty.
    EXPECT_EQ(RoutePerfNames().size(), 10u) << "the route record and one per flag";
    EXPECT_EQ(kw::DumpKwData(state.get()), "{}");
  }
}

// A filter after the manager's on the same route.
class RecordingFilter : public kw::HostObject<IKwDataRouteFilter> {
 public:
  // Keeps the records as text taken at the moment of the call, so later changes to them do not
  // alter what was seen. It does not pass the message on, which ends the routing here.
  HRESULT OnRouteData(BSTR route, IKwData* data, IKwData* state) override {
    seen.push_back(Util::Convert::WSToUtf8(kw::BstrView(route)) + " " + kw::DumpKwData(data) + " " +
                   kw::DumpKwData(state));
    return answer;
  }
  std::vector<std::string> seen;
  // Differs from the S_OK a message gets at the end of the route, so the test can tell whose
  // answer came back.
  HRESULT answer = S_FALSE;
};

TEST_F(ChatTest, TheMessageGoesOnToTheNextFilterOnceWhateverWasDecided) {
  auto next = kw::MakeObject<RecordingFilter>();
  // The filter is registered for the group route at level 1. Its second message arrives with the
  // flags already written, which shows that it runs after the manager's filter.
  auto filterRecord = kw::MakeRecord({{u"route", u"group"}, {u"level", u"1"}});
  kw::GetHostCore()->RegisterSink(IKwDataRouteFilter::iid, GUID_NULL, filterRecord.get(), next.get());

  auto data = kw::MakeRecord({{u"key", u"5002"}, {u"subtype", u"text"}});
  auto state = kw::MakeRecord({});
  // Group 5002 has receive type 2, so the manager decides nothing, and the next filter sees an
  // empty behaviour record.
  EXPECT_EQ(Center()->RouteData(u"group", data.get(), state.get()), S_FALSE) << "the next filter's answer";
  EXPECT_EQ(next->seen, std::vector<std::string>{"group {key:\"5002\", subtype:\"text\"} {}"});

  next->seen.clear();
  data = kw::MakeRecord({{u"key", u"5001"}, {u"subtype", u"text"}});
  // Now the manager decides three flags and marks the message as taken, and it still goes on: a
  // set dispose flag does not stop the routing.
  EXPECT_EQ(Center()->RouteData(u"group", data.get(), state.get()), S_FALSE);
  EXPECT_EQ(next->seen, std::vector<std::string>{
                            "group {key:\"5001\", subtype:\"text\"} {bMsgBehavior_ShowTip:DWORD(1), "
                            "bMsgBehavior_Dispose:DWORD(1), bMsgBehavior_AddTray:DWORD(1)}"});
  EXPECT_EQ(JournalCount("route.end"), 0u) << "the next filter kept the message";
}

TEST_F(ChatTest, RouteCallsWithoutRecordsOrCenter) {
  auto filter = Sink<IKwDataRouteFilter>();
  ASSERT_TRUE(filter);
  auto data = kw::MakeRecord({{u"key", u"5001"}});
  auto state = kw::MakeRecord({});
  BSTR group = kw::AllocBstr(u"group");
  kw::JournalClear();
  // Both records are required. Without either one the call ends before any flag is written or the
  // message is passed on, as the empty journal shows.
  EXPECT_EQ(filter->OnRouteData(group, nullptr, state.get()), E_NOINTERFACE);
  EXPECT_EQ(filter->OnRouteData(group, data.get(), nullptr), E_NOINTERFACE);
  EXPECT_EQ(kw::DumpKwData(state.get()), "{}");
  EXPECT_TRUE(kw::JournalLines().empty()) << "nothing decided, nothing passed on";

  // Outside a routing the pass-on reaches the route's end at once.
  EXPECT_EQ(filter->OnRouteData(group, data.get(), state.get()), S_OK);
  EXPECT_EQ(JournalCount("route.pass"), 1u);
  EXPECT_EQ(JournalCount("route.end"), 1u);

  // Done last, since the calls above still need the center.
  fakes::MapMissingService(IDataRouteCenter::iid);
  auto fresh = kw::MakeRecord({});
  // The flags are written first and the pass-on fails afterwards, so the caller gets E_FAIL
  // together with a changed record. Dispose is missing because the session opened by the earlier
  // call is already there.
  EXPECT_EQ(filter->OnRouteData(group, data.get(), fresh.get()), E_FAIL);
  EXPECT_EQ(kw::DumpKwData(fresh.get()), "{bMsgBehavior_ShowTip:DWORD(1), bMsgBehavior_AddTray:DWORD(1)}")
      << "decided before the center was asked for";
  SysFreeString(group);
}

TEST_F(ChatTest, ADetachedFilterDecidesNothingButStillPassesOn) {
  ComPtr<IPlatformComponentEx> mgr;
  // A manager of the test's own, apart from the one the host holds, so that the test can let go of
  // it.
  ASSERT_EQ(kw::CreateInstance<CAppGroupChatFrameMgr>(nullptr, IPlatformComponentEx::iid, mgr.put_void()), S_OK);
  ComPtr<IUnknown> sink;
  ASSERT_EQ(mgr->GetSink(IKwDataRouteFilter::iid, 0, 0, sink.put()), S_OK);
  // From here on only the sink is held. It must stay usable without its manager: it has nobody to
  // ask for the flags, yet still hands the message to the center.
  mgr.reset();
  auto filter = sink.query<IKwDataRouteFilter>();
  auto data = kw::MakeRecord({{u"key", u"5002"}});
  auto state = kw::MakeRecord({});
  kw::JournalClear();
  BSTR group = kw::AllocBstr(u"group");
  EXPECT_EQ(filter->OnRouteData(group, data.get(), state.get()), S_OK);
  SysFreeString(group);
  EXPECT_EQ(kw::DumpKwData(state.get()), "{}");
  EXPECT_EQ(JournalCount("route.pass"), 1u);
}

// ---- group events ----------------------------------------------------------------------------

void FireGroupEvent(DWORD eventId, DWORD groupUin) {
  for (const auto& sink : kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL))
    EXPECT_EQ(sink->OnGroupEvent(eventId, groupUin, nullptr), S_OK);
}

TEST_F(ChatTest, GroupEventTwoClosesThatGroupsSessionOnly) {
  // Exactly one receiver: a second one would make the single CloseSession call expected below
  // unreliable.
  ASSERT_EQ(kw::GetRegisteredSinks<IKwGroupEvent>(IKwGroupEvent::iid, GUID_NULL).size(), 1u);
  ASSERT_EQ(kw::chat::OpenChatWindow(1, chatworld::kGroup), S_OK);
  ASSERT_TRUE(Util::ChatSession::GetKwChatSession(chatworld::kCampusGroup, 1, nullptr));
  // A discussion session (type 3) with the same number as the group, to show that the number alone
  // does not select the session.
  ASSERT_TRUE(Util::ChatSession::GetKwChatSession(chatworld::kGroup, 3, nullptr));
  kw::chatframe::ClearCallLog();
  kw::JournalClear();

  // The first call has the right group but another event, the second the right event but a group
  // with no session; neither may touch a session.
  FireGroupEvent(3, chatworld::kGroup);
  FireGroupEvent(2, chatworld::kQuietGroup);
  EXPECT_TRUE(kw::chatframe::CallLog("Session").empty()) << "another event, or a group without a session";

  FireGroupEvent(2, chatworld::kGroup);
  // One close call in total, so the campus group and the discussion of the same number were left
  // alone. The checks below confirm that both are still open.
  EXPECT_EQ(kw::chatframe::CallLog("Session"), std::vector<std::string>{"Session.CloseSession(1)"});
  EXPECT_FALSE(Util::ChatSession::QueryKwChatSession(chatworld::kGroup, 1));
  EXPECT_EQ(kw::JournalLines("chatsession.close"), std::vector<std::string>{"group 5001"});
  EXPECT_TRUE(Util::ChatSession::QueryKwChatSession(chatworld::kCampusGroup, 1));
  EXPECT_TRUE(Util::ChatSession::QueryKwChatSession(chatworld::kGroup, 3)) << "a discussion is no group";

  // A campus group's session is opened as chat type 1 like any other group's, so the same event
  // closes it.
  FireGroupEvent(2, chatworld::kCampusGroup);
  EXPECT_FALSE(Util::ChatSession::QueryKwChatSession(chatworld::kCampusGroup, 1));
}

TEST_F(ChatTest, TheManagerIsOnTheGroupEventPointWhileItLives) {
  // The host's own manager is registered already, so the test compares with the count before and
  // not with a fixed number.
  const size_t before = kw::GetRegistrations(IKwGroupEvent::iid).size();
  {
    // The inner block holds the only reference the test has to this manager. Creating it adds one
    // registration, and leaving the block must take that one away again, or the event point would
    // go on calling a manager that is gone.
    ComPtr<IUnknown> mgr;
    ASSERT_EQ(kw::CreateInstance<CAppGroupChatFrameMgr>(nullptr, IUnknown::iid, mgr.put_void()), S_OK);
    EXPECT_EQ(kw::GetRegistrations(IKwGroupEvent::iid).size(), before + 1);
  }
  EXPECT_EQ(kw::GetRegistrations(IKwGroupEvent::iid).size(), before);
}

}  // namespace

// The stand-in's chat-window services: chat-frame types and the table of open sessions, the
// chat-frame components' factories, discussion requests, message boxes, and the world's receive
// settings and own status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kw/basalt/Contact.h"
#include "kw/basalt/Discuss.h"
#include "kw/basalt/MsgPrevent.h"
#include "kw/basalt/World.h"
#include "kw/chatframe/ChatFrameExt.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/RbChatSession.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/trellis/ChatSession.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuHost.h"

namespace {

using kw::ComPtr;

// Installs the same small world for every test: an account, an offline contact, two groups and two
// discussions. Settings such as Campus, MsgRecvType and DiscussMsgType apply to the entry added
// just before them, so 5003 is the campus group with receive type 3 and 7002 the discussion with
// 0x101, while 5001 and 7001 keep the defaults. Moving a line therefore changes which chat it
// describes.
class ChatStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(10001, u"Me")
                    .Contact(10002, u"Bob", kw::kStatusOffline)
                    .Group(5001, 100001, u"Hikers")
                    .Group(5003, 100003, u"Class")
                    .Campus()
                    .MsgRecvType(3)
                    .Discussion(7001, u"Weekend", {10001})
                    .Discussion(7002, u"Trips", {10001})
                    .DiscussMsgType(0x101)
                    .Install());
  }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(ChatStandIn, ChatFrameTypesStandForTheirChat) {
  struct Row {
    DWORD uin;
    DWORD chatType;
    HRESULT result;
    GUID typeGuid;
  };
  // A campus chat's type is the module's class, which no module serves here.
  const Row rows[] = {
      {5001, 1, S_OK, IRbGroupChatFrameType::iid},        {5003, 1, CLASS_E_CLASSNOTAVAILABLE, GUID_NULL},
      {7001, 3, S_OK, IRbDiscussChatFrameType::iid},      {9999, 1, S_OK, IRbGroupChatFrameType::iid},
      {5001, 2, E_INVALIDARG, GUID_NULL},                 {0, 1, E_INVALIDARG, GUID_NULL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.uin);
    ComPtr<IRbChatFrameType> type;
    EXPECT_EQ(Util::ChatSession::CreateChatFrameType(row.uin, row.chatType, type.put(), nullptr), row.result);
    // A failed call must also leave the pointer empty, so that a caller cannot go on with an old
    // object.
    if (FAILED(row.result)) {
      EXPECT_FALSE(type);
      continue;
    }
    GUID typeGuid{};
    type->GetTypeGuid(&typeGuid);
    EXPECT_EQ(typeGuid, row.typeGuid);
    DWORD chatType = 0, uin = 0;
    ASSERT_TRUE(kw::chat::DescribeChatFrameType(type.get(), &chatType, &uin));
    EXPECT_EQ(chatType, row.chatType);
    EXPECT_EQ(uin, row.uin);
  }
  ComPtr<IRbChatFrameType> type;
  // This overload takes the chat type before the number, the reverse of the Util::ChatSession one.
  // Both arguments are numbers, so swapping them still compiles; reading 7002 back proves the
  // order.
  EXPECT_EQ(Util::RbChatSession::CreateChatFrameType(3, 7002, type.put(), nullptr), S_OK) << "chat type first";
  DWORD uin = 0;
  // The output for the chat type may be null when only the number is wanted.
  EXPECT_TRUE(kw::chat::DescribeChatFrameType(type.get(), nullptr, &uin));
  EXPECT_EQ(uin, 7002u);
  EXPECT_EQ(Util::ChatSession::CreateChatFrameType(5001, 1, nullptr, nullptr), E_POINTER);
}

TEST_F(ChatStandIn, WithoutAComponentASessionIsTheHostsDefaultAndStaysOpenUntilClosed) {
  // QueryKwChatSession only looks in the table, while GetKwChatSession opens a session if there is
  // none. The test relies on this difference throughout.
  EXPECT_FALSE(Util::ChatSession::QueryKwChatSession(5001, 1));
  ComPtr<IRbChatSession> session = Util::ChatSession::GetKwChatSession(5001, 1, nullptr);
  ASSERT_TRUE(session);
  EXPECT_EQ(kw::chatframe::CallLog("Session"), std::vector<std::string>{"Session.Init(type(5001), 0)"});
  EXPECT_EQ(kw::JournalLines("chatsession.open"), std::vector<std::string>{"group 5001"});
  EXPECT_EQ(Util::ChatSession::GetKwChatSession(5001, 1, nullptr), session) << "one session per chat";
  EXPECT_EQ(Util::ChatSession::QueryKwChatSession(5001, 1), session);
  EXPECT_FALSE(Util::ChatSession::QueryKwChatSession(5001, 3)) << "a discussion of that number is another chat";

  // A type object made separately finds the same session, so sessions are matched by the chat a
  // type describes and not by the identity of the type object.
  ComPtr<IRbChatFrameType> type;
  ASSERT_EQ(Util::ChatSession::CreateChatFrameType(5001, 1, type.put(), nullptr), S_OK);
  ComPtr<IRbChatSession> found;
  EXPECT_EQ(Util::ChatSession::QueryChatSession(type.get(), found.put()), S_OK);
  EXPECT_EQ(found, session);
  ComPtr<IRbChatSession> viaType;
  EXPECT_EQ(Util::RbChatSession::GetKwChatSession(type.get(), nullptr, viaType.put()), S_OK);
  EXPECT_EQ(viaType, session);
  EXPECT_EQ(Util::ChatSession::QueryChatSession(nullptr, found.put()), E_INVALIDARG);
  EXPECT_EQ(Util::RbChatSession::GetKwChatSession(nullptr, nullptr, viaType.put()), E_INVALIDARG);

  // CloseSession only marks the session. The next query notices this, drops it from the table and
  // writes the journal line, which is why the journal is empty before that query and filled after
  // it.
  EXPECT_EQ(session->CloseSession(TRUE), S_OK);
  EXPECT_TRUE(kw::JournalLines("chatsession.close").empty()) << "let go at the next look, not inside the call";
  EXPECT_EQ(Util::ChatSession::QueryChatSession(type.get(), found.put()), S_FALSE);
  EXPECT_FALSE(found);
  EXPECT_EQ(kw::JournalLines("chatsession.close"), std::vector<std::string>{"group 5001"});
  // The old session is still held by the local pointer, so its address cannot be used again and
  // comparing the two pointers is meaningful.
  EXPECT_NE(Util::ChatSession::GetKwChatSession(5001, 1, nullptr), session) << "a new session";
}

// A chat-frame component whose factory answers each request with a set result.
class FactoryComponent : public kw::HostObject<IPlatformComponentEx, IAppChatFrameComponetFactory> {
 public:
  // What the factory answers for each kind. E_NOTIMPL stands for not serving the kind, so the next
  // factory is asked; any other failure ends the request, and a success code makes a default
  // object. Tests change these between calls.
  HRESULT sessionResult = E_NOTIMPL;
  HRESULT viewResult = E_NOTIMPL;
  std::vector<std::string> calls;

  HRESULT Connect() override { return S_OK; }
  HRESULT Disconnect() override { return S_OK; }
  // Offers the factory interface and no other. The pointer handed out carries a reference of its
  // own, which the caller has to release.
  HRESULT GetSink(REFIID riid, DWORD, DWORD, IUnknown** out) override {
    if (riid != IAppChatFrameComponetFactory::iid) return E_NOINTERFACE;
    *out = static_cast<IAppChatFrameComponetFactory*>(this);
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT CreateChatSession(IUnknown*, DWORD param, IUnknown** out) override {
    // Recorded before the result is looked at, so calls also lists requests that this factory
    // turned down. The tests use that to see who was asked.
    calls.push_back("session " + std::to_string(param));
    *out = nullptr;
    if (FAILED(sessionResult)) return sessionResult;
    return kw::GetHostCore()->CreateObject(IRbChatSession::iid, IRbChatSession::iid, reinterpret_cast<void**>(out));
  }
  HRESULT CreateChatView(IUnknown*, DWORD param, IUnknown** out) override {
    calls.push_back("view " + std::to_string(param));
    *out = nullptr;
    if (FAILED(viewResult)) return viewResult;
    ComPtr<IUnknown> ctrl;
    // The control is requested by its chat-view interface, and Detach passes the one reference on
    // to the caller without an extra AddRef and Release.
    KW_RETURN_IF_FAILED(Util::Vu::CreateObject(IAppChatFramePanelCtrl::iid, IAppChatView::iid, ctrl.put_void()));
    *out = ctrl.Detach();
    return S_OK;
  }
};

// Registers a factory component and returns the same object. The lambda holds a reference and
// answers with this one instance instead of making a new one, so a test can change its results
// after the components have started.
ComPtr<FactoryComponent> AddFactory() {
  auto component = kw::MakeObject<FactoryComponent>();
  kw::AddComponent([component](REFIID riid, void** ppv) { return component->QueryInterface(riid, ppv); },
                   {IAppChatFrameComponetFactory::iid});
  return component;
}

// Walks through the three outcomes of asking factories: all decline, a later one serves, an early
// one fails. A missing session is made up for by the host's default, but a missing view is not, so
// the window then fails with E_NOTIMPL (0x80004001 in the journal).
TEST_F(ChatStandIn, TheFactoriesAreAskedInTurnUntilOneServesTheKind) {
  auto first = AddFactory();
  auto second = AddFactory();
  ASSERT_EQ(kw::StartComponents(), S_OK);

  // Neither serves sessions: the host's default; neither serves views: no window.
  EXPECT_EQ(kw::chat::OpenChatWindow(1, 5001), E_NOTIMPL);
  EXPECT_EQ(first->calls, (std::vector<std::string>{"session 0", "view 0"}));
  EXPECT_EQ(second->calls, (std::vector<std::string>{"session 0", "view 0"}));
  EXPECT_EQ(kw::JournalLines("chatwindow.fail"), std::vector<std::string>{"group 5001 0x80004001"});
  EXPECT_TRUE(Util::ChatSession::QueryKwChatSession(5001, 1)) << "the session stays open without a window";

  // The second serves views: the window opens in a frame, attached to the session.
  second->viewResult = S_OK;
  kw::chat::OpenChat chat;
  EXPECT_EQ(kw::chat::OpenChatWindow(1, 5001, &chat), S_OK);
  ASSERT_TRUE(chat.frame);
  // Searching backwards from position 0 can match only at the start, so this is a test that the
  // dump begins with the frame's line.
  EXPECT_EQ(kw::vu::DumpTree(chat.frame.get()).rfind("Frame \"ChatFrame\"", 0), 0u) << kw::vu::DumpTree(chat.frame.get());
  ComPtr<IUnknown> attached;
  EXPECT_EQ(chat.session->GetChatView(attached.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(attached.get(), chat.view.get()));
  // The chat already has its window, so a second request opens nothing and says so with S_FALSE,
  // which is still a success code.
  EXPECT_EQ(kw::chat::OpenChatWindow(1, 5001), S_FALSE);

  // A factory that fails for the kind ends the request: no default session is made.
  first->sessionResult = E_FAIL;
  EXPECT_FALSE(Util::ChatSession::GetKwChatSession(7001, 3, nullptr));
  // Had the second factory been asked, its last entry would be a session request.
  EXPECT_EQ(second->calls.back(), "view 0") << "the second was not asked";

  // The window closes with its session.
  EXPECT_EQ(chat.session->CloseSession(TRUE), S_OK);
  EXPECT_TRUE(kw::chat::OpenChats().empty());
  // The test's own reference keeps the frame object alive after its window has closed, so it can
  // still be asked; S_FALSE shows that there was nothing left to close.
  EXPECT_EQ(chat.frame->Close(), S_FALSE) << "already closed";
}

TEST_F(ChatStandIn, AResetDropsEveryChat) {
  // The returned pointer is dropped at once, so the open session rests on the table alone. The
  // reset has to empty that table, which shows as fewer live objects than were counted just
  // before.
  ASSERT_TRUE(Util::ChatSession::GetKwChatSession(5001, 1, nullptr));
  const long live = kw::LiveHostObjectCount();
  EXPECT_GT(live, 0);
  kw::ResetPlatform();
  EXPECT_TRUE(kw::chat::OpenChats().empty());
  EXPECT_LT(kw::LiveHostObjectCount(), live);
}

// ---- discussion requests ---------------------------------------------------------------------------

class Callback : public kw::HostObject<IKwCallback> {
 public:
  HRESULT OnCallback(LONG result, IKwData* data) override {
    answers.push_back(std::to_string(result) + " " + (data ? kw::DumpKwData(data) : std::string("null")));
    if (askAgain) {
      // Cleared before the new request, so the callback asks again once and not at every later
      // answer.
      askAgain = false;
      CKwStringW error;
      Util::Group::CreateDiscuss(kw::MakeRecord({{u"again", true}}).get(), this, error, 10001);
    }
    return S_OK;
  }
  std::vector<std::string> answers;
  bool askAgain = false;
};

TEST_F(ChatStandIn, ADiscussionRequestWaitsForItsOneAnswer) {
  auto callback = kw::MakeObject<Callback>();
  CKwStringW error = u"untouched";
  // A request needs both its data and someone to answer to. The error text is left alone by these
  // refusals and by a request that succeeds, as the later check for untouched shows.
  EXPECT_EQ(Util::Group::CreateDiscuss(nullptr, callback.get(), error, 10001), E_INVALIDARG);
  EXPECT_EQ(Util::Group::CreateDiscuss(kw::MakeRecord({}).get(), nullptr, error, 10001), E_INVALIDARG);

  auto request = kw::MakeRecord({{u"5001", kw::MakeList({DWORD(10002)})}});
  EXPECT_EQ(Util::Group::CreateDiscuss(request.get(), callback.get(), error, 10001), S_OK);
  EXPECT_EQ(error, u"untouched");
  // Changes the caller's record after the call. The pending request still shows the old content,
  // so it was stored as a copy.
  request->SetDWord(u"changed", 1);
  ASSERT_EQ(kw::PendingDiscussRequests().size(), 1u);
  EXPECT_EQ(kw::DumpKwData(kw::PendingDiscussRequests()[0].request.get()), "{5001:[10002]}") << "as it was asked";
  EXPECT_EQ(kw::JournalLines("discuss.create"), std::vector<std::string>{"#1 {5001:[10002]} self 10001"});
  EXPECT_TRUE(callback->answers.empty());

  // The answer leaves the queue before the callback runs: a callback that asks again waits anew.
  callback->askAgain = true;
  // Without a number the call answers the request that is waiting, here number 1. The callback at
  // once makes number 2, which must remain pending: if request 1 left the queue only after the
  // callback, two requests would be mixed up in it.
  EXPECT_TRUE(kw::CompleteCreateDiscuss(-2, kw::MakeRecord({{u"dwDisUin", DWORD(7003)}}).get()));
  EXPECT_EQ(callback->answers, std::vector<std::string>{"-2 {dwDisUin:7003}"});
  ASSERT_EQ(kw::PendingDiscussRequests().size(), 1u);
  EXPECT_EQ(kw::PendingDiscussRequests()[0].number, 2u);
  // Numbers are not used again, so a late answer to request 1 cannot reach request 2.
  EXPECT_FALSE(kw::CompleteCreateDiscuss(-4, nullptr, 1)) << "request 1 was answered";
  EXPECT_TRUE(kw::CompleteCreateDiscuss(-4, nullptr, 2));
  EXPECT_FALSE(kw::CompleteCreateDiscuss(-4, nullptr));
  EXPECT_EQ(kw::JournalLines("discuss.reply"), (std::vector<std::string>{"#1 -2 {dwDisUin:7003}", "#2 -4 null"}));

  // From here on requests fail at once with this code and text and are not queued, until S_OK is
  // set again.
  kw::SetCreateDiscussFailure(E_FAIL, u"Server busy");
  EXPECT_EQ(Util::Group::CreateDiscuss(request.get(), callback.get(), error, 10001), E_FAIL);
  EXPECT_EQ(error, u"Server busy");
  EXPECT_TRUE(kw::PendingDiscussRequests().empty());
  kw::SetCreateDiscussFailure(S_OK);
  EXPECT_EQ(Util::Group::CreateDiscuss(request.get(), callback.get(), error, 10001), S_OK);
  kw::DropDiscussRequests();
  EXPECT_TRUE(kw::PendingDiscussRequests().empty());
  EXPECT_EQ(callback->answers.size(), 2u) << "a dropped request is not answered";
}

// ---- message boxes, receive settings, status ----------------------------------------------------------

TEST_F(ChatStandIn, MessageBoxesAreRecorded) {
  auto frame = kw::vu::CreateElement(IVuFrame::iid, u"Main");
  EXPECT_EQ(Util::Misc::MessageBoxW(frame.get(), u"Text", u"Caption", 0x30), 1);
  // Null texts are taken as empty, which leaves only the separator in the journal line. The owner
  // is recorded as text, null for a box without one, and the return value is 1 in both cases.
  EXPECT_EQ(Util::Misc::MessageBoxW(nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(kw::JournalLines("msgbox"), (std::vector<std::string>{"Caption: Text", ": "}));
  const auto boxes = kw::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, "Frame \"Main\"");
  EXPECT_EQ(boxes[0].flags, 0x30u);
  EXPECT_EQ(boxes[1].owner, "null");
  frame->Close();
}

TEST_F(ChatStandIn, ReceiveSettingsAndOwnStatusComeFromTheWorld) {
  // A known group without a setting of its own reads as kMsgRecvNotify, while 0 is left for a
  // number the world does not know. Discussions follow the same rule below.
  EXPECT_EQ(Util::Group::CMsgPrevent(5001).GetMsgRecvType(), kw::kMsgRecvNotify);
  EXPECT_EQ(Util::Group::CMsgPrevent(5003).GetMsgRecvType(), 3u);
  EXPECT_EQ(Util::Group::CMsgPrevent(9999).GetMsgRecvType(), 0u);
  EXPECT_EQ(Util::Group::GetDiscussMsgType(7001), kw::kMsgRecvNotify);
  EXPECT_EQ(Util::Group::GetDiscussMsgType(7002), 0x101u);
  EXPECT_EQ(Util::Group::GetDiscussMsgType(9999), 0u);
  // Status 0 means that the number is neither the account nor a contact of this world; number 0
  // itself gets the same answer.
  EXPECT_EQ(Util::Contact::GetStatus(10001), kw::kStatusOnline);
  EXPECT_EQ(Util::Contact::GetStatus(10002), kw::kStatusOffline);
  EXPECT_EQ(Util::Contact::GetStatus(10009), 0);
  EXPECT_EQ(Util::Contact::GetStatus(0), 0);

  kw::World world;
  std::string error;
  // The same settings read from JSON. Status 70 becomes kStatusDoNotDisturb, 257 is the 0x101 used
  // by the builder above, and discussion 9, which leaves msgType out, falls back to
  // kMsgRecvNotify.
  ASSERT_TRUE(kw::ParseWorldJson(R"({"account": {"uin": 1, "status": 70},
      "groups": [{"uin": 5, "code": 6, "msgRecvType": 2, "members": []}],
      "discussions": [{"id": 8, "members": [], "msgType": 257}, {"id": 9, "members": []}]})",
                                 &world, &error))
      << error;
  EXPECT_EQ(world.account.status, kw::kStatusDoNotDisturb);
  EXPECT_EQ(world.groups[0].msgRecvType, 2u);
  EXPECT_EQ(world.discussions[0].msgType, 257u);
  EXPECT_EQ(world.discussions[1].msgType, kw::kMsgRecvNotify);
  // The setting has no discussion to apply to. The builder remembers the mistake through the chain
  // and reports it from Install, so callers need to check only that one result.
  EXPECT_FALSE(kw::WorldBuilder().DiscussMsgType(1).Install(&error));
  EXPECT_EQ(error, "DiscussMsgType() before any Discussion()");
}

}  // namespace

// Scenario commands for chat windows, played the way the host's chat-frame framework and services
// drive the module: open a chat window through the chat-frame components' factories, route an
// incoming message through the route center, fire group and discussion events, send a chat-frame
// event to a session, ask whether a window may close, and answer a discussion request.
//
// A chat is named by its chat type and uin: "group 5001", "discuss 7001". What the host's default
// chat-frame objects were called with during a command is printed after it as "call: ..." lines.
#include <cctype>
#include <string>
#include <vector>

#include "HostModule.h"
#include "Scenario.h"
#include "ScenarioChatCalls.h"
#include "kw/basalt/Discuss.h"
#include "kw/basalt/DiscussEvent.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/chatframe/ChatFrameHost.h"
#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/DataRouteCenter.h"
#include "kw/services/DataRouteFilter.h"
#include "kw/trellis/ChatFrames.h"

namespace host {
namespace {

// The own ids of the module's chat sessions.
constexpr GUID kGroupSessionId = "{05D5EABE-F0BE-4115-862C-F8156FDAEEF7}"_guid;
constexpr GUID kDiscussSessionId = "{B6214A7F-5642-44FF-91CC-54326A5EA1B1}"_guid;

// Relies on Choice giving the word's position in the list, so the order matters: "group" is
// position 0 and gives CFChatType_Group, and the other position gives CFChatType_Discuss.
DWORD ChatType(const ScenarioArgs& args, size_t i) {
  return args.Choice(i, {"group", "discuss"}) == 0 ? ChatFrame::CFChatType_Group : ChatFrame::CFChatType_Discuss;
}

std::string ChatText(DWORD chatType, DWORD uin) { return kw::chat::ChatTypeName(chatType) + " " + std::to_string(uin); }

// Accepts null, which the commands with an optional RECORD pass along when none was typed, and
// shows it as "null" so that it differs from an empty record in the output.
std::string Dump(IKwData* data) { return data ? kw::DumpKwData(data) : std::string("null"); }

// Tells the sessions apart by asking for the module's own session ids: a session that answers
// neither is reported as the host's default. A success code without a pointer does not count as an
// answer.
std::string DescribeSession(IRbChatSession* session) {
  kw::ComPtr<IUnknown> probe;
  if (SUCCEEDED(session->QueryInterface(kGroupSessionId, probe.put_void())) && probe) return "CAppGroupChatSession";
  if (SUCCEEDED(session->QueryInterface(kDiscussSessionId, probe.put_void())) && probe) return "CAppDiscussChatSession";
  return "the host's default session";
}

// Reads two arguments, the chat type at i and the uin at i + 1. It throws when no such chat is
// open, so callers use the returned chat without checking for that case.
kw::chat::OpenChat OpenChatOf(const ScenarioArgs& args, size_t i) {
  const DWORD chatType = ChatType(args, i);
  const DWORD uin = args.Dword(i + 1);
  kw::chat::OpenChat chat;
  if (!kw::chat::FindOpenChat(chatType, uin, &chat)) throw ScenarioError("no open chat " + ChatText(chatType, uin));
  return chat;
}

// Gives null, not an empty record, when the optional argument is absent; the null goes on to the
// sink or session being called.
kw::ComPtr<IKwData> RecordArg(const ScenarioArgs& args, size_t i) {
  if (!args.Has(i)) return nullptr;
  return args.Record(i);
}


// A chat-frame event extension of the scenario: it journals what it is asked and answers the close
// question with its answer.
class ScenarioChatFrameExt : public kw::HostObject<IChatFrameExt> {
 public:
  ScenarioChatFrameExt(std::string name, BOOL answer) : name_(std::move(name)), answer_(answer) {}
  // The record is written out as text at the time of the call, so the journal entry does not
  // depend on what happens to the record afterwards. A null record is journaled as "null".
  HRESULT OnEvent(DWORD id, DWORD eventType, IKwData* data) override {
    kw::JournalAppend("chatframe.ext", name_ + " OnEvent(" + std::to_string(id) + ", " + std::to_string(eventType) +
                                           ", " + Dump(data) + ")");
    return S_OK;
  }
  // The question is journaled before the out pointer is looked at, so it leaves a trace even when
  // the caller passes null. The verdict travels only through canClose; the result is S_OK for a
  // refusal too.
  HRESULT OnComfirmCanCloseCF(DWORD id, DWORD reserved, BOOL* canClose) override {
    kw::JournalAppend("chatframe.ext", name_ + " OnComfirmCanCloseCF(" + std::to_string(id) + ", " +
                                           std::to_string(reserved) + ") -> " + std::to_string(answer_));
    if (canClose) *canClose = answer_;
    return S_OK;
  }

 private:
  std::string name_;
  BOOL answer_;
};

// Calls every extension of a point that answers I, as the platform fires its events.
template <class I, class Call>
size_t Fire(REFIID point, Call call) {
  // The targets are collected before the first call, so an extension registered from inside a call
  // is not reached in this round. Results of the calls are not looked at: the returned number is
  // how many targets were called, not how many succeeded.
  const auto targets = kw::CollectExtensionsOf<I>(Core().get(), point);
  for (const auto& target : targets) call(target.get());
  return targets.size();
}

// A perf record's name with the handler address of an adapter call ("Addr-0x7f..."), which differs
// from run to run, written as "Addr-0x<handler>".
std::string StablePerfName(const CKwStringW& name) {
  std::string text = Util::Convert::WSToUtf8(name.View());
  const std::string mark = "Addr-0x";
  // Each search resumes just behind the mark, where "<handler>" now stands; that text does not
  // contain the mark, so the loop moves forward and ends.
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size())) {
    // Finds the end of the hex digits. For "x Addr-0x7f12 y" the mark starts at 2 and is 7 long,
    // so the digits run from 9 to 13 and those four characters are replaced. The cast to unsigned
    // char is needed because isxdigit is undefined for negative char values, which UTF-8 text can
    // contain.
    size_t end = at + mark.size();
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    text.replace(at + mark.size(), end - at - mark.size(), "<handler>");
  }
  return text;
}

// A group event goes to every extension of the group-event point and to every group-event sink the
// manager components handed out when they started, each object once, as the platform core delivers it.
template <class Call>
size_t FireGroupEvent(Call call) {
  // The point's extensions come first and the components' sinks are appended after them, which is
  // also the order in which they are called.
  std::vector<kw::ComPtr<IKwGroupEvent>> targets = kw::CollectExtensionsOf<IKwGroupEvent>(Core().get(), IKwGroupEvent::iid);
  for (const auto& sink : kw::GetComponentSinks(IKwGroupEvent::iid)) {
    auto event = sink.query<IKwGroupEvent>();
    // A sink that does not answer IKwGroupEvent is passed over and does not count as reached.
    if (!event) continue;
    bool known = false;
    // Compares with the whole list built so far, not only with the extensions, so a sink handed
    // out twice is also called once. With extension A and sinks A, B, B the list becomes A, B and
    // the function returns 2. SameObject is used because two interface pointers to one object may
    // differ in value.
    for (const auto& t : targets) known = known || kw::SameObject(t.get(), event.get());
    if (!known) targets.push_back(event);
  }
  // Calls start only when the list is complete, so what a sink does during its call cannot change
  // who else is reached.
  for (const auto& target : targets) call(target.get());
  return targets.size();
}

// Only exactly 1 takes the singular: "0 sinks", "1 sink", "2 sinks".
std::string Count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// The commands are registered as a side effect of initializing this constant, with the rest of the
// program's static objects. The order of that initialization across source files is not fixed, so
// nothing in the lambda may rely on another file's static objects having been set up first.
const bool registered = [] {
  // The names are spelled as scenarios have to type them; the hint of chat-open, for instance,
  // quotes IAppChatFrameComponetFactory and IKwDataRouteFilter, so a changed name must be changed
  // there too.
  RegisterScenarioInterface("IAppChatFrameComponetFactory", IAppChatFrameComponetFactory::iid);
  RegisterScenarioInterface("IKwDataRouteFilter", IKwDataRouteFilter::iid);
  RegisterScenarioInterface("IDataRouteCenter", IDataRouteCenter::iid);
  RegisterScenarioInterface("IChatFrameExt", IChatFrameExt::iid);
  RegisterScenarioInterface("IKwDiscussEvent", IKwDiscussEvent::iid);
  RegisterScenarioInterface("IRbGroupChatFrameType", IRbGroupChatFrameType::iid);
  RegisterScenarioInterface("IRbCampusGroupChatFrameType", IRbCampusGroupChatFrameType::iid);
  RegisterScenarioInterface("IRbDiscussChatFrameType", IRbDiscussChatFrameType::iid);

  // The chats and waiting discussion requests hold module objects: they go before the module does.
  RegisterModuleObserver([](HostModule* loaded) {
    // A non-null module means one is in place and nothing has to go. Only the null call drops the
    // objects, because releasing them runs the module's own code, which must still be loaded.
    if (loaded) return;
    kw::chat::DropAllChats();
    kw::DropDiscussRequests();
  });

  // The two numbers after the usage text are the fewest and the most positional arguments. Options
  // stand in the braces behind them and are not counted: chat-ext has 1, 1 and still takes
  // --answer with a value.
  RegisterScenarioCommand(
      {"chat-open", "chat-open group|discuss UIN", 2, 2, {}},
      {"Opens the chat's window: its session (when none is open) and its view come from the chat-frame components' "
       "factories, the view goes into a window and is attached to the session.",
       "chat number", "", "chat-open group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD chatType = ChatType(args, 0);
        const DWORD uin = args.Dword(1);
        // The chat variable lives inside the work, so this command's own hold on the chat has
        // ended by the time WithCalls sweeps the closed chats.
        WithCalls(ctx, [&] {
          kw::chat::OpenChat chat;
          const HRESULT hr = kw::chat::OpenChatWindow(chatType, uin, &chat);
          ctx.Print("OpenChatWindow(" + ChatText(chatType, uin) + ") -> " + FormatHresult(hr));
          // The hint does not end the command by itself; E_NOTIMPL is a failure code, so the
          // FAILED check below returns for it as well.
          if (hr == E_NOTIMPL)
            ctx.Print(
                "hint: no chat-frame component makes this chat; add the module's with core-component "
                "CAppGroupChatFrameMgr IAppChatFrameComponetFactory IKwDataRouteFilter, then core-start");
          // Must come before the lines below, which use chat.type and chat.session and need a chat
          // that was really opened.
          if (FAILED(hr)) return;
          // The result of GetTypeGuid is not checked, so the id starts as GUID_NULL to have a
          // defined value to print if the call leaves it alone.
          GUID typeGuid = GUID_NULL;
          chat.type->GetTypeGuid(&typeGuid);
          ctx.Print("type " + DescribeInterface(typeGuid) + ", session " + DescribeSession(chat.session.get()));
        });
      });

  RegisterScenarioCommand({"chat-sessions", "chat-sessions", 0, 0, {}},
                          {"Lists the open chats and whether each has a window.", "", "", "chat-sessions"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            // Runs outside WithCalls, so listing prints no "call:" lines and does
                            // not sweep closed chats.
                            const auto chats = kw::chat::OpenChats();
                            ctx.Print(Count(chats.size(), "open chat", "open chats"));
                            for (const auto& chat : chats)
                              ctx.Print("  " + ChatText(chat.chatType, chat.uin) + ": " +
                                        DescribeSession(chat.session.get()) +
                                        (chat.view ? ", window open" : ", no window"));
                          });

  RegisterScenarioCommand(
      {"chat-route", "chat-route ROUTE RECORD [STATE]", 2, 3, {}},
      {"Routes data (for a message {key:\"5001\", subtype:\"text\"}) through the route center's filters, with STATE "
       "as the behaviour record (empty by default).",
       "route record record", "Prints the record as it comes back and the perf records.",
       "chat-route group {key:\"5001\", subtype:\"text\"}",
       [] { return "routes: " + HelpWordList(ScenarioRouteNames(), 100).substr(2); }},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        kw::ComPtr<IDataRouteCenter> center;
        const HRESULT got = Core()->QueryService(IDataRouteCenter::iid, center.put_void());
        // Checks the pointer as well as the result, since RouteData is called through it below.
        if (FAILED(got) || !center) throw ScenarioError("the route center is missing");
        kw::ComPtr<IKwData> data = args.Record(1);
        // A missing STATE becomes an empty record here, unlike the null of RecordArg, so that the
        // filters have a record to work on and the "state:" line can show what came back.
        kw::ComPtr<IKwData> state = args.Has(2) ? args.Record(2) : kw::MakeRecord({});
        // The perf list keeps growing over the whole run, so its size is noted before routing.
        // With 5 entries before and 7 after, only entries 5 and 6 are printed.
        const size_t firstPerf = kw::Perfs().Size();
        WithCalls(ctx, [&] {
          const std::u16string route = args.WideText(0);
          const HRESULT hr = center->RouteData(route.c_str(), data.get(), state.get());
          ctx.Print("RouteData(" + args.Text(0) + ") -> " + FormatHresult(hr));
          // Dumped after RouteData has returned, so the line shows the state as the filters left
          // it.
          ctx.Print("state: " + Dump(state.get()));
          const auto perfs = kw::Perfs().Entries();
          for (size_t i = firstPerf; i < perfs.size(); ++i)
            ctx.Print("perf: " + StablePerfName(perfs[i].name) + " level " + std::to_string(perfs[i].level));
        });
      });

  RegisterScenarioCommand(
      {"chat-group-event", "chat-group-event EVENT GROUP [RECORD]", 2, 3, {}},
      {"Fires a group event to every group-event sink: the point's extensions and the sinks the components handed out.",
       "number number record", "", "chat-group-event 3 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD eventId = args.Dword(0);
        const DWORD groupUin = args.Dword(1);
        kw::ComPtr<IKwData> data = RecordArg(args, 2);
        WithCalls(ctx, [&] {
          // The sinks' results are dropped: the printed number says how many were called, whether
          // or not they did anything with the event. The data is null when no RECORD was given.
          const size_t n =
              FireGroupEvent([&](IKwGroupEvent* sink) { sink->OnGroupEvent(eventId, groupUin, data.get()); });
          ctx.Print("OnGroupEvent(" + std::to_string(eventId) + ", " + std::to_string(groupUin) + ") reached " +
                    Count(n, "sink", "sinks"));
        });
      });

  RegisterScenarioCommand(
      {"chat-discuss-event", "chat-discuss-event EVENT DISCUSS", 2, 2, {}},
      {"Fires a discussion event to every discussion-event sink.", "number number", "", "chat-discuss-event 104 7002"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD eventId = args.Dword(0);
        const DWORD discussId = args.Dword(1);
        WithCalls(ctx, [&] {
          // Goes through Fire, so the targets are the extensions collected from the point, without
          // the merging of component sinks that FireGroupEvent does. The parameters other than the
          // event and the discussion are sent as 0.
          const size_t n = Fire<IKwDiscussEvent>(
              IKwDiscussEvent::iid, [&](IKwDiscussEvent* sink) { sink->OnDiscussEvent(eventId, 0, discussId, 0, 0); });
          ctx.Print("OnDiscussEvent(" + std::to_string(eventId) + ", " + std::to_string(discussId) + ") reached " +
                    Count(n, "sink", "sinks"));
        });
      });

  RegisterScenarioCommand(
      {"chat-event", "chat-event group|discuss UIN EVENT [RECORD]", 3, 4, {}},
      {"Sends a chat-frame event to the chat's session.", "chat number number record", "",
       "chat-event group 5001 100 {}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const kw::chat::OpenChat chat = OpenChatOf(args, 0);
        const DWORD eventId = args.Dword(2);
        kw::ComPtr<IKwData> data = RecordArg(args, 3);
        // Chat-frame events go through a separate interface that a session need not offer; without
        // it the command stops before anything is sent.
        auto handler = chat.session.query<IAppChatFrameEventHandler>();
        if (!handler) throw ScenarioError("the session does not take chat-frame events");
        WithCalls(ctx, [&] {
          const HRESULT hr = handler->HandleEvent(eventId, data.get());
          // The record is dumped after HandleEvent has returned, so fields the handler changed
          // show their new values.
          ctx.Print("HandleEvent(" + std::to_string(eventId) + ", " + Dump(data.get()) + ") -> " + FormatHresult(hr));
        });
      });

  RegisterScenarioCommand(
      {"chat-ext", "chat-ext NAME [--answer 0|1]", 1, 1, {{"--answer", true}}},
      {"Registers a chat-frame event extension NAME that journals what it is asked and answers the close question "
       "with 1 (or the answer given).",
       "any --answer=one-of:0,1", "", "chat-ext focus"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        BOOL answer = TRUE;
        if (auto a = args.Option("--answer")) {
          // Compares the text itself, so spellings such as "true" or "01" are rejected rather than
          // read as a number.
          if (*a != "0" && *a != "1") throw ScenarioError("--answer is 0 or 1");
          answer = *a == "1";
        }
        auto ext = kw::MakeObject<ScenarioChatFrameExt>(args.Text(0), answer);
        kw::ComPtr<IUnknown> unknown;
        // Asks the object for its IUnknown, the pointer that identifies a COM object, and uses
        // that same pointer for both the named object and the sink registration.
        ext->QueryInterface(IUnknown::iid, unknown.put_void());
        // Keeps the extension in the scenario's objects under NAME, beyond the local pointers that
        // end with this command.
        ctx.Objects().Set(args.Text(0), unknown, IUnknown::iid);
        const HRESULT hr = Core()->RegisterSink(IChatFrameExt::iid, GUID_NULL, nullptr, unknown.get());
        ctx.Print("RegisterSink(IChatFrameExt, GUID_NULL, no filter, " + args.Text(0) + ") -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand(
      {"chat-can-close", "chat-can-close group|discuss UIN", 2, 2, {}},
      {"Asks the chat's session whether its window may close.", "chat number", "", "chat-can-close group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const kw::chat::OpenChat chat = OpenChatOf(args, 0);
        WithCalls(ctx, [&] {
          // Starts as FALSE so that a session which fails or gives no answer is printed as "stays
          // open" and not as a permission to close.
          BOOL canClose = FALSE;
          const HRESULT hr = chat.session->ConfirmCanClose(&canClose);
          ctx.Print("ConfirmCanClose -> " + FormatHresult(hr) + ", " + (canClose ? "may close" : "stays open"));
        });
      });

  RegisterScenarioCommand(
      {"chat-close", "chat-close group|discuss UIN", 2, 2, {}},
      {"Closes the chat's session.", "chat number", "", "chat-close group 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Unlike in chat-open, this copy is declared outside the work, so it lasts through
        // CloseSession and the sweep that follows, until the command ends.
        const kw::chat::OpenChat chat = OpenChatOf(args, 0);
        WithCalls(ctx, [&] { ctx.Print("CloseSession(1) -> " + FormatHresult(chat.session->CloseSession(TRUE))); });
      });

  RegisterScenarioCommand(
      {"chat-discuss-reply", "chat-discuss-reply CODE [RECORD] [--request N]", 1, 2, {{"--request", true}}},
      {"Answers the oldest waiting discussion request (or number N) with CODE (-2 is success) and RECORD.",
       "number record --request=number", "", "chat-discuss-reply -2 {dwDisUin:7001}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The range is that of a signed 32-bit number because codes may be negative: -2 is the
        // success code here.
        const LONG code = static_cast<LONG>(args.Integer(0, INT32_MIN, INT32_MAX));
        kw::ComPtr<IKwData> result = RecordArg(args, 1);
        // 0 stands for the oldest waiting request, so "--request 0" has the same effect as leaving
        // the option out.
        DWORD number = 0;
        if (auto n = args.Option("--request")) number = Util::Convert::StrToDWord(Util::Convert::Utf8ToWS(*n).View());
        WithCalls(ctx, [&] {
          // Prints only when nothing was waiting; for an answered request the output is whatever
          // calls WithCalls recorded.
          if (!kw::CompleteCreateDiscuss(code, result.get(), number)) ctx.Print("no discussion request is waiting");
        });
      });

  RegisterScenarioCommand(
      {"chat-discuss-refuse", "chat-discuss-refuse CODE [TEXT]", 1, 2, {}},
      {"From now on discussion requests are refused at once with CODE and the reason TEXT; chat-discuss-refuse 0 "
       "takes them again.",
       "number any", "", "chat-discuss-refuse 0x80004005"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The range covers both ways of writing a failure code. 0x80004005 is 2147500037, above
        // INT32_MAX, and -2147467259 is the same 32 bits read as signed; the cast turns either
        // into the same HRESULT.
        const HRESULT hr = static_cast<HRESULT>(args.Integer(0, INT32_MIN, UINT32_MAX));
        kw::SetCreateDiscussFailure(hr, args.Has(1) ? args.WideText(1) : std::u16string());
        // The message goes by the sign of the code, so each code that is not a failure, not just
        // 0, is announced as taking requests.
        ctx.Print(FAILED(hr) ? "discussion requests are refused with " + FormatHresult(hr)
                             : std::string("discussion requests are taken"));
      });
  return true;
}();

}  // namespace
}  // namespace host

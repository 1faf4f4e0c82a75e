// Scenario commands for time and server pushes:
//   advance MS                      the clock moves on: due timers fire, then the loop runs until quiet
//   clock                           prints the clock's readings
//   push COMMAND ROUTE HEX...       a server packet for every receiver of the manifest's components
//   test-receiver NAME [--decline]  adds a host-side receiver component to the manifest
//
// The test receiver reads a group push the way the module's receivers do (command 0x2D, the group
// uin from the route's "dwMsgFromUin", the packet with the module's own push layout,
// Include/GroupPushLayout.h) and tells what it read; with --decline it answers E_FAIL ("not mine")
// to everything.
#include <cstdio>
#include <string>
#include <vector>

#include "Include/GroupPushLayout.h"
#include "Scenario.h"
#include "ServerPush.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/CmdCodec.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/services/SysReceiver.h"

namespace host {
namespace {

// What test receivers said during the current delivery, printed after each receiver's answer.
std::vector<std::string>& ReceiverLog() {
  // A function-local static is built on the first call, whichever code makes it.
  // TestReceiver::Answer appends to this one list and the push command prints and empties it.
  // There is no lock, so both sides have to stay on one thread.
  static std::vector<std::string> log;
  return log;
}

// Puts the module's push layout on top of a host object with the codec base. The class adds
// nothing of its own; it gives the combination a name for MakeObject to create.
class GroupPushReader : public CGroupPushReader<kw::HostObject<CCmdCodecBase>> {};

// Pads to at least four digits: 0x2D becomes "0x002D". A larger value is not cut, and the longest
// result, "0x" with eight digits and the closing zero, takes 11 of the 16 characters.
std::string Hex4(DWORD v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", v);
  return text;
}

// Component and push sink in one object: GetSink hands out the object itself. Each push ends in
// Answer, which leaves one line in ReceiverLog for the push command to print under this receiver's
// result.
class TestReceiver : public kw::HostObject<IPlatformComponentEx, IKwSYSReceiver> {
 public:
  TestReceiver(std::string name, bool decline) : name_(std::move(name)), decline_(decline) {}

  // The object takes nothing up on connecting, so there is nothing to give back on disconnecting.
  HRESULT Connect() override { return S_OK; }
  HRESULT Disconnect() override { return S_OK; }
  // The out pointer is set to null before the interface is checked, so a caller that asks for
  // another sink gets E_NOINTERFACE and a null pointer, not a stale one.
  HRESULT GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) override {
    if (!ppSink) return E_POINTER;
    *ppSink = nullptr;
    if (riid != IKwSYSReceiver::iid) return E_NOINTERFACE;
    *ppSink = static_cast<IKwSYSReceiver*>(this);
    // The caller owns the pointer it gets, so it needs a reference of its own.
    AddRef();
    return S_OK;
  }

  // The checks run from general to specific, and the first that fails decides the answer:
  // declining, wrong command, missing arguments, no group in the route, unreadable packet. Another
  // command with a null route is therefore reported as a wrong command, not as E_INVALIDARG.
  HRESULT OnSysDataCome(WORD command, IKwData* routeData, IKwBuffer* packet) override {
    if (decline_) return Answer(E_FAIL, "not mine");
    if (command != kGroupPushCommand) return Answer(E_FAIL, "command " + Hex4(command) + " is not a group push");
    if (!routeData || !packet) return Answer(E_INVALIDARG, "no route data or no packet");
    DWORD groupUin = 0;
    // The uin can only come from the route, because the packet carries the group code instead.
    if (FAILED(routeData->GetDWord(u"dwMsgFromUin", &groupUin))) return Answer(E_FAIL, "the route names no group");
    // A new reader for each push, so no field of an earlier packet can show up in this one.
    auto reader = kw::MakeObject<GroupPushReader>();
    kw::ComPtr<IKwData> record;
    // A reader that could not be made, a failed decode and a decode without a record all end in
    // the same answer.
    if (!reader || FAILED(reader->DecodeBuffer(packet, record.put(), nullptr)) || !record)
      return Answer(E_FAIL, "group " + std::to_string(groupUin) + ": packet dropped (broken or short)");
    return Answer(S_OK, "group " + std::to_string(groupUin) + ": " + kw::DumpKwData(record.get()));
  }

 private:
  // Logs the text and passes the result through, so that each exit of OnSysDataCome is a single
  // return and none can leave without a line in the log.
  HRESULT Answer(HRESULT hr, const std::string& text) {
    ReceiverLog().push_back(name_ + ": " + text);
    return hr;
  }
  std::string name_;
  bool decline_;
};

// Only exactly 1 takes the singular: "0 bytes", "1 byte", "2 bytes".
std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The packet layout the push command's test receiver reads (the group web-to-client push).
constexpr const char* kPushLayout =
    "Packet layout of a group push (command 0x2D), big-endian, as the test receiver reads it:\n"
    "  dwGroupCode 4 bytes, cGroupType 1, dwMsgSeq 4, dwMsgTime 4, dwGroupInfoSeq 4,\n"
    "  cVer 1 (must be 01, else the packet is dropped), dwSendUin 4,\n"
    "  wWebToClientLen 2, wType 2, then the body (bufXml) to the end of the packet.\n"
    "The route record names the group in dwMsgFromUin; null gives the receivers no route.\n";

// Runs during static initialisation and only registers names and handlers. The manifest itself
// changes later, when a scenario runs test-receiver.
const bool registered = [] {
  RegisterScenarioInterface("IKwSYSReceiver", IKwSYSReceiver::iid);

  RegisterScenarioCommand(
      {"advance", "advance MS", 1, 1, {}},
      {"Moves the clock MS milliseconds, firing every timer that falls due on the way, in due-time order, then runs "
       "posted completions and idle callbacks until the loop is quiet.",
       "number", "", "advance 1000"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The range is given to Integer, so the cast to DWORD cannot cut the number.
        const DWORD ms = static_cast<DWORD>(args.Integer(0, 0, UINT32_MAX));
        // Timers come first, because the work they post is then picked up by the loop run below.
        // The number of pending timers is read only in the printed line, after both steps, so it
        // includes timers that loop calls have started.
        const size_t timers = kw::Scheduler::Advance(ms);
        const size_t loop = kw::Scheduler::RunUntilQuiet();
        ctx.Print("advance " + std::to_string(ms) + " ms: " + Plural(timers, "timer call", "timer calls") + ", then " +
                  Plural(loop, "loop call", "loop calls") + "; " +
                  Plural(kw::Scheduler::PendingTimers(), "timer", "timers") + " pending");
      });

  RegisterScenarioCommand(
      {"clock", "clock", 0, 0, {}},
      {"Prints the clock: tick count, UTC time, the server offset and the time zone.", "", "", "clock"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        ctx.Print("clock: tick " + std::to_string(kw::Clock::TickCount()) + " ms, UTC " +
                  std::to_string(kw::Clock::UtcSeconds()) + " s, regulated " +
                  std::to_string(kw::Clock::RegulatedSeconds()) + " s, zone " +
                  std::to_string(kw::Clock::TimeZoneOffset()) + " s");
      });

  RegisterScenarioCommand(
      {"push", "push COMMAND ROUTE|null HEX...", 3, 64, {}},
      {"Delivers a server push: the command number, the route record (or null) and the packet as hexadecimal bytes "
       "(pairs, blanks allowed between them), to every receiver the components handed out, in manifest order.",
       "number record-or-null hex...", "",
       "push 0x2D {dwMsgFromUin:5001} 0001E240 01 00000007 65000000 00000003 01 00002711 0006 000E 3C6D2F3E",
       [] { return std::string(kPushLayout); }},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const WORD command = static_cast<WORD>(args.Integer(0, 0, 0xFFFF));
        kw::ComPtr<IKwData> route;
        // With the word null the pointer stays null and is delivered that way, which shows how
        // receivers cope without a route. The test receiver answers E_INVALIDARG then.
        if (args.Text(1) != "null") route = args.Record(1);
        std::string hex;
        // The command line split the packet at its blanks; they are put back so that the parser
        // sees the bytes grouped as they were typed.
        for (size_t i = 2; i < args.Count(); ++i) hex += args.Text(i) + " ";
        // The help's example comes to 30 bytes: the 26 in front of the body and the four of
        // "<m/>". Its length field 0006 counts the two type bytes and those four, and 000E is type
        // 14.
        std::vector<BYTE> bytes;
        if (!ParseHexBytes(hex, &bytes)) throw ScenarioError("bad packet bytes (pairs of hexadecimal digits): " + hex);
        kw::ComPtr<IKwBuffer> packet;
        if (!Util::Data::CreateKwBuffer(packet.put()) || FAILED(packet->SetData(bytes.data(), DWORD(bytes.size()))))
          throw ScenarioError("no packet buffer");
        const auto receivers = kw::GetComponentSinks(IKwSYSReceiver::iid).size();
        ctx.Print("push " + Hex4(command) + ", " + Plural(bytes.size(), "byte", "bytes") + ", route " +
                  (route ? kw::DumpKwData(route.get()) : std::string("null")) + ": " +
                  Plural(receivers, "receiver", "receivers"));
        // Drops lines left by an earlier delivery. space-push reaches test receivers too but does
        // not print their lines, and without this they would appear under the first receiver of
        // this push.
        ReceiverLog().clear();
        // The callback runs after each receiver's answer. Emptying the log there keeps each line
        // under the receiver that wrote it.
        DeliverServerPush(command, route.get(), packet.get(), [&](const PushDelivery& d) {
          ctx.Print("  receiver " + std::to_string(d.receiver) + " -> " + FormatHresult(d.result));
          for (const auto& line : ReceiverLog()) ctx.Print("    " + line);
          ReceiverLog().clear();
        });
      });

  RegisterScenarioCommand(
      {"test-receiver", "test-receiver NAME [--decline]", 1, 1, {{"--decline", false}}},
      {"Adds a host-side component to the manifest that receives server pushes and prints the group fields it reads; "
       "with --decline it answers every push with E_FAIL (\"not mine\").",
       "any", "", "test-receiver r1 --decline"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const std::string name = args.Text(0);
        const bool decline = args.HasOption("--decline");
        // The component is a factory: each call makes a separate receiver. It captures name and
        // decline by value because it can be called after this command has returned, when its
        // locals are gone.
        kw::AddComponent(
            [name, decline](REFIID riid, void** ppv) {
              auto receiver = kw::MakeObject<TestReceiver>(name, decline);
              if (!receiver) return E_OUTOFMEMORY;
              // QueryInterface gives the caller its own reference. The local one is dropped on
              // return, so after a failed query the receiver is destroyed and nothing leaks.
              return receiver->QueryInterface(riid, ppv);
            },
            {IKwSYSReceiver::iid});
        ctx.Print("manifest: component test-receiver " + name + (decline ? " (declines)" : "") +
                  ", sinks IKwSYSReceiver");
      });
  return true;
}();

}  // namespace
}  // namespace host

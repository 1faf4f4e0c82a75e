// Scenario commands around group space messages:
//   guid-sequence FIRST                   new GUIDs count up from FIRST, so picture names repeat
//   space-window NAME                     a chat window on the group-event point that journals the
//                                         message packs it is given ("chat.groupmsg")
//   space-refresh-listener NAME           a home-page refresh listener that journals each event
//   space-push GROUP FILE [--time T] [--type N]
//                                         a group web-to-client push of the XML file (type 14 unless
//                                         given) to every receiver
//   space-click GROUP TARGET [--link GUID]
//                                         a click on a message link: route "strLinkRouteName" with
//                                         the link kind (the space-message link by default) and the
//                                         record {c_strMsgLinkUrl, c_strMsgGroupUin}
//   space-log TEXT                        the "GroupSpace" log lines so far that contain TEXT
//   space-files                           the files of "UserDataImage:"
//   http-hold URL, http-release URL       downloads of URL stay open until released
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Include/IGroupMiniportalEvt.h"
#include "Include/IGroupSpaceI18NDictMgr.h"
#include "Include/IGroupSpaceMsgMgr.h"
#include "Scenario.h"
#include "ServerPush.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/MsgPack.h"
#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpHold.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/DataRouteCenter.h"
#include "kw/services/SysReceiver.h"

namespace host {
namespace {

// Link kind that space-click puts into "guidLink" when --link is absent. The _guid literal is
// evaluated at compile time, so the value is ready before any initialiser below runs.
constexpr GUID kSpaceMsgLink = "{95991DEA-A1FE-46FE-A3EF-780AF481F613}"_guid;

// Host-side sink on the home-page refresh point. The name given at creation starts each journal
// entry, so several listeners on the same point can be told apart: listener "sidebar" with group
// 5001, type 3 and no data journals "sidebar OnRefreshWebEvt(5001, 3, null)".
class RefreshListener : public kw::HostObject<IGroupMiniportalEvt> {
 public:
  explicit RefreshListener(std::string name) : name_(std::move(name)) {}
  // A null record is accepted input and is journalled as the word null; only a real record goes to
  // DumpKwData. The answer is S_OK either way.
  HRESULT OnRefreshWebEvt(DWORD groupUin, DWORD type, IKwData* data) override {
    kw::JournalAppend("miniportal.refresh", name_ + " OnRefreshWebEvt(" + std::to_string(groupUin) + ", " +
                                                std::to_string(type) + ", " +
                                                (data ? kw::DumpKwData(data) : std::string("null")) + ")");
    return S_OK;
  }

 private:
  std::string name_;
};

// Registers the sink with GUID_NULL and no filter record. A refusal becomes a ScenarioError, which
// leaves the calling command at once; both callers register before they store the object, so a
// refused sink never gets a name in the object table.
void Register(REFIID point, IUnknown* sink) {
  if (FAILED(Core()->RegisterSink(point, GUID_NULL, nullptr, sink))) throw ScenarioError("the core refused the registration");
}

// Binary mode keeps line ends as they are in the file, so the size that space-push checks and
// writes into the packet is the file's own byte count. An empty file gives an empty string: the
// insertion then sets the fail bit of the string stream, but str() still works.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// U8, U16 and U32 append to the packet in big-endian order, each built on the next smaller one.
// U32 of 0x12345678 calls U16 with 0x1234 and 0x5678, and the bytes come out as 12 34 56 78.
void U8(std::vector<BYTE>& p, BYTE v) { p.push_back(v); }
void U16(std::vector<BYTE>& p, WORD v) {
  U8(p, BYTE(v >> 8));
  U8(p, BYTE(v));
}
void U32(std::vector<BYTE>& p, DWORD v) {
  U16(p, WORD(v >> 16));
  U16(p, WORD(v));
}

// Initialising this constant runs the lambda, so the commands are registered without anyone
// calling this file. The language does not fix the order against the initialisers of other source
// files, so nothing in here should count on another file's registrations. Nothing reads the value
// itself.
[[maybe_unused]] const bool registered = [] {
  RegisterScenarioInterface("IGroupSpaceMsgMgr", IGroupSpaceMsgMgr::iid);
  RegisterScenarioInterface("IGroupSpaceI18NDictMgr", IGroupSpaceI18NDictMgr::iid);

  RegisterScenarioCommand({"guid-sequence", "guid-sequence FIRST", 1, 1, {}},
                          {"New GUIDs count up from FIRST, so that picture file names are the same on every run.",
                           "number", "", "guid-sequence 1"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            kw::SetGuidSequence(args.Dword(0));
                            ctx.Print("new GUIDs count up from " + args.Text(0));
                          });

  RegisterScenarioCommand(
      {"space-window", "space-window NAME", 1, 1, {}},
      {"A chat window on the group-event point: it journals each message pack it is given (chat.groupmsg).", "any", "",
       "space-window chat"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        kw::ComPtr<IKwGroupEvent> printer = kw::MakeGroupMsgPrinter(args.Text(0));
        // Registration comes before the object table entry: if the core refuses, the exception
        // skips Set and the name stays unused.
        Register(IKwGroupEvent::iid, printer.get());
        // The interface id goes in with the pointer because the table entry is typed only as
        // IUnknown.
        ctx.Objects().Set(args.Text(0), kw::ComPtr<IUnknown>(printer.get()), IKwGroupEvent::iid);
        ctx.Print("chat window " + args.Text(0) + " listens to group messages");
      });

  RegisterScenarioCommand({"space-refresh-listener", "space-refresh-listener NAME", 1, 1, {}},
                          {"A home-page refresh listener: it journals each refresh event (miniportal.refresh).", "any",
                           "", "space-refresh-listener sidebar"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            auto listener = kw::MakeObject<RefreshListener>(args.Text(0));
                            Register(IGroupMiniportalEvt::iid, listener.get());
                            // Same order as in space-window: the listener gets its name only after
                            // the core has accepted it.
                            ctx.Objects().Set(args.Text(0), kw::ComPtr<IUnknown>(listener.get()),
                                              IGroupMiniportalEvt::iid);
                            ctx.Print("refresh listener " + args.Text(0) + " registered");
                          });

  RegisterScenarioCommand(
      {"space-push", "space-push GROUP FILE [--time T] [--type N]", 2, 2, {{"--time", true}, {"--type", true}}},
      {"A group web-to-client push of the XML file (type 14 unless given) to every receiver.",
       "number any --time=number --type=number", "", "space-push 5001 data/dync-album.xml --type 15 --time 1704000000"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD groupUin = args.Dword(0);
        const std::string xml = ReadFile(ctx.Resolve(args.Text(1)));
        // The default is a fixed time, not the clock's, so the same command builds the same packet
        // on each run.
        const DWORD time = args.Option("--time") ? static_cast<DWORD>(std::stoul(*args.Option("--time"))) : 1700000000;
        const WORD type = args.Option("--type") ? static_cast<WORD>(std::stoul(*args.Option("--type"))) : 14;
        // The length field has 16 bits and counts the two type bytes as well as the XML. 0xFFFD
        // bytes of XML plus 2 give 0xFFFF, the largest value that fits; one byte more would wrap
        // to 0.
        if (xml.size() > 0xFFFD) throw ScenarioError("the XML does not fit one push");
        std::vector<BYTE> p;
        // The packet names the group by its code, while the route record below names it by its
        // uin. The two numbers must not be swapped. From here to the type the order and widths are
        // those of the layout text in ScenarioTimers.cpp, 26 bytes in front of the XML.
        U32(p, Util::Group::GetCodeByUin(groupUin));
        U8(p, 1);
        U32(p, 1);
        U32(p, time);
        U32(p, 1);
        // The version byte. The layout text says that a packet with another value here is dropped.
        U8(p, 1);
        U32(p, 0);
        // Length of type and XML together: 100 bytes of XML are written as 102.
        U16(p, WORD(xml.size() + 2));
        U16(p, type);
        // The XML runs to the end of the packet, with no terminating zero after it.
        p.insert(p.end(), xml.begin(), xml.end());
        kw::ComPtr<IKwBuffer> packet;
        kw::ComPtr<IKwData> route;
        if (!Util::Data::CreateKwBuffer(packet.put()) || !Util::Data::CreateKwData(route.put()))
          throw ScenarioError("no buffer");
        // The cast loses nothing: the size check above limits the packet to 26 + 65533 = 65559
        // bytes.
        packet->SetData(p.data(), DWORD(p.size()));
        // Receivers take the group uin from this key; the test receiver answers E_FAIL when it is
        // not there.
        route->SetDWord(u"dwMsgFromUin", groupUin);
        ctx.Print("push 0x002D type " + std::to_string(type) + " for group " + std::to_string(groupUin) + ", " +
                  std::to_string(xml.size()) + " bytes of XML");
        // Only the numbers and results are printed here. What a test receiver says about the push
        // goes to ReceiverLog, which the push command prints and this one does not.
        DeliverServerPush(0x2D, route.get(), packet.get(), [&](const PushDelivery& d) {
          ctx.Print("  receiver " + std::to_string(d.receiver) + " -> " + FormatHresult(d.result));
        });
      });

  RegisterScenarioCommand(
      {"space-click", "space-click GROUP TARGET [--link GUID]", 2, 2, {{"--link", true}}},
      {"A click on a message link with TARGET: route \"strLinkRouteName\" with the link kind (the space-message link "
       "unless given).",
       "number any --link=guid", "", "space-click 5001 \"http://space.tessel.invalid/a/7?x=1&y=2\""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        GUID link = kSpaceMsgLink;
        // A malformed GUID ends the command here, before any record is made or routed.
        if (auto text = args.Option("--link")) {
          auto parsed = kw::GuidFromString(*text);
          if (!parsed) throw ScenarioError("bad GUID " + *text);
          link = *parsed;
        }
        // Two nested records: info describes the link that was clicked, and data, the one handed
        // to the route, carries the link kind and info under "pIDataInfo".
        kw::ComPtr<IKwData> data;
        kw::ComPtr<IKwData> info;
        if (!Util::Data::CreateKwData(data.put()) || !Util::Data::CreateKwData(info.put()))
          throw ScenarioError("no record");
        info->SetStr(u"c_strMsgLinkUrl", args.WideText(1).c_str());
        // Stored as a DWORD although the key starts with c_str, so a reader has to fetch it as a
        // number.
        info->SetDWord(u"c_strMsgGroupUin", args.Dword(0));
        data->SetGuid(u"guidLink", link);
        data->SetData(u"pIDataInfo", info.get());
        kw::ComPtr<IDataRouteCenter> center;
        Core()->QueryService(IDataRouteCenter::iid, center.put_void());
        // The pointer starts out null and is tested instead of the HRESULT of QueryService, so a
        // service that was not delivered is caught here before the call through it.
        if (!center) throw ScenarioError("no route center");
        // A failing route is printed, not thrown, so a scenario can go on after a click that was
        // turned down.
        ctx.Print("click -> " + FormatHresult(center->RouteData(u"strLinkRouteName", data.get(), nullptr)));
      });

  RegisterScenarioCommand(
      {"space-log", "space-log TEXT", 1, 1, {}},
      {"Prints the \"GroupSpace\" log lines so far that contain TEXT.", "any", "", "space-log \"dict language\""},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The log holds UTF-16 text, so the search text is taken wide and each hit is converted
        // back to UTF-8 for printing. With no hit the command prints nothing.
        const std::u16string text = args.WideText(0);
        for (const kw::LogEntry& e : kw::Logs().FindAll(-1, u"GroupSpace", text))
          ctx.Print("log " + std::to_string(e.level) + ": " + Util::Convert::WSToUtf8(e.text.View()));
      });

  RegisterScenarioCommand({"space-files", "space-files", 0, 0, {}},
                          {"Lists the files of \"UserDataImage:\".", "", "", "space-files"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            kw::ComPtr<IKwFileEnum> files;
                            // A failed listing and a missing enumerator both count as an empty
                            // folder. An enumerator that is there but yields no entry prints no
                            // line at all.
                            if (!FS::EnumDirectory(u"UserDataImage:", files.put()) || !files) {
                              ctx.Print("UserDataImage: is empty");
                              return;
                            }
                            BSTR name = nullptr;
                            BOOL folder = FALSE;
                            // Any result other than S_OK ends the listing, an error just like the
                            // normal end.
                            while (files->Next(&name, &folder) == S_OK) {
                              ctx.Print(std::string("UserDataImage:") + Util::Convert::WSToUtf8(kw::BstrView(name)) +
                                        (folder ? " (folder)" : ""));
                              // The name belongs to this loop once Next has filled it, so it is
                              // freed on each pass. Setting it to null afterwards keeps the next
                              // call from starting with a pointer to freed memory.
                              SysFreeString(name);
                              name = nullptr;
                            }
                          });
  RegisterScenarioCommand({"http-hold", "http-hold URL", 1, 1, {}},
                          {"From now on downloads of URL stay open, unanswered, until http-release URL.", "any", "",
                           "http-hold http://127.0.0.1:8765/p/1"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // The URL goes on exactly as typed, here and in http-release, so both
                            // commands should be given the same spelling.
                            kw::http::HoldingTransport::Install()->Hold(args.Text(0));
                            ctx.Print("downloads of " + args.Text(0) + " stay open until released");
                          });

  RegisterScenarioCommand(
      {"http-release", "http-release URL", 1, 1, {}},
      {"Hands the downloads of URL that http-hold kept open their answers, which come in when the loop runs, and "
       "prints how many there were.",
       "any", "", "http-release http://127.0.0.1:8765/p/1"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // Zero is not an error: it prints "released 0 downloads of" and the URL. The answers still
        // need a run of the loop afterwards, such as the one that advance makes.
        const size_t n = kw::http::HoldingTransport::Install()->Release(args.Text(0));
        ctx.Print("released " + std::to_string(n) + (n == 1 ? " download of " : " downloads of ") + args.Text(0));
      });
  return true;
}();

}  // namespace
}  // namespace host

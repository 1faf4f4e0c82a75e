// Scenario commands for the members of campus groups: the member info service's record, head image,
// card page and album photos, its event listeners, the campus log lines, and a small file's text.
#include <string>

#include "Include/ICampusGroupUserInfoMgr.h"
#include "Scenario.h"
#include "ScenarioLogs.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace host {
namespace {

std::string U8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

kw::ComPtr<ICampusGroupUserInfoMgr> MemberMgr() { return Service<ICampusGroupUserInfoMgr>(); }

// Journals each announcement: "campus.member NAME EVENT(GROUP, UIN, DATA)".
class MemberListener : public kw::HostObject<ICampusGroupUserInfoEvt> {
 public:
  explicit MemberListener(std::string name) : m_name(std::move(name)) {}
  // The four overrides differ just in the event name they hand to Note, so the journal names the
  // announcement that really came in.
  HRESULT OnCampusGroupUserInfoUpdate(DWORD g, DWORD u, IKwData* d) override {
    return Note("OnCampusGroupUserInfoUpdate", g, u, d);
  }
  HRESULT OnCampusGroupUserAlbumUpdate(DWORD g, DWORD u, IKwData* d) override {
    return Note("OnCampusGroupUserAlbumUpdate", g, u, d);
  }
  HRESULT OnCampusGroupUserHeadUpdate(DWORD g, DWORD u, IKwData* d) override {
    return Note("OnCampusGroupUserHeadUpdate", g, u, d);
  }
  HRESULT OnCampusGroupUserCardInfoIEUpdate(DWORD g, DWORD u, IKwData* d) override {
    return Note("OnCampusGroupUserCardInfoIEUpdate", g, u, d);
  }

 private:
  // Does the work for all the announcements: the data is turned into text at once and no reference
  // to it is kept. A listener named "card" told of a new head for member 10004 of group 5002
  // writes "card OnCampusGroupUserHeadUpdate(5002, 10004, " and then the data. It always answers
  // S_OK.
  HRESULT Note(const char* event, DWORD g, DWORD u, IKwData* d) {
    kw::JournalAppend("campus.member", m_name + " " + event + "(" + std::to_string(g) + ", " + std::to_string(u) +
                                           ", " + kw::DumpKwData(d) + ")");
    return S_OK;
  }
  std::string m_name;
};

// The cursor is created on first use, so it exists whenever the reset hook or the campus-log
// command asks for it, whatever order the statics are initialized in. Both work on this one
// object.
LogCursor& CampusLogs() {
  static LogCursor cursor;
  return cursor;
}

// Spells the flag as the callers pass it, so the printed call reads like the C++ call that was
// made.
std::string Forced(BOOL force) { return force ? "TRUE" : "FALSE"; }

// Shared by the head, card and album commands. It tests the path and not hr, so a call that
// succeeds but has no path to give yet prints its result followed by " no path". The caller passes
// the call text ready made, arguments included.
void PrintPath(ScenarioContext& ctx, const std::string& call, HRESULT hr, const CKwBSTR& path) {
  ctx.Print(call + " -> " + FormatHresult(hr) + (path ? " path \"" + U8(path.View()) + "\"" : " no path"));
}

const bool registered = [] {
  // Puts a fresh cursor in place on reset, so the reading position of one scenario doesn't carry
  // over into the next.
  kw::RegisterResetHook([] { CampusLogs() = LogCursor(); });
  RegisterScenarioInterface("ICampusGroupUserInfoMgr", ICampusGroupUserInfoMgr::iid);

  RegisterScenarioCommand({"campus-member-listener", "campus-member-listener NAME", 1, 1, {}},
                          {"Registers a campus member listener NAME that journals each member announcement.", "any", "",
                           "campus-member-listener card"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // The command's own reference ends here; the registration is what
                            // later announcements depend on. Nothing in this file takes a listener
                            // out again.
                            auto listener = kw::MakeObject<MemberListener>(args.Text(0));
                            kw::GetHostCore()->RegisterSink(ICampusGroupUserInfoEvt::iid, GUID_NULL, nullptr,
                                                            listener.get());
                            ctx.Print("campus member listener " + args.Text(0) + " registered");
                          });

  RegisterScenarioCommand({"campus-member", "campus-member GROUP UIN [--force]", 2, 2, {{"--force", false}}},
                          {"Asks the campus member info service for a member's record and prints it.", "number number",
                           "--force asks the server even when the record is still valid.", "campus-member 5002 10004"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            const DWORD group = args.Dword(0), uin = args.Dword(1);
                            const BOOL force = args.HasOption("--force");
                            kw::ComPtr<IKwData> record;
                            const HRESULT hr = MemberMgr()->GetUserInfo(group, uin, record.put(), force);
                            // As the record may be missing even with a success code, the pointer
                            // decides between the dump and "no record".
                            ctx.Print("GetUserInfo(" + std::to_string(group) + ", " + std::to_string(uin) + ", " +
                                      Forced(force) + ") -> " + FormatHresult(hr) + " " +
                                      (record ? kw::DumpKwData(record.get()) : std::string("no record")));
                          });

  RegisterScenarioCommand(
      {"campus-member-head", "campus-member-head GROUP UIN [--force]", 2, 2, {{"--force", false}}},
      {"Asks the campus member info service for a member's head image and prints its path.", "number number",
       "--force downloads the head again.", "campus-member-head 5002 10004"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD group = args.Dword(0), uin = args.Dword(1);
        const BOOL force = args.HasOption("--force");
        CKwBSTR path;
        // The path is received through put() and freed by CKwBSTR when the command ends, on the
        // error path too.
        const HRESULT hr = MemberMgr()->GetUserHead(group, uin, path.put(), force);
        PrintPath(ctx, "GetUserHead(" + std::to_string(group) + ", " + std::to_string(uin) + ", " + Forced(force) + ")",
                  hr, path);
      });

  RegisterScenarioCommand(
      {"campus-member-card", "campus-member-card GROUP UIN [--force]", 2, 2, {{"--force", false}}},
      {"Asks the campus member info service for a member's card page and prints its path.", "number number",
       "--force downloads the page again.", "campus-member-card 5002 10004"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD group = args.Dword(0), uin = args.Dword(1);
        const BOOL force = args.HasOption("--force");
        CKwBSTR path;
        const HRESULT hr = MemberMgr()->GetCardInfoIE(group, uin, path.put(), force);
        PrintPath(ctx,
                  "GetCardInfoIE(" + std::to_string(group) + ", " + std::to_string(uin) + ", " + Forced(force) + ")",
                  hr, path);
      });

  RegisterScenarioCommand(
      {"campus-member-album", "campus-member-album GROUP UIN INDEX [--force]", 3, 3, {{"--force", false}}},
      {"Asks the campus member info service for a member's album photo at INDEX and prints its path.",
       "number number number", "--force downloads the photo again.", "campus-member-album 5002 10004 0"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // INDEX goes to the service as typed, with no check against the number of photos, so a
        // scenario can also ask for a photo that isn't there and see the answer.
        const DWORD group = args.Dword(0), uin = args.Dword(1), index = args.Dword(2);
        const BOOL force = args.HasOption("--force");
        CKwBSTR path;
        const HRESULT hr = MemberMgr()->GetUserAlbumPhoto(group, uin, index, path.put(), force);
        PrintPath(ctx,
                  "GetUserAlbumPhoto(" + std::to_string(group) + ", " + std::to_string(uin) + ", " +
                      std::to_string(index) + ", " + Forced(force) + ")",
                  hr, path);
      });

  RegisterScenarioCommand({"campus-log", "campus-log", 0, 0, {}},
                          {"Prints the campus log lines written since the last campus-log.", "", "", "campus-log"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            // The tag is tested inside the callback, so the cursor itself knows
                            // nothing of the filter; entries with other tags just print nothing.
                            // An entry of level 2 comes out as "log 2: " and its text.
                            CampusLogs().PrintNew(ctx, [&](const kw::LogEntry& e) {
                              if (e.tag == u"campusgroup")
                                ctx.Print("log " + std::to_string(e.level) + ": " + U8(e.text.View()));
                            });
                          });

  RegisterScenarioCommand({"fs-read", "fs-read PATH", 1, 1, {}},
                          {"Prints a small file's text (its first 256 bytes, other than printable ASCII as '.').",
                           "any", "", "fs-read \"UserDataMisc:CampusInfo\\\\UserHeadPic\\\\5002_10004\""},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            constexpr size_t kShown = 256;
                            std::string bytes;
                            // The read limit is 1 << 20 = 1048576 bytes. Failure covers a missing
                            // file as well as one that is too large, hence the wording of the
                            // message. It is printed and not thrown, so a scenario can check that
                            // a file does not exist.
                            if (!kw::ReadFileBytes(args.WideText(0), &bytes, size_t{1} << 20)) {
                              ctx.Print(args.Text(0) + ": no file (or over 1 MiB)");
                              return;
                            }
                            std::string shown;
                            // Works byte by byte: 0x20 to 0x7E stay and the rest, line ends and
                            // tabs included, become '.'. A character of two bytes in UTF-8
                            // therefore shows as two dots. Bytes from 0x80 up fail one of the two
                            // comparisons whether char is signed or not.
                            for (char c : bytes.substr(0, kShown)) shown += (c >= 0x20 && c < 0x7F) ? c : '.';
                            // The dots depend on the whole file's size, not on the shown part: a
                            // file of exactly 256 bytes prints without them, one of 257 bytes
                            // prints 256 characters and " ...".
                            ctx.Print(args.Text(0) + ": \"" + shown + "\"" + (bytes.size() > kShown ? " ..." : ""));
                          });
  return true;
}();

}  // namespace
}  // namespace host

// Scenario commands for the host world: load a world file, and print a group's members as the
// group list service and the group calls give them.
//
//   world-load demo                 resources/world/demo.json
//   world-load data/small.json      a file beside the scenario
//   world-members 5001              the group with uin 5001
//   world-members 100001 --code     the group with code 100001
#include <cstdio>
#include <string>

#include "Scenario.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/World.h"
#include "kw/core/Core.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/plinth/TextConvert.h"

namespace host {
namespace {

std::string Quoted(std::u16string_view text) { return "\"" + Util::Convert::WSToUtf8(text) + "\""; }

// The longest result is four characters and the terminator, so the 8-byte buffer never cuts it
// short: 10 gives 0x0A.
std::string Hex2(BYTE b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

// Only exactly 1 takes the singular, so zero reads "0 members".
std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

kw::ComPtr<IKwGroupListService> GroupListService() { return Service<IKwGroupListService>(); }

// The world file, as World.h reads it.
constexpr const char* kWorldFormat =
    "World file (UTF-8 JSON; an unknown member is refused):\n"
    "  {\"account\": {\"uin\": 10001, \"nick\": \"Me\", \"status\": 10, \"signKey\": \"...\", \"clientKey\": "
    "\"...\"},\n"
    "   \"contacts\": [{\"uin\": 10002, \"nick\": \"Bob\", \"status\": 10}],\n"
    "   \"groups\": [{\"uin\": 5001, \"code\": 100001, \"name\": \"Hikers\", \"memo\": \"\", \"adminMaxNum\": 5,\n"
    "               \"sysHeadIndex\": 0, \"campus\": false, \"msgRecvType\": 1, \"info\": \"{dwLevelFlag:1}\",\n"
    "               \"members\": [{\"uin\": 10001, \"role\": \"owner\", \"nick\": \"Me\", \"card\": \"\",\n"
    "                            \"identity\": 0, \"info\": \"{cCardGender:1}\"}]}],\n"
    "   \"discussions\": [{\"id\": 7001, \"name\": \"Weekend\", \"members\": [10001, 10002], \"msgType\": 1}]}\n"
    "\"info\" holds extra record fields as record text; numbers are unsigned 32-bit (bytes 0-255);\n"
    "\"role\" is owner, admin or member. Status 10 is online, 20 offline, 70 do not disturb.\n";

// The lambda runs during static initialization, which is how both commands get registered; the
// constant has no other use here.
const bool registered = [] {
  RegisterScenarioCommand(
      {"world-load", "world-load NAME|FILE.json", 1, 1, {}},
      {"Loads resources/world/NAME.json (world-load demo) or a file beside the scenario.", "any",
       "The format is described in platform/control/kw/basalt/World.h.", "world-load demo",
       [] { return std::string(kWorldFormat); }},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const std::string& name = args.Text(0);
        // The length must exceed 5 so that a bare ".json" does not count as a file: it falls
        // through to the name check and is refused for its dot. "data/small.json" is a file,
        // "demo" is a name.
        const bool isFile = name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
        // A bare name becomes part of a path under the world folder, so separators and dots are
        // refused; "../x" cannot lead out of that folder.
        if (!isFile && name.find_first_of("/\\.") != std::string::npos)
          throw ScenarioError("a world name is a bare name (or give a .json file): " + name);
        // A file goes through the scenario's own resolving, while "demo" becomes demo.json under
        // the world folder.
        const std::string path = isFile ? ctx.Resolve(name).string() : kw::WorldFolder() + "/" + name + ".json";
        std::string error;
        if (!kw::LoadWorldFile(path, &error)) throw ScenarioError("cannot load the world: " + error);
        // The counts come from the world now current, not from the file text, so the printed line
        // describes what the load left in place.
        const kw::World& w = kw::CurrentWorld();
        ctx.Print("world " + name + ": account " + std::to_string(w.account.uin) + ", " +
                  Plural(w.groups.size(), "group", "groups") + ", " + Plural(w.contacts.size(), "contact", "contacts") +
                  ", " + Plural(w.discussions.size(), "discussion", "discussions"));
      });

  RegisterScenarioCommand(
      {"world-members", "world-members GROUP [--code]", 1, 1, {{"--code", false}}},
      {"Prints a group's code and owner, then each member's role, identity byte and show name.", "number",
       "GROUP is the group number, or its code with --code.", "world-members 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD number = args.Dword(0);
        // The calls below take the uin, so a code is translated first: with the sample world in
        // the help text, 100001 --code becomes 5001.
        const DWORD groupUin = args.HasOption("--code") ? Util::Group::GetUinByCode(number) : number;
        kw::ComPtr<IKwGroupListService> service = GroupListService();
        kw::ComPtr<IKwGroup> group;
        const HRESULT hr = service->GetGroup(groupUin, group.put());
        // A failure code and an empty pointer both end the command with a printed line instead of
        // a ScenarioError, so a refused group becomes part of the transcript.
        if (FAILED(hr) || !group) {
          ctx.Print("GetGroup(" + std::to_string(groupUin) + ") -> " + FormatHresult(hr));
          return;
        }
        kw::ComPtr<IKwData> info;
        group->GetBasicInfo(info.put());
        kw::ComPtr<IKwArray> members;
        group->GetMemberList(members.put());
        // Stays 0 when the group gives no list, which also keeps the loop below from touching the
        // null members pointer.
        long count = 0;
        if (members) members->GetCount(&count);
        // Without an info record the line prints owner 0.
        DWORD owner = 0;
        if (info) info->GetDWord(u"dwGroupOwnerUin", &owner);
        // The code is looked up from the uin even when --code was given, so the line shows the
        // mapping in the other direction too.
        ctx.Print("group " + std::to_string(groupUin) + " code " + std::to_string(Util::Group::GetCodeByUin(groupUin)) +
                  " " + Quoted(Util::Data::GetKwDataStr(info.get(), u"strGroupName")) + ": " +
                  Plural(static_cast<size_t>(count), "member", "members") + ", owner " + std::to_string(owner) +
                  (Util::Group::IsCampusGroup(groupUin) ? ", campus" : ""));
        for (long i = 0; i < count; ++i) {
          kw::ComPtr<IKwData> member;
          // An entry that cannot be read is skipped, so fewer member lines can follow than the
          // header counted.
          if (FAILED(members->GetData(i, member.put())) || !member) continue;
          DWORD uin = 0;
          BYTE identity = 0;
          member->GetDWord(u"dwUin", &uin);
          member->GetByte(u"cGroupMemIdentity", &identity);
          BOOL manager = FALSE, isOwner = FALSE;
          // The role is asked of the group, not read from the member record, which supplies only
          // the uin and the identity byte.
          group->GetMemberRole(uin, &manager, &isOwner);
          // The owner flag is tested first, so a member with both flags set prints as owner.
          const char* role = isOwner ? "owner" : manager ? "admin" : "member";
          ctx.Print("  " + std::to_string(uin) + " " + role + " identity " + Hex2(identity) + " " +
                    Quoted(Util::Group::GetGroupMemShowName(groupUin, uin).View()));
        }
      });
  return true;
}();

}  // namespace
}  // namespace host

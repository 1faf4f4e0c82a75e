// World files: JSON read with jsoncpp in strict mode (no comments, no duplicate keys, nothing after
// the document), then checked member by member so that an error names the field it is about.
#include <json/json.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>

#include "kw/basalt/World.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace {

// World files are small; a larger file is refused before it is read.
constexpr std::streamoff kMaxWorldFileBytes = 4 << 20;

// Thrown by the readers below and caught in ParseWorldJson. It does not derive from
// std::exception, so it needs its own catch clause.
struct ParseError {
  std::string text;
};

// Puts the place before the reason, for example "groups[2].members[0].uin: must be an unsigned
// 32-bit number".
[[noreturn]] void Throw(const std::string& path, const std::string& what) { throw ParseError{path + ": " + what}; }

// Each object is passed through here before its fields are read. That turns a misspelt optional
// name into an error instead of a silent default, and makes sure the lookups by name that follow
// work on an object.
void OnlyMembers(const Json::Value& object, const std::string& path, std::initializer_list<const char*> allowed) {
  if (!object.isObject()) Throw(path, "must be an object");
  for (const auto& name : object.getMemberNames()) {
    bool known = false;
    for (const char* a : allowed) known = known || name == a;
    if (!known) Throw(path, "unknown member \"" + name + "\"");
  }
}

// Looking up an absent name in a const Json::Value yields a null value, so an absent field and an
// explicit null are treated alike: an error when required, otherwise the fallback.
DWORD Uint(const Json::Value& object, const char* name, const std::string& path, bool required, DWORD fallback = 0) {
  const Json::Value& v = object[name];
  if (v.isNull()) {
    if (required) Throw(path, std::string("\"") + name + "\" is missing");
    return fallback;
  }
  // Refuses texts, negative numbers, fractions such as 5.5 and values from 4294967296 up.
  if (!v.isUInt() || (v.isDouble() && !v.isIntegral())) Throw(path + "." + name, "must be an unsigned 32-bit number");
  return v.asUInt();
}

// The field is required here; callers with an optional byte test for null first. 255 passes and
// 256 is refused before the cast could cut it to 0.
BYTE Byte(const Json::Value& object, const char* name, const std::string& path) {
  const DWORD v = Uint(object, name, path, true);
  if (v > 0xFF) Throw(path + "." + name, "must be a number from 0 to 255");
  return static_cast<BYTE>(v);
}

std::u16string Text(const Json::Value& object, const char* name, const std::string& path) {
  const Json::Value& v = object[name];
  if (v.isNull()) return {};
  if (!v.isString()) Throw(path + "." + name, "must be a text");
  return Util::Convert::Utf8ToWS(v.asString()).str();
}

bool Flag(const Json::Value& object, const char* name, const std::string& path) {
  const Json::Value& v = object[name];
  if (v.isNull()) return false;
  if (!v.isBool()) Throw(path + "." + name, "must be true or false");
  return v.asBool();
}

// Gives null when the member has no info, which later means no extra fields. A text that does not
// parse fails the whole file, with the parser's own message after the path.
ComPtr<IKwData> Info(const Json::Value& object, const std::string& path) {
  const Json::Value& v = object["info"];
  if (v.isNull()) return nullptr;
  if (!v.isString()) Throw(path + ".info", "must be a record text");
  auto parsed = ParseKwData(v.asString());
  if (!parsed) Throw(path + ".info", parsed.error);
  return parsed.value;
}

// An absent list comes back as a null value whose size() is 0, so the callers' loops need no test
// of their own. The reference points into root and is valid as long as root is.
const Json::Value& List(const Json::Value& root, const char* name, const std::string& path) {
  const Json::Value& v = root[name];
  // Top-level lists pass an empty path, which would otherwise give ".groups" instead of "groups".
  if (!v.isNull() && !v.isArray()) Throw(path.empty() ? name : path + "." + name, "must be a list");
  return v;
}

std::string At(const std::string& path, Json::ArrayIndex i) { return path + "[" + std::to_string(i) + "]"; }

WorldMember ReadMember(const Json::Value& m, const std::string& path) {
  OnlyMembers(m, path, {"uin", "role", "nick", "card", "identity", "info"});
  WorldMember member;
  member.uin = Uint(m, "uin", path, true);
  // Without a role the default of WorldMember stands; an unknown name is an error and not a plain
  // member.
  if (!m["role"].isNull()) {
    if (!m["role"].isString()) Throw(path + ".role", "must be a text");
    auto role = GroupRoleFromName(m["role"].asString());
    if (!role) Throw(path + ".role", "must be \"owner\", \"admin\" or \"member\"");
    member.role = *role;
  }
  member.nick = Text(m, "nick", path);
  member.card = Text(m, "card", path);
  // Set only when given, because an unset identity makes WorldMember::Identity() derive the byte
  // from the role.
  if (!m["identity"].isNull()) member.identity = Byte(m, "identity", path);
  member.extra = Info(m, path);
  return member;
}

WorldGroup ReadGroup(const Json::Value& g, const std::string& path) {
  OnlyMembers(g, path, {"uin", "code", "name", "memo", "adminMaxNum", "sysHeadIndex", "campus", "msgRecvType", "info",
                       "members"});
  WorldGroup group;
  group.uin = Uint(g, "uin", path, true);
  group.code = Uint(g, "code", path, true);
  group.name = Text(g, "name", path);
  group.memo = Text(g, "memo", path);
  // Left unset when absent, so that the group record has no cAdminMaxNum field instead of a 0.
  if (!g["adminMaxNum"].isNull()) group.adminMaxNum = Byte(g, "adminMaxNum", path);
  group.sysHeadIndex = Uint(g, "sysHeadIndex", path, false);
  group.campus = Flag(g, "campus", path);
  group.msgRecvType = Uint(g, "msgRecvType", path, false, kMsgRecvNotify);
  group.extra = Info(g, path);
  const Json::Value& members = List(g, "members", path);
  group.members.reserve(members.size());  // a large group is held whole: no room left over
  for (Json::ArrayIndex i = 0; i < members.size(); ++i)
    group.members.push_back(ReadMember(members[i], At(path + ".members", i)));
  return group;
}

// Checks the shape and types of the fields. Rules that span entries, such as duplicate uins or a
// second owner, are left to InstallWorld.
World ReadWorld(const Json::Value& root) {
  OnlyMembers(root, "world", {"account", "contacts", "groups", "discussions"});
  World world;
  if (const Json::Value& a = root["account"]; !a.isNull()) {
    OnlyMembers(a, "account", {"uin", "nick", "status", "signKey", "clientKey"});
    world.account.uin = Uint(a, "uin", "account", true);
    world.account.nick = Text(a, "nick", "account");
    world.account.status = Uint(a, "status", "account", false, kStatusOnline);
    world.account.signKey = Text(a, "signKey", "account");
    world.account.clientKey = Text(a, "clientKey", "account");
  }
  const Json::Value& contacts = List(root, "contacts", "");
  for (Json::ArrayIndex i = 0; i < contacts.size(); ++i) {
    const std::string path = At("contacts", i);
    OnlyMembers(contacts[i], path, {"uin", "nick", "status"});
    // Braced initialisers are evaluated from left to right, so with several bad fields the uin is
    // reported first.
    world.contacts.push_back({Uint(contacts[i], "uin", path, true), Text(contacts[i], "nick", path),
                              Uint(contacts[i], "status", path, false, kStatusOnline)});
  }
  const Json::Value& groups = List(root, "groups", "");
  for (Json::ArrayIndex i = 0; i < groups.size(); ++i) world.groups.push_back(ReadGroup(groups[i], At("groups", i)));
  const Json::Value& discussions = List(root, "discussions", "");
  for (Json::ArrayIndex i = 0; i < discussions.size(); ++i) {
    const std::string path = At("discussions", i);
    const Json::Value& d = discussions[i];
    OnlyMembers(d, path, {"id", "name", "members", "msgType"});
    WorldDiscussion discussion;
    discussion.id = Uint(d, "id", path, true);
    discussion.name = Text(d, "name", path);
    const Json::Value& members = List(d, "members", path);
    for (Json::ArrayIndex j = 0; j < members.size(); ++j) {
      if (!members[j].isUInt()) Throw(At(path + ".members", j), "must be an unsigned 32-bit number");
      discussion.members.push_back(members[j].asUInt());
    }
    discussion.msgType = Uint(d, "msgType", path, false, kMsgRecvNotify);
    world.discussions.push_back(std::move(discussion));
  }
  return world;
}

}  // namespace

// Fills *out only on success: ReadWorld builds a complete World first, and an exception on the way
// leaves *out as it was. The result is not installed and has not been through the checks of
// InstallWorld.
bool ParseWorldJson(std::string_view json, World* out, std::string* error) {
  if (!out) {
    if (error) *error = "no world to fill";
    return false;
  }
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  // Must follow strictMode, which writes its own stack limit into the settings. Deeper nesting
  // makes the reader throw, and the std::exception clause below turns that into an error text.
  builder["stackLimit"] = 64;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  try {
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors)) {
      // "* Line 3, Column 7\n  Syntax error: ..." on one line.
      std::string flat;
      // Line breaks become spaces, and the trailing ones are then dropped, so the message fits on
      // one line after a file name.
      for (char c : errors) flat += (c == '\n') ? ' ' : c;
      while (!flat.empty() && flat.back() == ' ') flat.pop_back();
      if (error) *error = flat.empty() ? "not a JSON document" : flat;
      return false;
    }
    *out = ReadWorld(root);
    return true;
  } catch (const ParseError& e) {
    // Already names the field by its path, so no prefix is added, unlike for the library's
    // exceptions below.
    if (error) *error = e.text;
  } catch (const std::exception& e) {
    if (error) *error = std::string("not a JSON document: ") + e.what();
  }
  return false;
}

// Reads, parses and installs in one go; a failure at any step leaves the current World in place.
bool LoadWorldFile(const std::string& nativePath, std::string* error) {
  std::ifstream in(nativePath, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + nativePath;
    return false;
  }
  // The size is taken by seeking to the end, so the limit applies before any content is in memory.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg() gives -1 when it fails, and that is refused here too. The limit is 4 * 1048576 =
  // 4194304 bytes, and a file of exactly that size still passes.
  if (size < 0 || size > kMaxWorldFileBytes) {
    if (error) *error = nativePath + " is too large for a world file";
    return false;
  }
  in.seekg(0);
  std::ostringstream text;
  text << in.rdbuf();
  World world;
  std::string reason;
  // The || runs InstallWorld only after a successful parse, so reason holds the text of the one
  // step that failed.
  if (!ParseWorldJson(text.str(), &world, &reason) || !InstallWorld(std::move(world), &reason)) {
    if (error) *error = nativePath + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace kw

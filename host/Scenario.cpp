/*
 * Parses a scenario's text into checked command lines and runs them in order against a context
 * that holds the module, the named objects and the transcript. Commands, interface names and
 * module observers live in process-wide tables that registration calls fill. Each line goes
 * through the tokenizer, the option and count checks and the argument-kind checks before the first
 * command runs, so a malformed scenario changes nothing. Handlers read their arguments through the
 * same typed readers that the checks used. The first error ends a run, and the clean-up after it
 * happens either way: objects, windows, platform state, then the module.
 */
#include "Scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "HostModule.h"
#include "ServerPush.h"
#include "SetUp.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuWindows.h"

namespace host {
namespace {

// The cast matters: passing tolower a negative char, such as a UTF-8 byte where char is signed, is
// undefined.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A function-local static, built at first use, so that registrations made by static initialisers
// in other files find it ready. The map also lists the commands in name order.
std::map<std::string, ScenarioCommand>& Commands() {
  static std::map<std::string, ScenarioCommand> commands;
  return commands;
}

std::vector<std::string>& Conflicts() {
  static std::vector<std::string> conflicts;
  return conflicts;
}

// Starts with the names known from the beginning; RegisterScenarioInterface adds more or changes
// an entry's IID.
std::vector<std::pair<std::string, IID>>& Interfaces() {
  static std::vector<std::pair<std::string, IID>> list = {
      {"IUnknown", IUnknown::iid},
      {"IClassFactory", IClassFactory::iid},
      {"IDispatch", IDispatch::iid},
      {"IProvideClassInfo", IProvideClassInfo::iid},
      {"IPlatformComponent", IPlatformComponent::iid},
      {"IPlatformComponentEx", IPlatformComponentEx::iid},
  };
  return list;
}

std::vector<ModuleObserver>& ModuleObservers() {
  static std::vector<ModuleObserver> observers;
  return observers;
}

struct ModuleClass {
  const char* name;
  CLSID clsid;
};
// The included rows expand through this macro into name and CLSID pairs, so the table follows the
// object map without a second list. It must be defined before the include.
#define TESSEL_OBJECT_MAP_ROW(Class, clsid) ModuleClass{#Class, clsid},
constexpr ModuleClass kModuleClasses[] = {
#include "Include/ObjectMapRows.h"
};
#undef TESSEL_OBJECT_MAP_ROW

// ---- tokens -----------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits one line into tokens; the text of the line without its comment goes to *code.
std::vector<ScenarioToken> Tokenize(std::string_view line, std::string* code) {
  std::vector<ScenarioToken> tokens;
  size_t i = 0;
  // End of the last token. The echoed text stops there, so trailing blanks and the comment are
  // dropped: "load x  # try" echoes as "load x".
  size_t codeEnd = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    // '#' opens a comment only where a token could start; inside a word, as in a#b, it is an
    // ordinary character.
    if (i >= line.size() || line[i] == '#') break;
    ScenarioToken tok;
    const char c = line[i];
    if (c == '"') {
      tok.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char q = line[i++];
        if (q == '"') {
          closed = true;
          break;
        }
        if (q != '\\') {
          tok.text.push_back(q);
          continue;
        }
        // A backslash as the last character leaves the text open, so it ends in the unterminated
        // error below.
        if (i >= line.size()) break;
        const char e = line[i++];
        switch (e) {
          case '"': tok.text.push_back('"'); break;
          case '\\': tok.text.push_back('\\'); break;
          case 'n': tok.text.push_back('\n'); break;
          case 't': tok.text.push_back('\t'); break;
          case 'r': tok.text.push_back('\r'); break;
          default: throw ScenarioError(std::string("unknown escape \\") + e + " in quoted text");
        }
      }
      if (!closed) throw ScenarioError("unterminated quoted text");
    } else if (c == '{' || c == '[') {
      // A bracketed group is one token; brackets nest and quoted texts inside are skipped whole.
      std::string stack;
      const size_t start = i;
      bool inQuote = false;
      while (i < line.size()) {
        const char g = line[i++];
        if (inQuote) {
          // Skips the character after a backslash, so that \" does not end the quoted text. The
          // pair itself is kept, as the token stays raw.
          if (g == '\\' && i < line.size())
            ++i;
          else if (g == '"')
            inQuote = false;
          continue;
        }
        if (g == '"') {
          inQuote = true;
        } else if (g == '{' || g == '[') {
          // The stack holds the closers still expected, so "{[}" fails at '}' because ']' is due
          // first.
          stack.push_back(g == '{' ? '}' : ']');
        } else if (g == '}' || g == ']') {
          if (stack.empty() || stack.back() != g) throw ScenarioError(std::string("unbalanced '") + g + "'");
          stack.pop_back();
          if (stack.empty()) break;
        }
      }
      if (inQuote) throw ScenarioError("unterminated quoted text");
      if (!stack.empty()) throw ScenarioError(std::string("missing '") + stack.back() + "'");
      // The group keeps its brackets, quotes and escapes for the parser that reads it later,
      // unlike a quoted token, whose escapes are already decoded.
      tok.text = std::string(line.substr(start, i - start));
    } else if (c == '}' || c == ']') {
      throw ScenarioError(std::string("unexpected '") + c + "'");
    } else {
      while (i < line.size() && !IsBlank(line[i])) {
        if (line[i] == '"') throw ScenarioError("a quote inside a word (quote the whole text)");
        tok.text.push_back(line[i++]);
      }
    }
    if (i < line.size() && !IsBlank(line[i]) && line[i] != '#')
      throw ScenarioError("blank expected after '" + tok.text + "'");
    codeEnd = i;
    tokens.push_back(std::move(tok));
  }
  size_t codeStart = 0;
  while (codeStart < codeEnd && IsBlank(line[codeStart])) ++codeStart;
  *code = std::string(line.substr(codeStart, codeEnd - codeStart));
  return tokens;
}

std::string CountText(size_t n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  std::istringstream in{std::string(text)};
  while (in >> word) out.push_back(word);
  return out;
}

// Checks one value against a kind; throws the ScenarioError the argument readers throw.
void CheckKind(const std::string& kind, const ScenarioArgs& args, size_t i, const std::string& what) {
  // Each branch calls the reader a handler would use and drops the result; only the exception
  // matters. That keeps the check and the later read in agreement.
  const std::string& t = args.Text(i);
  auto bad = [&](const std::string& why) { throw ScenarioError(what + ": '" + t + "' " + why); };
  if (kind == "any") return;
  // "number|oldest": the kind, or one of the words after it.
  if (const size_t bar = kind.find('|'); bar != std::string::npos) {
    // For "number|oldest" the bar is at 6 and the one word runs from 7 to 13; "oldest" matches
    // exactly and passes, while other text goes on to the check for "number".
    for (size_t p = bar + 1; p <= kind.size();) {
      const size_t next = std::min(kind.find('|', p), kind.size());
      if (kind.compare(p, next - p, t) == 0 && next - p == t.size()) return;
      p = next + 1;
    }
    CheckKind(kind.substr(0, bar), args, i, what);
    return;
  }
  if (kind == "number") {
    args.Integer(i);
  } else if (kind == "bool") {
    args.Bool(i);
  } else if (kind == "guid") {
    args.Guid(i);
  } else if (kind == "class") {
    args.ClassId(i);
  } else if (kind == "iid") {
    args.InterfaceId(i);
  } else if (kind == "record") {
    args.Record(i);
  } else if (kind == "record-or-null") {
    // The word null is compared exactly, so "NULL" is read as a record.
    if (t != "null") args.Record(i);
  } else if (kind == "hex") {
    std::vector<BYTE> bytes;
    if (!ParseHexBytes(t, &bytes)) bad("is not hexadecimal bytes (whole pairs of digits, such as 2D 0001)");
  } else if (kind == "route") {
    const auto& routes = ScenarioRouteNames();
    if (std::find(routes.begin(), routes.end(), t) == routes.end()) {
      std::string list;
      for (const auto& r : routes) list += (list.empty() ? "" : ", ") + r;
      bad("is not a route name (" + list + "; tessel-host help names)");
    }
  } else if (kind == "chat") {
    args.Choice(i, {"group", "discuss"});
  } else if (kind.rfind("one-of:", 0) == 0) {
    std::vector<std::string> words;
    // Drops the seven characters of "one-of:"; the rest is split at commas, so "one-of:a,b" allows
    // a and b.
    std::string list = kind.substr(7);
    for (size_t p = 0; p <= list.size();) {
      const size_t comma = std::min(list.find(',', p), list.size());
      words.push_back(list.substr(p, comma - p));
      p = comma + 1;
    }
    args.Choice(i, words);
  } else {
    // Reached when a command's help holds a misspelt kind; the message points at the help, not at
    // the argument.
    throw ScenarioError("the help of '" + args.Command() + "' names an unknown argument kind '" + kind + "'");
  }
}

// Reads the kinds text of the help: plain words apply to the positional arguments in order, and
// "--option=kind" applies to that option's value.
void CheckKinds(const ScenarioCommandHelp& help, const ScenarioArgs& args) {
  std::vector<std::string> kinds;
  std::map<std::string, std::string> optionKinds;
  for (const std::string& w : Words(help.kinds)) {
    if (w.rfind("--", 0) == 0) {
      const size_t eq = w.find('=');
      if (eq != std::string::npos) optionKinds[w.substr(0, eq)] = w.substr(eq + 1);
    } else {
      kinds.push_back(w);
    }
  }
  if (!kinds.empty()) {
    std::string& last = kinds.back();
    // "..." on the last kind repeats it: with "any number..." and four arguments, the second to
    // the fourth must be numbers.
    const bool repeats = last.size() > 3 && last.compare(last.size() - 3, 3, "...") == 0;
    if (repeats) last.resize(last.size() - 3);
    for (size_t i = 0; i < args.Count(); ++i) {
      // Arguments beyond the listed kinds are not checked here, only by the handler's own reads.
      if (i >= kinds.size() && !repeats) break;
      CheckKind(kinds[std::min(i, kinds.size() - 1)], args, i, "argument " + std::to_string(i + 1) + " of '" + args.Command() + "'");
    }
  }
  for (const auto& [option, kind] : optionKinds) {
    auto value = args.Option(option);
    if (!value) continue;
    // The option's value is checked as an argument of its own; the readers' errors then name it
    // "argument 1", which is put right.
    ScenarioArgs one(args.Command(), {ScenarioToken{*value, false}}, {}, "");
    try {
      CheckKind(kind, one, 0, "option " + option + " of '" + args.Command() + "'");
    } catch (const ScenarioError& e) {
      std::string text = e.what();
      const std::string prefix = "argument 1 of '" + args.Command() + "'";
      if (text.rfind(prefix, 0) == 0) text = "option " + option + " of '" + args.Command() + "'" + text.substr(prefix.size());
      throw ScenarioError(text);
    }
  }
}

// Expects at least one token; ParseScenario skips lines without tokens.
ScenarioLine ParseLine(std::vector<ScenarioToken> tokens, std::string code, int number) {
  if (tokens.front().quoted) throw ScenarioError("a line starts with a command name");
  const std::string name = tokens.front().text;
  const ScenarioCommand* cmd = FindScenarioCommand(name);
  if (!cmd) {
    std::vector<std::string> names;
    for (const ScenarioCommand* c : ScenarioCommands()) names.push_back(c->name);
    const std::string near = NearestName(name, names);
    throw ScenarioError("unknown command '" + name + "' (" + (near.empty() ? "" : "did you mean '" + near + "'? ") +
                        "tessel-host help lists the commands)");
  }

  std::vector<ScenarioToken> positional;
  std::map<std::string, std::optional<std::string>> options;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const ScenarioToken& t = tokens[i];
    // A quoted text is positional even when it begins with "--", which is the way to pass such a
    // text. Options may stand before, between or after the positional arguments.
    if (t.quoted || t.text.rfind("--", 0) != 0) {
      positional.push_back(t);
      continue;
    }
    std::string optName = t.text;
    std::optional<std::string> inlineValue;
    if (const size_t eq = optName.find('='); eq != std::string::npos) {
      inlineValue = optName.substr(eq + 1);
      optName.resize(eq);
    }
    auto option = std::find_if(cmd->options.begin(), cmd->options.end(),
                             [&](const ScenarioOption& o) { return o.name == optName; });
    if (option == cmd->options.end())
      throw ScenarioError("'" + name + "' has no option " + optName + " (usage: " + cmd->usage + ")");
    if (options.count(optName)) throw ScenarioError("option " + optName + " is given twice");
    if (!option->takesValue) {
      if (inlineValue) throw ScenarioError("option " + optName + " takes no value");
      // A flag is stored without a value; Option later reports it as an empty string, which still
      // differs from an option that was not given.
      options[optName] = std::nullopt;
    } else if (inlineValue) {
      options[optName] = *inlineValue;
    } else {
      if (i + 1 >= tokens.size()) throw ScenarioError("option " + optName + " needs a value");
      // Takes the next token as it is, even one that begins with "--", and moves past it.
      options[optName] = tokens[++i].text;
    }
  }
  if (positional.size() < cmd->minArgs || positional.size() > cmd->maxArgs) {
    std::string want = cmd->minArgs == cmd->maxArgs
                           ? CountText(cmd->minArgs)
                           : std::to_string(cmd->minArgs) + " to " + CountText(cmd->maxArgs);
    throw ScenarioError("'" + name + "' takes " + want + ", got " + std::to_string(positional.size()) +
                        " (usage: " + cmd->usage + ")");
  }
  ScenarioLine out;
  out.number = number;
  // Points into the command map, whose nodes stay in place when more commands are registered.
  out.command = cmd;
  out.args = ScenarioArgs(name, std::move(positional), std::move(options), std::move(code));
  CheckKinds(cmd->help, out.args);
  return out;
}

}  // namespace

// ---- arguments --------------------------------------------------------------------------------

void ScenarioArgs::Bad(size_t i, const std::string& what) const {
  // Does not return. Readers such as Bool and Choice end with this call and rely on it in place of
  // a return value. Indexes are 0-based in code and 1-based in the message.
  throw ScenarioError("argument " + std::to_string(i + 1) + " of '" + command_ + "': " + what);
}

const std::string& ScenarioArgs::Text(size_t i) const {
  if (i >= positional_.size()) Bad(i, "missing");
  return positional_[i].text;
}

std::u16string ScenarioArgs::WideText(size_t i) const {
  return std::u16string(Util::Convert::Utf8ToWS(Text(i)).View());
}

bool ScenarioArgs::IsQuoted(size_t i) const { return i < positional_.size() && positional_[i].quoted; }

GUID ScenarioArgs::Guid(size_t i) const {
  const std::string& t = Text(i);
  // 38 characters are 32 hexadecimal digits, 4 hyphens and 2 braces; another length is refused
  // before the conversion.
  auto g = t.size() == 38 ? kw::GuidFromString(t) : std::nullopt;
  if (!g) Bad(i, "'" + t + "' is not a GUID ({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX})");
  return *g;
}

// Reads an optional sign, then decimal digits or 0x and hexadecimal digits. The magnitude is built
// unsigned and the sign applied at the end, after which the caller's range is checked.
int64_t ScenarioArgs::Integer(size_t i, int64_t min, int64_t max) const {
  const std::string& t = Text(i);
  size_t p = 0;
  bool negative = false;
  if (p < t.size() && (t[p] == '-' || t[p] == '+')) negative = t[p++] == '-';
  int base = 10;
  // Needs a digit after the prefix; "0x" alone stays decimal and fails at the 'x'.
  if (t.size() - p > 2 && t[p] == '0' && (t[p + 1] == 'x' || t[p + 1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (p >= t.size()) Bad(i, "'" + t + "' is not a number");
  uint64_t v = 0;
  for (; p < t.size(); ++p) {
    const char c = t[p];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) Bad(i, "'" + t + "' is not a number");
    // Tested before the multiplication, because a wrapped result could look like a valid smaller
    // number.
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) Bad(i, "'" + t + "' is too large");
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (!negative && v > static_cast<uint64_t>(INT64_MAX)) Bad(i, "'" + t + "' is too large");
  // The negative side reaches one further: 9223372036854775808 is accepted only with a minus sign.
  if (negative && v > static_cast<uint64_t>(INT64_MAX) + 1) Bad(i, "'" + t + "' is too small");
  // Negating as unsigned wraps by definition; negating the smallest int64_t as a signed value
  // would overflow.
  const int64_t value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  if (value < min || value > max)
    Bad(i, "'" + t + "' is out of range [" + std::to_string(min) + ", " + std::to_string(max) + "]");
  return value;
}

BOOL ScenarioArgs::Bool(size_t i) const {
  const std::string t = Lower(Text(i));
  if (t == "true" || t == "1") return TRUE;
  if (t == "false" || t == "0") return FALSE;
  Bad(i, "'" + Text(i) + "' is not TRUE or FALSE");
}

// Returns the position of the word in the list, ignoring letter case, so a handler that uses the
// result depends on the order of the words.
size_t ScenarioArgs::Choice(size_t i, const std::vector<std::string>& words) const {
  const std::string t = Lower(Text(i));
  std::string list;
  for (size_t k = 0; k < words.size(); ++k) {
    if (Lower(words[k]) == t) return k;
    list += (k ? ", " : "") + words[k];
  }
  Bad(i, "'" + Text(i) + "' is not one of " + list);
}

CLSID ScenarioArgs::ClassId(size_t i) const {
  const std::string& t = Text(i);
  // A leading brace decides: such a text must be a full GUID and is not looked up as a name.
  if (!t.empty() && t[0] == '{') return Guid(i);
  if (auto c = FindModuleClass(t)) return *c;
  Bad(i, "'" + t + "' is neither a GUID nor a class of the object map");
}

IID ScenarioArgs::InterfaceId(size_t i) const {
  const std::string& t = Text(i);
  if (!t.empty() && t[0] == '{') return Guid(i);
  if (auto iid = FindScenarioInterface(t)) return *iid;
  Bad(i, "'" + t + "' is neither a GUID nor a known interface name");
}

kw::ComPtr<IKwData> ScenarioArgs::Record(size_t i) const {
  auto parsed = kw::ParseKwData(Text(i));
  if (!parsed) Bad(i, "'" + Text(i) + "' is not a record: " + parsed.error);
  return parsed.value;
}

std::optional<std::string> ScenarioArgs::Option(std::string_view name) const {
  auto it = options_.find(std::string(name));
  if (it == options_.end()) return std::nullopt;
  // nullopt means that the option was not given; a flag without a value comes back as an empty
  // string.
  return it->second.value_or(std::string());
}

// ---- objects ----------------------------------------------------------------------------------

void ScenarioObjects::Set(const std::string& name, kw::ComPtr<IUnknown> object, const IID& iid) {
  // Replacing an object keeps its place in the release order. The old reference is dropped on
  // return, once the slot is consistent again.
  if (auto it = byName_.find(name); it != byName_.end()) {
    // The old object goes after the slot holds the new one, in case its release calls back.
    kw::ComPtr<IUnknown> old = std::move(it->second->object);
    it->second->object = std::move(object);
    it->second->iid = iid;
    return;
  }
  // A name is never both held and noted as not made: this clears the note, and NoteNotMade ignores
  // names that are held.
  notMade_.erase(name);
  held_.push_back(Held{name, std::move(object), iid});
  byName_.emplace(name, std::prev(held_.end()));
}

void ScenarioObjects::NoteNotMade(const std::string& name, std::string why) {
  // When a command fails for a name already in use, the earlier object stays held and no reason is
  // recorded.
  if (!byName_.count(name)) notMade_[name] = std::move(why);
}

std::string ScenarioObjects::MissingText(const std::string& name) const {
  auto it = notMade_.find(name);
  if (it != notMade_.end()) return "no object named '" + name + "': " + it->second + ", so it holds nothing";
  return "no object named '" + name + "'";
}

IUnknown* ScenarioObjects::Raw(const std::string& name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) throw ScenarioError(MissingText(name));
  return it->second->object.get();
}

bool ScenarioObjects::Contains(const std::string& name) const { return byName_.count(name) != 0; }

bool ScenarioObjects::Release(const std::string& name) {
  auto it = byName_.find(name);
  if (it == byName_.end()) return false;
  // Out of the list before the release runs, in case the object calls back into the host.
  kw::ComPtr<IUnknown> object = std::move(it->second->object);
  // ReleaseAll passes the name stored in this very entry, so name must not be read after this
  // erase.
  held_.erase(it->second);
  byName_.erase(it);
  object.reset();
  return true;
}

// Releases the newest first and looks at the list afresh each time, so it copes with a release
// that changes the list.
void ScenarioObjects::ReleaseAll() {
  while (!held_.empty()) Release(held_.back().name);
}

std::vector<std::string> ScenarioObjects::Names() const {
  std::vector<std::string> out;
  for (const auto& h : held_) out.push_back(h.name);
  return out;
}

// ---- context ----------------------------------------------------------------------------------

void ScenarioContext::Print(std::string_view text) {
  // The private root is a new temporary folder in every run, so transcripts call it "<root>".
  std::string line(text);
  // An empty root would match at each position, so the replacement is skipped then.
  const std::string& root = kw::FileRoot();
  for (size_t at = root.empty() ? std::string::npos : line.find(root); at != std::string::npos; at = line.find(root, at))
    line.replace(at, root.size(), "<root>");
  // Marks where this text starts, so the echo gets just the new part, with the newline added if
  // the text had none.
  const size_t from = transcript_.size();
  transcript_ += line;
  if (line.empty() || line.back() != '\n') transcript_ += '\n';
  if (echo_) echo_(std::string_view(transcript_).substr(from));
}

std::filesystem::path ScenarioContext::Resolve(std::string_view path) const {
  std::filesystem::path p{std::string(path)};
  // Relative paths count from the scenario's folder, not from the process's current one.
  return p.is_absolute() ? p : folder_ / p;
}

ScenarioContext::ScenarioContext(std::filesystem::path folder, std::string defaultModulePath)
    : folder_(std::move(folder)), defaultModulePath_(std::move(defaultModulePath)) {}

// Objects are released before the module unloads, because their Release code lives in it. After a
// normal run both steps find nothing left to do.
ScenarioContext::~ScenarioContext() {
  objects_.ReleaseAll();
  UnloadModule();
}

HostModule& ScenarioContext::Module() {
  HostModule* m = LoadedModule();
  if (!m) throw ScenarioError("no module is loaded (use 'load' first)");
  return *m;
}

HostModule* ScenarioContext::LoadedModule() { return module_ && module_->IsLoaded() ? module_.get() : nullptr; }

// Has three outcomes: false with a reason when the load fails, true with *attached FALSE when
// DllMain refuses, and true with *attached TRUE when the module is kept. Calling it with a module
// already loaded throws.
bool ScenarioContext::LoadModule(const std::string& path, BOOL* attached, std::string* error) {
  if (LoadedModule()) throw ScenarioError("a module is already loaded");
  auto module = std::make_unique<HostModule>();
  if (!module->Load(path, error)) return false;
  *attached = module->Attach();
  if (!*attached) return true;
  module_ = std::move(module);
  // Observers hear of the module only after it is attached and stored.
  for (auto& observer : ModuleObservers()) observer(module_.get());
  return true;
}

void ScenarioContext::UnloadModule() {
  if (!LoadedModule()) return;
  // Observers get null while the module is still loaded, so they can let go of what they took from
  // it before its code disappears.
  for (auto& observer : ModuleObservers()) observer(nullptr);
  module_->Unload();
  module_.reset();
}

bool RegisterModuleObserver(ModuleObserver observer) {
  ModuleObservers().push_back(std::move(observer));
  return true;
}

// ---- registries -------------------------------------------------------------------------------

bool RegisterScenarioCommand(ScenarioCommandSyntax syntax, ScenarioCommandHelp help, ScenarioHandler run) {
  // The first registration of a name wins. A duplicate is only recorded, since an exception thrown
  // during static initialisation would end the program.
  auto& commands = Commands();
  if (commands.count(syntax.name)) {
    Conflicts().push_back(syntax.name);
    return false;
  }
  // Copied first, because syntax is moved from in the next statement.
  std::string name = syntax.name;
  commands.emplace(std::move(name), ScenarioCommand{std::move(syntax), std::move(help), std::move(run)});
  return true;
}

const ScenarioCommand* FindScenarioCommand(std::string_view name) {
  auto it = Commands().find(std::string(name));
  return it == Commands().end() ? nullptr : &it->second;
}

std::vector<const ScenarioCommand*> ScenarioCommands() {
  std::vector<const ScenarioCommand*> out;
  for (const auto& [name, cmd] : Commands()) out.push_back(&cmd);
  return out;
}

const std::vector<std::string>& ScenarioCommandConflicts() { return Conflicts(); }

// Accepts the same spellings that CheckKind understands, so a new kind has to be added in both
// places.
bool IsScenarioArgKind(std::string_view kind) {
  if (kind.size() > 3 && kind.substr(kind.size() - 3) == "...") kind.remove_suffix(3);
  static const std::vector<std::string_view> kinds = {"any",    "number",         "bool", "guid",  "class", "iid",
                                                      "record", "record-or-null", "hex",  "route", "chat"};
  // "KIND|WORD|...": a kind, or one of the words.
  if (const size_t bar = kind.find('|'); bar != std::string::npos)
    return bar + 1 < kind.size() && kind.back() != '|' && IsScenarioArgKind(kind.substr(0, bar));
  // A "one-of:" with nothing after it is refused, as it would offer no word.
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end() ||
         (kind.rfind("one-of:", 0) == 0 && kind.size() > 7);
}

const std::vector<std::string>& ScenarioRouteNames() {
  // The client's message routes, and the route a clicked link is handed on.
  static const std::vector<std::string> routes = {"buddy", "group", "discuss", "system", "mobile", "strLinkRouteName"};
  return routes;
}

std::vector<std::string> ModuleClassNames() {
  std::vector<std::string> out;
  for (const auto& c : kModuleClasses) out.push_back(c.name);
  return out;
}

std::vector<std::string> ScenarioInterfaceNames() {
  std::vector<std::string> out;
  for (const auto& [n, id] : Interfaces()) out.push_back(n);
  return out;
}

bool RegisterScenarioInterface(std::string name, const IID& iid) {
  // Registering a known name again replaces its IID and adds no second entry.
  for (auto& [n, id] : Interfaces()) {
    if (n == name) {
      id = iid;
      return true;
    }
  }
  Interfaces().emplace_back(std::move(name), iid);
  return true;
}

std::optional<IID> FindScenarioInterface(std::string_view name) {
  for (const auto& [n, id] : Interfaces())
    if (n == name) return id;
  return std::nullopt;
}

// Gives the first registered name with this IID, or the GUID text, so the transcript shows
// something in either case.
std::string DescribeInterface(const IID& iid) {
  for (const auto& [n, id] : Interfaces())
    if (id == iid) return n;
  return kw::GuidToString(iid);
}

std::optional<CLSID> FindModuleClass(std::string_view name) {
  for (const auto& c : kModuleClasses)
    if (name == c.name) return c.clsid;
  return std::nullopt;
}

std::string DescribeClass(const CLSID& clsid) {
  for (const auto& c : kModuleClasses)
    if (c.clsid == clsid) return c.name;
  return kw::GuidToString(clsid);
}

// Prints eight hexadecimal digits and, for a listed code, its name: "0x80004002 E_NOINTERFACE".
// Other codes print as digits alone.
std::string FormatHresult(HRESULT hr) {
  struct Known {
    HRESULT hr;
    const char* name;
  };
  static const Known known[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {E_POINTER, "E_POINTER"},
      {E_ABORT, "E_ABORT"},
      {E_FAIL, "E_FAIL"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {E_ACCESSDENIED, "E_ACCESSDENIED"},
      {E_HANDLE, "E_HANDLE"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
      {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
      {TYPE_E_LIBNOTREGISTERED, "TYPE_E_LIBNOTREGISTERED"},
      {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
      {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)"},
      {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)"},
      {HRESULT_FROM_WIN32(13), "HRESULT_FROM_WIN32(ERROR_INVALID_DATA)"},
      {HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS), "HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)"},
      {HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND)"},
      {HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND)"},
      {HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND)"},
  };
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(hr));
  for (const auto& k : known)
    if (k.hr == hr) return std::string(hex) + " " + k.name;
  return hex;
}

// ---- parsing and running --------------------------------------------------------------------

std::vector<ScenarioLine> ParseScenario(std::string_view text, std::string_view fileName) {
  std::vector<ScenarioLine> lines;
  int number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    // Blank and comment lines count too, so the number in an error is the line's place in the
    // file.
    ++number;
    pos = end + 1;
    try {
      std::string code;
      std::vector<ScenarioToken> tokens = Tokenize(raw, &code);
      if (!tokens.empty()) lines.push_back(ParseLine(std::move(tokens), std::move(code), number));
    } catch (const ScenarioError& e) {
      // The one place where file and line are put before a parse error; the functions below it
      // throw the bare reason.
      throw ScenarioError(std::string(fileName) + ":" + std::to_string(number) + ": " + e.what());
    }
    if (end == text.size()) break;
  }
  return lines;
}

ScenarioResult RunScenarioText(std::string_view text, std::string_view fileName, const std::filesystem::path& folder,
                               const std::string& defaultModulePath, const TranscriptEcho& echo) {
  ScenarioResult result;
  std::vector<ScenarioLine> lines;
  // The whole text is parsed before the platform is reset, so a mistake in the last line keeps the
  // first command from running.
  try {
    lines = ParseScenario(text, fileName);
  } catch (const ScenarioError& e) {
    result.error = e.what();
    return result;
  }

  if (lines.empty()) {
    result.error = std::string(fileName) + ": the scenario holds no command (one command per line; tessel-host help "
                                           "lists them)";
    return result;
  }

  // Starts from a fresh platform, so state left by an earlier run in this process does not reach
  // the scenario.
  kw::ResetPlatform();
  ScenarioContext ctx(folder, defaultModulePath);
  ctx.SetEcho(echo);
  // Counts the journal lines already printed, so that each command is followed by just the lines
  // it added.
  size_t journalSeen = 0;
  auto printJournal = [&] {
    const auto& journal = kw::JournalLines();
    if (journal.size() < journalSeen) journalSeen = 0;  // the journal was reset
    for (; journalSeen < journal.size(); ++journalSeen) ctx.Print("journal: " + journal[journalSeen]);
  };

  result.ran = true;
  for (const ScenarioLine& line : lines) {
    ctx.SetLine(line.number);
    // The command is echoed before it runs, so its output and its journal lines follow it in the
    // transcript.
    ctx.Print("> " + line.args.Line());
    try {
      line.command->run(ctx, line.args);
    } catch (const std::exception& e) {
      // Catches more than ScenarioError, so other standard exceptions also become a located
      // message. The break skips printJournal for this line but not the clean-up below.
      result.ran = false;
      result.error = std::string(fileName) + ":" + std::to_string(line.number) + ": " + e.what();
      break;
    }
    printJournal();
  }
  // Objects go first, then what the platform holds, then the module.
  ctx.Objects().ReleaseAll();
  // The client closing: the windows still open are destroyed while the module that made them is
  // loaded, so that none outlives its scenario (a later run in this process would find it).
  for (const auto& frame : kw::vu::OpenFrames()) frame->Destroy();
  kw::ResetPlatform();
  ctx.UnloadModule();
  // Taken after the clean-up, so text printed through the context during the releases is still
  // included.
  result.transcript = std::move(ctx.Transcript());
  return result;
}

ScenarioResult RunScenarioFile(const std::filesystem::path& file, const std::string& defaultModulePath,
                               const TranscriptEcho& echo) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ScenarioResult r;
    r.error = "cannot read " + file.string();
    return r;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const std::string content = text.str();
  // A scenario is text: other control bytes would go to the terminal raw in the transcript.
  for (size_t at = 0; at < content.size(); ++at) {
    // Bytes of 0x80 and above pass, so UTF-8 text is accepted; tab, carriage return and newline
    // are the only control bytes allowed. Without the cast, a signed char would make those high
    // bytes compare below 0x20.
    const unsigned char c = static_cast<unsigned char>(content[at]);
    if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", c);
      ScenarioResult r;
      r.error = file.string() + " is not a text file (byte " + byte + " at offset " + std::to_string(at) +
                "); a scenario is a text file of commands";
      return r;
    }
  }
  // The file's own folder becomes the base for relative paths in its commands, while messages
  // carry only the file name and so do not vary with its location.
  return RunScenarioText(content, file.filename().string(), file.parent_path(), defaultModulePath, echo);
}

}  // namespace host

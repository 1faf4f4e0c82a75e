// Scenarios: line-based scripts that tessel-host plays against the loaded module, producing a
// transcript. One command per line, arguments separated by blanks; "#" starts a comment where a
// token would start. A token is a bare word, a "double-quoted text" (escapes \" \\ \n \t \r), or a
// bracketed group {...} / [...] taken whole (GUIDs, records), which may hold quoted texts and
// blanks. A token that begins with "--" is an option; an option declared with a value takes the
// next token as its value.
//
// Commands register themselves from any file of the host library, each declared whole in its
// registration: name, usage, argument counts and options; what `tessel-host help` tells about it,
// with the kinds its arguments are checked against (ScenarioCommandHelp below); and its handler:
//
//   namespace {
//   const bool registered = host::RegisterScenarioCommand(
//       {"advance", "advance MS", 1, 1, {}},
//       {"Moves the clock MS milliseconds.", "number", "", "advance 1000"},
//       [](host::ScenarioContext& ctx, const host::ScenarioArgs& args) { ... });
//   }
//
// A handler reports a problem that stops the scenario by throwing ScenarioError; results of the
// module (failure codes included) are printed, not thrown. After each command the runner prints
// the journal lines the command added, each as "journal: <line>".
#pragma once

#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/com/Guid.h"
#include "kw/core/Core.h"

#include "kw/plinth/KwData.h"

struct IKwCore;

namespace host {

class HostModule;

// Stops the scenario; the runner adds the file and line.
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScenarioToken {
  std::string text;  // quotes removed, escapes applied
  bool quoted = false;
};

class ScenarioArgs {
 public:
  ScenarioArgs() = default;
  ScenarioArgs(std::string command, std::vector<ScenarioToken> positional,
               std::map<std::string, std::optional<std::string>> options, std::string line)
      : command_(std::move(command)), positional_(std::move(positional)), options_(std::move(options)),
        line_(std::move(line)) {}

  const std::string& Command() const { return command_; }
  size_t Count() const { return positional_.size(); }
  bool Has(size_t i) const { return i < positional_.size(); }

  // Positional argument i as written (quotes removed). Missing: ScenarioError.
  const std::string& Text(size_t i) const;
  std::u16string WideText(size_t i) const;
  bool IsQuoted(size_t i) const;
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces required).
  GUID Guid(size_t i) const;
  // Decimal or 0x-hexadecimal, optional sign, within [min, max].
  int64_t Integer(size_t i, int64_t min = INT64_MIN, int64_t max = INT64_MAX) const;
  DWORD Dword(size_t i) const { return static_cast<DWORD>(Integer(i, INT32_MIN, UINT32_MAX)); }
  // TRUE/FALSE (any case), 1/0.
  BOOL Bool(size_t i) const;
  // One of the given words (any case); returns its index.
  size_t Choice(size_t i, const std::vector<std::string>& words) const;
  // A CLSID: GUID text, or the name of an object-map class.
  CLSID ClassId(size_t i) const;
  // An IID: GUID text, or an interface name registered with RegisterScenarioInterface.
  IID InterfaceId(size_t i) const;
  // A record in its canonical text form: {dwGroupUin:5, strText:"x"}.
  kw::ComPtr<IKwData> Record(size_t i) const;

  bool HasOption(std::string_view name) const { return options_.count(std::string(name)) != 0; }
  // The option's value; nullopt when the option is absent.
  std::optional<std::string> Option(std::string_view name) const;

  // The command line as written (without a trailing comment).
  const std::string& Line() const { return line_; }

 private:
  [[noreturn]] void Bad(size_t i, const std::string& what) const;
  std::string command_;
  std::vector<ScenarioToken> positional_;
  std::map<std::string, std::optional<std::string>> options_;
  std::string line_;
};

// Objects a scenario holds by name (each held as the interface it was asked for).
class ScenarioObjects {
 public:
  // Replaces (and releases) an object already held under the name.
  void Set(const std::string& name, kw::ComPtr<IUnknown> object, const IID& iid);
  // The object queried for I; ScenarioError when the name is unknown or it does not answer I.
  template <class I>
  kw::ComPtr<I> Get(const std::string& name) const {
    kw::ComPtr<I> p;
    const HRESULT hr = Raw(name)->QueryInterface(I::iid, p.put_void());
    if (FAILED(hr) || !p) throw ScenarioError("object '" + name + "' does not answer the interface asked for");
    return p;
  }
  // The pointer as held (the interface it was asked for), no reference added.
  IUnknown* Raw(const std::string& name) const;
  bool Contains(const std::string& name) const;
  // Tells that a command meant to make the object `name` and did not (`why`: "'factory' failed on
  // line 3 (0x80040111 ...)"), so that a later use of the name says so.
  void NoteNotMade(const std::string& name, std::string why);
  // "no object named 'x'", with why it was not made when that is known.
  std::string MissingText(const std::string& name) const;
  // Releases one object; false when the name is unknown.
  bool Release(const std::string& name);
  // Releases everything, last held first.
  void ReleaseAll();
  std::vector<std::string> Names() const;

 private:
  struct Held {
    std::string name;
    kw::ComPtr<IUnknown> object;
    IID iid;
  };
  std::list<Held> held_;  // in the order first held
  std::unordered_map<std::string, std::list<Held>::iterator> byName_;
  std::unordered_map<std::string, std::string> notMade_;
};

class ScenarioContext {
 public:
  ScenarioContext(std::filesystem::path folder, std::string defaultModulePath);
  ~ScenarioContext();
  ScenarioContext(const ScenarioContext&) = delete;
  ScenarioContext& operator=(const ScenarioContext&) = delete;

  // Appends one or more lines to the transcript (a trailing newline is added when missing).
  void Print(std::string_view text);
  // A path named in the scenario, relative to the scenario file's folder.
  std::filesystem::path Resolve(std::string_view path) const;
  // The loaded module; ScenarioError when none is loaded.
  HostModule& Module();
  HostModule* LoadedModule();
  ScenarioObjects& Objects() { return objects_; }
  int Line() const { return line_; }
  // The module file loaded when `load` names none.
  const std::string& DefaultModulePath() const { return defaultModulePath_; }
  void SetDefaultModulePath(std::string path) { defaultModulePath_ = std::move(path); }

  // Loads the module and calls DllMain(process attach); the module observers hear of it. False
  // with a reason when the file cannot be loaded; *attached tells whether DllMain accepted.
  bool LoadModule(const std::string& path, BOOL* attached, std::string* error);
  // Tells the module observers, then calls DllMain(process detach) and unloads.
  void UnloadModule();

  // For the runner.
  void SetLine(int line) { line_ = line; }
  std::string& Transcript() { return transcript_; }
  // Called with each piece of transcript as soon as it is printed.
  void SetEcho(std::function<void(std::string_view)> echo) { echo_ = std::move(echo); }

 private:
  std::filesystem::path folder_;
  std::string defaultModulePath_;
  std::unique_ptr<HostModule> module_;
  ScenarioObjects objects_;
  std::string transcript_;
  std::function<void(std::string_view)> echo_;
  int line_ = 0;
};

// Told after a module is loaded and attached (with it) and before it is unloaded (with null), so
// that other parts of the host can wire the module in (for example as the core's class provider).
using ModuleObserver = std::function<void(HostModule* loaded)>;
bool RegisterModuleObserver(ModuleObserver observer);

struct ScenarioOption {
  std::string name;  // "--appid-script"
  bool takesValue = false;
};

// What `tessel-host help` tells about a command, and the kinds its arguments are checked against
// when the file is read (before anything runs). Every command has a summary, and every argument and
// option value of a command has a kind (a host test checks both).
//
// `kinds` holds one kind per positional argument, blank-separated; "..." after the last kind repeats
// it. "--NAME=KIND" gives an option's value a kind. Kinds: any, number, bool, guid, class, iid,
// record, record-or-null, hex (pairs of hex digits), route (a known route name), chat (group or
// discuss), one-of:A,B,...; KIND|WORD|... takes the kind or one of the words (number|oldest).
struct ScenarioCommandHelp {
  std::string summary;  // one line
  std::string kinds;    // "any class iid", "number record-or-null hex..."
  std::string details;  // more lines: options, what is printed
  std::string example;  // a scenario line
  // What `help COMMAND` adds after the example (a format, a list kept elsewhere), made when asked.
  std::function<std::string()> more = {};
};

// What the parser checks a line against, beside the kinds.
struct ScenarioCommandSyntax {
  std::string name;
  std::string usage;  // "factory NAME CLASS [IID]", shown in errors and in `tessel-host help`
  size_t minArgs = 0;
  size_t maxArgs = 0;
  std::vector<ScenarioOption> options;
};

using ScenarioHandler = std::function<void(ScenarioContext&, const ScenarioArgs&)>;

struct ScenarioCommand : ScenarioCommandSyntax {
  ScenarioCommandHelp help;
  ScenarioHandler run;
};

// Whether a word of ScenarioCommandHelp::kinds (without its "--NAME=") is a kind the parser knows.
bool IsScenarioArgKind(std::string_view kind);

// The route names data can be routed on (`chat-route`).
const std::vector<std::string>& ScenarioRouteNames();
// The object-map classes, in map order.
std::vector<std::string> ModuleClassNames();
// Every interface name commands accept, in registration order.
std::vector<std::string> ScenarioInterfaceNames();

// From the next scenario on, downloads go over the network (libcurl) instead of to the fixture
// folder; a scenario's own `dl-fixtures` or `dl-http` still chooses for itself.
void SetRealHttpDefault(bool real);

// The texts of `tessel-host help`, `help names` and `help COMMAND` (nullopt: no such command).
std::string ScenarioHelpOverview();
std::string ScenarioHelpNames();
std::optional<std::string> ScenarioHelpFor(std::string_view name);
// Words as the help lists them: lines of at most `width`, each indented by two blanks.
std::string HelpWordList(const std::vector<std::string>& words, size_t width);
// The group tool bar document's format, for the help of the commands that set or read it.
std::string ToolbarDocumentHelp();

// Registers a command, declared whole: its syntax, its help with the kinds of its arguments, and
// its handler. Returns true so that it can initialise a static. A second command with the same
// name is a programming error and is reported by ScenarioCommandConflicts().
bool RegisterScenarioCommand(ScenarioCommandSyntax syntax, ScenarioCommandHelp help, ScenarioHandler run);
const ScenarioCommand* FindScenarioCommand(std::string_view name);
std::vector<const ScenarioCommand*> ScenarioCommands();  // sorted by name
const std::vector<std::string>& ScenarioCommandConflicts();

// Interface names that commands accept in place of an IID.
bool RegisterScenarioInterface(std::string name, const IID& iid);
std::optional<IID> FindScenarioInterface(std::string_view name);
// The registered name of an IID, else its registry text.
std::string DescribeInterface(const IID& iid);

// Object-map classes by name, and the name of a CLSID (else its registry text).
std::optional<CLSID> FindModuleClass(std::string_view name);
std::string DescribeClass(const CLSID& clsid);

// "0x80040111 CLASS_E_CLASSNOTAVAILABLE"; unknown codes print their hexadecimal only.
std::string FormatHresult(HRESULT hr);

// ---- parsing and running --------------------------------------------------------------------

struct ScenarioLine {
  int number = 0;
  const ScenarioCommand* command = nullptr;
  ScenarioArgs args;
};

// Parses a whole scenario. A bad line throws ScenarioError "NAME:LINE: message".
std::vector<ScenarioLine> ParseScenario(std::string_view text, std::string_view fileName);

struct ScenarioResult {
  bool ran = false;        // false: the scenario could not run (see error)
  std::string transcript;  // what was printed, also up to a failure
  std::string error;       // "NAME:LINE: message"
};

// Called with the transcript as it is made, a line or a few at a time.
using TranscriptEcho = std::function<void(std::string_view)>;

// Plays a scenario text; paths in it are relative to folder.
ScenarioResult RunScenarioText(std::string_view text, std::string_view fileName, const std::filesystem::path& folder,
                               const std::string& defaultModulePath, const TranscriptEcho& echo = {});
ScenarioResult RunScenarioFile(const std::filesystem::path& file, const std::string& defaultModulePath,
                               const TranscriptEcho& echo = {});

// The platform core of the running scenario; ScenarioError when it is switched off.
kw::ComPtr<IKwCore> Core();

// The core's service I; ScenarioError when the core is switched off or answers no such service.
template <class I>
kw::ComPtr<I> Service() {
  kw::ComPtr<I> service;
  const HRESULT hr = Core()->QueryService(I::iid, service.put_void());
  if (FAILED(hr) || !service)
    throw ScenarioError("QueryService(" + DescribeInterface(I::iid) + ") -> " + FormatHresult(hr) +
                        (hr == E_NOINTERFACE
                             ? ": no service is mapped for " + DescribeInterface(I::iid) +
                                   " (map one first with core-map-service " + DescribeInterface(I::iid) + " CLASS)"
                             : std::string()));
  return service;
}

}  // namespace host

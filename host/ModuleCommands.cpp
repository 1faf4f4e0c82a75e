// Scenario commands that drive the module through its entry points: loading, class factories,
// instances, the module lock, registration and the registry hive.
#include <fstream>
#include <sstream>

#include "HostModule.h"
#include "Scenario.h"
#include "kw/com/Registry.h"
#include "kw/com/Resources.h"

namespace host {
namespace {

// The resource id under which RunRegistration injects the script file; it has to equal the id the
// module asks for when it registers.
constexpr UINT kAppIdScriptId = 101;

// Takes a name relative to the scenario, through Resolve, and returns the bytes unchanged: binary
// mode leaves line ends alone. A file that cannot be opened stops the scenario.
std::string ReadFile(ScenarioContext& ctx, const std::string& name) {
  const auto path = ctx.Resolve(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The search resumes after the inserted text, so a replacement that contains the searched text
// does not loop: "a" to "aa" turns "aba" into "aabaa". An empty search text would match everywhere
// and is ignored.
void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t p = text->find(from); p != std::string::npos; p = text->find(from, p + to.size()))
    text->replace(p, from.size(), to);
}

// Checks that the name is held before the caller fetches the object, so that the error can repeat
// why an earlier 'factory' or 'create' left it empty.
std::string ObjectName(ScenarioContext& ctx, const ScenarioArgs& args, size_t i) {
  const std::string& name = args.Text(i);
  if (!ctx.Objects().Contains(name)) throw ScenarioError(ctx.Objects().MissingText(name));
  return name;
}

// Runs a registration entry point, with the AppID script injected for the call when asked.
void RunRegistration(ScenarioContext& ctx, const ScenarioArgs& args, bool bRegister) {
  // Throws when no module is loaded, so nothing is injected in that case.
  HostModule& m = ctx.Module();
  if (auto script = args.Option("--appid-script"))
    kw::InjectModuleResource(m.Instance(), kAppIdScriptId, kw::RT_REGISTRY_TYPE, ReadFile(ctx, *script));
  // The script must be in place before this call and is removed right after it, whatever the
  // result, so a later registration does not find it. The file is read before the injection, so an
  // unreadable file leaves nothing behind.
  const HRESULT hr = bRegister ? m.RegisterServer() : m.UnregisterServer();
  kw::RemoveInjectedResources();
  ctx.Print(std::string(bRegister ? "DllRegisterServer" : "DllUnregisterServer") + " -> " + FormatHresult(hr));
  // The hint comes only after a failure without the option; when a script was given, the result
  // stands alone.
  if (FAILED(hr) && !args.HasOption("--appid-script"))
    ctx.Print(std::string("the module carries no AppID registration script: give it one with ") +
              (bRegister ? "register" : "unregister") + " --appid-script FILE");
}

// Initialising this constant runs the lambda at program start, which is how the commands enter the
// table without a call from elsewhere. A name that is already taken is refused and recorded as a
// conflict.
const bool registered = [] {
  // The two numbers are the least and the greatest count of positional arguments. The second help
  // text gives the argument kinds, which are checked while the scenario is parsed, before a
  // handler runs.
  RegisterScenarioCommand(
      {"load", "load [PATH]", 0, 1, {}},
      {"Loads the module (the built one, or PATH) and calls DllMain with process attach.", "any",
       "Prints whether the module accepted. A second load while a module is loaded stops the scenario.", "load"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const std::string path = args.Has(0) ? ctx.Resolve(args.Text(0)).string() : ctx.DefaultModulePath();
        BOOL attached = FALSE;
        std::string error;
        // Only a failed load stops the scenario. A module whose DllMain refuses still returns true
        // here, with attached FALSE, and the scenario goes on without a module.
        if (!ctx.LoadModule(path, &attached, &error)) throw ScenarioError(error);
        ctx.Print(attached ? "DllMain(DLL_PROCESS_ATTACH) -> TRUE"
                           : "DllMain(DLL_PROCESS_ATTACH) -> FALSE, module unloaded");
      });

  RegisterScenarioCommand(
      {"unload", "unload", 0, 0, {}},
      {"Asks DllCanUnloadNow.", "",
       "When the answer is S_OK, detaches and unloads the module; otherwise keeps it loaded.", "unload"},
      [](ScenarioContext& ctx, const ScenarioArgs&) {
        const HRESULT hr = ctx.Module().CanUnloadNow();
        ctx.Print("DllCanUnloadNow -> " + FormatHresult(hr));
        // Only S_OK unloads. S_FALSE is a success code too, so a SUCCEEDED test would unload a
        // module that is still in use.
        if (hr == S_OK) {
          ctx.UnloadModule();
          ctx.Print("module unloaded");
        } else {
          ctx.Print("module kept loaded");
        }
      });

  RegisterScenarioCommand(
      {"factory", "factory NAME CLASS [IID]", 2, 3, {}},
      {"DllGetClassObject for the class, asking for IID (IClassFactory by default).", "any class iid",
       "Keeps what it gets as NAME.", "factory f CGroupTipsMgr"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const CLSID clsid = args.ClassId(1);
        const IID iid = args.Has(2) ? args.InterfaceId(2) : IClassFactory::iid;
        // The slot is typed IUnknown whatever IID was asked for; COM interfaces derive from it, so
        // it can hold each of them. The IID is stored beside the object.
        kw::ComPtr<IUnknown> p;
        const HRESULT hr = ctx.Module().GetClassObject(clsid, iid, p.put_void());
        ctx.Print("DllGetClassObject(" + DescribeClass(clsid) + ", " + DescribeInterface(iid) + ") -> " +
                  FormatHresult(hr));
        // A success code with a null pointer counts as not made. The recorded reason then turns up
        // in the error of a later command that uses the name.
        if (SUCCEEDED(hr) && p) ctx.Objects().Set(args.Text(0), p, iid);
        else
          ctx.Objects().NoteNotMade(
              args.Text(0), "'factory' failed on line " + std::to_string(ctx.Line()) + " (" + FormatHresult(hr) + ")");
      });

  RegisterScenarioCommand(
      {"create", "create NAME FACTORY [IID]", 2, 3, {}},
      {"CreateInstance on the factory held as FACTORY, with no outer object, asking for IID (IUnknown by default).",
       "any any iid", "Keeps the object as NAME.", "create o f IUnknown"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The FACTORY name is looked up before anything is called, so an unknown one stops the
        // scenario with no CreateInstance line in the transcript.
        auto factory = ctx.Objects().Get<IClassFactory>(ObjectName(ctx, args, 1));
        const IID iid = args.Has(2) ? args.InterfaceId(2) : IUnknown::iid;
        kw::ComPtr<IUnknown> p;
        const HRESULT hr = factory->CreateInstance(nullptr, iid, p.put_void());
        ctx.Print("CreateInstance(null, " + DescribeInterface(iid) + ") -> " + FormatHresult(hr));
        // The same rule as for 'factory': an object is kept only with a success code and a
        // pointer. After a failure, an older object under this name stays held.
        if (SUCCEEDED(hr) && p) ctx.Objects().Set(args.Text(0), p, iid);
        else
          ctx.Objects().NoteNotMade(
              args.Text(0), "'create' failed on line " + std::to_string(ctx.Line()) + " (" + FormatHresult(hr) + ")");
      });

  RegisterScenarioCommand({"lock-server", "lock-server FACTORY TRUE|FALSE", 2, 2, {}},
                          {"LockServer on the factory held as FACTORY.", "any bool", "", "lock-server f TRUE"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            auto factory = ctx.Objects().Get<IClassFactory>(ObjectName(ctx, args, 0));
                            // Accepts TRUE, FALSE, 1 or 0 in any letter case; the transcript
                            // prints the normalised word.
                            const BOOL lock = args.Bool(1);
                            ctx.Print(std::string("LockServer(") + (lock ? "TRUE" : "FALSE") + ") -> " +
                                      FormatHresult(factory->LockServer(lock)));
                          });

  RegisterScenarioCommand({"can-unload", "can-unload", 0, 0, {}},
                          {"Prints what DllCanUnloadNow answers.", "", "", "can-unload"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            // Only asks: unlike 'unload', an answer of S_OK leaves the module
                            // loaded.
                            ctx.Print("DllCanUnloadNow -> " + FormatHresult(ctx.Module().CanUnloadNow()));
                          });

  RegisterScenarioCommand(
      {"register", "register [--appid-script FILE]", 0, 0, {{"--appid-script", true}}},
      {"Calls DllRegisterServer.", "--appid-script=any",
       "With the option, FILE is given to the module as its AppID registration script for this one call.",
       "register --appid-script data/appid-script.rgs"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) { RunRegistration(ctx, args, true); });

  RegisterScenarioCommand({"unregister", "unregister [--appid-script FILE]", 0, 0, {{"--appid-script", true}}},
                          {"Calls DllUnregisterServer, with the same option.", "--appid-script=any", "",
                           "unregister --appid-script data/appid-script.rgs"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) { RunRegistration(ctx, args, false); });

  RegisterScenarioCommand(
      {"dump-hive", "dump-hive [KEY]", 0, 1, {}},
      {"Prints the registry (HKEY_CLASSES_ROOT), or the tree under KEY: one line per key, then its values indented (@ "
       "is the default value), sorted.",
       "any", "The module's file path prints as <module>.", "dump-hive AppID"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const std::u16string key = args.Has(0) ? args.WideText(0) : std::u16string();
        // The hive belongs to the platform and not to the module, so it can be dumped with no
        // module loaded; the path is then left as it was written.
        std::string dump = kw::Registry::Dump(key);
        // The module's path differs from tree to tree; transcripts name it <module>.
        if (HostModule* m = ctx.LoadedModule()) ReplaceAll(&dump, m->Path(), "<module>");
        if (key.empty()) {
          // The count line appears only for the whole hive, not for a subtree.
          const size_t n = kw::Registry::CountKeys();
          ctx.Print("hive: " + std::to_string(n) + (n == 1 ? " key" : " keys"));
        } else if (!kw::Registry::KeyExists(key)) {
          // A missing key is reported in the transcript and does not stop the scenario, so a
          // script can show that unregistering removed it.
          ctx.Print("hive: no key " + args.Text(0));
        }
        // Print would turn an empty text into a blank line, hence the test.
        if (!dump.empty()) ctx.Print(dump);
      });

  RegisterScenarioCommand({"release", "release NAME", 1, 1, {}},
                          {"Releases the object held as NAME.", "any", "", "release o"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // Releasing a name that is not held stops the scenario, with the
                            // reason noted for the name if there is one.
                            if (!ctx.Objects().Release(args.Text(0)))
                              throw ScenarioError(ctx.Objects().MissingText(args.Text(0)));
                          });

  RegisterScenarioCommand({"same", "same NAME NAME", 2, 2, {}},
                          {"Tells whether two held objects are the same COM object.", "any any", "", "same o p"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // Raw throws for a name that is not held, so both lookups succeed
                            // before the comparison is printed.
                            IUnknown* a = ctx.Objects().Raw(args.Text(0));
                            IUnknown* b = ctx.Objects().Raw(args.Text(1));
                            // One COM object may hand out different pointers for different
                            // interfaces, so the held pointers are not compared directly.
                            ctx.Print(args.Text(0) + " and " + args.Text(1) + ": " +
                                      (kw::SameObject(a, b) ? "the same object" : "different objects"));
                          });

  // A remark kept in the transcript: the echoed line is all it leaves there.
  RegisterScenarioCommand({"note", "note TEXT", 1, 1, {}},
                          {"A remark that stays in the transcript (the line is printed; nothing else happens).", "any",
                           "", "note \"the factory is kept\""},
                          [](ScenarioContext&, const ScenarioArgs&) {});
  return true;
}();

}  // namespace
}  // namespace host

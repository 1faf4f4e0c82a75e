// tessel-host: loads the module like the client does and plays scenario files against it.
//   tessel-host run FILE      plays FILE and prints its transcript as it is made
//   tessel-host check FILE    plays FILE and compares the transcript with FILE's NAME.expected
//   tessel-host check --update FILE   plays FILE and writes its transcript to NAME.expected
//   tessel-host help [names|COMMAND...]   the commands, the names a scenario may use, commands
// --module PATH (before the command) or $TESSEL_MODULE names the module file to load; --http real
// sends downloads over the network instead of answering them from the fixture folder.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Diff.h"
#include "HostModule.h"
#include "Scenario.h"
#include "SetUp.h"

namespace {

int Usage(const std::string& why) {
  std::cerr << "tessel-host: " << why << "\n"
            << "usage: tessel-host [--module PATH] [--http real] run|check FILE\n"
               "       tessel-host [--module PATH] check --update FILE   (rewrites FILE's .expected)\n"
               "       tessel-host help [names|COMMAND...]     (tessel-host --help: the same as help)\n";
  return 2;
}

int Help(int argc, char** argv, int i) {
  if (i + 1 >= argc) {
    std::cout << host::ScenarioHelpOverview();
    return 0;
  }
  // Several topics print one after another (scripts/commands-doc.sh asks for all at once).
  for (int t = i + 1; t < argc; ++t) {
    const std::string topic = argv[t];
    if (topic == "names") {
      std::cout << host::ScenarioHelpNames();
    } else if (auto text = host::ScenarioHelpFor(topic)) {
      std::cout << *text;
    } else {
      std::vector<std::string> names = {"names"};
      for (const host::ScenarioCommand* c : host::ScenarioCommands()) names.push_back(c->name);
      const std::string near = host::NearestName(topic, names);
      std::cerr << "tessel-host: no command '" << topic << "' ("
                << (near.empty() ? "" : "did you mean '" + near + "'? ") << "tessel-host help lists the commands)\n";
      return 2;
    }
  }
  return 0;
}

// Replaces the expected transcript whole (a new file renamed over the old one) and says what changed.
int WriteExpected(const std::filesystem::path& expectedFile, const std::string& transcript) {
  std::string old;
  const bool existed = std::filesystem::exists(expectedFile);
  if (existed) {
    std::ifstream in(expectedFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    old = text.str();
  }
  std::filesystem::path temp = expectedFile;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << transcript;
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      std::cerr << "tessel-host: cannot write " << temp.string() << "\n";
      return 2;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, expectedFile, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    std::cerr << "tessel-host: cannot replace " << expectedFile.string() << "\n";
    return 2;
  }
  const std::string diff = host::UnifiedDiff(old, transcript, expectedFile.string(), "new " + expectedFile.string());
  if (!existed)
    std::cout << "wrote " << expectedFile.string() << "\n";
  else if (diff.empty())
    std::cout << expectedFile.string() << " unchanged\n";
  else
    std::cout << diff;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modulePath = host::HostModule::DefaultPath(TESSEL_MODULE_PATH);
  int i = 1;
  while (i < argc && std::strncmp(argv[i], "--", 2) == 0) {
    const std::string opt = argv[i];
    if (opt == "--help") return Help(argc, argv, i);
    if (i + 1 >= argc) return Usage("option " + opt + " needs a value");
    const std::string value = argv[i + 1];
    if (opt == "--module") {
      modulePath = value;
    } else if (opt == "--http") {
      if (value != "real" && value != "fixtures") return Usage("--http takes real or fixtures, not '" + value + "'");
      host::SetRealHttpDefault(value == "real");
    } else {
      return Usage("unknown option " + opt);
    }
    i += 2;
  }
  if (i >= argc) return Usage("no command given");
  const std::string mode = argv[i];
  if (mode == "help") return Help(argc, argv, i);
  if (mode != "run" && mode != "check") {
    const std::string near = host::NearestName(mode, {"run", "check", "help"});
    return Usage("unknown command '" + mode + "'" + (near.empty() ? "" : " (did you mean '" + near + "'?)"));
  }
  // "check --update FILE" rewrites the expected transcript after a change that is meant to show.
  const bool update = mode == "check" && i + 1 < argc && std::strcmp(argv[i + 1], "--update") == 0;
  if (update) ++i;
  if (i + 2 != argc) return Usage("'" + mode + "' takes one scenario file");
  for (const std::string& name : host::ScenarioCommandConflicts())
    std::cerr << "tessel-host: the command '" << name << "' is registered twice\n";

  // A bad data folder would otherwise let the scenario run with every write of the module failing.
  if (const std::string why = host::CheckDataFolders(); !why.empty()) {
    std::cerr << "tessel-host: " << why << "\n";
    return 2;
  }
  host::RemovePrivateFolderOnSignals();

  const std::filesystem::path file = argv[i + 1];
  if (mode == "run") {
    // Each line goes out as soon as it is made, so a long or broken run shows how far it came.
    const host::ScenarioResult result = host::RunScenarioFile(file, modulePath, [](std::string_view text) {
      std::cout << text;
      std::cout.flush();
    });
    if (!result.ran) {
      std::cerr << "tessel-host: " << result.error << "\n";
      return 2;
    }
    return 0;
  }

  const host::ScenarioResult result = host::RunScenarioFile(file, modulePath);
  if (!result.ran) {
    std::cout << result.transcript;
    std::cerr << "tessel-host: " << result.error << "\n";
    return 2;
  }
  std::filesystem::path expectedFile = file;
  expectedFile.replace_extension(".expected");
  if (update) return WriteExpected(expectedFile, result.transcript);
  std::ifstream in(expectedFile, std::ios::binary);
  if (!in) {
    std::cerr << "tessel-host: cannot read " << expectedFile.string()
              << " (play the scenario with run, read the transcript and save it there)\n";
    return 2;
  }
  std::ostringstream expected;
  expected << in.rdbuf();
  const std::string diff =
      host::UnifiedDiff(expected.str(), result.transcript, expectedFile.string(), "transcript of " + file.string());
  if (diff.empty()) return 0;
  std::cout << diff;
  return 1;
}

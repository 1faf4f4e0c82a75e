// tessel-host: loads the module like the client does and plays scenario files against it.
//   tessel-host run FILE      plays FILE and prints its transcript
//   tessel-host check FILE    plays FILE and compares the transcript with FILE's NAME.expected
//   tessel-host help          lists the scenario commands
// --module PATH (before the command) or $TESSEL_MODULE names the module file to load.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Diff.h"
#include "HostModule.h"
#include "Scenario.h"

namespace {

int Usage() {
  std::cerr << "usage: tessel-host [--module PATH] run|check FILE\n"
               "       tessel-host help\n";
  return 2;
}

int Help() {
  std::cout << "Scenario commands:\n";
  for (const host::ScenarioCommand* c : host::ScenarioCommands()) std::cout << "  " << c->usage << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modulePath = host::HostModule::DefaultPath(TESSEL_MODULE_PATH);
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--module") == 0) {
    modulePath = argv[i + 1];
    i += 2;
  }
  if (i >= argc) return Usage();
  const std::string mode = argv[i];
  if (mode == "help") return Help();
  if ((mode != "run" && mode != "check") || i + 2 != argc) return Usage();
  for (const std::string& name : host::ScenarioCommandConflicts())
    std::cerr << "tessel-host: the command '" << name << "' is registered twice\n";

  const std::filesystem::path file = argv[i + 1];
  const host::ScenarioResult result = host::RunScenarioFile(file, modulePath);
  if (mode == "run") {
    std::cout << result.transcript;
    if (!result.ran) {
      std::cerr << "tessel-host: " << result.error << "\n";
      return 2;
    }
    return 0;
  }

  if (!result.ran) {
    std::cout << result.transcript;
    std::cerr << "tessel-host: " << result.error << "\n";
    return 2;
  }
  std::filesystem::path expectedFile = file;
  expectedFile.replace_extension(".expected");
  std::ifstream in(expectedFile, std::ios::binary);
  if (!in) {
    std::cerr << "tessel-host: cannot read " << expectedFile.string() << "\n";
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

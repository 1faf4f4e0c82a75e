// The scenario language: what the parser accepts, what it rejects and how it says so; argument
// helpers; the diff `check` prints; a scenario played in-process.
#include <gtest/gtest.h>

#include "Diff.h"
#include "Scenario.h"
#include "kw/plinth/Log.h"

namespace {

TEST(ScenarioParser, RejectsBadLinesWithTheirLineNumber) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"frobnicate", "t.scn:2: unknown command 'frobnicate' (tessel-host help lists the commands)"},
      {"note \"open", "t.scn:2: unterminated quoted text"},
      {"note \"bad \\q\"", "t.scn:2: unknown escape \\q in quoted text"},
      {"factory f {0A4E7078", "t.scn:2: missing '}'"},
      {"factory f {a]", "t.scn:2: unbalanced ']'"},
      {"note }", "t.scn:2: unexpected '}'"},
      {"note a\"b\"", "t.scn:2: a quote inside a word (quote the whole text)"},
      {"note \"a\"b", "t.scn:2: blank expected after 'a'"},
      {"\"note\" x", "t.scn:2: a line starts with a command name"},
      {"factory f", "t.scn:2: 'factory' takes 2 to 3 arguments, got 1 (usage: factory NAME CLASS [IID])"},
      {"can-unload now", "t.scn:2: 'can-unload' takes 0 arguments, got 1 (usage: can-unload)"},
      {"register --script x", "t.scn:2: 'register' has no option --script (usage: register [--appid-script FILE])"},
      {"register --appid-script", "t.scn:2: option --appid-script needs a value"},
      {"register --appid-script a --appid-script b", "t.scn:2: option --appid-script is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string("# first line\n") + c.line + "\nload\n";
    try {
      host::ParseScenario(text, "t.scn");
      ADD_FAILURE() << "accepted";
    } catch (const host::ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST(ScenarioParser, AcceptsCommentsGroupsOptionsAndQuotes) {
  const auto lines = host::ParseScenario(
      "  # a comment\n"
      "\n"
      "factory f {0A4E7078-DAF7-45A2-A816-7559F021BB89} IUnknown   # trailing comment\n"
      "note \"a \\\"quoted\\\" text # not a comment\"\n"
      "register --appid-script=data/x.rgs\n"
      "note {dwGroupUin:5, strText:\"x } y\"}\n",
      "t.scn");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].number, 3);
  EXPECT_EQ(lines[0].args.Line(), "factory f {0A4E7078-DAF7-45A2-A816-7559F021BB89} IUnknown");
  EXPECT_EQ(lines[0].args.Guid(1), "{0A4E7078-DAF7-45A2-A816-7559F021BB89}"_guid);
  EXPECT_EQ(lines[0].args.InterfaceId(2), IUnknown::iid);
  EXPECT_EQ(lines[1].args.Text(0), "a \"quoted\" text # not a comment");
  EXPECT_TRUE(lines[1].args.IsQuoted(0));
  EXPECT_EQ(lines[2].args.Option("--appid-script"), "data/x.rgs");
  EXPECT_EQ(lines[3].args.Text(0), "{dwGroupUin:5, strText:\"x } y\"}");
}

TEST(ScenarioArgs, HelpersCheckTheirArguments) {
  const auto lines = host::ParseScenario("note x\n", "t.scn");
  auto args = [](std::vector<std::string> words) {
    std::vector<host::ScenarioToken> toks;
    for (auto& w : words) toks.push_back({w, false});
    return host::ScenarioArgs("cmd", toks, {}, "cmd");
  };
  EXPECT_EQ(args({"0x10"}).Integer(0), 16);
  EXPECT_EQ(args({"-5"}).Integer(0), -5);
  EXPECT_EQ(args({"4294967295"}).Dword(0), 4294967295u);
  EXPECT_EQ(args({"TRUE"}).Bool(0), TRUE);
  EXPECT_EQ(args({"0"}).Bool(0), FALSE);
  EXPECT_EQ(args({"CAppGroupChatSession"}).ClassId(0), "{D2D4AE85-1618-4F79-B634-09A39FA91EC4}"_guid);
  EXPECT_EQ(args({"b"}).Choice(0, {"a", "B"}), 1u);
  kw::ComPtr<IKwData> record = args({"{dwGroupUin:5}"}).Record(0);
  DWORD uin = 0;
  ASSERT_TRUE(record);
  EXPECT_EQ(record->GetDWord(u"dwGroupUin", &uin), S_OK);
  EXPECT_EQ(uin, 5u);
  const struct {
    std::function<void()> call;
    const char* error;
  } bad[] = {
      {[&] { args({"12x"}).Integer(0); }, "argument 1 of 'cmd': '12x' is not a number"},
      {[&] { args({"300"}).Integer(0, 0, 255); }, "argument 1 of 'cmd': '300' is out of range [0, 255]"},
      {[&] { args({"99999999999999999999"}).Integer(0); }, "argument 1 of 'cmd': '99999999999999999999' is too large"},
      {[&] { args({"yes"}).Bool(0); }, "argument 1 of 'cmd': 'yes' is not TRUE or FALSE"},
      {[&] { args({"{1234}"}).Guid(0); },
       "argument 1 of 'cmd': '{1234}' is not a GUID ({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX})"},
      {[&] { args({"CNoSuchClass"}).ClassId(0); },
       "argument 1 of 'cmd': 'CNoSuchClass' is neither a GUID nor a class of the object map"},
      {[&] { args({"INoSuch"}).InterfaceId(0); },
       "argument 1 of 'cmd': 'INoSuch' is neither a GUID nor a known interface name"},
      {[&] { args({}).Text(0); }, "argument 1 of 'cmd': missing"},
      {[&] { args({"{dwGroupUin:}"}).Record(0); }, ""},
  };
  for (const auto& b : bad) {
    try {
      b.call();
      ADD_FAILURE() << "no error, expected " << b.error;
    } catch (const host::ScenarioError& e) {
      if (*b.error)
        EXPECT_EQ(std::string(e.what()), b.error);
      else
        EXPECT_EQ(std::string(e.what()).rfind("argument 1 of 'cmd': '{dwGroupUin:}' is not a record: ", 0), 0u)
            << e.what();
    }
  }
  (void)lines;
}

TEST(ScenarioCommands, EveryNameIsRegisteredOnce) {
  EXPECT_TRUE(host::ScenarioCommandConflicts().empty());
  for (const char* name : {"load", "unload", "factory", "create", "lock-server", "can-unload", "register",
                           "unregister", "dump-hive", "release", "same", "note"})
    EXPECT_NE(host::FindScenarioCommand(name), nullptr) << name;
}

TEST(ScenarioDiff, ShowsChangedLinesWithContext) {
  EXPECT_EQ(host::UnifiedDiff("a\nb\n", "a\nb\n", "e", "t"), "");
  EXPECT_EQ(host::UnifiedDiff("1\n2\n3\n4\n5\n6\n7\n8\n", "1\n2\n3\n4\nX\n6\n7\n8\n", "e", "t"),
            "--- e\n+++ t\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+X\n 6\n 7\n 8\n");
  EXPECT_EQ(host::UnifiedDiff("a\n", "a\nb\n", "e", "t"), "--- e\n+++ t\n@@ -1,1 +1,2 @@\n a\n+b\n");
}

TEST(ScenarioRun, PlaysAgainstTheLoadedModule) {
  const host::ScenarioResult r = host::RunScenarioText(
      "load\nfactory f CAddGroupMgr\nfactory g {A461BDAF-9A5E-4354-985D-AD597D2F120C}\nsame f g\n"
      "release f\nrelease g\ncan-unload\n",
      "t.scn", ".", TESSEL_MODULE_PATH);
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.transcript,
            "> load\n"
            "DllMain(DLL_PROCESS_ATTACH) -> TRUE\n"
            "> factory f CAddGroupMgr\n"
            "DllGetClassObject(CAddGroupMgr, IClassFactory) -> 0x00000000 S_OK\n"
            "> factory g {A461BDAF-9A5E-4354-985D-AD597D2F120C}\n"
            "DllGetClassObject(CAddGroupMgr, IClassFactory) -> 0x00000000 S_OK\n"
            "> same f g\n"
            "f and g: the same object\n"
            "> release f\n"
            "> release g\n"
            "> can-unload\n"
            "DllCanUnloadNow -> 0x00000000 S_OK\n");
}

TEST(ScenarioRun, NoLogLineIsLostWhenTheScenarioWritesMoreThanTheStoreHolds) {
  // Three or four log lines per queued URL: well past the store's capacity over the scenario.
  const size_t urls = kw::LogStore::kDefaultCapacity / 3 + 100;
  std::string text = "dl-enable\nload\ndl-center center \"GlobalSysTemp:\\\\many\"\n";
  for (size_t i = 0; i < urls; ++i) text += "dl-download center http://127.0.0.1/u" + std::to_string(i) + "\n";
  const host::ScenarioResult r = host::RunScenarioText(text, "t.scn", ".", TESSEL_MODULE_PATH);
  ASSERT_TRUE(r.ran) << r.error;
  size_t lines = 0;
  for (size_t at = 0; (at = r.transcript.find("\nlog 3: CDownloadFileCenter::Add2DownloadQueue(", at)) != std::string::npos;
       ++at)
    ++lines;
  EXPECT_EQ(lines, urls);
  EXPECT_NE(r.transcript.find("log 3: CDownloadFileCenter::DownloadFile(http://127.0.0.1/u" + std::to_string(urls - 1) +
                              ")\nlog 3: CDownloadFileCenter::Add2DownloadQueue(http://127.0.0.1/u" +
                              std::to_string(urls - 1) + ")\n"),
            std::string::npos);
  EXPECT_EQ(r.transcript.find("dropped"), std::string::npos);
}

TEST(ScenarioRun, ACommandThatCannotRunStopsTheScenario) {
  const host::ScenarioResult r =
      host::RunScenarioText("note before\ncan-unload\nnote after\n", "t.scn", ".", TESSEL_MODULE_PATH);
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.error, "t.scn:2: no module is loaded (use 'load' first)");
  EXPECT_EQ(r.transcript, "> note before\n> can-unload\n");

  const host::ScenarioResult missing =
      host::RunScenarioText("load /nonexistent/libtessel.so\n", "t.scn", ".", TESSEL_MODULE_PATH);
  EXPECT_FALSE(missing.ran);
  EXPECT_NE(missing.error.find("t.scn:1: cannot load module: "), std::string::npos) << missing.error;
}

}  // namespace

// The scenario language: what the parser accepts, what it rejects and how it says so; argument
// helpers; the diff `check` prints; a scenario played in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Diff.h"
#include "HostModule.h"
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
      // Argument kinds are checked when the file is read.
      {"factory f NoSuchClass", "t.scn:2: argument 2 of 'factory': 'NoSuchClass' is neither a GUID nor a class of the object map"},
      {"factory f CAddGroupMgr IFoo", "t.scn:2: argument 3 of 'factory': 'IFoo' is neither a GUID nor a known interface name"},
      {"core-map-object {0A4E7078-DAF7} CAddGroupMgr",
       "t.scn:2: argument 1 of 'core-map-object': '{0A4E7078-DAF7}' is not a GUID ({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX})"},
      {"advance soon", "t.scn:2: argument 1 of 'advance': 'soon' is not a number"},
      {"lock-server f maybe", "t.scn:2: argument 2 of 'lock-server': 'maybe' is not TRUE or FALSE"},
      {"push 0x2D {dwMsgFromUin:5001} 0A 0", "t.scn:2: argument 4 of 'push': '0' is not hexadecimal bytes (whole pairs of digits, such as 2D 0001)"},
      {"push 0x2D {dwMsgFromUin: 01", "t.scn:2: missing '}'"},
      {"push 0x2D nil 01", "t.scn:2: argument 2 of 'push': 'nil' is not a record: offset 0: expected '{'"},
      {"chat-route grop {key:\"5001\"}",
       "t.scn:2: argument 1 of 'chat-route': 'grop' is not a route name (buddy, group, discuss, system, mobile, "
       "strLinkRouteName; tessel-host help names)"},
      {"chat-open room 5001", "t.scn:2: argument 1 of 'chat-open': 'room' is not one of group, discuss"},
      {"chat-discuss-reply -2 --request next", "t.scn:2: option --request of 'chat-discuss-reply': 'next' is not a number"},
      {"core-switch maybe", "t.scn:2: argument 1 of 'core-switch': 'maybe' is not one of on, off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The comment line in front yields no command but still counts, which is why the expected
    // number is 2. The valid load behind the bad line must not hide the error.
    const std::string text = std::string("# first line\n") + c.line + "\nload\n";
    try {
      host::ParseScenario(text, "t.scn");
      // Reached only when ParseScenario returns normally. Without it an accepted bad line would
      // pass unnoticed, and since it does not end the test the remaining cases still run.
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
  // Six source lines give four entries, because the comment and the blank line are dropped. This
  // is an ASSERT because the indexing below would run past the end of a shorter result.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].number, 3);
  EXPECT_EQ(lines[0].args.Line(), "factory f {0A4E7078-DAF7-45A2-A816-7559F021BB89} IUnknown");
  // Argument indexes leave out the command name: 0 is f, 1 the GUID and 2 the interface.
  EXPECT_EQ(lines[0].args.Guid(1), "{0A4E7078-DAF7-45A2-A816-7559F021BB89}"_guid);
  EXPECT_EQ(lines[0].args.InterfaceId(2), IUnknown::iid);
  // Inside quotes a # is plain text and \" stands for a quote, while the unquoted # two lines
  // earlier in the scenario starts a comment.
  EXPECT_EQ(lines[1].args.Text(0), "a \"quoted\" text # not a comment");
  EXPECT_TRUE(lines[1].args.IsQuoted(0));
  // The value may be joined to the option with "=". Both parts belong to the option, so neither
  // counts as a positional argument.
  EXPECT_EQ(lines[2].args.Option("--appid-script"), "data/x.rgs");
  // A brace group is one argument, kept as written with its inner quotes. The } inside the quoted
  // x } y does not close the group; only the last one does.
  EXPECT_EQ(lines[3].args.Text(0), "{dwGroupUin:5, strText:\"x } y\"}");
}

TEST(ScenarioArgs, HelpersCheckTheirArguments) {
  const auto lines = host::ParseScenario("note x\n", "t.scn");
  // Builds the arguments directly instead of through ParseScenario, so the errors below come from
  // the helpers themselves and not from the checks made when a file is read. The name "cmd" is
  // what the messages quote.
  auto args = [](std::vector<std::string> words) {
    std::vector<host::ScenarioToken> toks;
    for (auto& w : words) toks.push_back({w, false});
    return host::ScenarioArgs("cmd", toks, {}, "cmd");
  };
  EXPECT_EQ(args({"0x10"}).Integer(0), 16);
  EXPECT_EQ(args({"-5"}).Integer(0), -5);
  // 4294967295 is 2^32 - 1, the largest DWORD, which a signed 32-bit conversion could not hold.
  EXPECT_EQ(args({"4294967295"}).Dword(0), 4294967295u);
  EXPECT_EQ(args({"TRUE"}).Bool(0), TRUE);
  EXPECT_EQ(args({"0"}).Bool(0), FALSE);
  EXPECT_EQ(args({"CAppGroupChatSession"}).ClassId(0), "{D2D4AE85-1618-4F79-B634-09A39FA91EC4}"_guid);
  // Choice returns the index in the list and ignores case: "b" matches "B" at index 1.
  EXPECT_EQ(args({"b"}).Choice(0, {"a", "B"}), 1u);
  kw::ComPtr<IKwData> record = args({"{dwGroupUin:5}"}).Record(0);
  DWORD uin = 0;
  ASSERT_TRUE(record);
  EXPECT_EQ(record->GetDWord(u"dwGroupUin", &uin), S_OK);
  EXPECT_EQ(uin, 5u);
  // The calls are wrapped in lambdas so that each one throws inside the try of the loop below and
  // not while the table is being built. Index 0 is reported to the user as argument 1.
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
      // An empty expected text marks the record case, where only the start of the message is fixed
      // and the reason after it is left open. rfind(prefix, 0) == 0 is true only if the message
      // begins with the prefix.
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
  // An empty conflict list says nothing about a command that is absent altogether, so a set of
  // basic names is looked up as well.
  for (const char* name : {"load", "unload", "factory", "create", "lock-server", "can-unload", "register",
                           "unregister", "dump-hive", "release", "same", "note"})
    EXPECT_NE(host::FindScenarioCommand(name), nullptr) << name;
}

// Lines that read well but cannot run say what to do next.
TEST(ScenarioRun, ErrorsSayWhatToDoNext) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"load\nfactory f {00000000-0000-0000-0000-00000000ABCD}\ncreate o f\n",
       "t.scn:3: no object named 'f': 'factory' failed on line 2 (0x80040111 CLASS_E_CLASSNOTAVAILABLE), so it holds "
       "nothing"},
      {"load\nrelease nothing\n", "t.scn:2: no object named 'nothing'"},
      {"load\ncore-service s IGroupToolbarReport\nrelease s\n",
       "t.scn:3: no object named 's': 'core-service' failed on line 2 (0x80004002 E_NOINTERFACE; no service is mapped "
       "for it: map one first with core-map-service), so it holds nothing"},
      {"load\nreport-click 3\n",
       "t.scn:2: QueryService(IGroupBtnReportCenter) -> 0x80004002 E_NOINTERFACE: no service is mapped for "
       "IGroupBtnReportCenter (map one first with core-map-service IGroupBtnReportCenter CLASS)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const host::ScenarioResult r = host::RunScenarioText(c.text, "t.scn", ".", TESSEL_MODULE_PATH);
    EXPECT_FALSE(r.ran);
    EXPECT_EQ(r.error, c.error);
  }
}

// Nothing runs when a later line is bad: the transcript stays empty.
TEST(ScenarioRun, ABadLineAnywhereStopsTheScenarioBeforeItStarts) {
  const host::ScenarioResult r =
      host::RunScenarioText("load\nnote fine\nadvance 10s\n", "t.scn", ".", TESSEL_MODULE_PATH);
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.error, "t.scn:3: argument 1 of 'advance': '10s' is not a number");
  EXPECT_EQ(r.transcript, "");
}

TEST(ScenarioRun, TheTranscriptIsHandedOutAsItIsMade) {
  // The callback receives a string_view, so each piece is copied into a string that can be
  // compared after the run.
  std::vector<std::string> pieces;
  const host::ScenarioResult r = host::RunScenarioText("note a\ncan-unload\n", "t.scn", ".", TESSEL_MODULE_PATH,
                                                       [&](std::string_view text) { pieces.emplace_back(text); });
  // can-unload fails because no module is loaded, yet both pieces have been handed out. A
  // command's echo is passed on before the command runs, so a caller sees which line stopped the
  // scenario.
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(pieces, (std::vector<std::string>{"> note a\n", "> can-unload\n"}));
}

TEST(ScenarioHelp, NamesEveryKindOfNameAndEveryCommand) {
  const std::string names = host::ScenarioHelpNames();
  for (const char* name : {"IUnknown", "IKwSYSReceiver", "IDataRouteCenter", "group", "discuss", "strLinkRouteName",
                           "CAddGroupMgr", "CAppGroupChatFrameMgr"})
    EXPECT_NE(names.find(std::string(" ") + name), std::string::npos) << name;
  const std::string overview = host::ScenarioHelpOverview();
  for (const host::ScenarioCommand* c : host::ScenarioCommands())
    EXPECT_NE(overview.find("  " + c->usage + "\n"), std::string::npos) << c->name;
  const auto push = host::ScenarioHelpFor("push");
  ASSERT_TRUE(push);
  EXPECT_NE(push->find("wWebToClientLen 2"), std::string::npos);
  EXPECT_NE(push->find("example: push 0x2D"), std::string::npos);
  EXPECT_FALSE(host::ScenarioHelpFor("frobnicate"));
}

// Every kind a command declares is one the parser checks, and belongs to an argument or option the
// command has.
TEST(ScenarioHelp, KindsAreKnown) {
  // The kinds string is a blank-separated list: a bare word is the kind of the next positional
  // argument, and "--NAME=KIND" gives the kind of an option's value.
  for (const host::ScenarioCommand* c : host::ScenarioCommands()) {
    SCOPED_TRACE(c->name);
    std::istringstream words(c->help.kinds);
    size_t positional = 0;
    for (std::string w; words >> w;) {
      if (w.rfind("--", 0) == 0) {
        const size_t eq = w.find('=');
        ASSERT_NE(eq, std::string::npos) << w;
        // The option must exist on this command and take a value; a kind for a plain switch would
        // describe nothing.
        EXPECT_TRUE(std::any_of(c->options.begin(), c->options.end(),
                                [&](const host::ScenarioOption& o) { return o.name == w.substr(0, eq) && o.takesValue; }))
            << w;
        // Only the part after "=" remains, so option kinds and positional kinds go through the
        // same check below.
        w = w.substr(eq + 1);
      } else {
        ++positional;
      }
      EXPECT_TRUE(host::IsScenarioArgKind(w)) << w;
    }
    // Fewer kinds than arguments are allowed here, since a last kind ending in "..." covers
    // several arguments. The next test decides whether the count is sufficient.
    EXPECT_LE(positional, c->maxArgs);
  }
}

// Every argument and option value of every command has a kind in the command's declaration, so
// that a wrong one stops the scenario when the file is read, before the module is loaded.
TEST(ScenarioHelp, EveryArgumentHasAKind) {
  for (const host::ScenarioCommand* c : host::ScenarioCommands()) {
    SCOPED_TRACE(c->name);
    std::istringstream words(c->help.kinds);
    size_t positional = 0;
    bool repeats = false;
    std::set<std::string> optionKinds;
    for (std::string w; words >> w;) {
      if (w.rfind("--", 0) == 0) {
        optionKinds.insert(w.substr(0, w.find('=')));
      } else {
        ++positional;
        // Each positional word overwrites the flag, so only the last one decides: "number hex..."
        // gives two positional kinds with repeats true, while "hex... number" gives false. A bare
        // "..." without a kind in front does not count either.
        repeats = w.size() > 3 && w.compare(w.size() - 3, 3, "...") == 0;
      }
    }
    // Either there is exactly one kind per possible argument, or the last kind repeats and covers
    // the rest.
    EXPECT_TRUE(positional == c->maxArgs || (repeats && positional <= c->maxArgs))
        << positional << " kinds for at most " << c->maxArgs << " arguments";
    for (const host::ScenarioOption& o : c->options)
      if (o.takesValue) {
        EXPECT_TRUE(optionKinds.count(o.name)) << o.name;
      }
  }
}

// The usage a command shows agrees with the counts the parser holds its lines to: a bare word is an
// argument, a bracketed one may be left out, "..." repeats, "[--NAME VALUE]" is an option, " | "
// parts the forms (each with the command's name) and a parenthesised remark is no argument.
TEST(ScenarioHelp, UsageAgreesWithTheCounts) {
  for (const host::ScenarioCommand* c : host::ScenarioCommands()) {
    SCOPED_TRACE(c->usage);
    std::string usage;
    // Drops parenthesised remarks before the words are counted. An opening parenthesis raises the
    // depth before the test and so is dropped too; the closing one brings the depth back to 0 and
    // needs the extra comparison.
    for (int depth = 0; char ch : c->usage) {
      depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
      if (depth == 0 && ch != ')') usage += ch;
    }
    // The starting values are the neutral ones for min and max, so the first form sets both.
    size_t least = SIZE_MAX, most = 0;
    bool repeats = false;
    // Walks the forms separated by " | ". For the last form find returns npos, which min cuts down
    // to the length; from then becomes length + 3 and the loop ends. With "a | bc", of length 6,
    // bar is 1 and then 6, and from goes 0, 4, 9.
    for (size_t from = 0; from <= usage.size();) {
      const size_t bar = std::min(usage.find(" | ", from), usage.size());
      std::istringstream form(usage.substr(from, bar - from));
      from = bar + 3;
      std::string word;
      form >> word;
      EXPECT_EQ(word, c->name);
      size_t required = 0, optional = 0;
      // These flags outlive a single word, because "[--appid-script FILE]" is split at the blank.
      // The first word opens the bracket and marks an option, and "FILE]" closes it, so neither is
      // counted as an argument.
      bool inBrackets = false, option = false;
      while (form >> word) {
        const bool opens = word.front() == '[';
        if (opens) {
          inBrackets = true;
          word.erase(0, 1);
          option = word.rfind("--", 0) == 0;
        }
        const bool closes = inBrackets && word.back() == ']';
        if (closes) word.pop_back();
        repeats = repeats || word.find("...") != std::string::npos;
        // For "factory NAME CLASS [IID]" NAME and CLASS are required and IID is optional, giving 2
        // and 3, the same limits the parser quotes in its "takes 2 to 3 arguments" error.
        if (!inBrackets && word.rfind("--", 0) != 0) ++required;
        else if (inBrackets && !option) ++optional;
        // Cleared only after the counting, so that the word carrying the closing bracket is still
        // treated as being inside it.
        if (closes) inBrackets = option = false;
      }
      // A command accepts whatever one of its forms accepts, so the lower limit is the smallest
      // required count and the upper limit the largest total.
      least = std::min(least, required);
      most = std::max(most, required + optional);
    }
    EXPECT_EQ(least, c->minArgs);
    // With "..." the usage does not state an upper limit, so the words shown can only be a lower
    // bound for maxArgs.
    if (repeats) EXPECT_LE(most, c->maxArgs);
    else EXPECT_EQ(most, c->maxArgs);
  }
}

// A kind may also take given words: "number|oldest".
TEST(ScenarioHelp, AKindMayTakeWords) {
  EXPECT_TRUE(host::IsScenarioArgKind("number|oldest"));
  EXPECT_TRUE(host::IsScenarioArgKind("hex|timeout..."));
  // An empty word after the bar is refused.
  EXPECT_FALSE(host::IsScenarioArgKind("number|"));
  // What stands before the bar must itself be a known kind, and "size" is not one.
  EXPECT_FALSE(host::IsScenarioArgKind("size|oldest"));
  // Both sides of each alternative are tried: a number or the word oldest, and the word timeout or
  // a run of hexadecimal bytes spread over several arguments.
  EXPECT_NO_THROW(host::ParseScenario("cs-timeout oldest\ncs-timeout 3\ncs-script 2 timeout\ncs-script 2 24 05\n", "t.scn"));
  EXPECT_THROW(host::ParseScenario("cs-timeout soon\n", "t.scn"), host::ScenarioError);
  EXPECT_THROW(host::ParseScenario("cs-script 2 later\n", "t.scn"), host::ScenarioError);
}

// Every example in the help reads as a scenario line.
TEST(ScenarioHelp, ExamplesParse) {
  for (const host::ScenarioCommand* c : host::ScenarioCommands()) {
    // A command may go without an example; the test only holds the examples that exist to the
    // grammar.
    if (c->help.example.empty()) continue;
    SCOPED_TRACE(c->help.example);
    // Parsing also checks argument counts and kinds, so an example goes stale as soon as its
    // command's declaration changes. Nothing is run here.
    EXPECT_NO_THROW(host::ParseScenario(c->help.example, "help"));
  }
}

// A release host asks the module file for a sanitizer runtime before loading it.
TEST(HostModule, TellsASanitizerBuiltModule) {
  // The module is built as these tests are.
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(host::HostModule::SanitizerRuntimeNeeded(TESSEL_MODULE_PATH).rfind("libasan.so", 0), 0u);
#else
  EXPECT_EQ(host::HostModule::SanitizerRuntimeNeeded(TESSEL_MODULE_PATH), "");
#endif
  // A program without the runtime, a missing file and a plain text file all give an empty string.
  // A caller cannot tell "not needed" from "could not be read" by this result.
  EXPECT_EQ(host::HostModule::SanitizerRuntimeNeeded("/bin/sh"), "");
  EXPECT_EQ(host::HostModule::SanitizerRuntimeNeeded("/nonexistent/libtessel.so"), "");
  EXPECT_EQ(host::HostModule::SanitizerRuntimeNeeded(TESSEL_SOURCE_DIR "/README.md"), "");
}

TEST(ScenarioDiff, ShowsChangedLinesWithContext) {
  // Equal texts give no output at all, not even the two header lines.
  EXPECT_EQ(host::UnifiedDiff("a\nb\n", "a\nb\n", "e", "t"), "");
  EXPECT_EQ(host::UnifiedDiff("1\n2\n3\n4\n5\n6\n7\n8\n", "1\n2\n3\n4\nX\n6\n7\n8\n", "e", "t"),
            "--- e\n+++ t\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+X\n 6\n 7\n 8\n");
  // A length of 1 is written out as "-1,1". With only one line before the addition, the context is
  // simply shorter.
  EXPECT_EQ(host::UnifiedDiff("a\n", "a\nb\n", "e", "t"), "--- e\n+++ t\n@@ -1,1 +1,2 @@\n a\n+b\n");
}

TEST(ScenarioRun, PlaysAgainstTheLoadedModule) {
  // The same class is requested once by name and once by GUID, and both must yield one factory
  // object. Both names are released before can-unload asks, and the transcript prints the class
  // name even for the request made by GUID.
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

TEST(ScenarioRun, AWindowLeftOpenIsGoneWhenTheScenarioEnds) {
  // This scenario ends without closing the window or unloading the module, so any cleaning up is
  // left to the end of the run.
  const std::string open =
      "load\nworld-load demo\ncore-component CGroupConfigFrameMgr IKwGroupEvent\n"
      "core-map-service IGroupConfigFrameMgr CGroupConfigFrameMgr\ncore-start\n"
      "config-show {dwGroupSvrID:5001, nPage:1, nMode:1}\nconfig-windows\n";
  const host::ScenarioResult first = host::RunScenarioText(open, "t.scn", ".", TESSEL_MODULE_PATH);
  ASSERT_TRUE(first.ran) << first.error;
  // The second run proves something only if a window really was open here, hence the ASSERT. The
  // leading line break keeps a count such as 11 from matching.
  ASSERT_NE(first.transcript.find("\n1 settings window(s)\n"), std::string::npos) << first.transcript;
  // Runs in the same process, so a window that outlived the first scenario would be counted here.
  const host::ScenarioResult next = host::RunScenarioText("config-windows\n", "t.scn", ".", TESSEL_MODULE_PATH);
  ASSERT_TRUE(next.ran) << next.error;
  EXPECT_EQ(next.transcript, "> config-windows\n0 settings window(s)\n");
}

TEST(ScenarioRun, NoLogLineIsLostWhenTheScenarioWritesMoreThanTheStoreHolds) {
  // Three or four log lines per queued URL: well past the store's capacity over the scenario.
  const size_t urls = kw::LogStore::kDefaultCapacity / 3 + 100;
  std::string text = "dl-enable\nload\ndl-center center \"GlobalSysTemp:\\\\many\"\n";
  for (size_t i = 0; i < urls; ++i) text += "dl-download center http://127.0.0.1/u" + std::to_string(i) + "\n";
  const host::ScenarioResult r = host::RunScenarioText(text, "t.scn", ".", TESSEL_MODULE_PATH);
  ASSERT_TRUE(r.ran) << r.error;
  size_t lines = 0;
  // The ++at steps past the start of the match just found; without it find would return the same
  // position for ever.
  for (size_t at = 0; (at = r.transcript.find("\nlog 3: CDownloadFileCenter::Add2DownloadQueue(", at)) != std::string::npos;
       ++at)
    ++lines;
  EXPECT_EQ(lines, urls);
  // The two lines of the last URL must be adjacent as well as present, which also covers the end
  // of the run, where no later command follows to collect the log.
  EXPECT_NE(r.transcript.find("log 3: CDownloadFileCenter::DownloadFile(http://127.0.0.1/u" + std::to_string(urls - 1) +
                              ")\nlog 3: CDownloadFileCenter::Add2DownloadQueue(http://127.0.0.1/u" +
                              std::to_string(urls - 1) + ")\n"),
            std::string::npos);
  EXPECT_EQ(r.transcript.find("dropped"), std::string::npos);
}

TEST(ScenarioRun, ACommandThatCannotRunStopsTheScenario) {
  // The failing command stands between two notes: the first must be in the transcript together
  // with the echo of the failing line, and the second must not appear.
  const host::ScenarioResult r =
      host::RunScenarioText("note before\ncan-unload\nnote after\n", "t.scn", ".", TESSEL_MODULE_PATH);
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.error, "t.scn:2: no module is loaded (use 'load' first)");
  EXPECT_EQ(r.transcript, "> note before\n> can-unload\n");

  const host::ScenarioResult missing =
      host::RunScenarioText("load /nonexistent/libtessel.so\n", "t.scn", ".", TESSEL_MODULE_PATH);
  EXPECT_FALSE(missing.ran);
  // Only the place and the start of the message are compared; the reason that follows is left
  // open.
  EXPECT_NE(missing.error.find("t.scn:1: cannot load module: "), std::string::npos) << missing.error;
}

}  // namespace

TEST(ScenarioHelpTable, EveryCommandHasAOneLineSummary) {
  for (const host::ScenarioCommand* command : host::ScenarioCommands()) {
    // A failed EXPECT lets the loop go on, so one run names every command that lacks a summary.
    EXPECT_FALSE(command->help.summary.empty()) << command->name << " has no summary";
    EXPECT_EQ(command->help.summary.find('\n'), std::string::npos) << command->name;
  }
}

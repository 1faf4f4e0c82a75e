// tessel-host as a user starts it: a bad set-up is refused before the first command, with the
// variable and the path named; slips are answered with the nearest name; the help tells what a
// command does and the formats it reads. Each case runs the built host as its own process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What RunHost learned of one ended host process. exitCode stays -1 unless the process exited by
// itself, and signal stays 0 unless a signal ended it, so a test that expects exit code 0, 1 or 2
// also fails when the host crashes.
struct HostRun {
  int exitCode = -1;
  int signal = 0;
  std::string out;
  std::string err;
};

// Blocks until all write ends of the pipe are closed, which is why Start closes the parent's
// copies right after the fork. A read error ends the loop just as end of file does, and what was
// read so far is returned.
std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

// Starts tessel-host with ARGS in CWD; ENV sets (a value) or unsets (nullopt) variables.
pid_t Start(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
            const fs::path& cwd, int* outFd, int* errFd) {
  // Index 0 is the read end, kept by the parent; index 1 is the write end, which becomes the
  // child's standard output or standard error.
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    // The child must never return into the test program, so each failure here leaves through
    // _exit, which skips the exit handlers and buffered output copied from the parent. 127 differs
    // from the 0, 1 and 2 that the tests expect.
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    // Runs after the fork, so the test program's own environment stays as it was for the next run.
    // Variables not named in env are inherited.
    for (const auto& [name, value] : env) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    // execv wants writable, null-terminated pointers. They point into host and copies, so both
    // must live until the call, and copies is filled completely before the first pointer is taken.
    // For {"run", note} the array is the host path, "run", note, nullptr.
    std::vector<char*> argv;
    std::string host = TESSEL_HOST_PATH;
    argv.push_back(host.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(host.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  *outFd = out[0];
  *errFd = err[0];
  // The caller now owns the process and both read ends: it has to wait for the one and close the
  // others.
  return pid;
}

// Runs the host to its end and returns everything it wrote. There is no time limit: a host that
// never closes its output blocks the test.
HostRun RunHost(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
            const fs::path& cwd) {
  int outFd = -1, errFd = -1;
  const pid_t pid = Start(args, env, cwd, &outFd, &errFd);
  HostRun run;
  // Both pipes are drained at once. Read one after the other, a host that fills the standard error
  // pipe would wait for a reader while this side waits for the end of standard output. The two
  // threads write different members, and join comes before anyone uses run.err.
  std::thread errReader([&] { run.err = ReadAll(errFd); });
  run.out = ReadAll(outFd);
  errReader.join();
  ::close(outFd);
  ::close(errFd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A status is either an exit or a death by signal, so at most one of the two fields changes.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

// The temporary stream is closed at the end of the statement, so the file is complete before a
// host is started on it. The string's length counts, so zero bytes are written too.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Only the permission bits, without the file type. If stat fails, the zeroed struct gives 0, which
// matches none of the modes expected here.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// Looks only at the direct entries of tmp. rfind with position 0 can match only at the start of
// the name, so it is a prefix test.
std::vector<fs::path> PrivateFolders(const fs::path& tmp) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(tmp))
    if (e.path().filename().string().rfind("tessel-", 0) == 0) found.push_back(e.path());
  return found;
}

// Gives each test a fresh folder of its own: scenarios go directly into dir_, and tmp_ below it
// serves as the host's TMPDIR, so that whatever appears there was made by the host.
class HostSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char templ[] = "/tmp/tessel-host-test-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    tmp_ = dir_ / "tmp";
    fs::create_directories(tmp_);
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner all rights back first, since entries of a folder left at 0555 could not be
    // removed by an ordinary user. Errors go to ec, so cleaning up throws no filesystem error into
    // the test result.
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  // A scenario file in the test folder.
  std::string Scenario(const std::string& name, const std::string& text) {
    // An existing file of that name is overwritten; the tests use this to change a scenario
    // between two runs.
    WriteFile(dir_ / name, text);
    return (dir_ / name).string();
  }
  // The environment of a plain run: a private TMPDIR and no TESSEL_HOME.
  std::map<std::string, std::optional<std::string>> Env() const {
    // nullopt makes Start unset the variable, so values from the developer's shell cannot change a
    // result.
    return {{"TMPDIR", tmp_.string()}, {"TESSEL_HOME", std::nullopt}, {"TESSEL_MODULE", std::nullopt}};
  }
  fs::path dir_;
  fs::path tmp_;
};

// A read-only folder: its mode says so for everyone but root, who writes anyway; /proc takes no
// new folder from root either.
std::string ReadOnlyFolder(const fs::path& dir) {
  if (::geteuid() == 0) return "/proc";
  const fs::path ro = dir / "ro";
  fs::create_directories(ro);
  ::chmod(ro.c_str(), 0555);
  return ro.string();
}

TEST_F(HostSetUp, ABadSetUpOrScenarioStopsBeforeTheFirstCommand) {
  const std::string note = Scenario("note.scn", "note \"ran\"\n");
  const std::string file = (dir_ / "a-file").string();
  WriteFile(file, "x");
  const std::string readOnly = ReadOnlyFolder(dir_);
  const std::string missingTmp = (dir_ / "no-such-tmp").string();
  const std::string empty = Scenario("empty.scn", "# only a comment\n\n");
  // The explicit length carries the text past its zero byte, where a plain C string would end. The
  // four letters of "note" take offsets 0 to 3, hence the offset 4 in the expected message.
  const std::string binary = Scenario("binary.scn", std::string("note\0\x1b[2J", 8));
  const std::string slip = Scenario("slip.scn", "note a\nchat-opne group 5001\n");

  const struct {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    std::string err;  // what standard error holds
  } cases[] = {
      {"TESSEL_HOME a file", {"run", note}, {{"TESSEL_HOME", file}},
       "tessel-host: TESSEL_HOME=" + file + " is not a folder"},
      {"TESSEL_HOME read-only", {"run", note}, {{"TESSEL_HOME", readOnly}},
       "tessel-host: TESSEL_HOME=" + readOnly + " is a folder the host cannot write in"},
      {"TESSEL_HOME under a file", {"run", note}, {{"TESSEL_HOME", file + "/home"}},
       "tessel-host: TESSEL_HOME=" + file + "/home cannot be made: " + file + " is not a folder"},
      {"TMPDIR missing", {"check", note}, {{"TMPDIR", missingTmp}},
       "tessel-host: TMPDIR=" + missingTmp + ": no such folder"},
      {"empty scenario", {"run", empty}, {}, "tessel-host: empty.scn: the scenario holds no command"},
      {"binary scenario", {"run", binary}, {}, "tessel-host: " + binary + " is not a text file (byte 0x00 at offset 4)"},
      {"command slip", {"run", slip}, {},
       "tessel-host: slip.scn:2: unknown command 'chat-opne' (did you mean 'chat-open'? tessel-host help lists the "
       "commands)"},
      {"mode slip", {"chekc", note}, {}, "tessel-host: unknown command 'chekc' (did you mean 'check'?)"},
      {"help slip", {"help", "vu-tre"}, {}, "tessel-host: no command 'vu-tre' (did you mean 'vu-tree'? "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto env = Env();
    // A case's own variables replace the defaults of Env(); the others keep them.
    for (const auto& [k, v] : c.env) env[k] = v;
    const HostRun run = RunHost(c.args, env, dir_);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");  // nothing ran, and no raw byte reached the terminal
    // The message must open standard error, but more may follow it, so the expected texts can stop
    // early, as the one for the help slip does.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
  }
  // Checked once after all cases: no refused start may leave a folder behind.
  EXPECT_TRUE(PrivateFolders(tmp_).empty());
}

TEST_F(HostSetUp, ScenarioErrorsNameWhatThereIs) {
  // An empty err means the run must succeed with exit code 0; an empty out means the transcript is
  // not checked.
  const struct {
    const char* what;
    std::string scenario;
    std::string err;
    std::string out;  // a line the transcript holds
  } cases[] = {
      {"vu-tree of an unknown tree", "vu-create Panel p\nvu-create Image img\nvu-tree nope\n",
       "t.scn:3: no element tree named 'nope' (the trees held: p, img)", ""},
      {"vu-tree with no tree", "vu-tree nope\n",
       "t.scn:1: no element tree named 'nope' (the scenario holds none; vu-create or vu-markup makes one)", ""},
      {"unknown element kind", "vu-create panel p\n", "t.scn:1: unknown element kind 'panel' (the kinds: ", ""},
      {"chat-open without the chat-frame component", "load\nchat-open group 5001\n", "",
       "hint: no chat-frame component makes this chat; add the module's with core-component CAppGroupChatFrameMgr "
       "IAppChatFrameComponetFactory IKwDataRouteFilter, then core-start\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HostRun run = RunHost({"run", Scenario("t.scn", c.scenario)}, Env(), dir_);
    if (!c.err.empty()) {
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_NE(run.err.find("tessel-host: " + c.err), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    if (!c.out.empty()) EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
  }
  // The table above checks only how the list of kinds begins; this run checks its entries. The
  // leading space and the closing comma keep " Panel," from matching inside PanelCtrl, and the
  // semicolon shows that SideBarCtrl ends the list.
  const std::string kinds = RunHost({"run", Scenario("t.scn", "vu-create panel p\n")}, Env(), dir_).err;
  for (const char* kind : {" Element,", " Panel,", " Button,", " PanelCtrl,", " SideBarCtrl;"})
    EXPECT_NE(kinds.find(kind), std::string::npos) << kind;
}

TEST_F(HostSetUp, AModuleArgumentIsAPath) {
  const fs::path module = TESSEL_MODULE_PATH;
  const std::string load = Scenario("load.scn", "load\n");
  // A bare name is the file in the current folder, not a name to look up on the library path.
  HostRun run = RunHost({"--module", module.filename().string(), "run", load}, Env(), module.parent_path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "> load\nDllMain(DLL_PROCESS_ATTACH) -> TRUE\n");
  // The same bare name from a folder without that file. The "./" in the message shows that the
  // host turned the name into a path before loading it.
  run = RunHost({"--module", module.filename().string(), "run", load}, Env(), dir_);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("./" + module.filename().string() + ": cannot open shared object file"), std::string::npos)
      << run.err;
  // A module of a clang sanitizer build (the fuzz tree) is refused as such, not with a loader error.
  run = RunHost({"--module", TESSEL_RUNTIME_MODULE_FIXTURE, "run", load}, Env(), dir_);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find(std::string("the module ") + TESSEL_RUNTIME_MODULE_FIXTURE +
                         " was built by clang with sanitizers (it needs __sanitizer_tessel_fixture_probe"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("use the host and the module of one build"), std::string::npos);
}

TEST_F(HostSetUp, OnlyAFolderTheHostMadeIsMadePrivate) {
  const std::string note = Scenario("note.scn", "note \"ran\"\n");
  const fs::path existing = dir_ / "home";
  fs::create_directories(existing);
  ::chmod(existing.c_str(), 0755);
  auto env = Env();
  env["TESSEL_HOME"] = existing.string();
  HostRun run = RunHost({"run", note}, env, dir_);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The folder was there before the run, so its mode must survive, although it lets others read.
  EXPECT_EQ(ModeOf(existing), 0755u);

  // Neither "new" nor "home" exists yet, so the host has to make both levels. Only the mode of the
  // last one is checked.
  const fs::path made = dir_ / "new" / "home";
  env["TESSEL_HOME"] = made.string();
  run = RunHost({"run", note}, env, dir_);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ModeOf(made), 0700u);
}

TEST_F(HostSetUp, AnInterruptedRunRemovesItsPrivateFolder) {
  // The transcript fills the pipe nobody reads, so the run waits in the middle, its folder made.
  std::string text;
  // Each line is 88 bytes, so the scenario has 264,000 bytes, far more than the 64 KiB a Linux
  // pipe holds by default.
  for (int i = 0; i < 3000; ++i) text += "note \"" + std::string(80, 'x') + "\"\n";
  const std::string busy = Scenario("busy.scn", text);
  // Both rounds share tmp_, so the second finds exactly one folder only if the first host removed
  // its own.
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    int outFd = -1, errFd = -1;
    const pid_t pid = Start({"run", busy}, Env(), dir_, &outFd, &errFd);
    ASSERT_GT(pid, 0);
    // Polls for up to 10 seconds (200 times 50 ms) and goes on as soon as the folder appears.
    for (int i = 0; i < 200 && PrivateFolders(tmp_).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(PrivateFolders(tmp_).size(), 1u);
    // Gives the host time to get from making the folder to the blocked write, so the signal meets
    // it in the middle of the run.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The pipes stay open until the host has ended: closed, they would end it of SIGPIPE instead.
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(outFd);
    ::close(errFd);
    // The host must really die of the signal, as a shell expects of an interrupted program.
    // Cleaning up and then calling exit, even with a nonzero code, would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(PrivateFolders(tmp_).empty());
  }
}

TEST_F(HostSetUp, HelpTellsEachCommandAndTheFormatsItReads) {
  auto help = [&](const std::string& topic) { return RunHost({"help", topic}, Env(), dir_).out; };
  // Commands that used to share one text have their own.
  const std::string hold = help("http-hold"), release = help("http-release");
  // Compares from the first line break on, so a first line that differs only by the command's name
  // cannot satisfy the check.
  EXPECT_NE(hold.substr(hold.find('\n')), release.substr(release.find('\n')));
  EXPECT_NE(hold.find("until http-release URL"), std::string::npos) << hold;
  EXPECT_NE(release.find("that http-hold kept open"), std::string::npos) << release;
  const std::string ask = help("tab-ask"), close = help("tab-close");
  EXPECT_NE(ask.find("for the group's tab properties and its control"), std::string::npos) << ask;
  EXPECT_NE(close.find("that the group's tab closes (event 1)"), std::string::npos) << close;
  // The element kinds, and the tool bar document.
  const std::string create = help("vu-create");
  EXPECT_NE(create.find("element kinds: "), std::string::npos) << create;
  for (const char* kind : {" Element ", " Panel ", " Button", " PanelCtrl ", " SideBarCtrl"})
    EXPECT_NE(create.find(kind), std::string::npos) << kind;
  // Both commands deal with the same document, so the help of each has to carry its description in
  // full.
  for (const char* topic : {"server-config-set", "toolbar-build"}) {
    const std::string text = help(topic);
    EXPECT_NE(text.find("The group tool bar document is server configuration item 7 5"), std::string::npos) << topic;
    EXPECT_NE(text.find("<data type='btndata'>"), std::string::npos) << topic;
    EXPECT_NE(text.find("<data type='default_gtb'>"), std::string::npos) << topic;
  }
}

}  // namespace

// Walks one scenario through its states, so the order of the steps matters. The exit codes of
// check tell them apart: 0 for a match, 1 for a difference, 2 when there is nothing to compare or
// the scenario cannot run.
TEST_F(HostSetUp, CheckUpdateRewritesTheExpectedTranscript) {
  const std::string scn = Scenario("u.scn", "note first\n");
  // The host derives this path itself: same folder and stem as the scenario, with the ending
  // "expected".
  const fs::path expected = dir_ / "u.expected";
  // No expected transcript yet: check refuses, --update writes it.
  EXPECT_EQ(RunHost({"check", scn}, Env(), dir_).exitCode, 2);
  HostRun run = RunHost({"check", "--update", scn}, Env(), dir_);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("wrote " + expected.string()), std::string::npos) << run.out;
  EXPECT_EQ(RunHost({"check", scn}, Env(), dir_).exitCode, 0);
  // A changed scenario: check fails, --update shows the change and writes it.
  Scenario("u.scn", "note second\n");
  EXPECT_EQ(RunHost({"check", scn}, Env(), dir_).exitCode, 1);
  run = RunHost({"check", "--update", scn}, Env(), dir_);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The first character is the mark of the diff, the "> " after it belongs to the transcript,
  // which echoes each command that way.
  EXPECT_NE(run.out.find("-> note first"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("+> note second"), std::string::npos) << run.out;
  EXPECT_EQ(RunHost({"check", scn}, Env(), dir_).exitCode, 0);
  // Compares the whole output, so with nothing to change neither a diff nor a "wrote" line may
  // appear.
  EXPECT_EQ(RunHost({"check", "--update", scn}, Env(), dir_).out, expected.string() + " unchanged\n");
  // A scenario that cannot run leaves the expected transcript as it was.
  Scenario("u.scn", "no-such-command\n");
  EXPECT_EQ(RunHost({"check", "--update", scn}, Env(), dir_).exitCode, 2);
  std::ifstream in(expected);
  std::ostringstream kept;
  kept << in.rdbuf();
  EXPECT_NE(kept.str().find("> note second"), std::string::npos);
  // No half-made new transcript may stay beside the kept one.
  EXPECT_FALSE(fs::exists(dir_ / "u.expected.new"));
}

// The module as the client sees it: loaded with dlopen, reached only through its exports.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "HostModule.h"
#include "kw/com/ComPtr.h"
#include "kw/com/Registry.h"
#include "kw/plinth/Platform.h"

namespace {

constexpr CLSID CLSID_CGroupTipsMgr = "{0A4E7078-DAF7-45A2-A816-7559F021BB89}"_guid;

// Runs a shell command and returns what it wrote to standard output. A popen that fails and a
// command that prints nothing both give an empty string, so callers assert that the text is not
// empty before drawing conclusions from it.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
  }
  return out;
}

TEST(ModuleLoad, ExportsExactlyTheFiveEntryPoints) {
  const std::string out = Capture(std::string("nm -D --defined-only '") + TESSEL_MODULE_PATH + "'");
  ASSERT_FALSE(out.empty()) << "nm gave nothing";
  std::set<std::string> functions, others;
  std::istringstream lines(out);
  std::string line;
  // Each line is split into address, type letter and name. A line with fewer than three fields
  // leaves name empty and is skipped.
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string addr, type, name;
    f >> addr >> type >> name;
    if (name.empty()) continue;
    // The version-script node itself shows as an absolute symbol; it is no entry point.
    if (type == "A") continue;
    (type == "T" ? functions : others).insert(name);
  }
  // The sets must match exactly, so a missing entry point fails just as an extra one does. A
  // defined symbol of another type, such as data (D) or a weak function (W), lands in others and
  // fails the next check.
  EXPECT_EQ(functions, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllMain", "DllRegisterServer",
                                              "DllUnregisterServer"}));
  EXPECT_TRUE(others.empty()) << *others.begin();
}

// The shipped module carries no test seam; the test module built from the same objects does, so
// the names looked for are the right ones.
TEST(ModuleLoad, TheShippedModuleHasNoTestHook) {
  const char* hookNames[] = {"TestHook", "FailNextInitForTest", "AddTestClass", "RemoveTestClasses"};
  // Without -D, nm reads the full symbol table, so a hook that is compiled in but not exported
  // would be found too; -C demangles the names so that plain substrings match. A stripped module
  // would print nothing here and stop at the assertion instead of passing.
  const std::string shipped = Capture(std::string("nm -C '") + TESSEL_MODULE_PATH + "'");
  const std::string testModule = Capture(std::string("nm -C '") + TESSEL_TESTHOOKS_MODULE_PATH + "'");
  ASSERT_FALSE(shipped.empty()) << "nm gave nothing";
  for (const char* name : hookNames) {
    EXPECT_EQ(shipped.find(name), std::string::npos) << name;
    EXPECT_NE(testModule.find(name), std::string::npos) << name;
  }
}

class LoadedModule : public ::testing::Test {
 protected:
  // The platform is reset before the module is loaded, so each test attaches to fresh state.
  void SetUp() override {
    kw::ResetPlatform();
    std::string error;
    ASSERT_TRUE(module_.Load(TESSEL_MODULE_PATH, &error)) << error;
    ASSERT_EQ(module_.Attach(), TRUE);
  }
  void TearDown() override {
    module_.Unload();
    kw::ResetPlatform();
  }
  host::HostModule module_;
};

// Two things keep the module from unloading here: factory pointers held by a client, and server
// locks. Each is shown to be enough by itself, and only with both gone does CanUnloadNow return to
// S_OK.
TEST_F(LoadedModule, FactoriesAreCachedAndHoldTheModule) {
  EXPECT_EQ(module_.CanUnloadNow(), S_OK);
  kw::ComPtr<IClassFactory> a, b;
  ASSERT_EQ(module_.GetClassObject(CLSID_CGroupTipsMgr, IClassFactory::iid, a.put_void()), S_OK);
  ASSERT_EQ(module_.GetClassObject(CLSID_CGroupTipsMgr, IClassFactory::iid, b.put_void()), S_OK);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(module_.CanUnloadNow(), S_FALSE);
  a.reset();
  // The lock is taken through b and outlives it: no factory pointer is left after the reset, yet
  // the answer stays S_FALSE. A factory has to be fetched again to undo the lock.
  EXPECT_EQ(b->LockServer(TRUE), S_OK);
  b.reset();
  EXPECT_EQ(module_.CanUnloadNow(), S_FALSE);
  ASSERT_EQ(module_.GetClassObject(CLSID_CGroupTipsMgr, IClassFactory::iid, a.put_void()), S_OK);
  EXPECT_EQ(a->LockServer(FALSE), S_OK);
  a.reset();
  EXPECT_EQ(module_.CanUnloadNow(), S_OK);
}

TEST_F(LoadedModule, UnknownClassAndRegistrationWithoutScript) {
  // Starts as a non-null value so that the check below proves the failed call wrote null.
  void* p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(module_.GetClassObject("{00000000-1111-2222-3333-444444444444}"_guid, IClassFactory::iid, &p),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(module_.RegisterServer(), HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(kw::Registry::CountKeys(), 0u);
}

TEST(ModuleLoad, DllMainGetsTheImageBase) {
  host::HostModule m;
  std::string error;
  ASSERT_TRUE(m.Load(TESSEL_MODULE_PATH, &error)) << error;
  // RTLD_NOLOAD yields a handle only if the module is already loaded, so this is the image that m
  // loaded and not a second one. It still adds a reference, which dlclose gives back before
  // Unload.
  void* handle = dlopen(TESSEL_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(dlsym(handle, "DllGetClassObject"), &info), 0);
  EXPECT_EQ(m.Instance(), info.dli_fbase);
  dlclose(handle);
  EXPECT_EQ(m.Attach(), TRUE);
  m.Unload();
  EXPECT_FALSE(m.IsLoaded());
}

}  // namespace

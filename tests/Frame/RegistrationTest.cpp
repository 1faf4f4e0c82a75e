// DllRegisterServer / DllUnregisterServer and the registration-script interpreter.
#include <gtest/gtest.h>

#include "Frame/DllExports.h"
#include "Frame/ObjectMap.h"
#include "Frame/Registration.h"
#include "Frame/RegistryScript.h"
#include "kw/com/Registry.h"
#include "kw/com/Resources.h"
#include "kw/plinth/Platform.h"

namespace {

// HRESULT_FROM_WIN32 puts the Win32 code 1813 (0x715) under facility 7 with the failure bit set,
// which gives the 0x80070715 that the first test pins.
constexpr HRESULT kNoScript = HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND);

// The module carries no such resource, so a test that wants registration to succeed must inject
// this text first. %APPID% is filled in when the script runs; NoRemove makes the AppID key itself
// outlive unregistration.
constexpr char kAppIdScript[] = R"(HKCR
{
  NoRemove AppID
  {
    '%APPID%' = s 'Tessel'
    ForceRemove 'libtessel.so' { val AppID = s '%APPID%' }
  }
})";

class RegistrationTest : public ::testing::Test {
 protected:
  // The registry and the injected resources belong to the process, not to the fixture, so they are
  // reset on both sides of a test. Checks such as CountKeys() == 0 depend on it.
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
  static void Inject(std::string_view script) {
    kw::InjectModuleResource(CTesselModule::Get().GetResourceInstance(), IDR_TESSEL, kw::RT_REGISTRY_TYPE, script);
  }
  // An empty name reads the key's default value. A failed query comes back as "<missing>", which
  // keeps an absent value apart from an empty one and reads clearly in a failure message.
  static std::u16string Value(std::u16string_view key, std::u16string_view name = u"") {
    std::u16string v;
    return SUCCEEDED(kw::Registry::QueryValue(key, name, &v)) ? v : u"<missing>";
  }
};

TEST_F(RegistrationTest, WithoutTheAppIdScriptNothingIsWritten) {
  EXPECT_EQ(kNoScript, static_cast<HRESULT>(0x80070715));
  EXPECT_EQ(DllRegisterServer(), kNoScript);
  // The failure leaves no class keys behind either, although those do not depend on the missing
  // script.
  EXPECT_EQ(kw::Registry::CountKeys(), 0u);
}

TEST_F(RegistrationTest, ModuleCarriesItsNameAndNoScript) {
  std::u16string name;
  ASSERT_EQ(kw::LoadModuleString(CTesselModule::Get().GetResourceInstance(), IDS_PROJNAME, &name), S_OK);
  EXPECT_EQ(name, u"Tessel");
  EXPECT_EQ(kw::FindModuleResource(CTesselModule::Get().GetResourceInstance(), IDR_TESSEL, kw::RT_REGISTRY_TYPE,
                                   nullptr),
            kNoScript);
}

TEST_F(RegistrationTest, WithTheScriptEverythingIsWrittenAndRemoved) {
  Inject(kAppIdScript);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_EQ(Value(u"AppID\\{88910FA3-5B9F-4271-93CA-2A8975720766}"), u"Tessel");
  EXPECT_EQ(Value(u"AppID\\libtessel.so", u"AppID"), u"{88910FA3-5B9F-4271-93CA-2A8975720766}");
  // The count is exact, so registering one class more or less under CLSID fails here until the
  // number is changed.
  EXPECT_EQ(kw::Registry::EnumSubKeys(u"CLSID").size(), 60u);

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  // "CLSID" and "AppID" are kept, everything the scripts wrote below them is gone.
  EXPECT_EQ(kw::Registry::Dump(), "AppID\nCLSID\n");
}

TEST_F(RegistrationTest, UnregisterWithoutScriptRemovesClassesAndFails) {
  Inject(kAppIdScript);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // This takes away the script but leaves the registry as it is. ResetPlatform would empty the
  // registry too, and unregistration would then have nothing to remove.
  kw::RemoveInjectedResources();

  // The missing script decides the result but does not stop the work: the class keys and their
  // program names go all the same.
  EXPECT_EQ(DllUnregisterServer(), kNoScript);
  EXPECT_TRUE(kw::Registry::KeyExists(u"CLSID"));
  EXPECT_TRUE(kw::Registry::EnumSubKeys(u"CLSID").empty());
  EXPECT_FALSE(kw::Registry::KeyExists(u"CAddGroupMgr.CAddGroupMgr"));
  EXPECT_FALSE(kw::Registry::KeyExists(u"CAddGroupMgr.CAddGroupMgr.1"));
  // The AppID script did not run in removal mode.
  EXPECT_TRUE(kw::Registry::KeyExists(u"AppID\\libtessel.so"));
}

TEST_F(RegistrationTest, RemovalKeepsWhatOthersWrote) {
  // Both foreign entries are written before registration, so they sit among the module's keys
  // while it registers and unregisters.
  ASSERT_EQ(kw::Registry::SetValue(u"CLSID\\{11111111-2222-3333-4444-555555555555}", u"", u"Other Object"), S_OK);
  ASSERT_EQ(kw::Registry::SetValue(u"CAddGroupMgr.CAddGroupMgr\\Extra", u"", u"kept"), S_OK);
  Inject(kAppIdScript);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_EQ(Value(u"CLSID\\{11111111-2222-3333-4444-555555555555}"), u"Other Object");
  // A key with someone else's subkey stays; the subkeys the script wrote go.
  EXPECT_EQ(Value(u"CAddGroupMgr.CAddGroupMgr\\Extra"), u"kept");
  EXPECT_FALSE(kw::Registry::KeyExists(u"CAddGroupMgr.CAddGroupMgr\\CLSID"));
  EXPECT_FALSE(kw::Registry::KeyExists(u"CAddGroupMgr.CAddGroupMgr\\CurVer"));
}

TEST_F(RegistrationTest, ReRegistrationReplacesTheClassKeyWhole) {
  Inject(kAppIdScript);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // The stale key sits inside a class key the module owns. The second registration must drop it,
  // and the value read at the end shows that the class key was written again and not just deleted.
  const std::u16string stale = u"CLSID\\{A461BDAF-9A5E-4354-985D-AD597D2F120C}\\Stale";
  ASSERT_EQ(kw::Registry::CreateKey(stale), S_OK);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_FALSE(kw::Registry::KeyExists(stale));
  EXPECT_EQ(Value(u"CLSID\\{A461BDAF-9A5E-4354-985D-AD597D2F120C}"), u"CAddGroupMgr Object");
}

TEST_F(RegistrationTest, BadAppIdScriptWritesNothing) {
  const char* scripts[] = {
      "HKCR { 'x' = s 'y' ",                   // a block is not closed
      "HKLM { Software { val x = s 'y' } }",   // another root
      "HKCR { 'x = s 'y' }",                   // unterminated quoted text
      "HKCR { x = d '1' }",                    // not a string value
      "HKCR { x = s '%NOSUCH%' }",             // an unknown replacement
      "HKCR { val x = s 'y' }",                // a value on the hive root
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    // Each script needs an empty registry, and the reset also discards the script of the round
    // before.
    kw::ResetPlatform();
    Inject(script);
    EXPECT_EQ(DllRegisterServer(), REG_E_BADSCRIPT);
    // Some of these scripts fail only after valid text, as with x = s '%NOSUCH%', whose form is
    // correct. Even then neither a script key nor a class key may remain.
    EXPECT_EQ(kw::Registry::CountKeys(), 0u);
  }
}

TEST(RegistryScriptTest, CompilesTheTextForm) {
  CRegistryScript s;
  std::string error;
  // The quoted value covers both escapes: a doubled quote stands for one quote and %% for one
  // percent sign, so 'it''s %%1' is stored as it's %1.
  ASSERT_EQ(CRegistryScript::Compile("HKCR\n{\n  NoRemove A\n  {\n    ForceRemove 'b c' = s 'it''s %%1'\n"
                                     "    {\n      val N = s '%X%'\n    }\n  }\n}\n",
                                     &s, &error),
            S_OK)
      << error;
  using Op = CRegistryScript::Op;
  std::vector<Op> ops;
  for (const auto& in : s.Ops()) ops.push_back(in.op);
  // Compilation gives a flat list in which a modifier comes just before the key it applies to. The
  // default value of 'b c' adds no operation of its own, while val N does, and the three Open
  // entries are matched by three Close entries.
  EXPECT_EQ(ops, (std::vector<Op>{Op::Root, Op::Open, Op::NoRemove, Op::Key, Op::Open, Op::ForceRemove, Op::Key,
                                  Op::Open, Op::NamedValue, Op::Close, Op::Close, Op::Close}));

  kw::ResetPlatform();
  // The replacement is listed as x while the script says %X%, so the look-up must not depend on
  // that difference in case. The flag selects writing (true) or removal (false).
  ASSERT_EQ(s.Run({{u"x", u"value"}}, true, &error), S_OK) << error;
  EXPECT_EQ(kw::Registry::Dump(), "A\nA\\b c\n  @ = \"it's %1\"\n  N = \"value\"\n");
  ASSERT_EQ(s.Run({{u"x", u"value"}}, false, &error), S_OK) << error;
  // Removal deletes 'b c' with its values but leaves A, because A is marked NoRemove.
  EXPECT_EQ(kw::Registry::Dump(), "A\n");
  kw::ResetPlatform();
}

TEST(RegistryScriptTest, ErrorsSayWhere) {
  CRegistryScript s;
  std::string error;
  EXPECT_EQ(CRegistryScript::Compile("HKCR\n{\n  x = s 'y'\n  }\n}", &s, &error), REG_E_BADSCRIPT);
  EXPECT_EQ(error, "line 5: expected a root key");
}

}  // namespace

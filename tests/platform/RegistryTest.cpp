// The stand-in registry hive and resource table.
#include <gtest/gtest.h>

#include "kw/com/Registry.h"
#include "kw/com/Resources.h"
#include "kw/plinth/Platform.h"

namespace {

namespace reg = kw::Registry;
// The same code is expected for a missing key and for a missing value, so a caller cannot tell the
// two apart by the result.
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The hive is shared by the whole process, and several tests compare key counts or full dumps, so
// each one needs an empty hive.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
  // Setting a value creates the missing keys on its path, which is why CountKeys gives 2 below. An
  // empty value name means the key's default value, shown as "@" in a dump.
  ASSERT_EQ(reg::SetValue(u"Alpha\\Beta", u"", u"one"), S_OK);
  // The other casing reaches the same key and adds a second value to it. The dump still spells the
  // path "Alpha\Beta", as it was first written.
  ASSERT_EQ(reg::SetValue(u"ALPHA\\beta", u"Named", u"two"), S_OK);
  std::u16string v;
  EXPECT_EQ(reg::QueryValue(u"alpha\\BETA", u"", &v), S_OK);
  EXPECT_EQ(v, u"one");
  EXPECT_EQ(reg::QueryValue(u"alpha\\beta", u"NAMED", &v), S_OK);
  EXPECT_EQ(v, u"two");
  EXPECT_EQ(reg::EnumSubKeys(u"ALPHA"), std::vector<std::u16string>{u"Beta"});
  EXPECT_EQ(reg::CountKeys(), 2u);
  EXPECT_EQ(reg::Dump(u"alpha\\beta"), "Alpha\\Beta\n  @ = \"one\"\n  Named = \"two\"\n");
}

TEST_F(RegistryTest, MissingThingsAndBadPaths) {
  // Given a known text so that the check after the failed query can show the output was left
  // alone.
  std::u16string v = u"untouched";
  EXPECT_EQ(reg::QueryValue(u"Nope", u"", &v), kNotFound);
  EXPECT_EQ(v, u"untouched");
  ASSERT_EQ(reg::CreateKey(u"K"), S_OK);
  EXPECT_EQ(reg::QueryValue(u"K", u"", &v), kNotFound);  // a key without a default value
  EXPECT_EQ(reg::DeleteValue(u"K", u"x"), kNotFound);
  EXPECT_EQ(reg::DeleteKey(u"Nope"), kNotFound);
  EXPECT_EQ(reg::DeleteTree(u"Nope\\Deeper"), kNotFound);
  // Each of these paths has an empty part: no name at all, a leading, a trailing or a doubled
  // backslash. CreateKey reports an error for them, while KeyExists simply answers false.
  for (const char16_t* bad : {u"", u"\\K", u"K\\", u"K\\\\L"}) {
    EXPECT_EQ(reg::CreateKey(bad), E_INVALIDARG);
    EXPECT_FALSE(reg::KeyExists(bad));
  }
  EXPECT_EQ(reg::CountKeys(), 1u);
}

TEST_F(RegistryTest, DeleteKeyRefusesSubkeysDeleteTreeTakesAll) {
  ASSERT_EQ(reg::SetValue(u"A\\B\\C", u"v", u"1"), S_OK);
  // The refusal must leave the branch untouched. Once C has been deleted, the same call on B
  // succeeds.
  EXPECT_EQ(reg::DeleteKey(u"A\\B"), HRESULT_FROM_WIN32(5));
  EXPECT_TRUE(reg::KeyExists(u"A\\B\\C"));
  EXPECT_EQ(reg::DeleteKey(u"A\\B\\C"), S_OK);
  EXPECT_EQ(reg::DeleteKey(u"A\\B"), S_OK);
  // Builds the branch again, since B and C are gone by now. DeleteTree then removes B with
  // everything beneath it but leaves the parent A, the only line in the dump.
  ASSERT_EQ(reg::SetValue(u"A\\B\\C", u"v", u"1"), S_OK);
  EXPECT_EQ(reg::DeleteTree(u"a\\b"), S_OK);
  EXPECT_EQ(reg::Dump(), "A\n");
}

TEST_F(RegistryTest, DumpIsSortedAndEscaped) {
  // The entries are written out of order on purpose, with "b" before "A" and "y" before "X".
  ASSERT_EQ(reg::SetValue(u"b", u"", u"quote \" and \\"), S_OK);
  ASSERT_EQ(reg::SetValue(u"A\\z", u"y", u"2"), S_OK);
  ASSERT_EQ(reg::SetValue(u"A\\z", u"X", u"1"), S_OK);
  ASSERT_EQ(reg::SetValue(u"A\\z", u"", u"0"), S_OK);
  ASSERT_EQ(reg::SetValue(u"A\\Y", u"", u"\u00e9"), S_OK);
  // Each key has its own line, even A, which has no values. The default value comes before the
  // named ones, quotes and backslashes get a backslash in front, and the accented letter comes out
  // as its two UTF-8 bytes.
  EXPECT_EQ(reg::Dump(),
            "A\n"
            "A\\Y\n  @ = \"\xc3\xa9\"\n"
            "A\\z\n  @ = \"0\"\n  X = \"1\"\n  y = \"2\"\n"
            "b\n  @ = \"quote \\\" and \\\\\"\n");
  // The default value was written last of the three but is listed first, as in the dump.
  EXPECT_EQ(reg::EnumValues(u"A\\z").front().first, u"");
}

TEST_F(RegistryTest, ResetEmptiesTheHive) {
  ASSERT_EQ(reg::CreateKey(u"K"), S_OK);
  kw::ResetPlatform();
  EXPECT_EQ(reg::CountKeys(), 0u);
}

TEST_F(RegistryTest, ResourcesByModuleIdAndType) {
  // Only the addresses of these two variables matter: they serve as two distinct module handles.
  int a = 0, b = 0;
  HMODULE modA = &a, modB = &b;
  kw::RegisterModuleString(modA, 100, 2052, u"Tessel");
  std::u16string text;
  EXPECT_EQ(kw::LoadModuleString(modA, 100, &text), S_OK);
  EXPECT_EQ(text, u"Tessel");
  EXPECT_EQ(kw::LoadModuleString(modA, 101, &text), HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));

  // The error tells how far the search got. Module A has a string but nothing of this type, so the
  // type is missing; module B has no resources at all. After the injection below, id 102 fails on
  // its name because the type is now present.
  EXPECT_EQ(kw::FindModuleResource(modA, 101, kw::RT_REGISTRY_TYPE, nullptr),
            HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(kw::FindModuleResource(modB, 101, kw::RT_REGISTRY_TYPE, nullptr),
            HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND));

  kw::InjectModuleResource(modA, 101, kw::RT_REGISTRY_TYPE, "HKCR {}");
  std::string data;
  EXPECT_EQ(kw::FindModuleResource(modA, 101, kw::RT_REGISTRY_TYPE, &data), S_OK);
  EXPECT_EQ(data, "HKCR {}");
  EXPECT_EQ(kw::FindModuleResource(modA, 102, kw::RT_REGISTRY_TYPE, nullptr),
            HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));

  // A reset drops what was injected and keeps what the module carries.
  kw::ResetPlatform();
  EXPECT_EQ(kw::FindModuleResource(modA, 101, kw::RT_REGISTRY_TYPE, nullptr),
            HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(kw::LoadModuleString(modA, 100, &text), S_OK);
  // A registered string survives a reset, so the test has to withdraw it itself. Otherwise an
  // entry keyed by the address of a local variable would outlast the test.
  kw::WithdrawModuleResources(modA);
  EXPECT_EQ(kw::LoadModuleString(modA, 100, &text), HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND));
}

}  // namespace

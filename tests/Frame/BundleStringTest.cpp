// Texts by identifier from the string bundle, under the module's resource namespace.
#include <gtest/gtest.h>

#include "Frame/BundleString.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"

namespace {

class BundleString : public ::testing::Test {
 protected:
  // The tests set and remove texts in state shared by the whole process. Without a reset on both
  // sides, the title removed in the last test could be missing when the lookup test expects
  // "Tessel".
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(BundleString, NamespaceIsPlatform) { EXPECT_EQ(GetResourceNamespace().str(), u"platform"); }

TEST_F(BundleString, LooksUpPlatformSectionByIdentifier) {
  // The stored key is section, colon and identifier, while the lookup below passes the bare
  // identifier, so the "platform" part has to come from the module's own namespace.
  kw::SetBundleString(u"platform:IDS_TEST_FOUND", u"found text");
  kw::SetBundleString(u"other:IDS_TEST_OTHER", u"other section");
  struct Row {
    const char16_t* id;
    std::u16string expected;
  };
  const Row rows[] = {
      {u"IDS_TEST_FOUND", u"found text"},
      {u"CF_MESSAGE_TITLE", u"Tessel"},  // from the shipped bundle file
      {u"IDS_TEST_MISSING", u""},
      {u"ids_test_found", u""},          // identifiers match exactly
      {u"IDS_TEST_OTHER", u""},          // another section is not the module's
      {u"", u""},
      {nullptr, u""},
  };
  for (const Row& r : rows) {
    // The null row needs its own branch, because taking the length of a null pointer is undefined.
    SCOPED_TRACE(r.id ? std::string(r.id, r.id + std::char_traits<char16_t>::length(r.id)) : "null");
    LPCWSTR text = LoadBundleString(r.id);
    // This must stop the test on null, since the next line builds a string from the pointer.
    ASSERT_NE(text, nullptr) << "a missing text is empty, never null";
    EXPECT_EQ(std::u16string(text), r.expected);
  }
}

TEST_F(BundleString, RemovedTextReadsAsMissing) {
  kw::RemoveBundleString(u"platform:CF_MESSAGE_TITLE");
  EXPECT_EQ(std::u16string(LoadBundleString(u"CF_MESSAGE_TITLE")), u"");
}

}  // namespace

// Flags read in the kind the host stored them in and written back in that kind.
#include <gtest/gtest.h>

#include "Frame/KwDataFlags.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"

namespace {

TEST(KwDataFlags, ReadInEachKindAndWrittenBackInIt) {
  kw::ResetPlatform();
  struct Row {
    const char* stored;
    KwFlagKind kind;
    DWORD value;
    const char* written;  // after writing 1 in the kind found
  };
  const Row rows[] = {
      {"{bFlag:0}", KwFlagKind::Bool, 0, "{bFlag:1}"},
      {"{bFlag:DWORD(0)}", KwFlagKind::DWord, 0, "{bFlag:DWORD(1)}"},
      {"{bFlag:INT(0)}", KwFlagKind::Int, 0, "{bFlag:INT(1)}"},
      {"{bFlag:INT(-1)}", KwFlagKind::Int, 0xFFFFFFFFu, "{bFlag:INT(1)}"},
      {"{bFlag:DWORD(7)}", KwFlagKind::DWord, 7, "{bFlag:DWORD(1)}"},
      // Missing or of another kind: untouched, and written as a 32-bit number.
      {"{}", KwFlagKind::None, 42, "{bFlag:DWORD(1)}"},
      {"{bFlag:\"1\"}", KwFlagKind::None, 42, "{bFlag:DWORD(1)}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    auto data = kw::ParseKwData(row.stored).value;
    ASSERT_TRUE(data);
    DWORD value = 42;
    const KwFlagKind kind = ReadKwFlag(data.get(), u"bFlag", &value);
    EXPECT_EQ(kind, row.kind);
    EXPECT_EQ(value, row.value);
    ASSERT_EQ(WriteKwFlag(data.get(), u"bFlag", kind, 1), S_OK);
    EXPECT_EQ(kw::DumpKwData(data.get()), row.written);
  }
  DWORD value = 42;
  EXPECT_EQ(ReadKwFlag(nullptr, u"bFlag", &value), KwFlagKind::None);
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(WriteKwFlag(nullptr, u"bFlag", KwFlagKind::Bool, 1), E_POINTER);
  kw::ResetPlatform();
}

}  // namespace

// The stand-in's bar content parser: items in document order, UTF-8 and UTF-16 documents, and
// documents it refuses (no DTD or external entity is ever loaded).
#include <gtest/gtest.h>

#include <string>

#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/trellis/YellowBar.h"

namespace {

// Hands byte buffers to the yellow bar parser and compares a text dump of the whole record, so
// that item order, field kinds and default values are checked at once.
CKwBuffer Bytes(std::string_view text) {
  return CKwBuffer(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
}

// Tells two failures apart: "refused" means the out pointer stayed null, "record left" that a
// failed parse still handed out a record.
std::string Parsed(const CKwBuffer& xml) {
  kw::ComPtr<IKwData> record;
  if (!Util::ChatSession::ParseYellowBarInCF(xml, record.put())) return record ? "record left" : "refused";
  return kw::DumpKwData(record.get());
}

class YellowBarParseTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(YellowBarParseTest, Documents) {
  struct Row {
    std::string xml;
    std::string expected;
  };
  // An item without link or url still gets both fields, as DWORD(0) and an empty string. A bar
  // without items is valid and gives an empty array.
  const Row rows[] = {
      {"<YellowBar/>", "{arContent:[]}"},
      {"<YellowBar><Item text=\"a\"/><Item text=\"b\" link=\"1\" url=\"http://x.invalid/\"/></YellowBar>",
       "{arContent:[{strTxt1Text:\"a\", bTxt1Link:DWORD(0), strTxt1Url:\"\"}, "
       "{strTxt1Text:\"b\", bTxt1Link:DWORD(1), strTxt1Url:\"http://x.invalid/\"}]}"},
      {"", "refused"},
      {"<YellowBar>", "refused"},
      {"<Other/>", "refused"},
      {"<!DOCTYPE YellowBar [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><YellowBar><Item text=\"&e;\"/></YellowBar>",
       // The entity is never resolved: its reference stays as written.
       "{arContent:[{strTxt1Text:\"&e;\", bTxt1Link:DWORD(0), strTxt1Url:\"\"}]}"},
  };
  for (const Row& row : rows) EXPECT_EQ(Parsed(Bytes(row.xml)), row.expected) << row.xml;
}

TEST_F(YellowBarParseTest, Utf16WithByteOrderMark) {
  // The mark is the first code unit of the text. The buffer counts bytes, hence the size times
  // two.
  const std::u16string text = u"\uFEFF<YellowBar><Item text=\"\u00E9t\u00E9\"/></YellowBar>";
  CKwBuffer xml(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size() * 2));
  EXPECT_EQ(Parsed(xml), "{arContent:[{strTxt1Text:\"\u00E9t\u00E9\", bTxt1Link:DWORD(0), strTxt1Url:\"\"}]}");
  EXPECT_FALSE(Util::ChatSession::ParseYellowBarInCF(xml, nullptr));
}

}  // namespace

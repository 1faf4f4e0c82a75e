/*
 * Checks how XML becomes IKwData records, by comparing the canonical text from DumpKwData.
 * Convert() carries most tests: it fills a new record from a string and returns the outcome, the
 * record's text, the root's name and the error together. Attributes turn into text fields and
 * child elements into lists grouped by name, while character data is dropped and the root's name
 * is reported apart from the record. The rest covers what must be refused or left unexpanded,
 * reading from a file, and XmlToString, which replaces references in a plain string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/XmlConvert.h"

namespace {

struct Converted {
  BOOL ok = FALSE;
  std::string record;  // canonical text
  CKwStringW root;
  CKwStringW error;
};

Converted Convert(const char16_t* xml) {
  Converted c;
  kw::ComPtr<IKwData> data;
  EXPECT_TRUE(Util::Data::CreateKwData(data.put()));
  c.ok = Util::Convert::ConvertXMLStrToKwData(xml, &c.error, data.get(), &c.root);
  // Dumped while the record is still alive; it is released on return, so the result carries text
  // instead of a pointer. The dump is taken after a failure too.
  c.record = kw::DumpKwData(data.get());
  return c;
}

class XmlConvertTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(XmlConvertTest, AttributesBecomeTextsAndChildrenListsByName) {
  const Converted c = Convert(
      u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      u"<dataroot v=\"1\">\n"
      u"  <data type=\"btndata\"><b id=\"7\" style=\"1\"><m id=\"1\"/><m id=\"2\"/></b><b id=\"8\"/></data>\n"
      u"  <!-- a comment -->\n"
      u"  <other>text is not kept</other>\n"
      u"  <data type=\"default_gtb\"/>\n"
      u"</dataroot>");
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(c.root, u"dataroot");
  EXPECT_EQ(c.error, u"");
  // The two data elements share one list although another element stands between them, and the
  // list takes the place of the first. The element other leaves an empty record, because its text
  // is not kept.
  EXPECT_EQ(c.record,
            "{v:\"1\", data:[{type:\"btndata\", b:[{id:\"7\", style:\"1\", m:[{id:\"1\"}, {id:\"2\"}]}, {id:\"8\"}]}, "
            "{type:\"default_gtb\"}], other:[{}]}");
}

TEST_F(XmlConvertTest, ReadsEscapesAndUnicodeAndKeepsUnknownEntities) {
  // &#x4E2D; and &#25991; are a hexadecimal and a decimal reference, and the expected text holds
  // their UTF-8 bytes. &nbsp; is not among the five names XML predefines, so it stays as written.
  const Converted c = Convert(u"<d lang=\"2052\"><n t=\"t\" s=\"a&amp;b &lt;&#x4E2D;&#25991;&gt; &nbsp;\"/></d>");
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(c.root, u"d");
  EXPECT_EQ(c.record, "{lang:\"2052\", n:[{t:\"t\", s:\"a&b <\xE4\xB8\xAD\xE6\x96\x87> &nbsp;\"}]}");
}

// Elements with from none to many attributes and child names: every attribute in order, each
// list in the order of its first element, a repeated attribute refused wherever it comes.
TEST_F(XmlConvertTest, ManyAttributesAndChildNamesKeepTheirOrder) {
  // Names alternate between "b_0", "a1", "b_2" and so on, so that alphabetical order differs from
  // document order and a sorted record would fail.
  auto name = [](int i) { return std::u16string(i % 2 ? u"a" : u"b_") + Util::Convert::IntToStr(i).str(); };
  auto utf8 = [](const std::u16string& s) { return Util::Convert::WSToUtf8(s); };
  // 4 and 5, 8 and 9, 16 and 17 lie on both sides of a power of two, where storage that grows in
  // steps would change; 0 gives the empty record "{}".
  for (const int n : {0, 1, 4, 5, 8, 9, 16, 17, 30}) {
    SCOPED_TRACE(n);
    std::u16string xml = u"<r";
    // Built alongside the XML. For n = 2 it ends as {b_0:"v0", a1:"v1", cb_0:[{k:"0"}, {}],
    // ca1:[{k:"1"}, {}]}.
    std::string want = "{";
    for (int i = 0; i < n; ++i) {
      xml += u" " + name(i) + u"=\"v" + Util::Convert::IntToStr(i).str() + u"\"";
      want += (i ? ", " : "") + utf8(name(i)) + ":\"v" + std::to_string(i) + "\"";
    }
    xml += u">";
    // Children named c0..c(n-1), then again in reverse: each list gets two elements.
    for (int i = 0; i < n; ++i) xml += u"<c" + name(i) + u" k=\"" + Util::Convert::IntToStr(i).str() + u"\"/>";
    for (int i = n - 1; i >= 0; --i) xml += u"<c" + name(i) + u"/>";
    xml += u"</r>";
    for (int i = 0; i < n; ++i)
      want += (n + i ? ", " : "") + std::string("c") + utf8(name(i)) + ":[{k:\"" + std::to_string(i) + "\"}, {}]";
    want += "}";
    const Converted c = Convert(xml.c_str());
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.record, want);
    // Repeats each attribute in turn at the end of the tag, so the clash is tried at every
    // distance from the first use.
    for (int at = 0; at < n; ++at) {
      std::u16string twice = u"<r";
      for (int i = 0; i < n; ++i) twice += u" " + name(i) + u"=\"v\"";
      twice += u" " + name(at) + u"=\"again\"/>";
      const Converted d = Convert(twice.c_str());
      EXPECT_FALSE(d.ok) << at;
    }
  }
}

TEST_F(XmlConvertTest, ListReplacesAnAttributeOfTheSameName) {
  const Converted c = Convert(u"<r b=\"x\"><b/></r>");
  ASSERT_TRUE(c.ok);
  // A record holds one value per name, and children are stored after the attributes, so the text
  // "x" is lost.
  EXPECT_EQ(c.record, "{b:[{}]}");
}

TEST_F(XmlConvertTest, MalformedInputFailsCleanly) {
  // Includes inputs with no root element, such as a lone DOCTYPE, and one with two roots. Each has
  // to leave an error text as well as return FALSE.
  const std::vector<const char16_t*> bad = {
      u"", u"   ", u"just text", u"<a>", u"<a><b></a>", u"<a></b>", u"<a x='1' x='2'/>", u"<a/><b/>",
      u"<a x=1/>", u"<", u"<!DOCTYPE a>", u"<a><![CDATA[x</a>",
  };
  for (const char16_t* xml : bad) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(xml));
    const Converted c = Convert(xml);
    EXPECT_FALSE(c.ok);
    EXPECT_FALSE(c.error.IsEmpty());
  }
  CKwStringW error;
  // The text and the target record are required, while the error and root results may be null,
  // even when the call fails.
  EXPECT_FALSE(Util::Convert::ConvertXMLStrToKwData(nullptr, &error, nullptr, nullptr));
  kw::ComPtr<IKwData> data;
  ASSERT_TRUE(Util::Data::CreateKwData(data.put()));
  EXPECT_FALSE(Util::Convert::ConvertXMLStrToKwData(nullptr, nullptr, data.get(), nullptr));
  EXPECT_FALSE(Util::Convert::ConvertXMLStrToKwData(u"<a/>", nullptr, nullptr, nullptr));
}

TEST_F(XmlConvertTest, EntityExpansionAttackStaysSmall) {
  // Each entity refers ten times to the one before, so a full expansion of lol9 would be 10^9
  // copies of "lol", three billion characters. The document is accepted, but the reference stays
  // as literal text in the attribute.
  std::u16string xml = u"<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    xml += u"<!ENTITY lol" + Util::Convert::IntToStr(i).str() + u" \"";
    for (int j = 0; j < 10; ++j) xml += u"&lol" + (i == 1 ? std::u16string() : Util::Convert::IntToStr(i - 1).str()) + u";";
    xml += u"\">";
  }
  xml += u"]><lolz a=\"&lol9;\">&lol9;</lolz>";
  const Converted c = Convert(xml.c_str());
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(c.record, "{a:\"&lol9;\"}");
}

TEST_F(XmlConvertTest, ExternalEntityIsNotLoaded) {
  // The file really exists and the URL uses its resolved native path, so a reader that followed
  // the entity would bring its content into the record.
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:secret.txt", "top-secret"));
  std::string native;
  ASSERT_TRUE(kw::ResolvePath(u"GlobalSysTemp:secret.txt", &native));
  const std::u16string url = u"file://" + Util::Convert::Utf8ToWS(native).str();
  const std::u16string xml = u"<!DOCTYPE r [<!ENTITY xxe SYSTEM \"" + url + u"\">]><r a=\"&xxe;\"><c>&xxe;</c></r>";
  const Converted c = Convert(xml.c_str());
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(c.record, "{a:\"&xxe;\", c:[{}]}");
  EXPECT_EQ(c.record.find("top-secret"), std::string::npos);
}

TEST_F(XmlConvertTest, NestingAndSizeAreBounded) {
  auto nested = [](int depth) {
    std::u16string s;
    for (int i = 0; i < depth; ++i) s += u"<a>";
    for (int i = 0; i < depth; ++i) s += u"</a>";
    return s;
  };
  EXPECT_TRUE(Convert(nested(256).c_str()).ok);
  // 257 is the first depth refused. 100000 is deep enough that recursion without a limit could
  // exhaust the stack, so the refusal has to come while reading.
  for (int depth : {257, 100000}) {
    const Converted deep = Convert(nested(depth).c_str());
    EXPECT_FALSE(deep.ok) << depth;
    EXPECT_FALSE(deep.error.IsEmpty());
  }

  // Wide instead of deep: 200001 children at one level stay far below the depth limit, so a
  // separate bound on size has to refuse them.
  std::u16string many = u"<r>";
  for (int i = 0; i < 200001; ++i) many += u"<e/>";
  many += u"</r>";
  EXPECT_FALSE(Convert(many.c_str()).ok);
}

TEST_F(XmlConvertTest, ConvertsAFileWithAByteOrderMark) {
  // The first three bytes are the UTF-8 byte-order mark. Reading from a file skips it, while the
  // string conversion refuses a text that begins with U+FEFF.
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysMisc:\\head\\index.xml",
                                 "\xEF\xBB\xBF<root><list listtype=\"clubhead\"><head id=\"1\" hash=\"AB\" "
                                 "location=\"http://h/1.png\"/></list></root>"));
  kw::ComPtr<IKwData> data;
  ASSERT_TRUE(Util::Data::CreateKwData(data.put()));
  CKwStringW error, root;
  ASSERT_TRUE(Util::Convert::ConvertXMLToKwData(u"GlobalSysMisc:\\head\\index.xml", &error, data.get(), &root)) << error;
  EXPECT_EQ(root, u"root");
  EXPECT_EQ(kw::DumpKwData(data.get()),
            "{list:[{listtype:\"clubhead\", head:[{id:\"1\", hash:\"AB\", location:\"http://h/1.png\"}]}]}");
  EXPECT_FALSE(Util::Convert::ConvertXMLToKwData(u"GlobalSysMisc:\\head\\none.xml", &error, data.get(), nullptr));
  EXPECT_FALSE(error.IsEmpty());
}

// A text that still starts with its byte-order mark is not a document.
TEST_F(XmlConvertTest, TextStartingWithAByteOrderMarkIsRefused) {
  kw::ComPtr<IKwData> data;
  ASSERT_TRUE(Util::Data::CreateKwData(data.put()));
  CKwStringW error;
  EXPECT_FALSE(Util::Convert::ConvertXMLStrToKwData(u"\uFEFF<root/>", &error, data.get(), nullptr));
  EXPECT_FALSE(error.IsEmpty());
  // The same document without the mark converts, so the mark alone caused the refusal.
  EXPECT_TRUE(Util::Convert::ConvertXMLStrToKwData(u"<root/>", &error, data.get(), nullptr));
}

TEST(XmlToString, ReplacesReferencesAndKeepsTheRest) {
  struct Row {
    const char16_t* text;
    const char16_t* expected;
  };
  // Replacement is a single pass: "&amp;amp;" gives "&amp;" and is not read again. References
  // without a valid character, such as 0, the surrogate D800 or 110000, just above the Unicode
  // limit, stay as written, as does a name without its semicolon. Null gives an empty text.
  for (const Row& row : std::vector<Row>{
           {u"a&amp;b", u"a&b"},
           {u"&lt;&gt;&quot;&apos;", u"<>\"'"},
           {u"&#65;&#x42;&#X43;", u"ABC"},
           {u"&#x1F600;", u"\U0001F600"},
           {u"&amp;amp;", u"&amp;"},
           {u"&nbsp; & &; &#; &#x; &#0; &#xD800; &#x110000; &#12a;", u"&nbsp; & &; &#; &#x; &#0; &#xD800; &#x110000; &#12a;"},
           {u"no entities", u"no entities"},
           {u"&amp", u"&amp"},
           {nullptr, u""},
       }) {
    EXPECT_EQ(Util::Convert::XmlToString(row.text), row.expected);
  }
}

}  // namespace

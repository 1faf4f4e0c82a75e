// The dynamic-information XML into one display text.
#include <gtest/gtest.h>

#include <string>

#include "Frame/DllExports.h"
#include "GroupDync/GroupDyncInfoReader.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "support/FakeGroupSpaceServices.h"

namespace {

// Wraps small XML documents in a byte buffer, hands them to CGroupDyncInfoReader and checks the
// one string it builds from the nodes, along with its log lines. The fixture installs a group with
// one named member, so that a member node has a name to turn into. Constructing a reader already
// runs the walk; IsOk and GetContent then give its outcome, and ParseXmlDyncInfo can run another
// walk on the same object. The log is shared, so tests that expect a line to be absent clear it
// first.
kw::ComPtr<IKwBuffer> Bytes(std::string_view text) {
  kw::ComPtr<IKwBuffer> buffer;
  Util::Data::CreateKwBuffer(buffer.put());
  buffer->SetData(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
  return buffer;
}

constexpr DWORD kGroup = 20001;

class GroupDyncInfoReaderTest : public ::testing::Test {
 protected:
  // Resetting before building keeps the state of an earlier test out of this world. The h nodes
  // below take the name Alice from member 10001 here.
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(10000, u"Me")
                    .Group(kGroup, 880001, u"Trips")
                    .Member(10001, kw::GroupRole::Member, u"Alice")
                    .Install());
  }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(GroupDyncInfoReaderTest, NodesBecomeOneText) {
  // Each node adds its piece in document order. In PhotoAlbumUpdate the member gives "Alice " with
  // a trailing space, id 201 gives "uploaded photos to", the b node one space, then come the
  // title, a line break and the last text. A b or r node without n counts as one; n="0" and
  // n="4000000000" both add nothing, and the nodes after them are still read.
  struct {
    const char* name;
    bool dictionary;  // the dictionary service is there (with id 201 only)
    const char* xml;
    bool ok;
    const char16_t* content;
  } const cases[] = {
      {"Mixed", true, R"(<d><n t="t" s="Album"/><n t="b"/><n t="h" u="10001"/><n t="r" n="2"/></d>)", true,
       u"Album Alice \r\n\r\n"},
      {"PhotoAlbumUpdate", true,
       R"(<d><n t="h" u="10001"/><n t="o" i="201"/><n t="b"/><n t="t" s="Summer trip"/><n t="r"/><n t="t" s="3 new photos"/></d>)",
       true, u"Alice uploaded photos to Summer trip\r\n3 new photos"},
      {"BlankCounts", true, R"(<d><n t="b" n="0"/><n t="t" s="x"/><n t="b" n="3"/></d>)", true, u"x   "},
      {"BreakWithoutCount", true, R"(<d><n t="r"/></d>)", true, u"\r\n"},
      {"HugeCountAppendsNothing", true, R"(<d><n t="b" n="4000000000"/><n t="t" s="x"/></d>)", true, u"x"},
      {"DictionaryMissKeepsText", true, R"(<d><n t="t" i="999" s="own"/></d>)", true, u"own"},
      {"DictionaryHitWins", true, R"(<d><n t="t" i="201" s="own"/></d>)", true, u"uploaded photos to"},
      {"NoDictionaryKeepsText", false, R"(<d><n t="t" i="201" s="own"/></d>)", true, u"own"},
      {"DictNodeWithOnlyText", true, R"(<d><n t="o" s="x"/></d>)", true, u""},
      {"KindsAreCaseSensitive", true, R"(<d><n t="T" s="x"/><n t="t" s="y"/></d>)", true, u"y"},
      {"MemberWithoutUin", true, R"(<d><n t="h"/></d>)", true, u" "},
      {"NoNodes", true, R"(<d/>)", false, u""},
      {"WrongRoot", true, R"(<D><n t="t" s="x"/></D>)", false, u""},
      {"Malformed", true, R"(<d><n)", false, u""},
      {"EndsAtNul", true, "<d><n t=\"t\" s=\"x\"/></d>\0<junk", true, u"x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kw::ComPtr<fakes::FakeGroupSpaceI18NDictMgr> dict;
    if (c.dictionary) {
      // For a t node a dictionary hit replaces its own s text and a miss keeps it. An o node has
      // no such fallback: with only an s text it adds nothing.
      dict = fakes::InstallService<fakes::FakeGroupSpaceI18NDictMgr, IGroupSpaceI18NDictMgr>();
      dict->texts[201] = u"uploaded photos to";
    } else {
      fakes::MapMissingService(IGroupSpaceI18NDictMgr::iid);
    }
    // Measuring up to the terminator would hide what follows the embedded NUL. The 30 bytes are 23
    // of XML, the NUL, 5 of junk and the literal's own terminator, so the reader does receive the
    // junk and must stop before it.
    const std::string_view xml(c.xml, std::string_view(c.name) == "EndsAtNul" ? 30 : std::char_traits<char>::length(c.xml));
    CGroupDyncInfoReader reader(kGroup, Bytes(xml).get());
    EXPECT_EQ(reader.IsOk(), c.ok ? TRUE : FALSE);
    EXPECT_EQ(reader.GetContent().View(), std::u16string_view(c.content));
  }
}

TEST_F(GroupDyncInfoReaderTest, LogsWhatItRefusesAndReturns) {
  CGroupDyncInfoReader wrongRoot(kGroup, Bytes(R"(<D/>)").get());
  EXPECT_TRUE(kw::Logs().Find(2, u"GroupDync", u"[EXCEPTION] xml root node name is not match!").has_value());
  CGroupDyncInfoReader unknown(kGroup, Bytes(R"(<d><n t="x"/><n t="t" s="a"/></d>)").get());
  EXPECT_TRUE(kw::Logs().Contains(u"unrecognized node type: x"));
  EXPECT_EQ(unknown.GetContent().View(), u"a");
  // GetContent writes this line itself, so the call above has to come first.
  EXPECT_TRUE(kw::Logs().Find(3, u"GroupDync", u"GetGroupDyncInfoContent: a").has_value());
}

// Repeats multiply a small document: the built text stops at its cap, which is logged, and the
// nodes after the cut are not read.
TEST_F(GroupDyncInfoReaderTest, TheBuiltTextIsCapped) {
  constexpr size_t kMax = CGroupDyncInfoReader::kMaxContentLength;
  auto repeat = [](const std::string& node, size_t times) {
    std::string xml = "<d>";
    for (size_t i = 0; i < times; ++i) xml += node;
    return xml + "</d>";
  };
  const std::u16string literal(1000, u'w');
  struct Row {
    const char* name;
    std::string xml;
    std::u16string content;
    const char16_t* logged;  // nullptr: no cut
  };
  const Row rows[] = {
      {"line breaks", repeat(R"(<n t="r" n="1024"/>)", 2000),
       [] {
         // Each r node asks for 1024 breaks of two characters, 2048 in all. Eight nodes fill 16384
         // exactly, the ninth is read and finds no room, and 2000 - 9 leaves 1991 unread.
         std::u16string s;
         while (s.size() + 2 <= kMax) s += u"\r\n";
         return s;
       }(),
       u"content cut at 16384 characters; 1991 node(s) not read"},
      {"under the cap", repeat(R"(<n t="b" n="1024"/>)", 15), std::u16string(15 * 1024, u' '), nullptr},
      {"literal text across the cap", repeat(R"(<n t="t" s=")" + std::string(1000, 'w') + R"("/>)", 20),
       [&] {
         // Sixteen nodes give 16000 characters and the seventeenth adds only its first 384, so a
         // text can be cut inside a node; 20 - 17 leaves 3 unread.
         std::u16string s;
         while (s.size() < kMax) s += literal;
         return s.substr(0, kMax);
       }(),
       u"content cut at 16384 characters; 3 node(s) not read"},
      {"an unknown kind after the cut",
       [&] {
         std::string xml = repeat(R"(<n t="b" n="1024"/>)", 17);
         // The unknown node goes in before the 4 characters of the closing tag. Sixteen blank
         // nodes reach the cap and the seventeenth meets it, which leaves this one unread.
         return xml.insert(xml.size() - 4, R"(<n t="zz"/>)");
       }(),
       std::u16string(kMax, u' '), u"content cut at 16384 characters; 1 node(s) not read"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A cut line left by the first row would break the row that expects none.
    kw::Logs().Clear();
    CGroupDyncInfoReader reader(kGroup, Bytes(row.xml).get());
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(reader.GetContent().View(), std::u16string_view(row.content));
    EXPECT_EQ(kw::Logs().Find(3, u"GroupDync", u"content cut at").has_value(), row.logged != nullptr);
    if (row.logged) {
      EXPECT_TRUE(kw::Logs().Contains(row.logged));
    }
    EXPECT_FALSE(kw::Logs().Contains(u"unrecognized node type: zz"));
  }
}

TEST_F(GroupDyncInfoReaderTest, NoGroupOrNoXmlParsesNothing) {
  kw::Logs().Clear();
  // A zero group id and a null buffer are refused without a log line, unlike a bad document, which
  // gets an error line.
  CGroupDyncInfoReader noGroup(0, Bytes(R"(<d/>)").get());
  CGroupDyncInfoReader noXml(kGroup, nullptr);
  EXPECT_FALSE(noGroup.IsOk());
  EXPECT_FALSE(noXml.IsOk());
  EXPECT_TRUE(kw::Logs().FindAll(-1, u"GroupDync", u"").empty());
}

// Each refusal is one whole error line of the walk; an accepted document logs itself and its count.
TEST_F(GroupDyncInfoReaderTest, WalkLines) {
  struct {
    const char* xml;
    int level;
    const char16_t* line;
  } const rows[] = {
      {R"(<d><n)", 2, u"[EXCEPTION] can not convert xml to kwdata!"},
      {R"(<D/>)", 2, u"[EXCEPTION] xml root node name is not match!"},
      {R"(<d><n t="t" s="a"/><n t="b"/></d>)", 3, u"xml has 2 node(s)"},
      {R"(<d><n t="t" s="a"/></d>)", 3, u"Info XML buffer is:\r\n<d><n t=\"t\" s=\"a\"/></d>"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.xml);
    kw::Logs().Clear();
    CGroupDyncInfoReader reader(kGroup, Bytes(r.xml).get());
    const auto entry = kw::Logs().Find(r.level, u"GroupDync", r.line);
    ASSERT_TRUE(entry);
    // Find also accepts part of a line, as the search for "content cut at" above shows, so the
    // whole text is compared here.
    EXPECT_EQ(entry->text.View(), std::u16string_view(r.line));
    EXPECT_EQ(entry->function.View(), u"CGroupDyncInfoReader::ParseXmlDyncInfo");
  }
}

TEST_F(GroupDyncInfoReaderTest, AnotherWalkStartsFromEmptyText) {
  CGroupDyncInfoReader reader(kGroup, Bytes(R"(<d><n t="t" s="first"/></d>)").get());
  // If the walk did not drop the earlier text, the content would read "firstsecond".
  ASSERT_TRUE(reader.ParseXmlDyncInfo(kGroup, Bytes(R"(<d><n t="t" s="second"/></d>)").get()));
  EXPECT_EQ(reader.GetContent().View(), u"second");
  const auto line = kw::Logs().Find(3, u"GroupDync", u"GetGroupDyncInfoContent: second");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->function.View(), u"CGroupDyncInfoReader::GetContent");
}

}  // namespace

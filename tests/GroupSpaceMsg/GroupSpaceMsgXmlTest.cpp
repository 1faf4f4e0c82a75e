// The space-message XML into a message pack: what each node becomes, the indentation and colour
// rules, and every refusal.
#include <string>

#include "GroupSpaceMsg/GroupSpaceMsgReader.h"
#include "SpaceMsgTestSupport.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/TextConvert.h"
#include "support/FakeGroupSpaceServices.h"

namespace spacemsg {
namespace {

// One row of the table. The pack is compared only when valid is true, so refused rows leave it
// empty. A log text that starts with [EXCEPTION] must equal a whole entry; others need only be
// found.
struct XmlCase {
  const char* name;
  const char* xml;
  bool valid;
  const char* pack;  // the pack's dump when valid
  const char* log;   // a log text the reading must write (empty: none asked for)
};

// How the pack dump shows a link: the node's l as the URL and kGroup, 20001, as a DWORD. Text and
// picture links share it.
constexpr char kLink[] =
    "link {95991DEA-A1FE-46FE-A3EF-780AF481F613} platform {c_strMsgLinkUrl:\"http://space.test.invalid/a/7\", "
    "c_strMsgGroupUin:DWORD(20001)}";

class GroupSpaceMsgXmlTest : public SpaceMsgTest, public ::testing::WithParamInterface<XmlCase> {};

TEST_P(GroupSpaceMsgXmlTest, TranslatesOrRefuses) {
  const XmlCase& c = GetParam();
  // Only 201 has a text, which lets the row with 999 test a miss. The service must stand before
  // the reader is built, as the constructor translates the nodes.
  auto dict = fakes::InstallService<fakes::FakeGroupSpaceI18NDictMgr, IGroupSpaceI18NDictMgr>();
  dict->texts[201] = u"uploaded photos to";
  CGroupSpaceMsgReader reader(kGroup, 1700000000, Bytes(c.xml).get());
  EXPECT_EQ(reader.IsValid(), c.valid ? TRUE : FALSE);
  if (c.valid) {
    EXPECT_EQ(kw::DumpMsgPack(reader.GetMsgPack()), c.pack);
  }
  if (*c.log) {
    EXPECT_TRUE(kw::Logs().Contains(Util::Convert::Utf8ToWS(c.log).View())) << c.log;
    // Every error text of the walk is written whole at level 2.
    if (std::string_view(c.log).starts_with("[EXCEPTION] ")) {
      const auto entry = kw::Logs().Find(-1, u"GroupSpace", Util::Convert::Utf8ToWS(c.log).View());
      ASSERT_TRUE(entry) << c.log;
      EXPECT_EQ(entry->level, 2) << c.log;
      EXPECT_EQ(Util::Convert::WSToUtf8(entry->text.View()), c.log);
    }
  }
}

// Numbers behind the less plain rows: a 15-character name keeps its first 12 and gains three dots,
// while 14 stay whole. Face indexes end up in one byte, so 300 gives 44 (300 - 256), -3 gives 253,
// and abc gives 0. A break without n is one line; n of 0 refuses the message. Items after a break
// are indented until a header resets it. Node types are case-sensitive, so T is skipped like x. A
// colour that can't be read falls back to 0x505050, dumped as 5263440.
const XmlCase kCases[] = {
    {"HeaderOnly", R"(<d><n t="h" u="10001"/></d>)", true, R"({dwColor:5263440} text("Alice "))", ""},
    {"HeaderWithText", R"(<d><n t="h" u="10001" d="shared a photo"/></d>)", true,
     R"({dwColor:5263440} text("Alice shared a photo "))", ""},
    {"OnlyText", R"(<d><n t="t" s="x"/></d>)", false, "", "[EXCEPTION] No Header Info"},
    {"NoNodes", R"(<d/>)", false, "", "[EXCEPTION] get node list failed!"},
    {"WrongRoot", R"(<D><n t="h" u="10001"/></D>)", false, "", "[EXCEPTION] xml root node name is not match!"},
    {"Malformed", R"(<d><n t="h")", false, "", "[EXCEPTION] can not convert xml to kwdata!"},
    {"Name15IsCut", R"(<d><n t="h" u="10002"/></d>)", true, R"({dwColor:5263440} text("ABCDEFGHIJKL... "))", ""},
    {"Name14StaysWhole", R"(<d><n t="h" u="10003"/></d>)", true, R"({dwColor:5263440} text("ABCDEFGHIJKLMN "))", ""},
    {"ColourRed", R"(<d><n t="h" u="10001" c="FF0000"/></d>)", true, R"({dwColor:255} text("Alice "))",
     "\tText color is 0x0000FF"},
    {"ColourNotHex", R"(<d><n t="h" u="10001" c="#FF000"/></d>)", true, R"({dwColor:5263440} text("Alice "))",
     "\tText color is 0x505050"},
    {"ColourShort", R"(<d><n t="h" u="10001" c="F00"/></d>)", true, R"({dwColor:5263440} text("Alice "))", ""},
    {"LineBreakZero", R"(<d><n t="h" u="10001"/><n t="r" n="0"/></d>)", false, "",
     "[EXCEPTION] add info to MsgPack failed! return FALSE"},
    {"BlankZero", R"(<d><n t="h" u="10001"/><n t="b" n="0"/></d>)", false, "", ""},
    {"HugeCount", R"(<d><n t="h" u="10001"/><n t="b" n="4000000000"/></d>)", false, "", ""},
    {"EmptyText", R"(<d><n t="h" u="10001"/><n t="t"/></d>)", false, "", ""},
    {"FaceWithoutIndex", R"(<d><n t="h" u="10001"/><n t="f"/></d>)", false, "", ""},
    {"PictureWithoutSource", R"(<d><n t="h" u="10001"/><n t="i"/></d>)", false, "", ""},
    {"UnknownTypeSkipped", R"(<d><n t="h" u="10001"/><n t="x"/><n t="T" s="no"/></d>)", true,
     R"({dwColor:5263440} text("Alice "))", "[EXCEPTION] unrecognized node type: x"},
    {"IndentAfterBreak", R"(<d><n t="h" u="10001"/><n t="t" s="a"/><n t="r"/><n t="t" s="b"/></d>)", true,
     R"({dwColor:5263440} text("Alice ") text("a") text("\x0d\n") text("b" indent))", ""},
    {"HeaderResetsIndent", R"(<d><n t="h" u="10001"/><n t="r"/><n t="h" u="10001"/><n t="t" s="b"/></d>)", true,
     R"({dwColor:5263440} text("Alice ") text("\x0d\n") text("Alice ") text("b"))", ""},
    {"BreaksBlanksSeparatorFace",
     R"(<d><n t="h" u="10001"/><n t="r" n="2"/><n t="b" n="3"/><n t="s"/><n t="f" i="300"/><n t="o" s="o"/></d>)", true,
     R"({dwColor:5263440} text("Alice ") text("\x0d\n\x0d\n") text("   " indent) text(" | " indent) face(44 indent) text("o" indent))",
     ""},
    {"DictionaryText", R"(<d><n t="h" u="10001"/><n t="t" i="201"/></d>)", true,
     R"({dwColor:5263440} text("Alice ") text("uploaded photos to"))", ""},
    {"LaterHeaderSetsTheColourAgain", R"(<d><n t="h" u="10001" c="FF0000"/><n t="h" u="10001" c="00FF00"/></d>)", true,
     R"({dwColor:65280} text("Alice ") text("Alice "))", "xml has 2 node(s)"},
    {"FaceIndexReadLikeTheRuntime", R"(<d><n t="h" u="10001"/><n t="f" i=" -3x"/><n t="f" i="abc"/></d>)", true,
     R"({dwColor:5263440} text("Alice ") face(253) face(0))", ""},
    {"IconNotCachedIsQueued", R"(<d><n t="h" u="10001" i="hd.png" s="h.test/icon"/></d>)", true,
     R"({dwColor:5263440} text("Alice "))", "\ticon file is not exist: UserDataImage:hd.png"},
    {"IconNeedsBothNameAndSource", R"(<d><n t="h" u="10001" i="hd.png"/><n t="h" u="10001" s="h.test/icon"/></d>)", true,
     R"({dwColor:5263440} text("Alice ") text("Alice "))", ""},
    {"DictionaryMissKeepsText", R"(<d><n t="h" u="10001"/><n t="t" i="999" s="own"/></d>)", true,
     R"({dwColor:5263440} text("Alice ") text("own"))", ""},
};

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(Nodes, GroupSpaceMsgXmlTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpaceMsgTest, LinksCarryTheSpaceMessageRecord) {
  CGroupSpaceMsgReader text(kGroup, 0,
                            Bytes(R"(<d><n t="h" u="10001"/><n t="t" s="Summer trip" l="http://space.test.invalid/a/7"/></d>)")
                                .get());
  EXPECT_EQ(kw::DumpMsgPack(text.GetMsgPack()),
            std::string(R"({dwColor:5263440} text("Alice ") text("Summer trip" )") + kLink + ")");
  // The line break before the picture makes it indented. Its link comes with a clickable mark, and
  // the error bitmap stands in until the download ends.
  CGroupSpaceMsgReader picture(
      kGroup, 0,
      Bytes(R"(<d><n t="h" u="10001"/><n t="r"/><n t="i" s="http://h.test/p/1" l="http://space.test.invalid/a/7"/></d>)").get());
  EXPECT_EQ(kw::DumpMsgPack(picture.GetMsgPack()),
            std::string(R"({dwColor:5263440} text("Alice ") text("\x0d\n") image("sysres:Misc\\errorBmp.gif" indent )"
                        "clickable {95991DEA-A1FE-46FE-A3EF-780AF481F613} ") +
                kLink + ")");
  EXPECT_TRUE(picture.IsValid());
  // Valid and ready are separate: the pack can be read at once, yet the message is not ready while
  // a picture is outstanding. TRUE is the start value so that FALSE must come from the call.
  BOOL ready = TRUE;
  EXPECT_TRUE(picture.GetReadyState(&ready));
  EXPECT_FALSE(ready) << "its picture is downloading";
  // Only the picture source is requested; the link target is not fetched.
  EXPECT_EQ(net->Urls(), std::vector<std::string>{"http://h.test/p/1"});
}

TEST_F(SpaceMsgTest, DictionaryThatCannotLoadLeavesTheNodesText) {
  // No dictionary service is installed here, unlike in the table's test, so index 201 finds
  // nothing and s is used.
  CGroupSpaceMsgReader reader(kGroup, 0, Bytes(R"(<d><n t="h" u="10001"/><n t="t" i="201" s="fallback"/></d>)").get());
  EXPECT_EQ(kw::DumpMsgPack(reader.GetMsgPack()), R"({dwColor:5263440} text("Alice ") text("fallback"))");
}

// The text is red, green, blue, while a COLORREF holds red in its lowest byte, so the outer pairs
// swap: 00ff80 becomes 0x80FF00. Lower-case digits are accepted; a # or a non-hex letter is
// refused even at the right length of six.
TEST_F(SpaceMsgTest, ColourText) {
  struct {
    const char16_t* text;
    BOOL ok;
    COLORREF color;
  } const cases[] = {{u"FF0000", TRUE, 0x0000FF}, {u"00ff80", TRUE, 0x80FF00}, {u"#FF000", FALSE, 7}, {u"GG0000", FALSE, 7}};
  for (const auto& c : cases) {
    // Refused text must leave the caller's value alone, which the 7 shows.
    COLORREF color = 7;
    EXPECT_EQ(CGroupSpaceMsgReader::ParseColorText(CKwStringW(c.text), &color), c.ok);
    EXPECT_EQ(color, c.color);
  }
}

TEST_F(SpaceMsgTest, ShowingWithoutSavingStillDisplays) {
  CGroupSpaceMsgReader reader(kGroup, 1700000000, Bytes(R"(<d><n t="h" u="10001"/></d>)").get());
  ASSERT_TRUE(reader.ShowMsg2AIO(FALSE));
  EXPECT_TRUE(kw::SavedMsgs().empty());
  ASSERT_EQ(Printed().size(), 1u);
  EXPECT_EQ(Printed()[0], R"({dwColor:5263440} text("Alice "))");
  // The constructor is given no sender, so this comes from the header's u.
  EXPECT_EQ(reader.GetSenderUin(), kAlice);
}

TEST_F(SpaceMsgTest, ReaderWithoutGroupOrXmlIsNotValid) {
  // Group 0 fails although its XML is good; the null buffer fails although its group is.
  CGroupSpaceMsgReader noGroup(0, 0, Bytes(R"(<d><n t="h" u="10001"/></d>)").get());
  CGroupSpaceMsgReader noXml(kGroup, 0, nullptr);
  // Neither TRUE nor FALSE, so an unchanged 7 proves that the failing call writes nothing.
  BOOL ready = 7;
  EXPECT_FALSE(noGroup.IsValid());
  EXPECT_FALSE(noXml.IsValid());
  EXPECT_FALSE(noXml.GetReadyState(&ready));
  EXPECT_EQ(ready, 7);
  EXPECT_EQ(noXml.GetMsgPack(), nullptr);
  EXPECT_FALSE(noXml.ShowMsg2AIO(TRUE));
}

// A refusing node ends the walk: the nodes after it are not read.
TEST_F(SpaceMsgTest, RefusalEndsTheWalk) {
  // The blank with count 0 refuses. Had the walk gone on, x would have logged an unknown type and
  // the picture would have sent a request; the checks below look for both.
  CGroupSpaceMsgReader reader(kGroup, 0, Bytes(R"(<d><n t="h" u="10001"/><n t="b" n="0"/><n t="x"/><n t="i" s="http://h.test/p"/></d>)").get());
  EXPECT_FALSE(reader.IsValid());
  EXPECT_EQ(kw::Logs().FindAll(2, u"GroupSpace", u"add info to MsgPack failed! return FALSE").size(), 1u);
  EXPECT_FALSE(kw::Logs().Contains(u"unrecognized node type"));
  EXPECT_TRUE(net->Requests().empty());
  // The XML is logged even for a message that is refused, after a CRLF.
  const auto xmlLine = kw::Logs().Find(3, u"GroupSpace", u"XML buffer is:\r\n<d>");
  EXPECT_TRUE(xmlLine.has_value());
}

// A picture's file name is the new GUID without braces, upper-case but for its third group.
TEST_F(SpaceMsgTest, PictureFileNameIsTheGuidText) {
  // Replaces the fixture's sequence, whose groups after the first hold digits only and could not
  // show the case of letters.
  kw::SetGuidGenerator([] { return "{ABCDEF01-ABCD-ABCD-ABCD-ABCDEFABCDEF}"_guid; });
  CGroupSpaceMsgReader reader(kGroup, 0, Bytes(R"(<d><n t="h" u="10001"/><n t="i" s="http://h.test/p"/></d>)").get());
  ASSERT_TRUE(reader.IsValid());
  EXPECT_TRUE(kw::Logs().Contains(
      u"Add to image download queue.(file name:ABCDEF01-ABCD-abcd-ABCD-ABCDEFABCDEF; src url:http://h.test/p; is icon:0)"));
}

// The header's icon needs both its file name and its source, even when the file is cached.
TEST_F(SpaceMsgTest, HeaderIconNeedsBothNameAndSourceEvenWhenCached) {
  // The cached file is written and closed before either reader exists, since the constructor
  // decides on the icon.
  kw::ComPtr<IKwFile> file;
  ASSERT_TRUE(SUCCEEDED(FS::CreateFileW(u"UserDataImage:hd.png", 0x1002, file.put())) && file);
  file->Write(Bytes("PNG").get(), nullptr);
  file->Close();
  CGroupSpaceMsgReader nameOnly(kGroup, 0, Bytes(R"(<d><n t="h" u="10001" i="hd.png"/></d>)").get());
  EXPECT_EQ(kw::DumpMsgPack(nameOnly.GetMsgPack()), R"({dwColor:5263440} text("Alice "))");
  // Asked before the second reader is built, so a line could only come from the first.
  EXPECT_FALSE(kw::Logs().Contains(u"\ticon file is"));
  CGroupSpaceMsgReader both(kGroup, 0, Bytes(R"(<d><n t="h" u="10001" i="hd.png" s="h.test/icon"/></d>)").get());
  // With both attributes the cached file goes in ahead of the name straight away, with no download
  // answered.
  EXPECT_EQ(kw::DumpMsgPack(both.GetMsgPack()), R"({dwColor:5263440} image("UserDataImage:hd.png") text("Alice "))");
}

}  // namespace
}  // namespace spacemsg

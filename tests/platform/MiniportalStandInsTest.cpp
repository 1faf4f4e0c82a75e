// Stand-in pieces the group home page relies on: the message transform's link marking, the
// process's cookie store, folder renames, the other web element type and the open-chat question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kw/basalt/MsgPack.h"
#include "kw/basalt/World.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/InternetCookie.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/trellis/ChatSession.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuOtherWeb.h"

namespace {

using kw::ComPtr;

// The platform behind these tests is process-wide, so it is emptied before and after each test.
// The exact cookie and journal counts below would be wrong if an earlier test left entries behind.
class MiniportalStandInTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

// The pack's text elements as "text" or "[link]".
std::vector<std::string> Runs(IKwMsgPack* pack) {
  std::vector<std::string> out;
  long count = 0;
  pack->GetElementCount(&count);
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwMsgTextElement> text;
    // An element that cannot be had as text is skipped and not reported, so a pack with one text
    // and one face gives a single entry.
    if (FAILED(pack->GetElement(i, IKwMsgTextElement::iid, text.put_void())) || !text) continue;
    GUID type = GUID_NULL;
    // Only the link type matters here, so the other two outputs are passed as null. A failed call
    // and a null GUID both count as plain text.
    if (FAILED(text->GetLink(&type, nullptr, nullptr))) type = GUID_NULL;
    CKwBSTR value;
    text->GetText(value.put());
    const std::string s = Util::Convert::WSToUtf8(value.View());
    out.push_back(type == GUID_NULL ? s : "[" + s + "]");
  }
  return out;
}

// Each row puts one text element in a pack and lets TransformMsg split it into plain and linked
// elements, which Runs then flattens for comparison.
TEST_F(MiniportalStandInTest, TransformMarksWebAddresses) {
  struct Row {
    std::u16string text;
    std::vector<std::string> runs;
  };
  const Row rows[] = {
      {u"no links here", {"no links here"}},
      {u"see www.x.test now", {"see ", "[www.x.test]", " now"}},
      {u"WWW.X.TEST", {"[WWW.X.TEST]"}},
      {u"a http://x.test/p?q=1 b https://y.test", {"a ", "[http://x.test/p?q=1]", " b ", "[https://y.test]"}},
      {u"run javascript:alert(1)", {"run ", "[javascript:alert(1)]"}},
      {u"mail mailto:a@b.test\r\nnext", {"mail ", "[mailto:a@b.test]", "\r\nnext"}},
      {u"time 10:30 and www. alone", {"time 10:30 and www. alone"}},
      {u"", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(r.text));
    ComPtr<IKwMsgPack> pack;
    ASSERT_TRUE(Util::Msg::CreateMsgPack(pack.put()));
    ComPtr<IKwMsgTextElement> text;
    ASSERT_EQ(pack->AppendElement(KWMSG_ELEMENT_TEXT, IKwMsgTextElement::iid, text.put_void()), S_OK);
    text->SetText(r.text.c_str());
    // TransformMsg takes the pointer by address and may hand back another pack. Detach gives up
    // the reference first and Attach adopts whatever comes back, so the ComPtr never releases a
    // pointer it no longer owns.
    IKwMsgPack* raw = pack.Detach();
    ASSERT_TRUE(Util::Msg::TransformMsg(&raw, 0));
    pack.Attach(raw);
    EXPECT_EQ(Runs(pack.get()), r.runs);
  }
}

TEST_F(MiniportalStandInTest, TransformKeepsLinksAndOnlyKnowsText) {
  ComPtr<IKwMsgPack> pack;
  ASSERT_TRUE(Util::Msg::CreateMsgPack(pack.put()));
  ComPtr<IKwMsgTextElement> linked;
  ASSERT_EQ(pack->AppendElement(KWMSG_ELEMENT_TEXT, IKwMsgTextElement::iid, linked.put_void()), S_OK);
  // Without a link of its own this text would be split after the address. Since SetLink is called
  // before the transform, the element has to come through whole, trailing words included.
  linked->SetText(u"www.kept.test as it was");
  // The value is arbitrary; it only has to differ from GUID_NULL, because that is what Runs tests
  // for.
  constexpr GUID kOwn = "{11111111-2222-3333-4444-555555555555}"_guid;
  linked->SetLink(kOwn, u"platform", nullptr);
  ComPtr<IKwMsgFaceElement> face;
  ASSERT_EQ(pack->AppendElement(KWMSG_ELEMENT_FACE, IKwMsgFaceElement::iid, face.put_void()), S_OK);
  IKwMsgPack* raw = pack.Detach();
  ASSERT_TRUE(Util::Msg::TransformMsg(&raw, 0));
  pack.Attach(raw);
  // The face does not show up in Runs, so the element count of 2 below is what proves that the
  // transform kept it.
  EXPECT_EQ(Runs(pack.get()), (std::vector<std::string>{"[www.kept.test as it was]"}));
  long count = 0;
  pack->GetElementCount(&count);
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(Util::Msg::TransformMsg(nullptr, 0));
}

// The store is keyed by address and name together. The first and third calls share both, so the
// third overwrites 2052 with 1028 and adds no entry.
TEST_F(MiniportalStandInTest, CookieStoreKeepsOneValuePerAddressAndName) {
  EXPECT_TRUE(InternetSetCookieW(u"file:///", u"ptlang", u"2052"));
  EXPECT_TRUE(InternetSetCookieW(u"file:///a.html", u"ptlang", u"1033"));
  EXPECT_TRUE(InternetSetCookieW(u"file:///", u"ptlang", u"1028"));
  EXPECT_FALSE(InternetSetCookieW(u"file:///", u"", u"x"));
  EXPECT_FALSE(InternetSetCookieW(nullptr, u"n", u"x"));
  // Makes just the next set call fail. The same cookie is set twice in a row to show that the
  // first attempt is refused and the second goes through.
  kw::inet::FailNextSetCookies(1);
  EXPECT_FALSE(InternetSetCookieW(u"file:///", u"MxVer", u"205"));
  EXPECT_TRUE(InternetSetCookieW(u"file:///", u"MxVer", u"205"));
  const auto jar = kw::inet::Cookies();
  // Three distinct pairs remain: ptlang on each of the two addresses, and MxVer on the first.
  ASSERT_EQ(jar.size(), 3u);
  EXPECT_EQ(jar[0].value, u"1028") << "replaced in place";
  EXPECT_EQ(jar[1].url, u"file:///a.html");
  // Four calls succeeded, counting the overwrite. The empty name, the null address and the
  // injected failure are not journaled.
  EXPECT_EQ(kw::JournalLines("inet.cookie").size(), 4u);
  kw::ResetPlatform();
  EXPECT_TRUE(kw::inet::Cookies().empty());
}

TEST_F(MiniportalStandInTest, FolderRenameNeverReplaces) {
  // Writing a file brings its folder into being, so both folders exist before the first rename.
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:\\a\\x.txt", "x"));
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:\\b\\y.txt", "y"));
  // The target folder exists, and that alone is enough to refuse. The contents are not merged even
  // though x.txt and y.txt would not clash.
  EXPECT_FALSE(FS::RenameDirectory(u"GlobalSysTemp:\\a", u"GlobalSysTemp:\\b"));
  EXPECT_FALSE(FS::RenameDirectory(u"GlobalSysTemp:\\a\\x.txt", u"GlobalSysTemp:\\c")) << "a file is not a folder";
  // A target that climbs out of the root with ".." is refused.
  EXPECT_FALSE(FS::RenameDirectory(u"GlobalSysTemp:\\a", u"GlobalSysTemp:\\..\\c"));
  EXPECT_FALSE(FS::RenameDirectory(u"platformduml:ChatFrame", u"GlobalSysTemp:\\d")) << "read-only key";
  // The parent folder "deep" does not exist yet, so the rename has to create it. It also shows
  // that the refused attempts above left the source folder in place.
  EXPECT_TRUE(FS::RenameDirectory(u"GlobalSysTemp:\\a", u"GlobalSysTemp:\\deep\\c"));
  EXPECT_TRUE(FS::IsFileExist(u"GlobalSysTemp:\\deep\\c\\x.txt"));
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:\\a\\x.txt"));
}

TEST_F(MiniportalStandInTest, OtherWebElementOpensWithItsFlag) {
  // The element is made from an interface id and a name, then asked for its interfaces through
  // query, which gives an empty result for one it does not have.
  auto element = kw::vu::CreateElement(IVuOtherWebBrowser::iid, u"other");
  auto web = element.query<IVuOtherWebBrowser>();
  ASSERT_TRUE(web);
  EXPECT_FALSE(element.query<IVuIE>()) << "no cookie interface";
  EXPECT_EQ(web->Navigate(CKwBSTR(u"file:///p.html?g=1"), 1), S_OK);
  EXPECT_EQ(web->Navigate(nullptr, 0), E_INVALIDARG);
  // Holds just the accepted call, with the second argument written as the flags. The null address
  // was refused before anything was journaled.
  EXPECT_EQ(kw::JournalLines("otherweb.navigate"), (std::vector<std::string>{"file:///p.html?g=1 flags 1"}));
  // The lookup goes by the name of the element kind, not by the name "other" given to this one
  // element.
  EXPECT_EQ(kw::vu::FindElementKind("OtherWeb"), IVuOtherWebBrowser::iid);
}

TEST_F(MiniportalStandInTest, ChatSessionOpenQuestion) {
  // The account and its group must be installed before a session for group 5001 is requested.
  ASSERT_TRUE(kw::WorldBuilder().Account(10001, u"Me").Group(5001, 100001, u"G").Member(10001).Install());
  EXPECT_FALSE(Util::ChatSession::IsChatSessionOpen(5001, 1));
  // Asking whether a session is open does not open one, while getting it does, even when the
  // caller passes null and takes no pointer.
  ASSERT_TRUE(Util::ChatSession::GetKwChatSession(5001, 1, nullptr));
  EXPECT_TRUE(Util::ChatSession::IsChatSessionOpen(5001, 1));
  // Both arguments identify a session: the same id with another type, or another id with the same
  // type, still counts as closed.
  EXPECT_FALSE(Util::ChatSession::IsChatSessionOpen(5001, 3));
  EXPECT_FALSE(Util::ChatSession::IsChatSessionOpen(5002, 1));
}

}  // namespace

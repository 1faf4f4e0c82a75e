// The group space message manager: pushes of type 14 become chat messages in arrival order once
// their pictures are in, the refresh event follows every accepted push, link clicks open the jump
// page and the route always goes on; the reader's download ends and where its files land.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GroupSpaceMsg/GroupSpaceMsgReader.h"
#include "Include/IGroupMiniportalEvt.h"
#include "SpaceMsgTestSupport.h"
#include "kw/basalt/MsgPack.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/services/DataRouteCenter.h"
#include "support/ServiceFakes.h"
#include "support/HostileAddresses.h"

namespace spacemsg {
namespace {

using kw::ComPtr;
using Answer = kw::http::ScriptedTransport::Answer;

// Each body opens with the leading bytes of its format and goes on with filler, as the tests need
// only enough to tell the formats apart, not a picture that decodes.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(24, 'p');
const std::string kGif = "GIF89a" + std::string(24, 'g');
const std::string kJpg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(24, 'j');
const std::string kBmp = "BM" + std::string(30, 'b');
// The length is given because the bytes begin with zeros; without it the string would end at the
// first zero and be empty.
const std::string kIco = std::string("\0\0\1\0\1\0\x10\x10\0\0", 10) + std::string(22, 'i');
// The one format here that is not told by its bytes: its extension depends on the Content-Type of
// the answer, and without a usable one the file becomes ".dat".
const std::string kWebp = "RIFF0000WEBPVP8 " + std::string(16, 'w');

// The home-page refresh listener: records every event it hears.
class MiniportalEvtRecorder : public kw::HostObject<IGroupMiniportalEvt>, public fakes::CallLog {
 public:
  HRESULT OnRefreshWebEvt(DWORD groupUin, DWORD type, IKwData* data) override {
    // Taken at the moment of the event, since the journal read after a push could no longer tell
    // whether the message was shown before or after the refresh.
    shownBefore.push_back(kw::JournalLines("chat.groupmsg").size());
    Add("OnRefreshWebEvt(" + std::to_string(groupUin) + ", " + std::to_string(type) + ", " +
        (data ? kw::DumpKwData(data) : std::string("null")) + ")");
    return S_OK;
  }
  std::vector<size_t> shownBefore;  // messages shown when each event came
};

// The header names no icon, so the only picture in the shown pack is the one from source.
std::string OneHeaderAndPicture(const char* source = "http://h.test/p/1") {
  return std::string(R"(<d><n t="h" u="10001"/><n t="i" s=")") + source + R"("/></d>)";
}

// Reads the file past the platform's own file calls, in binary so that the bytes compare exactly.
// A file that can't be opened gives an empty text, not an error.
std::string FileText(LPCWSTR path) {
  std::ifstream in(Util::Convert::WSToUtf8(FS::ConvertToPureFile(path).View()), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GroupSpaceMsgMgrTest : public SpaceMsgTest {
 protected:
  // The recorder is registered as a platform sink for the refresh event, so tests see the event by
  // the same way as any other listener. It comes after the manager's start, and its calls are
  // empty when a test begins.
  void SetUp() override {
    SpaceMsgTest::SetUp();
    StartManager();
    refresh = kw::MakeObject<MiniportalEvtRecorder>();
    ASSERT_TRUE(RegisterPlatformSink(IGroupMiniportalEvt::iid, GUID_NULL, nullptr, refresh.get()));
  }
  void TearDown() override {
    refresh = nullptr;
    SpaceMsgTest::TearDown();
  }
  // Any level and any text under the "GroupSpace" tag count, which lets a test claim complete
  // silence or a bound on the number of lines.
  size_t GroupSpaceLogCount() const { return kw::Logs().FindAll(-1, u"GroupSpace", u"").size(); }

  ComPtr<MiniportalEvtRecorder> refresh;
};

TEST_F(GroupSpaceMsgMgrTest, InterfacesAndSinks) {
  ComPtr<IUnknown> identity = kw::GetModuleInstance(CLSID_GroupSpaceMsgMgr);
  EXPECT_TRUE(identity.query<IPlatformComponentEx>());
  EXPECT_TRUE(identity.query<IPlatformComponent>());
  EXPECT_TRUE(identity.query<IDispatch>());
  EXPECT_TRUE(identity.query<IProvideClassInfo>());
  // These are the two sinks the manager lives by: one receives the pushes, the other the link
  // clicks.
  for (const IID& iid : {IKwSYSReceiver::iid, IKwDataRouteFilter::iid}) {
    ComPtr<IUnknown> sink;
    EXPECT_EQ(mgr->GetSink(iid, 0, 0, sink.put()), S_OK);
    EXPECT_TRUE(sink);
  }
  // Starting from a pointer that is not null proves that a refused GetSink clears the caller's
  // pointer and does not merely leave it alone.
  IUnknown* refused = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_EQ(mgr->GetSink(IGroupSpaceMsgMgr::iid, 0, 0, &refused), E_NOTIMPL);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(mgr->SetDumpXml(TRUE), S_OK);
}

TEST_F(GroupSpaceMsgMgrTest, OtherPushesAreSilent) {
  const std::string xml = R"(<d><n t="h" u="10001"/></d>)";
  // Lines left by the setup would otherwise count against the silence checked below.
  kw::Logs().Clear();
  // This push has the right type, 14, but comes under 0x2C, where the direct calls below use 0x2D;
  // the next two have the types 6 and 15. All must fail before the first line is logged, as such
  // pushes belong to other receivers.
  EXPECT_EQ(Push(xml, 1, 14, 0x2C), E_FAIL);
  EXPECT_EQ(Push(xml, 1, 6), E_FAIL);
  EXPECT_EQ(Push(xml, 1, 15), E_FAIL);
  EXPECT_EQ(GroupSpaceLogCount(), 0u);
  EXPECT_EQ(Receiver()->OnSysDataCome(0x2D, nullptr, Packet(xml).get()), E_INVALIDARG);
  EXPECT_EQ(Receiver()->OnSysDataCome(0x2D, RouteData(kGroup).get(), nullptr), E_INVALIDARG);
  // With group 0 the push passes the checks on command and type, so it is logged, and fails only
  // afterwards. It must neither show a message nor raise the refresh event.
  EXPECT_EQ(Receiver()->OnSysDataCome(0x2D, RouteData(0).get(), Packet(xml).get()), E_FAIL);
  EXPECT_TRUE(kw::Logs().Contains(u"New group space msg come! GroupCode: 0"));
  EXPECT_TRUE(Printed().empty());
  EXPECT_TRUE(refresh->Calls().empty());
}

// A message with an uncached icon, a linked text, a line break and a
// picture the kit cannot tell apart.
TEST_F(GroupSpaceMsgMgrTest, MessageWithIconPictureAndLinkReachesTheChatWindow) {
  // The icon's source has no scheme and the picture's source has one, so both forms of address are
  // met in one message. The color is written as red, green, blue, while dwColor keeps red in the
  // low byte: FF0000 becomes 255.
  const std::string xml =
      R"(<d><n t="h" u="10001" d="shared a photo" i="hd_10001.png" s="127.0.0.1:8765/icon.png" c="FF0000"/>)"
      R"(<n t="t" s="Summer trip" l="http://space.test.invalid/a/7"/><n t="r"/>)"
      R"(<n t="i" s="http://127.0.0.1:8765/p/1" l="http://space.test.invalid/p/1"/></d>)";
  EXPECT_EQ(Push(xml), S_OK);
  // Downloads of one message run one after another: the picture's address is not requested until
  // the icon's download has ended.
  EXPECT_EQ(net->Urls(), std::vector<std::string>{"http://127.0.0.1:8765/icon.png"}) << "the icon comes first";
  // The event is already there although nothing has been shown yet, as it follows the accepted
  // push and not the end of the downloads.
  EXPECT_EQ(refresh->Calls(), std::vector<std::string>{"OnRefreshWebEvt(20001, 1, {dwFreshType:1})"});
  EXPECT_TRUE(Printed().empty());

  ASSERT_TRUE(net->Respond(Answer::Ok(kPng, {{"Content-Type", "image/png"}})));
  RunLoop();
  EXPECT_EQ(net->Urls().back(), "http://127.0.0.1:8765/p/1");
  EXPECT_TRUE(Printed().empty());
  // The last end shows the message and frees its reader from inside the reader's own callback.
  ASSERT_TRUE(net->Respond(Answer::Ok(kWebp, {{"Content-Type", "image/webp"}})));
  RunLoop();

  ASSERT_EQ(Printed().size(), 1u);
  // The icon keeps the name given in the XML, so that later messages can find it again, while a
  // picture gets a GUID as its name. The extension is webp by the Content-Type alone.
  const std::string picture = std::string("UserDataImage:") + kFirstGuidName + ".webp";
  const std::string pack = Printed()[0];
  EXPECT_EQ(pack.rfind(R"({dwColor:255} image("UserDataImage:hd_10001.png") text("Alice shared a photo ") text("Summer trip" link)", 0), 0u)
      << pack;
  // The node of type r turns into a line break before the picture, and the link on the picture
  // makes it clickable.
  EXPECT_NE(pack.find(R"(text("\x0d\n") image(")" + picture + R"(" indent clickable)"), std::string::npos) << pack;
  EXPECT_TRUE(FS::IsFileExist(u"UserDataImage:hd_10001.png"));
  EXPECT_TRUE(FS::IsFileExist(Util::Convert::Utf8ToWS(picture).GetString()));
  ASSERT_EQ(kw::SavedMsgs().size(), 1u);
  EXPECT_EQ(kw::SavedMsgs()[0].senderUin, kAlice);
  EXPECT_EQ(kw::SavedMsgs()[0].groupUin, kGroup);
  EXPECT_EQ(kw::SavedMsgs()[0].options, "{dwShowType:534, bSaveMsg:1}");
  const auto shown = kw::JournalLines("chat.groupmsg");
  ASSERT_EQ(shown.size(), 1u);
  // The time shown is the one that came with the push; a message given to ShowMsg directly has 0
  // there.
  EXPECT_NE(shown[0].find(R"(chat 20001 {key:"20001", dwShowType:534, bBodyNeedIndent:0, bConvertMsg:1, dwMsgTime:1700000000})"),
            std::string::npos)
      << shown[0];
}

// A message downloads at most 64 pictures, its header icon among them; the rest keep their
// placeholder, one line says how many were left, and the message is shown all the same.
TEST_F(GroupSpaceMsgMgrTest, PicturesPastTheCapAreNotDownloaded) {
  // The header icon and 1000 pictures make 1001 candidates. With 64 allowed, 1001 - 64 = 937 stay
  // behind, which is the number in the log line and the number of placeholders.
  std::string xml = R"(<d><n t="h" u="10001" i="hd_10001.png" s="http://h.test/icon.png"/>)";
  for (int i = 0; i < 1000; ++i) xml += R"(<n t="i" s="http://h.test/p/)" + std::to_string(i) + R"("/>)";
  xml += "</d>";
  EXPECT_EQ(Push(xml), S_OK);
  EXPECT_TRUE(kw::Logs().Contains(u"937 pictures not downloaded: a message downloads at most 64"));
  EXPECT_EQ(kw::Logs().FindAll(3, u"GroupSpace", u"Add to image download queue.").size(), 64u);
  size_t downloads = 0;
  // Each answer lets the next download start, so the loop answers one request at a time and runs
  // the message loop in between until none is pending.
  while (net->PendingCount() > 0) {
    ASSERT_TRUE(net->Respond(Answer::Ok(kPng, {{"Content-Type", "image/png"}})));
    RunLoop();
    ++downloads;
  }
  EXPECT_EQ(downloads, 64u);
  // The icon takes the first of the 64 places, leaving 63 for pictures, numbers 0 to 62.
  EXPECT_EQ(net->Urls().back(), "http://h.test/p/62");
  ASSERT_EQ(Printed().size(), 1u);
  size_t placeholders = 0;
  for (size_t at = Printed()[0].find("errorBmp.gif"); at != std::string::npos;
       at = Printed()[0].find("errorBmp.gif", at + 1))
    ++placeholders;
  EXPECT_EQ(placeholders, 937u);
  // The bound keeps the log from growing with the pictures that were skipped: one line for each of
  // the 937 would already break it.
  EXPECT_LT(GroupSpaceLogCount(), 400u);
}

TEST_F(GroupSpaceMsgMgrTest, MessagesShowInArrivalOrder) {
  // Only this message has something to download. The other two are ready at once but must wait in
  // the queue behind it.
  EXPECT_EQ(Push(R"(<d><n t="h" u="10001" d="first"/><n t="i" s="http://h.test/slow"/></d>)"), S_OK);
  EXPECT_EQ(Push(R"(<d><n t="h" u="10001" d="second"/></d>)"), S_OK);
  EXPECT_EQ(Push(R"(<d><n t="h" u="10001" d="third"/></d>)"), S_OK);
  RunLoop();
  EXPECT_TRUE(Printed().empty()) << "the first message holds back the ones after it";
  // Waiting in the queue holds back the showing only; each of the three pushes has already raised
  // its refresh event.
  EXPECT_EQ(refresh->Calls().size(), 3u);
  // One answer completes the first message, and the walk through the queue then shows all three
  // without any further push.
  ASSERT_TRUE(net->Respond(Answer::Ok(kPng)));
  RunLoop();
  ASSERT_EQ(Printed().size(), 3u);
  EXPECT_NE(Printed()[0].find("first"), std::string::npos);
  EXPECT_NE(Printed()[1].find("second"), std::string::npos);
  EXPECT_NE(Printed()[2].find("third"), std::string::npos);
}

TEST_F(GroupSpaceMsgMgrTest, RefusedMessageLeavesTheNextOneAlone) {
  // A message that can't be parsed must not keep a place in the queue, or the next one would wait
  // behind it for ever. The empty refresh list shows that a refused push raises no event either.
  EXPECT_EQ(Push(R"(<d><n t="t" s="no header"/></d>)"), E_FAIL);
  EXPECT_TRUE(kw::Logs().Contains(u"[EXCEPTION] parse xml fail!"));
  EXPECT_TRUE(refresh->Calls().empty());
  EXPECT_EQ(Push(R"(<d><n t="h" u="10001"/></d>)"), S_OK);
  EXPECT_EQ(Printed().size(), 1u) << "a message without pictures shows during its push";
  EXPECT_EQ(refresh->Calls().size(), 1u);
}

// One way for a download to end, and the picture path the message must then show.
struct EndCase {
  const char* name;
  // Called after the push, when the request is already waiting in the transport.
  std::function<void(kw::http::ScriptedTransport&)> answer;
  // A '*' stands for the GUID name of the picture, filled in by the test.
  const char* path;  // the picture path in the shown pack
};

class DownloadEndTest : public GroupSpaceMsgMgrTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DownloadEndTest, PicturePathAfterTheDownloadEnds) {
  const EndCase& c = GetParam();
  // The refusal must be set before the push, because the download starts within it. The row's own
  // answer does nothing, as no request is left to answer.
  if (std::string(c.name) == "RefusedStart") net->RefuseNextStarts(1);
  EXPECT_EQ(Push(OneHeaderAndPicture()), S_OK);
  c.answer(*net);
  RunLoop();
  ASSERT_EQ(Printed().size(), 1u) << "a failed picture never stops its message";
  std::string expected = c.path;
  if (expected.find('*') != std::string::npos) expected.replace(expected.find('*'), 1, kFirstGuidName);
  EXPECT_NE(Printed()[0].find("image(\"" + expected + "\")"), std::string::npos) << Printed()[0];
  // Only a path in the image folder promises a file written by this download; the placeholder is a
  // resource and is not looked up.
  if (expected.rfind("UserDataImage:", 0) == 0) {
    EXPECT_TRUE(FS::IsFileExist(Util::Convert::Utf8ToWS(expected).GetString()));
  }
}

// The body and headers are captured by value because the function is stored in kEnds and runs long
// after the arguments are gone.
auto Ok(std::string body, kw::http::Headers headers = {}) {
  return [body, headers](kw::http::ScriptedTransport& net) { net.Respond(Answer::Ok(body, headers)); };
}

// The extension is settled in order: by the leading bytes, then by the Content-Type, else ".dat".
// So a PNG served as image/gif is still ".png", and " Image/WebP; q=1" counts as webp despite its
// space, case and parameter. A type with path characters is not used for the name at all. The
// placeholder has a doubled backslash because the printed pack escapes it.
const EndCase kEnds[] = {
    {"Png", Ok(kPng), "UserDataImage:*.png"},
    {"Gif", Ok(kGif), "UserDataImage:*.gif"},
    {"Jpg", Ok(kJpg), "UserDataImage:*.jpg"},
    {"Bmp", Ok(kBmp), "UserDataImage:*.bmp"},
    {"Ico", Ok(kIco), "UserDataImage:*.ico"},
    {"PngServedAsGif", Ok(kPng, {{"Content-Type", "image/gif"}}), "UserDataImage:*.png"},
    {"WebpByType", Ok(kWebp, {{"Content-Type", "image/webp"}}), "UserDataImage:*.webp"},
    {"TypeWithParameters", Ok(kWebp, {{"Content-Type", " Image/WebP; q=1"}}), "UserDataImage:*.webp"},
    {"HostileType", Ok(kWebp, {{"Content-Type", "image/png\\..\\..\\x"}}), "UserDataImage:*.dat"},
    {"TraversingType", Ok(kWebp, {{"Content-Type", "a/../../../evil"}}), "UserDataImage:*.dat"},
    {"NoType", Ok(kWebp), "UserDataImage:*.dat"},
    {"NotFound", [](auto& net) { net.Respond(Answer::Status(404)); }, "sysres:Misc\\\\errorBmp.gif"},
    {"TransferError", [](auto& net) { net.Respond(Answer::Error(KWHTTP_ERR_TIMEOUT)); }, "sysres:Misc\\\\errorBmp.gif"},
    {"RefusedStart", [](auto&) {}, "sysres:Misc\\\\errorBmp.gif"},
};

INSTANTIATE_TEST_SUITE_P(Ends, DownloadEndTest, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// Hostile icon names and sources: nothing is written anywhere but a plain file of "UserDataImage:",
// and only http or https sources are fetched.
TEST_F(GroupSpaceMsgMgrTest, IconNamesAndSourcesNeverLeaveTheImageFolder) {
  struct {
    const char* name;
    const char* source;
    const char* fetched;  // empty: nothing fetched
    // True where the given name is not usable as a plain file name and one made from the source
    // replaces it. Two dots inside a name, as in "a..b", are enough for that, even without a
    // separator.
    bool hashedName;
  } const cases[] = {
      {"hd_1.png", "http://h.test/i1", "http://h.test/i1", false},
      {"..\\..\\GlobalSys\\Temp\\evil", "http://h.test/i2", "http://h.test/i2", true},
      {"../evil", "http://h.test/i3", "http://h.test/i3", true},
      {"OSRoot:/tmp/evil", "http://h.test/i4", "http://h.test/i4", true},
      {"a..b", "http://h.test/i5", "http://h.test/i5", true},
      {".", "http://h.test/i10", "http://h.test/i10", true},
      {"hd_6.png", "HTTPS://h.test/i6", "HTTPS://h.test/i6", false},
      {"hd_7.png", "h.test/i7", "http://h.test/i7", false},
      {"hd_8.png", "file:///etc/passwd?http://", "", false},
      {"hd_9.png", "ftp://h.test/http://x", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " from " + c.source);
    // The requests of earlier rows stay in the list, so each row measures against the count before
    // it.
    const size_t before = net->Requests().size();
    const std::string xml = std::string(R"(<d><n t="h" u="10001" i=")") + c.name + R"(" s=")" + c.source + R"("/></d>)";
    ASSERT_EQ(mgr->ShowMsg(Bytes(xml).get(), kGroup), S_OK);
    if (!*c.fetched) {
      EXPECT_EQ(net->Requests().size(), before);
      continue;
    }
    ASSERT_EQ(net->Requests().size(), before + 1);
    EXPECT_EQ(net->Requests().back().request.url, std::string(c.fetched));
    ASSERT_TRUE(net->Respond(Answer::Ok(kPng)));
    RunLoop();
    const std::string pack = Printed().back();
    // The expected name is computed with ".." in place of the row's own name. It still matches,
    // since the replacement depends on the source only and takes nothing over from the name it
    // replaces.
    const std::string expected =
        c.hashedName ? Util::Convert::WSToUtf8(CGroupSpaceMsgReader::IconFileName(CKwStringW(u".."), Util::Convert::Utf8ToWS(c.source)).View())
                     : std::string(c.name);
    EXPECT_EQ(pack.find("image(\"UserDataImage:" + expected + "\")"), pack.find("image(")) << pack;
    EXPECT_TRUE(FS::IsFileExist(Util::Convert::Utf8ToWS("UserDataImage:" + expected).GetString()));
  }
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:evil"));
  EXPECT_FALSE(FS::IsFileExist(u"UserDataRoot:evil"));
}

// A picture source with no scheme at all gets "http://"; any other scheme is refused, never prefixed.
TEST_F(GroupSpaceMsgMgrTest, PictureSourcesFollowTheAddressRule) {
  // Each address is checked twice: directly in NormalizeSourceUrl, and as an icon source in a
  // whole message, where the request really made must carry the same address.
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CGroupSpaceMsgReader::NormalizeSourceUrl(CKwStringW(c.address.c_str())), CKwStringW(c.picture.c_str()));
    const size_t before = net->Requests().size();
    const std::string xml = R"(<d><n t="h" u="10001" i="hd.png" s=")" + XmlEscapedAddress(c.address) + R"("/></d>)";
    ASSERT_EQ(mgr->ShowMsg(Bytes(xml).get(), kGroup), S_OK);
    // An empty expected address means that the source is refused, so no request may start.
    if (c.picture.empty()) {
      EXPECT_EQ(net->Requests().size(), before);
      continue;
    }
    ASSERT_EQ(net->Requests().size(), before + 1);
    EXPECT_EQ(net->Requests().back().request.url, Util::Convert::WSToUtf8(c.picture));
    // The answer must be a failure: all rows use the icon name hd.png, and a saved file would
    // serve as the cached icon for the next rows, which would then request nothing.
    ASSERT_TRUE(net->Respond(Answer::Status(404)));
    RunLoop();
  }
}

TEST_F(GroupSpaceMsgMgrTest, CachedIconIsShownWithoutDownload) {
  // This first message puts the icon file in place; the second one finds it by name.
  ASSERT_EQ(mgr->ShowMsg(Bytes(R"(<d><n t="h" u="10001" i="hd.png" s="http://h.test/i"/></d>)").get(), kGroup), S_OK);
  ASSERT_TRUE(net->Respond(Answer::Ok(kPng)));
  RunLoop();
  const size_t requests = net->Requests().size();
  ASSERT_EQ(mgr->ShowMsg(Bytes(R"(<d><n t="h" u="10001" i="hd.png" s="http://h.test/i"/></d>)").get(), kGroup), S_OK);
  EXPECT_EQ(net->Requests().size(), requests);
  // The second message is shown without running the loop again, as with the icon at hand it has
  // nothing to wait for.
  EXPECT_EQ(Printed().size(), 2u);
  EXPECT_TRUE(kw::Logs().Contains(u"\ticon file is exist: UserDataImage:hd.png"));
}

TEST_F(GroupSpaceMsgMgrTest, FailedIconLeavesNoEmptyElement) {
  ASSERT_EQ(mgr->ShowMsg(Bytes(R"(<d><n t="h" u="10001" i="hd.png" s="http://h.test/i"/></d>)").get(), kGroup), S_OK);
  ASSERT_TRUE(net->Respond(Answer::Status(404)));
  RunLoop();
  ASSERT_EQ(Printed().size(), 1u);
  // A failed icon is left out of the pack altogether, unlike a failed picture in the body, which
  // shows the placeholder.
  EXPECT_EQ(Printed()[0], R"({dwColor:5263440} text("Alice "))");
}

TEST_F(GroupSpaceMsgMgrTest, DumpFileHoldsOnlyTheLatestPush) {
  mgr->SetDumpXml(TRUE);
  // The file is replaced as a whole by each push: "one" gives way to "two". With dumping switched
  // off, the third push leaves "two" in place and does not delete the file.
  EXPECT_EQ(Push(R"(<d><n t="h" u="10001" d="one"/></d>)"), S_OK);
  EXPECT_EQ(FileText(u"GlobalSysTemp:GroupSpaceMsg.xml"), R"(<d><n t="h" u="10001" d="one"/></d>)");
  EXPECT_EQ(Push(R"(<d><n t="t" s="two"/></d>)"), E_FAIL);
  EXPECT_EQ(FileText(u"GlobalSysTemp:GroupSpaceMsg.xml"), R"(<d><n t="t" s="two"/></d>)") << "refused XML is dumped too";
  mgr->SetDumpXml(FALSE);
  EXPECT_EQ(Push(R"(<d><n t="h" u="10001" d="three"/></d>)"), S_OK);
  EXPECT_EQ(FileText(u"GlobalSysTemp:GroupSpaceMsg.xml"), R"(<d><n t="t" s="two"/></d>)");
}

TEST_F(GroupSpaceMsgMgrTest, ShowMsgCodes) {
  // No data and a group other than the known one give E_FAIL, while XML without a header gives
  // S_FALSE. The same XML sent as a push fails with E_FAIL, so a caller has to tell the two
  // entries apart.
  EXPECT_EQ(mgr->ShowMsg(nullptr, kGroup), E_FAIL);
  EXPECT_EQ(mgr->ShowMsg(Bytes(R"(<d><n t="h" u="10001"/></d>)").get(), 123), E_FAIL);
  EXPECT_EQ(mgr->ShowMsg(Bytes(R"(<d><n t="t" s="x"/></d>)").get(), kGroup), S_FALSE);
  EXPECT_TRUE(Printed().empty());
  // Dumping is switched on to show that it belongs to the push path: ShowMsg shows the message yet
  // writes no file.
  mgr->SetDumpXml(TRUE);
  EXPECT_EQ(mgr->ShowMsg(Bytes(R"(<d><n t="h" u="10001"/></d>)").get(), kGroup), S_OK);
  ASSERT_EQ(Printed().size(), 1u);
  EXPECT_TRUE(refresh->Calls().empty()) << "no refresh event without a push";
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:GroupSpaceMsg.xml")) << "no dump without a push";
  EXPECT_NE(kw::JournalLines("chat.groupmsg").at(0).find("dwMsgTime:0"), std::string::npos);
}

// Builds the record a link click carries. A null infoText leaves pIDataInfo out entirely, which is
// not the same as an empty record.
ComPtr<IKwData> Click(const GUID& link, const char* infoText) {
  ComPtr<IKwData> data;
  Util::Data::CreateKwData(data.put());
  data->SetGuid(u"guidLink", link);
  if (infoText) data->SetData(u"pIDataInfo", kw::ParseKwData(infoText).value.get());
  return data;
}

// Sends the click through the route center, as the chat window would reach the filter, so the
// result includes whatever the filters on the route answer.
HRESULT Route(LPCWSTR route, IKwData* data) {
  ComPtr<IDataRouteCenter> center;
  GetPlatformService(IDataRouteCenter::iid, center.put());
  return center->RouteData(route, data, nullptr);
}

TEST_F(GroupSpaceMsgMgrTest, LinkClickOpensTheJumpPageAndPassesTheRouteOn) {
  const GUID other = "{0B8F3B1E-6E0C-4C47-9B26-3A3E1E5A0D11}"_guid;
  // The last three rows each break one condition: another link GUID, no record of details, another
  // route. None may open a page, and all must still pass the route on.
  struct {
    const char* route;
    GUID link;
    const char* info;
    const char* opened;  // empty: nothing opened
  } const cases[] = {
      {"strLinkRouteName", GUID_SpaceMsgLink, R"({c_strMsgLinkUrl:"http://space.test.invalid/a/7", c_strMsgGroupUin:DWORD(20001)})",
       "https://qun.tessel.invalid/jump?lang=2052&uin=10000&gcode=880001&target=http%3A%2F%2Fspace.test.invalid%2Fa%2F7&key="},
      {"strLinkRouteName", GUID_SpaceMsgLink, R"({c_strMsgLinkUrl:"x&uin=1#y"})",
       "https://qun.tessel.invalid/jump?lang=2052&uin=10000&gcode=0&target=x%26uin%3D1%23y&key="},
      {"strLinkRouteName", other, R"({c_strMsgLinkUrl:"http://a"})", ""},
      {"strLinkRouteName", GUID_SpaceMsgLink, nullptr, ""},
      {"group", GUID_SpaceMsgLink, R"({c_strMsgLinkUrl:"http://a"})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.route) + " " + (c.info ? c.info : "no record"));
    // Cleared for each row, so that the one route.pass line counted below belongs to this click.
    kw::JournalClear();
    const size_t opened = kw::OpenedUrls().size();
    EXPECT_EQ(Route(Util::Convert::Utf8ToWS(c.route).GetString(), Click(c.link, c.info).get()), S_OK);
    EXPECT_EQ(kw::JournalLines("route.pass").size(), 1u) << "the route goes on";
    if (!*c.opened) {
      EXPECT_EQ(kw::OpenedUrls().size(), opened);
      continue;
    }
    ASSERT_EQ(kw::OpenedUrls().size(), opened + 1);
    // The table's addresses end at "key=" and the account's sign is added here, which shows that
    // the page does get the full sign while the log line must not contain it.
    EXPECT_EQ(Util::Convert::WSToUtf8(kw::OpenedUrls().back().url), std::string(c.opened) + Util::Convert::WSToUtf8(kSign));
    const auto line = kw::Logs().Find(3, u"GroupSpace", u"Click on group space msg link:");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->text.View().find(kSign), std::u16string_view::npos) << "the sign is masked";
    // Without this the next row's search could find this row's line and check the masking on the
    // wrong click.
    kw::Logs().Clear();
  }
  ComPtr<IKwDataRouteFilter> filter = kw::GetComponentSinks(IKwDataRouteFilter::iid).at(0).query<IKwDataRouteFilter>();
  EXPECT_EQ(filter->OnRouteData(nullptr, nullptr, nullptr), E_FAIL);
}

// The push path and the queue walk say what they do, at the information level, and the refresh
// event comes after a message without pictures has been shown, inside its own perf scope.
TEST_F(GroupSpaceMsgMgrTest, PushAndWalkLogTheirStepsAndTheRefreshFollowsTheShowing) {
  // Both records are cleared so that the exact lists compared below hold this push alone, without
  // the setup's lines.
  kw::Logs().Clear();
  kw::Perfs().Clear();
  EXPECT_EQ(Push(R"(<d><n t="h" u="10001" d="first"/></d>)"), S_OK);
  std::vector<std::u16string> info;
  // The tag is shared with other classes, so only lines written from the manager's own functions
  // are kept. The comparison then fixes their order as well as their texts.
  for (const auto& e : kw::Logs().FindAll(3, u"GroupSpace", u""))
    if (e.function.View().starts_with(u"CGroupSpaceMsgMgr::")) info.emplace_back(e.text.View());
  EXPECT_EQ(info, (std::vector<std::u16string>{u"New group space msg come! GroupCode: 880001", u"parse xml succeed",
                                               u"CGroupSpaceMsgMgr::CheckMsgQueue2Show",
                                               u"\tShow a group space message"}));
  // One message was already in the journal when the event came, so the showing had finished by
  // then.
  EXPECT_EQ(refresh->shownBefore, std::vector<size_t>{1u}) << "shown first, then the refresh event";
  std::vector<std::u16string> perfs;
  for (const auto& e : kw::Perfs().Entries())
    if (e.name.View().starts_with(u"*.ExtPt-CallExten")) {
      perfs.emplace_back(e.name.View());
      EXPECT_EQ(e.level, 2);
    }
  // The first scope ends before the second begins: the two calls follow each other and are not
  // nested.
  EXPECT_EQ(perfs, (std::vector<std::u16string>{u"*.ExtPt-CallExten<OnGroupMsg(m_dwGroupUin, pMsgArray)>.Begin",
                                                u"*.ExtPt-CallExten<OnGroupMsg(m_dwGroupUin, pMsgArray)>.End",
                                                u"*.ExtPt-CallExten<OnRefreshWebEvt(dwGroupUin, 1, pExtraData)>.Begin",
                                                u"*.ExtPt-CallExten<OnRefreshWebEvt(dwGroupUin, 1, pExtraData)>.End"}));

  kw::Logs().Clear();
  EXPECT_EQ(Push(R"(<d><n t="h" u="10001" d="second"/><n t="i" s="http://h.test/slow"/></d>)"), S_OK);
  // The walk stops at a first message that still has a picture to fetch, says so, and shows
  // nothing.
  EXPECT_TRUE(kw::Logs().Find(3, u"GroupSpace", u"\tthis first message can't show").has_value());
  EXPECT_FALSE(kw::Logs().Find(3, u"GroupSpace", u"\tShow a group space message").has_value());
  // Two events, both with one message shown: the second push raised its event while its own
  // message was still waiting.
  EXPECT_EQ(refresh->shownBefore, (std::vector<size_t>{1u, 1u})) << "the refresh does not wait for pictures";
}

// A filter behind the manager on the link route: its answer is what the click returns.
class AnsweringFilter : public kw::HostObject<IKwDataRouteFilter> {
 public:
  // E_ABORT is a code the manager is not seen to return elsewhere in these tests, so a click that
  // returns it must have got it from here.
  HRESULT OnRouteData(BSTR, IKwData*, IKwData*) override {
    ++calls;
    return E_ABORT;
  }
  int calls = 0;
};

TEST_F(GroupSpaceMsgMgrTest, ClickReturnsTheRouteCentersAnswerAndFailsWithoutACenter) {
  auto next = kw::MakeObject<AnsweringFilter>();
  // Registered after the manager's filter, so a click gets here only if the manager passes the
  // route on.
  kw::GetHostCore()->RegisterSink(IKwDataRouteFilter::iid, GUID_NULL, nullptr, next.get());
  const char* info = R"({c_strMsgLinkUrl:"http://space.test.invalid/a/7", c_strMsgGroupUin:DWORD(20001)})";
  // The page is opened and the later filter's code still comes back to the caller, so opening a
  // link does not hide the answer of the rest of the route.
  EXPECT_EQ(Route(u"strLinkRouteName", Click(GUID_SpaceMsgLink, info).get()), E_ABORT);
  EXPECT_EQ(next->calls, 1);
  EXPECT_EQ(kw::OpenedUrls().size(), 1u);

  // The manager's filter is fetched and called directly because the Route helper itself needs the
  // route center, which the next step takes away.
  ComPtr<IKwDataRouteFilter> filter = kw::GetComponentSinks(IKwDataRouteFilter::iid).at(0).query<IKwDataRouteFilter>();
  // The replacement follows the COM rule for a failed request: it clears the output pointer and
  // returns an error.
  kw::MapService(IDataRouteCenter::iid, [](REFIID, void** ppv) {
    *ppv = nullptr;
    return E_FAIL;
  });
  kw::JournalClear();
  // The filter takes the route name as a BSTR, which the test allocates, still owns after the call
  // and has to free.
  BSTR route = kw::AllocBstr(u"strLinkRouteName");
  EXPECT_EQ(filter->OnRouteData(route, Click(GUID_SpaceMsgLink, info).get(), nullptr), E_FAIL);
  SysFreeString(route);
  // The count is still the 1 from the first click. The center is needed before the page is opened,
  // so a click that can't be passed on has no effect at all.
  EXPECT_EQ(kw::OpenedUrls().size(), 1u) << "nothing opened without a route center";
  EXPECT_TRUE(kw::JournalLines("route.pass").empty());
  EXPECT_EQ(next->calls, 1);
}

}  // namespace
}  // namespace spacemsg

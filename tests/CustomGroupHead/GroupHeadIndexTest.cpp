// The server head index: parsing, the per-account record, the download of a changed index with
// If-Modified-Since across runs, and the head images fetched one at a time, checked and put in
// place under "GlobalSysMisc:GroupHead\".
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CustomGroupHead/GroupHeadIndex.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/KwUserStorage.h"
#include "kw/services/UserStores.h"
#include "support/HostileAddresses.h"
#include "support/KillBurst.h"

namespace {

using Answer = kw::http::ScriptedTransport::Answer;

// The account every store in these tests is opened for; the platform is set up with it as "Me",
// and Stored() reads the record back under the same number.
constexpr DWORD kSelf = 10000;
const std::string kIndexUrl = "https://qun.tessel.invalid/grouphead/index.xml";
// The index is kept under this fixed name whatever file name the server sends; the server's name
// goes into the record only.
const char16_t kIndexPath[] = u"GlobalSysMisc:GroupHead\\index.xml";

// The hash helper works on a file, so the bytes go through a temporary one, which is deleted again
// so that it cannot be mistaken for a result. The digest comes back as hex text, the form used
// both in the index's hash attribute and in the stored record.
std::string HashOf(const std::string& bytes) {
  kw::WriteFileBytes(u"GlobalSysTemp:hash.tmp", bytes);
  CKwBuffer digest;
  Util::FS::GetFileHash(u"GlobalSysTemp:hash.tmp", digest);
  FS::DeleteFileW(u"GlobalSysTemp:hash.tmp");
  return Util::Convert::WSToUtf8(Util::Encode::Encode16(digest).View());
}

struct Head {
  std::string id, hash, location;
};

// Values are pasted in as they are, without XML escaping. A caller whose value may hold a
// character such as & has to escape it first, as the address test does with XmlEscapedAddress.
std::string Xml(const std::vector<std::pair<std::string, std::vector<Head>>>& lists) {
  std::string xml = "<root>";
  for (const auto& [type, heads] : lists) {
    xml += "<list listtype=\"" + type + "\">";
    for (const Head& h : heads) xml += "<head id=\"" + h.id + "\" hash=\"" + h.hash + "\" location=\"" + h.location + "\"/>";
    xml += "</list>";
  }
  return xml + "</root>";
}

// The bytes differ for each id, so comparing a stored file with Image(id) also shows that no two
// images were swapped.
std::string Image(const std::string& id) { return "image bytes of " + id; }
// The hash matches Image(id), so answering the request with those bytes passes the digest check.
// The location ends in ".png" while the file put in place ends in ".bmp"; tests that look at URLs
// and at files rely on that difference.
Head Listed(const std::string& id) { return {id, HashOf(Image(id)), "http://img.tessel.invalid/" + id + ".png"}; }

// Every notice as "head <id> <cHeadType>" (by the image file's name) or "new index".
class Notices : public kw::HostObject<IKwCallback> {
 public:
  std::vector<std::string> seen;
  // An action type of 1 means a new index and carries no image. Any other notice is taken as a
  // head and reduced to its file name and type, so a whole run can be compared as one list of
  // strings in order.
  HRESULT OnCallback(LONG result, IKwData* data) override {
    EXPECT_EQ(result, -2);
    BYTE action = 0;
    if (SUCCEEDED(data->GetByte(u"cActionType", &action)) && action == 1) {
      seen.push_back("new index");
      return S_OK;
    }
    const std::string path = Util::Convert::WSToUtf8(Util::Data::GetKwDataStr(data, u"strImageFilePath"));
    // 9 is neither of the expected types (0 for clubhead, 1 for dynamichead), so a notice without
    // cHeadType shows up as a mismatch instead of passing for type 0.
    BYTE type = 9;
    data->GetByte(u"cHeadType", &type);
    // Everything up to the last backslash is cut off. A path without one is kept whole, because
    // npos + 1 wraps to 0.
    seen.push_back("head " + path.substr(path.rfind('\\') + 1) + " " + std::to_string(type));
    return S_OK;
  }
};

class GroupHeadIndexTest : public ::testing::Test {
 protected:
  // The platform is reset first, because the account, the stores and the transport are then
  // installed on top of it. The burst test calls this again for each round, so it has to work
  // repeatedly within one test.
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder().Account(kSelf, u"Me").Install());
    kw::MapUserStoreServices(kSelf);
    // The test keeps its own reference to the transport, so it can list the requests and choose
    // each answer after the logic has sent them.
    net = std::make_shared<kw::http::ScriptedTransport>();
    kw::http::SetTransport(net);
    notices = kw::MakeObject<Notices>();
  }
  void TearDown() override {
    notices = nullptr;
    kw::ResetPlatform();
  }

  // Runs the scheduled work until none is left. The tests call it after Respond and before looking
  // at notices, files or the next request.
  static void Run() { kw::Scheduler::RunUntilQuiet(); }
  // Opens the record anew on each call, so a test sees what was written to the store and not a
  // copy held by the logic. Tests change the record through the returned object too.
  static kw::ComPtr<IKwData> Stored() {
    kw::ComPtr<IKwUserStorage> storage;
    EXPECT_EQ(kw::CreateUserStorageService(kSelf, IKwUserStorage::iid, storage.put_void()), S_OK);
    kw::ComPtr<IKwStorageNode> node;
    storage->OpenNode(u"GroupHead", 0, 1, node.put());
    kw::ComPtr<IKwData> data;
    node->GetData(u"CustomHeadXml", data.put());
    return data;
  }
  static bool Logged(std::u16string_view text) { return kw::Logs().Find(3, u"Tessel", text).has_value(); }
  static std::string HeadFile(const std::string& id) {
    std::string bytes;
    if (!kw::ReadFileBytes(Util::Convert::Utf8ToWS(("GlobalSysMisc:GroupHead\\" + id + ".bmp").c_str()).View(), &bytes))
      return "<none>";
    return bytes;
  }
  std::vector<std::string> Urls() const { return net->Urls(); }

  std::shared_ptr<kw::http::ScriptedTransport> net;
  kw::ComPtr<Notices> notices;
};

// An id made of plain characters, up to 64 of them, becomes the file name itself. Any other id is
// replaced by the hex digest of its text, which keeps the file directly under GroupHead, and an
// empty id gives an empty path.
TEST(HeadImagePathTest, OnlyPlainIdsNameTheirFile) {
  struct Row {
    std::u16string id;
    std::u16string expected;
  };
  const std::u16string digest = Util::Encode::Encode16(Util::Encode::GetStringHash(u"..\\..\\x")).str();
  for (const Row& row : {Row{u"club_01-a", u"GlobalSysMisc:GroupHead\\club_01-a.bmp"},
                         Row{u"..\\..\\x", u"GlobalSysMisc:GroupHead\\" + digest + u".bmp"},
                         Row{std::u16string(64, u'a'), u"GlobalSysMisc:GroupHead\\" + std::u16string(64, u'a') + u".bmp"},
                         Row{u"", u""}}) {
    EXPECT_EQ(HeadImagePathOfId(CKwStringW(row.id)).str(), row.expected) << Util::Convert::WSToUtf8(row.id);
  }
  // Each of these ids is short enough but holds one character outside the plain set: a slash, a
  // colon, a dot, a space or a non-ASCII letter. One is enough to switch to the digest.
  for (const char16_t* id : {u"a/b", u"GlobalSysTemp:x", u"a.b", u"x y", u"é"}) {
    const CKwStringW path = HeadImagePathOfId(CKwStringW(id));
    EXPECT_EQ(path.str(), u"GlobalSysMisc:GroupHead\\" + Util::Encode::Encode16(Util::Encode::GetStringHash(id)).str() + u".bmp");
  }
  // One character over the limit of 64. sizeof counts the terminating zero, hence the - 1: 28
  // fixed characters plus 32 hex digits make a path of 60.
  EXPECT_EQ(HeadImagePathOfId(CKwStringW(std::u16string(65, u'a'))).GetLength(), int(sizeof("GlobalSysMisc:GroupHead\\.bmp") - 1 + 32));
}

TEST_F(GroupHeadIndexTest, ParsingFixtures) {
  // Gives the "present image" row a file whose digest matches its listing; that head must be
  // reported at once and not queued.
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysMisc:GroupHead\\present.bmp", Image("present")));
  struct Row {
    const char* name;
    std::string xml;
    // The parse result and the queue are separate: in the "missing head" row the second list has
    // no head and the parse fails, yet the head read from the first list stays queued.
    BOOL parsed;
    long queued;
    std::vector<std::string> notified;
    // Text that must appear in the log, or null where the row expects no particular line.
    const char16_t* log;
  };
  // List types match in any letter case. A list of unknown type is skipped with a log line, and a
  // head without id or location is dropped silently; neither makes the parse fail, even when no
  // head is left to queue. A root without lists, or text that is not XML, does fail.
  const Row rows[] = {
      {"mixed-case types", Xml({{"ClubHead", {Listed("a")}}, {"DYNAMICHEAD", {Listed("b")}}}), TRUE, 2, {}, nullptr},
      {"unknown type", Xml({{"vip", {Listed("a")}}, {"clubhead", {Listed("b")}}}), TRUE, 1, {}, u"略过 vip 类型的图标"},
      {"empty location", Xml({{"clubhead", {{"a", "00", ""}, Listed("b")}}}), TRUE, 1, {}, nullptr},
      {"missing id", Xml({{"clubhead", {{"", "00", "http://x/a"}}}}), TRUE, 0, {}, nullptr},
      {"present image", Xml({{"dynamichead", {Listed("present"), Listed("c")}}}), TRUE, 1, {"head present.bmp 1"}, nullptr},
      {"missing head", "<root><list listtype=\"clubhead\"><head id=\"a\" hash=\"1\" location=\"http://x/a\"/></list>"
                       "<list listtype=\"dynamichead\"/></root>", FALSE, 1, {}, u"解析失败:无法获得文件内容2"},
      {"no list", "<root/>", FALSE, 0, {}, u"解析失败:无法获得文件内容1"},
      {"not xml", "<root>", FALSE, 0, {}, u"解析失败:无法转换成KwData格式"},
      {"doctype", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><root><list listtype=\"clubhead\">"
                  "<head id=\"a\" hash=\"&e;\" location=\"http://x/a\"/></list></root>", TRUE, 1, {}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without clearing, a line logged for an earlier row could satisfy this row's check.
    kw::Logs().Clear();
    ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:idx.xml", row.xml));
    auto seen = kw::MakeObject<Notices>();
    CCustomGroupHeadCsLogic logic;
    logic.Start(seen.get());  // the index download stays pending
    // Only the notices of the ParseXml call below are to be compared, so whatever Start reported
    // is dropped.
    seen->seen.clear();
    EXPECT_EQ(logic.ParseXml(CKwStringW(u"GlobalSysTemp:idx.xml")), row.parsed);
    EXPECT_EQ(logic.QueuedCount(), row.queued);
    EXPECT_EQ(seen->seen, row.notified);
    EXPECT_TRUE(Logged(u"开始解析 GlobalSysTemp:idx.xml"));
    if (row.log) { EXPECT_TRUE(Logged(row.log)); }
  }
}

TEST_F(GroupHeadIndexTest, FirstRunFetchesIndexThenImagesOneAtATime) {
  const std::string xml = Xml({{"clubhead", {Listed("a"), Listed("b")}}, {"dynamichead", {Listed("c")}}});
  CCustomGroupHeadCsLogic logic;
  logic.Start(notices.get());
  ASSERT_EQ(Urls(), std::vector<std::string>{kIndexUrl});
  // 0 stands for a request without If-Modified-Since: this account has no record yet, so there is
  // no time to send.
  EXPECT_EQ(net->Requests()[0].request.ifModifiedSince, 0);
  EXPECT_TRUE(Logged(u"本帐户没有下载过群图标索引文件"));
  ASSERT_TRUE(net->Respond(Answer::Ok(xml, {{"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"},
                                            {"Content-Disposition", "attachment; filename=\"heads_v2.xml\""}})));
  Run();
  // At this point the index has been announced but no head has: each of the three images still has
  // to arrive before its own notice.
  EXPECT_EQ(notices->seen, std::vector<std::string>{"new index"});
  std::string kept;
  ASSERT_TRUE(kw::ReadFileBytes(kIndexPath, &kept));
  // The index is kept byte for byte, which the stored hash depends on: it is compared with the
  // file's hash on the next start.
  EXPECT_EQ(kept, xml);
  auto stored = Stored();
  EXPECT_EQ(Util::Data::GetKwDataStr(stored.get(), u"strXmlFileName"), u"heads_v2.xml");
  EXPECT_EQ(Util::Convert::WSToUtf8(Util::Data::GetKwDataStr(stored.get(), u"strXmlFileHash")), HashOf(xml));
  DWORD time = 0;
  stored->GetDWord(u"dwXmlModifyTime", &time);
  // The Last-Modified time in seconds since 1970: 20788 days of 86400 seconds come to 1796083200,
  // and 10 hours add 36000.
  EXPECT_EQ(time, 1796119200u);
  EXPECT_TRUE(Logged(u"保存群图标索引文件的时间戳:1796119200"));

  // Exactly one request is pending before each answer, which shows that the next image is asked
  // for only once the one before it is done, in the order of the index and across its two lists.
  for (const char* id : {"a", "b", "c"}) {
    ASSERT_EQ(net->PendingCount(), 1u) << id;
    ASSERT_TRUE(net->Respond(Answer::Ok(Image(id))));
    Run();
  }
  EXPECT_EQ(notices->seen, (std::vector<std::string>{"new index", "head a.bmp 0", "head b.bmp 0", "head c.bmp 1"}));
  EXPECT_EQ(HeadFile("c"), Image("c"));
  EXPECT_EQ(net->PendingCount(), 0u);
  EXPECT_TRUE(Logged(u"所有群图标素材下载完毕"));
}

TEST_F(GroupHeadIndexTest, IfModifiedSinceAcrossRuns) {
  const std::string xml = Xml({{"clubhead", {Listed("a"), Listed("b")}}});
  {
    // The first run ends with the closing brace: "a" is in place, "b" has been requested but not
    // answered, and the index with its time and hash is on record.
    CCustomGroupHeadCsLogic logic;
    logic.Start(notices.get());
    net->Respond(Answer::Ok(xml, {{"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}}));
    Run();
    net->Respond(Answer::Ok(Image("a")));
    Run();
    // Closed while "b" is on its way: the download is cancelled.
  }
  EXPECT_EQ(net->PendingCount(), 0u);
  notices->seen.clear();

  CCustomGroupHeadCsLogic logic;
  logic.Start(notices.get());
  const auto& request = net->Requests().back().request;
  EXPECT_EQ(request.url, kIndexUrl);
  // The time of the first run is sent only because the cached file still has the recorded hash.
  // The test with the edited index shows the other case.
  EXPECT_EQ(request.ifModifiedSince, 1796119200);
  // The cached index lists "a" at once and queues "b".
  EXPECT_EQ(notices->seen, std::vector<std::string>{"head a.bmp 0"});
  // "Not modified" keeps the cached index, so there is no "new index" notice, and the images
  // queued from the cache start downloading now.
  net->Respond(Answer::Status(304));
  Run();
  ASSERT_EQ(net->PendingCount(), 1u);
  EXPECT_EQ(net->Requests().back().request.url, "http://img.tessel.invalid/b.png");
  net->Respond(Answer::Ok(Image("b")));
  Run();
  EXPECT_EQ(notices->seen, (std::vector<std::string>{"head a.bmp 0", "head b.bmp 0"}));
}

TEST_F(GroupHeadIndexTest, EditedCachedIndexAsksWithoutATimeButIsStillListed) {
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysMisc:GroupHead\\a.bmp", Image("a")));
  {
    CCustomGroupHeadCsLogic logic;
    logic.Start(notices.get());
    net->Respond(Answer::Ok(Xml({{"clubhead", {Listed("a")}}}), {{"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}}));
    Run();
  }
  // Every image was present: the hash is kept all the same.
  EXPECT_FALSE(Util::Data::GetKwDataStr(Stored().get(), u"strXmlFileHash").empty());
  // The index request is the only one, as the single listed image was already in place.
  EXPECT_EQ(net->Requests().size(), 1u);

  // A trailing space leaves the XML valid with the same head but changes the file's hash. The
  // recorded time then no longer vouches for this file, so the whole index has to be asked for
  // again, while its heads can still be shown meanwhile.
  const std::string edited = Xml({{"clubhead", {Listed("a")}}}) + " ";
  ASSERT_TRUE(kw::WriteFileBytes(kIndexPath, edited));
  notices->seen.clear();
  CCustomGroupHeadCsLogic logic;
  logic.Start(notices.get());
  EXPECT_TRUE(Logged(u"本地群图标索引文件Hash校验失败"));
  EXPECT_EQ(net->Requests().back().request.ifModifiedSince, 0);
  EXPECT_EQ(notices->seen, std::vector<std::string>{"head a.bmp 0"});
}

TEST_F(GroupHeadIndexTest, NewIndexWithEveryImagePresentStoresItsHash) {
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysMisc:GroupHead\\a.bmp", Image("a")));
  const std::string xml = Xml({{"clubhead", {Listed("a")}}});
  CCustomGroupHeadCsLogic logic;
  logic.Start(notices.get());
  net->Respond(Answer::Ok(xml));
  Run();
  EXPECT_EQ(notices->seen, (std::vector<std::string>{"new index", "head a.bmp 0"}));
  EXPECT_EQ(net->Requests().size(), 1u);
  EXPECT_EQ(Util::Convert::WSToUtf8(Util::Data::GetKwDataStr(Stored().get(), u"strXmlFileHash")), HashOf(xml));
  // Starts at a value other than the expected 0, so the check fails if the key is missing and the
  // variable is left untouched.
  DWORD time = 7;
  Stored()->GetDWord(u"dwXmlModifyTime", &time);
  EXPECT_EQ(time, 0u);  // no Last-Modified
}

// Hex digests from the server or the record may come in either case.
TEST_F(GroupHeadIndexTest, HashesMatchWithoutRegardToCase) {
  // Swaps the case of every letter and leaves digits alone. Both character calls work in the C
  // locale's ASCII range here, as the input is hex text.
  auto flip = [](std::string hex) {
    for (char& c : hex) c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    return hex;
  };
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysMisc:GroupHead\\a.bmp", Image("a")));
  Head a = Listed("a");
  // A digest made only of digits would come out unchanged and the test would prove nothing, so
  // that is ruled out first.
  ASSERT_NE(flip(a.hash), a.hash);
  a.hash = flip(a.hash);
  const std::string xml = Xml({{"clubhead", {a}}});
  {
    CCustomGroupHeadCsLogic logic;
    logic.Start(notices.get());
    net->Respond(Answer::Ok(xml, {{"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}}));
    Run();
    EXPECT_EQ(notices->seen, (std::vector<std::string>{"new index", "head a.bmp 0"}));
    // No image request follows the index: the file on disk was accepted against a digest written
    // in the other case.
    EXPECT_EQ(net->Requests().size(), 1u);
  }
  const std::string stored = Util::Convert::WSToUtf8(Util::Data::GetKwDataStr(Stored().get(), u"strXmlFileHash"));
  ASSERT_EQ(stored, HashOf(xml));
  // Puts the record's hash into the other case as well, so the second run has to match it against
  // the cached file's digest.
  Stored()->SetStr(u"strXmlFileHash", Util::Convert::Utf8ToWS(flip(stored).c_str()));
  // The check below is for a line that must be absent, so only the second run may count.
  kw::Logs().Clear();
  CCustomGroupHeadCsLogic logic;
  logic.Start(notices.get());
  EXPECT_FALSE(Logged(u"本地群图标索引文件Hash校验失败"));
  // A second sign that the hash was accepted: the recorded time is sent only with an index that
  // passed the check.
  EXPECT_EQ(net->Requests().back().request.ifModifiedSince, 1796119200);
}

// The download object takes any address: the index's own rule keeps a head's location to the web.
TEST_F(GroupHeadIndexTest, HeadLocationsFollowTheAddressRule) {
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    Head head = Listed("h");
    // The address may hold characters that mean something in XML, so it is escaped here and is
    // expected back in its plain form in the request.
    head.location = XmlEscapedAddress(c.address);
    CCustomGroupHeadCsLogic logic;
    logic.Start(notices.get());
    // The transport is shared by all rounds and its list keeps growing, so requests are counted
    // from here. The index request is already included, which leaves one more for a web address
    // and none for any other.
    const size_t before = net->Requests().size();
    ASSERT_TRUE(net->Respond(Answer::Ok(Xml({{"clubhead", {head}}}))));
    Run();
    ASSERT_EQ(net->Requests().size(), before + (c.web ? 1 : 0));
    if (!c.web) continue;
    EXPECT_EQ(net->Requests().back().request.url, Util::Convert::WSToUtf8(c.address));
    // A failed download leaves no image behind, so the next round finds "h" missing again and has
    // to fetch it.
    ASSERT_TRUE(net->Respond(Answer::Status(404)));
    Run();
  }
}

TEST_F(GroupHeadIndexTest, RefusedHeadsDoNotStopTheOthers) {
  Head wrong = Listed("wrong");
  // A digest of other bytes, which the answer given for this head does not match.
  wrong.hash = HashOf("something else");
  Head local = Listed("local");
  local.location = "file:///etc/passwd";
  Head traversal = Listed("t");
  // Only the id is changed after Listed, so hash and location still belong to "t". The download
  // therefore succeeds, and what is tested is where the file goes.
  traversal.id = "..\\..\\UserDataRoot\\evil";
  const std::string xml = Xml({{"clubhead", {wrong, local, traversal, Listed("ok")}}});
  CCustomGroupHeadCsLogic logic;
  logic.Start(notices.get());
  net->Respond(Answer::Ok(xml));
  Run();
  ASSERT_TRUE(net->Respond(Answer::Ok("not the image")));  // "wrong": refused by its digest
  Run();
  ASSERT_EQ(net->PendingCount(), 1u);  // "local" is never fetched
  EXPECT_EQ(net->Requests().back().request.url, "http://img.tessel.invalid/t.png");
  ASSERT_TRUE(net->Respond(Answer::Ok(Image("t"))));
  Run();
  ASSERT_TRUE(net->Respond(Answer::Ok(Image("ok"))));
  Run();
  const std::string digest = Util::Convert::WSToUtf8(Util::Encode::Encode16(Util::Encode::GetStringHash(u"..\\..\\UserDataRoot\\evil")).View());
  // "wrong" and "local" give no notice, while the head with the path-like id is reported under its
  // digest name, between them and "ok" in index order.
  EXPECT_EQ(notices->seen, (std::vector<std::string>{"new index", "head " + digest + ".bmp 0", "head ok.bmp 0"}));
  EXPECT_EQ(HeadFile("wrong"), "<none>");
  EXPECT_EQ(HeadFile(digest), Image("t"));
  EXPECT_FALSE(FS::IsFileExist(u"UserDataRoot:evil.bmp"));
  EXPECT_TRUE(Logged(u"群图标下载无法开始: file:///etc/passwd"));
}

// A page lists at most 28 heads: an index of many more queues at most 28 downloads a page, says
// how many it left, and still hands over the heads whose images are present.
TEST_F(GroupHeadIndexTest, DownloadsStopAtWhatAPageLists) {
  std::vector<Head> club, dynamic;
  for (int i = 0; i < 100; ++i) {
    club.push_back(Listed("c" + std::to_string(i)));
    dynamic.push_back(Listed("d" + std::to_string(i)));
  }
  // Number 60 lies well past the first 28 of its list, so its notice shows that the limit applies
  // to downloads and not to images already on disk.
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysMisc:GroupHead\\c60.bmp", Image("c60")));
  CCustomGroupHeadCsLogic logic;
  logic.Start(notices.get());
  net->Respond(Answer::Ok(Xml({{"clubhead", club}, {"dynamichead", dynamic}})));
  Run();
  // The download of the first queued head is under way.
  EXPECT_EQ(logic.QueuedCount(), 2 * 28);
  EXPECT_EQ(notices->seen, (std::vector<std::string>{"new index", "head c60.bmp 0"}));
  // 200 heads are listed; one is present and 56 are queued, which leaves 143.
  EXPECT_TRUE(Logged(u"143 heads not downloaded: a page lists at most 28"));
  size_t fetched = 0;
  while (net->PendingCount() > 0) {
    const std::string url = net->Requests().back().request.url;
    // The id lies between the last slash and ".png"; the 5 covers that slash and the four
    // characters of the extension. For ".../c0.png" the slash is at 25 and the length is 32, so 2
    // characters are taken.
    const std::string id = url.substr(url.rfind('/') + 1, url.size() - url.rfind('/') - 5);
    ASSERT_TRUE(net->Respond(Answer::Ok(Image(id))));
    Run();
    ++fetched;
  }
  EXPECT_EQ(fetched, 2u * 28);
  // The two notices from before the downloads plus one for each of the 56 images.
  EXPECT_EQ(notices->seen.size(), 2u + 2 * 28);
  // Numbering starts at 0, so c27 is the 28th and last head fetched from its list and c28 the
  // first left out. The second list has its own 28.
  EXPECT_EQ(HeadFile("c27"), Image("c27"));
  EXPECT_EQ(HeadFile("c28"), "<none>");
  EXPECT_EQ(HeadFile("d27"), Image("d27"));
}

TEST_F(GroupHeadIndexTest, FailedIndexDownloadFetchesWhatTheCacheMisses) {
  const std::string xml = Xml({{"clubhead", {Listed("a")}}});
  {
    CCustomGroupHeadCsLogic logic;
    logic.Start(notices.get());
    net->Respond(Answer::Ok(xml));
    Run();
    net->Respond(Answer::Error());  // the image fails: dropped for this run
    Run();
    EXPECT_EQ(net->PendingCount(), 0u);
  }
  CCustomGroupHeadCsLogic logic;
  logic.Start(notices.get());
  // With no new index to be had, the cached one decides what to fetch. The failure of "a" in the
  // first run is not remembered, so it is asked for again.
  net->Respond(Answer::Status(500));
  Run();
  EXPECT_TRUE(Logged(u"群图标Xml下载结束，错误代码 = 2"));
  ASSERT_EQ(net->PendingCount(), 1u);
  EXPECT_EQ(net->Requests().back().request.url, "http://img.tessel.invalid/a.png");
}

// Index n of a burst: one head to fetch (so that it parses), named and dated by n.
std::string VersionedIndex(int n) {
  // The number in the hash attribute makes the bytes of each version differ, so the digest of the
  // stored index identifies n.
  return Xml({{"clubhead", {{"h", "hash-" + std::to_string(n), "http://img.tessel.invalid/h.png"}}}});
}
// Second n after 10:00:00, for example 10:02:05 for n = 125. It holds for n below 3600; beyond
// that the minutes would pass 59.
std::string HttpDateOf(int n) {
  char text[64];
  std::snprintf(text, sizeof text, "Tue, 01 Dec 2026 10:%02d:%02d GMT", n / 60, n % 60);
  return text;
}

// The name, time and hash of a new index are one store write: a process killed during a burst of
// new indexes leaves the record of the last acknowledged one (or of the next), never the time of one
// with the hash of another.
TEST_F(GroupHeadIndexTest, AKilledBurstOfNewIndexesLeavesOneWholeRecord) {
  constexpr DWORD kBase = 1796119200;  // Tue, 01 Dec 2026 10:00:00 GMT
  killtest::MemoryFiles memory;
  // A fixed seed gives the same sequence of random numbers on each run of the test.
  std::mt19937 random(4122);
  int torn = 0, lost = 0, updates = 0;
  for (int round = 0; round < 25; ++round) {
    // The framework prepares the fixture once per test, so each round prepares it again to start
    // from a reset platform.
    SetUp();
    ASSERT_FALSE(kw::test::LimitStoreDatabasePages(kSelf, 0)) << "no store may be open across the fork";
    const int acked = killtest::KillDuringBurst(
        [&](const killtest::Ack& ack) {
          // Starting at 1 keeps every written time above kBase, and stopping before 3600 keeps
          // HttpDateOf within its hour.
          for (int n = 1; n < 3600; ++n) {
            CCustomGroupHeadCsLogic logic;
            logic.Start(notices.get());
            const std::string disposition = "attachment; filename=\"heads_" + std::to_string(n) + ".xml\"";
            net->Respond(Answer::Ok(VersionedIndex(n),
                                    {{"Last-Modified", HttpDateOf(n)}, {"Content-Disposition", disposition}}));
            Run();
            // Acknowledged only after Run has finished the work of this index; from here on its
            // record counts as one that must survive the kill.
            ack(n);
          }
        },
        random, 40000);
    ASSERT_GT(acked, 0);
    auto stored = Stored();
    ASSERT_TRUE(stored);
    DWORD time = 0;
    stored->GetDWord(u"dwXmlModifyTime", &time);
    const std::string name = Util::Convert::WSToUtf8(Util::Data::GetKwDataStr(stored.get(), u"strXmlFileName"));
    const std::string hash = Util::Convert::WSToUtf8(Util::Data::GetKwDataStr(stored.get(), u"strXmlFileHash"));
    // 0 means that no record was found, -1 that the three fields disagree, and any other value is
    // the index they all belong to.
    int version = 0;
    if (time != 0 || !name.empty() || !hash.empty()) {
      // The time alone gives n, and name and hash are then checked against it: 1796119325 gives
      // 125, so the name must be heads_125.xml and the hash that of VersionedIndex(125). A time at
      // or below kBase makes n meaningless, which the test of time > kBase catches.
      const int n = static_cast<int>(time - kBase);
      const bool whole = time > kBase && name == "heads_" + std::to_string(n) + ".xml" && hash == HashOf(VersionedIndex(n));
      version = whole ? n : -1;
    }
    // Released before the next round resets the platform and checks that no store is open.
    stored = nullptr;
    updates += acked;
    // A version above the acknowledged one is fine: the kill may come after the store write but
    // before the acknowledgement. An older one, or none, means that an acknowledged record is
    // gone.
    if (version < 0) ++torn;
    else if (version < acked) ++lost;
  }
  killtest::PrintTally("head index", {25, torn, lost, updates});
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(lost, 0);
}

}  // namespace

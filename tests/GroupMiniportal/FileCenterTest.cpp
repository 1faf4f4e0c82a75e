// The home-page package: the check against the server with the stored hash, accepting a package
// only when its body matches the reply's "ETag", keeping it and its hash, and unpacking the valid
// package (or the default one) into the page folder; plus the home-page push decoder.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Frame/PlatformCore.h"
#include "GroupMiniportal/GroupMiniportalSysDataCodec.h"
#include "MiniportalTestSupport.h"
#include "kw/plinth/CmdCodec.h"
#include "support/OutsideTestData.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/UnZip.h"

namespace miniportal {
namespace {

using Answer = kw::http::ScriptedTransport::Answer;

// The cast to unsigned char matters: std::tolower is undefined for a negative char. A hash such as
// "AB12" comes back as "ab12", which the rows below use to check that hashes are compared without
// regard to case.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The page the center hands out, or "<none>" when it has none.
std::string ShownPage(CGroupMiniportalFileCenter& center) {
  // Asking for the path is not a plain read. The center may unpack a package and reset the stored
  // hash on the way, so tests call this as a step of its own and look at the stored state
  // afterwards.
  CKwStringW path;
  if (!center.GetValidWebFilePath(path)) return "<none>";
  EXPECT_EQ(path.str(), kPagePath);
  return ReadText(path.View());
}

// Fixture for the package tests. It adds a listener for refresh events to the shared setup, so a
// test can tell a package that was merely kept from one that was announced.
class FileCenterTest : public MiniportalTest {
 protected:
  // Must stay repeatable: the framework runs it before each test, and StateTransitions calls it
  // again for each row after resetting the platform.
  void SetUp() override {
    MiniportalTest::SetUp();
    // A new recorder on each call starts the count of refreshes at zero, so a row does not see
    // events from the row before.
    recorder = kw::MakeObject<RefreshRecorder>();
    // Stops here if the listener is not registered. Otherwise expectations of zero refreshes would
    // pass for the wrong reason.
    ASSERT_TRUE(RegisterPlatformSink(IGroupMiniportalEvt::iid, GUID_NULL, nullptr, recorder.get()));
  }
  // Holds each refresh event as one line of text in its calls list, in the order of arrival.
  kw::ComPtr<RefreshRecorder> recorder;
};

// Kinds 0 to 3 each have a fixed path. A number on either side of that range, such as -1 or 4,
// gives an empty path rather than an error.
TEST_F(FileCenterTest, PathsByKind) {
  EXPECT_EQ(CGroupMiniportalFileCenter::GetMiniportalFilePath(0).str(), u"platformlocale:\\DGM.dat");
  EXPECT_EQ(CGroupMiniportalFileCenter::GetMiniportalFilePath(1).str(), kPackagePath);
  EXPECT_EQ(CGroupMiniportalFileCenter::GetMiniportalFilePath(2).str(), kPagePath);
  EXPECT_EQ(CGroupMiniportalFileCenter::GetMiniportalFilePath(3).str(), kPageFolder);
  EXPECT_EQ(CGroupMiniportalFileCenter::GetMiniportalFilePath(4).str(), u"");
  EXPECT_EQ(CGroupMiniportalFileCenter::GetMiniportalFilePath(-1).str(), u"");
}

// Each row: what is kept before, the replies to one check each, then what is shown and kept.
TEST_F(FileCenterTest, StateTransitions) {
  const std::string one = Page("package one");
  const std::string two = Page("package two");
  // A sound archive that lacks the page itself. It passes the hash check and is kept on disk, and
  // fails only when it is unpacked.
  const std::string noIndex = testzip::MakeZip({{"a.css", "p{}"}, {"img/x.png", "png"}});
  const std::string notZip = "this is not a zip archive";
  // Half of the bytes, so the directory at the end of the zip is lost. Its ETag is computed from
  // the cut bytes, so the download is accepted and the unpacking has to refuse it.
  const std::string truncated = one.substr(0, one.size() / 2);
  // Small on the wire, over the unpacking cap once inflated.
  const std::string half(static_cast<size_t>(CUnZipFile::kMaxTotalBytes / 2 + 1), ' ');
  // Each entry is one byte over half the cap, so neither is too large alone but the sum is. With a
  // cap of 100 they would be 51 and 51, together 102.
  const std::string bomb = testzip::MakeZip({{"index.html", half}, {"b.html", half}});
  ASSERT_FALSE(bomb.empty());
  // The archive must stay under 1 MiB (1 << 20 bytes), so that the row is about the inflated size
  // and not about a large download.
  ASSERT_LT(bomb.size(), size_t{1} << 20);
  const std::string h1 = HashOf(one);
  const std::string h2 = HashOf(two);

  // One scripted server answer, used up by one call of UpdateMiniportalFile.
  struct Reply {
    DWORD status;
    std::string etag;  // empty: no "ETag" header
    std::string body;
  };
  // The starting state, the answers and the expected end state of one case. An unset stored or
  // package leaves the fresh platform without that item.
  struct Row {
    const char* name;
    std::optional<std::string> stored;   // stored hash before
    std::optional<std::string> package;  // downloaded package before
    bool showFirst;                      // a page is shown before the checks
    std::vector<Reply> replies;          // one check each
    // Needs one entry for each reply, as the loop reads it with at(i), which throws when the list
    // is too short.
    std::vector<std::string> requested;  // the hash each check sends
    // "0" is the value for having no usable package. The next check then sends hash=0.
    std::string storedAfter;
    std::string packageAfter;            // "<none>" when deleted
    std::string page;                    // what is shown next; "<none>" when nothing
    size_t refreshes;
    const char16_t* log;                 // a line the road writes
  };
  // Two rows to trace. "second update replaces the first" starts at h1, sends h1, receives two
  // with h2, and ends with h2, two and one refresh. "bad new package keeps the page being served"
  // accepts one, then receives a package without a page: the hash falls back to "0" and the bad
  // file stays on disk, but "package one" is still shown and the refresh count stays at 1.
  const std::vector<Row> rows = {
      {"first run", {}, {}, false, {{304, "", ""}}, {"0"}, "0", "<none>", "default page", 0,
       u"[EXCEPTION] ValidateFileHash: not equal!"},
      {"good update", {}, {}, false, {{200, h1, one}}, {"0"}, h1, one, "package one", 1,
       u"success move download file to: GlobalSysMisc:\\GMF\\2052.dat"},
      {"second update replaces the first", h1, one, true, {{200, h2, two}}, {h1}, h2, two, "package two", 1,
       u"success to save hash: "},
      {"stored hash in other case still validates", Lower(h1), one, false, {{200, h1, one}}, {Lower(h1)}, Lower(h1),
       one, "package one", 0, u"new update  file, new hash : "},
      {"not modified", h1, one, false, {{304, "", ""}}, {h1}, h1, one, "package one", 0,
       u"No new miniportal file needs update."},
      {"empty ETag", {}, {}, false, {{200, "", one}}, {"0"}, "0", "<none>", "default page", 0, u"stored hash: 0"},
      {"ETag 0", {}, {}, false, {{200, "0", one}}, {"0"}, "0", "<none>", "default page", 0, u"new hash : 0\t"},
      {"ETag that the body does not match", h1, one, false, {{200, h2, one}}, {h1}, h1, one, "package one", 0,
       u"[EXCEPTION] ValidateFileHash: new file hash != new hash!"},
      {"package without index.html", {}, {}, false, {{200, HashOf(noIndex), noIndex}}, {"0"}, "0", noIndex,
       "default page", 0, u"[EXCEPTION] Unzip failed or no index.html file!"},
      {"package that is not a zip", {}, {}, false, {{200, HashOf(notZip), notZip}}, {"0"}, "0", notZip,
       "default page", 0, u"[EXCEPTION] Unzip failed or no index.html file!"},
      {"truncated package", {}, {}, false, {{200, HashOf(truncated), truncated}}, {"0"}, "0", truncated,
       "default page", 0, u"[EXCEPTION] Unzip failed or no index.html file!"},
      {"package over the size cap", {}, {}, false, {{200, HashOf(bomb), bomb}}, {"0"}, "0", bomb, "default page", 0,
       u"[EXCEPTION] Unzip failed or no index.html file!"},
      {"bad new package keeps the page being served", {}, {}, false,
       {{200, h1, one}, {200, HashOf(noIndex), noIndex}}, {"0", h1}, "0", noIndex, "package one", 1,
       u"[EXCEPTION] Unzip failed or no index.html file!"},
      {"damaged package is deleted before the check", h1, truncated, false, {{304, "", ""}}, {"0"}, "0", "<none>",
       "default page", 0, u"[EXCEPTION] ValidateFileHash: not equal!"},
      {"stored hash whose package is gone", h1, {}, false, {}, {}, "0", "<none>", "default page", 0,
       u"GetValidWebFilePath - unzip download file"},
      {"another status", h1, one, false, {{500, "", "oops"}}, {h1}, h1, one, "package one", 0,
       u"[EXCEPTION] Donwload miniportal file failed! status=500 ; error code=2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one test, so the platform is wiped for each. The center of the row before is
    // already destroyed by then, since it lives inside the loop body.
    kw::ResetPlatform();
    SetUp();
    if (r.stored) StoreHash(*r.stored);
    if (r.package) {
      ASSERT_TRUE(kw::WriteFileBytes(kPackagePath, *r.package));
    }
    // Created after the hash and the package are in place, so it meets them as files left by an
    // earlier run.
    std::optional<CGroupMiniportalFileCenter> center;
    center.emplace();
    // Unpacks the kept package first, so the update arrives while a page is already being served.
    // The text itself is not needed here.
    if (r.showFirst) ShownPage(*center);
    for (size_t i = 0; i < r.replies.size(); ++i) {
      // A nonzero result means the check started. Zero would mean that no request is waiting for
      // the answer below.
      ASSERT_NE(center->UpdateMiniportalFile(), 0);
      const Reply& reply = r.replies[i];
      kw::http::Headers headers;
      // An empty etag leaves the header out altogether, which differs from the "ETag 0" row, where
      // the header is sent with the value "0".
      if (!reply.etag.empty()) headers.push_back({"ETag", reply.etag});
      ASSERT_TRUE(net->Respond(Answer::Status(reply.status, reply.body, headers)));
      // The answer has to be worked off before the next round, because a new check does not start
      // while one is running.
      Run();
      // Each check sends one request, so the round number is also the index of its request within
      // this row.
      EXPECT_EQ(RequestedHash(i), r.requested.at(i)) << "check " << i;
    }
    // Has to come before the stored hash and the package are read, since showing the page can
    // change both. In "stored hash whose package is gone" there are no replies, so it is this call
    // that turns h1 into "0".
    EXPECT_EQ(ShownPage(*center), r.page);
    EXPECT_EQ(StoredHash(), r.storedAfter);
    EXPECT_EQ(ReadText(kPackagePath), r.packageAfter);
    EXPECT_EQ(recorder->calls.size(), r.refreshes);
    for (const std::string& call : recorder->calls) EXPECT_EQ(call, "OnRefreshWebEvt(0, 0, null)");
    // Error texts at the error level, the others at the information level, under the feature's tag.
    const int level = std::u16string_view(r.log).starts_with(u"[EXCEPTION] ") ? 2 : 3;
    EXPECT_TRUE(kw::Logs().Find(level, u"GroupMiniport", r.log)) << Util::Convert::WSToUtf8(r.log);
  }
}

// The stored-hash read, the unpacking and the hash check each run in their own perf scope, and the
// refresh listeners are called inside the extension-call scope.
TEST_F(FileCenterTest, PerfScopesOfTheCheckAndTheRefresh) {
  const std::string one = Page("package one");
  CGroupMiniportalFileCenter center;
  // Cleared after the center is built, so that the entries below come from the check and its
  // completion.
  kw::Perfs().Clear();
  ASSERT_NE(center.UpdateMiniportalFile(), 0);
  ASSERT_TRUE(net->Respond(Answer::Status(200, one, {{"ETag", HashOf(one)}})));
  Run();
  // Without a refresh there would be no extension-call scope to look for, so a missing event is
  // reported here first.
  ASSERT_EQ(recorder->calls.size(), 1u);
  // Name and level are kept together, because a scope with the right name at the wrong level must
  // not count.
  std::vector<std::pair<std::u16string, int>> begun;
  for (const auto& e : kw::Perfs().Entries())
    if (e.name.View().ends_with(u".Begin")) begun.emplace_back(std::u16string(e.name.View()), e.level);
  const auto has = [&](std::u16string name, int level) {
    // Adds the suffix to the wanted name before comparing, so callers pass the bare scope name.
    // The match is exact on both the full name and the level.
    return std::find(begun.begin(), begun.end(), std::make_pair(name + u".Begin", level)) != begun.end();
  };
  EXPECT_TRUE(has(u"*.CGroupMiniportalFileCenter::GetStoredHash", 1));
  EXPECT_TRUE(has(u"*.CGroupMiniportalFileCenter::ValidateFileHash", 1));
  EXPECT_TRUE(has(u"*.CGroupMiniportalFileCenter::UnzipMiniportalFile", 1));
  EXPECT_TRUE(has(u"*.ExtPt-CallExten<OnRefreshWebEvt(0, 0, 0)>", 2));
  EXPECT_TRUE(Logged(3, u"CGroupMiniportalFileCenter::OnDownloadComplete"));
}

// The public zip-slip archives as downloaded packages: refused before anything is written, while
// the page being served stays.
TEST_F(FileCenterTest, ZipSlipPackagesAreRefusedAndTheOldPageServes) {
  // The macro brings in dir, the folder of archives that the loop below walks.
  TESSEL_OUTSIDE_SET_OR_SKIP(dir, "zip");
  const std::string one = Page("package one");
  CGroupMiniportalFileCenter center;
  ASSERT_NE(center.UpdateMiniportalFile(), 0);
  ASSERT_TRUE(net->Respond(Answer::Ok(one, {{"ETag", HashOf(one)}})));
  Run();
  // A good page must be in service first. Otherwise the later checks could not tell a page that
  // was kept from one that was never there.
  ASSERT_EQ(ShownPage(center), "package one");
  size_t seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // Other files in the folder are passed over and do not count towards seen.
    if (e.path().extension() != ".zip") continue;
    SCOPED_TRACE(e.path().filename().string());
    ++seen;
    std::ifstream in(e.path(), std::ios::binary);
    // Stream-buffer iterators copy the raw bytes without skipping white space, which would damage
    // an archive. The braces also keep the line from being read as a function declaration.
    const std::string archive{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(archive.empty());
    ASSERT_NE(center.UpdateMiniportalFile(), 0);
    // The ETag is the archive's true hash, so the download is accepted and the refusal has to come
    // from the unpacking step.
    ASSERT_TRUE(net->Respond(Answer::Ok(archive, {{"ETag", HashOf(archive)}})));
    Run();
    // A refused package resets the hash, so the next check asks for a full package again instead
    // of being told that nothing changed.
    EXPECT_EQ(StoredHash(), "0");
    EXPECT_EQ(ShownPage(center), "package one");
    // The harmless entry is looked for in the page folder and in the ".new" folder beside it.
    // Finding it in either would mean that part of the archive was written before the refusal.
    EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:\\gm\\2052\\good.txt"));
    EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:\\gm\\2052.new\\good.txt"));
  }
  // Guards against a loop that passes because the folder is empty or an archive is missing.
  EXPECT_EQ(seen, 2u);
  EXPECT_EQ(recorder->calls.size(), 1u) << "only the good package refreshed";
}

// An unzip that checks nothing: it only records the call and writes a page, as a platform whose
// unzip trusts the archive would. What it is never handed cannot be written.
std::vector<std::u16string>& UncheckedUnzips() {
  // One list for the whole process, as a plain function pointer cannot carry state of its own. It
  // outlives a test, so a user has to clear it first.
  static std::vector<std::u16string> calls;
  return calls;
}
BOOL UncheckedUnzip(LPCWSTR zipFile, LPCWSTR folder) {
  UncheckedUnzips().push_back(zipFile);
  const std::filesystem::path target(Util::Convert::WSToUtf8(folder));
  // Creates missing parent folders too, and is no error when the folder already exists.
  std::filesystem::create_directories(target);
  // The temporary stream closes at the end of this statement, so the file is complete before TRUE
  // is returned.
  std::ofstream(target / "index.html") << "unpacked unchecked";
  return TRUE;
}

// The center checks a package's listing itself before the platform's unzip gets it: with an unzip
// that checks nothing, every unsafe package is still refused and the page being served stays.
TEST_F(FileCenterTest, TheCenterChecksThePackageListingItself) {
  // The first package goes through the normal unzip. The replacement is installed only after a
  // real page is being served.
  const std::string one = Page("package one");
  CGroupMiniportalFileCenter center;
  ASSERT_NE(center.UpdateMiniportalFile(), 0);
  ASSERT_TRUE(net->Respond(Answer::Ok(one, {{"ETag", HashOf(one)}})));
  Run();
  ASSERT_EQ(ShownPage(center), "package one");

  // Unzipper() gives access to a pointer shared by all centers, so it must be put back for later
  // tests. Doing that in a destructor also covers an ASSERT that leaves the test early.
  struct Restore {
    // Read when the object is created, which is why the object has to exist before the pointer is
    // replaced below.
    CGroupMiniportalFileCenter::UnzipFn saved = CGroupMiniportalFileCenter::Unzipper();
    ~Restore() { CGroupMiniportalFileCenter::Unzipper() = saved; }
  } restore;
  CGroupMiniportalFileCenter::Unzipper() = &UncheckedUnzip;
  UncheckedUnzips().clear();

  // The same sum rule as for the platform's unzip, but measured against the center's own limit:
  // two entries of half the limit plus one byte pass one by one and fail together.
  const std::string half(static_cast<size_t>(CGroupMiniportalFileCenter::kMaxPackageBytes / 2 + 1), ' ');
  struct Row {
    const char* name;
    std::vector<testzip::ZipEntry> entries;
  };
  // Each row has a usable index.html, so the second entry, or the total in the last row, is what
  // gets the package refused. In "a/b/../../../evil.txt" two steps down and three up end one level
  // above the folder. "C:evil.txt" has no separator after the drive and must be refused all the
  // same.
  const std::vector<Row> rows = {
      {"parent component", {{"index.html", "p"}, {"../evil.txt", "e"}}},
      {"deep parent component", {{"index.html", "p"}, {"a/b/../../../evil.txt", "e"}}},
      {"backslash parent component", {{"index.html", "p"}, {"a\\..\\..\\evil.txt", "e"}}},
      {"absolute name", {{"index.html", "p"}, {"/tmp/evil.txt", "e"}}},
      {"backslash absolute name", {{"index.html", "p"}, {"\\evil.txt", "e"}}},
      {"drive letter", {{"index.html", "p"}, {"C:\\evil.txt", "e"}}},
      {"drive-relative name", {{"index.html", "p"}, {"C:evil.txt", "e"}}},
      {"a link", {{"index.html", "p"}, {"evil", "/etc/passwd", true}}},
      {"over the total size", {{"index.html", half}, {"b.html", half}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string archive = testzip::MakeZip(row.entries);
    ASSERT_FALSE(archive.empty());
    ASSERT_NE(center.UpdateMiniportalFile(), 0);
    ASSERT_TRUE(net->Respond(Answer::Ok(archive, {{"ETag", HashOf(archive)}})));
    Run();
    // The central check: a refusal after the call would be too late, because this unzip writes
    // whatever it is given.
    EXPECT_TRUE(UncheckedUnzips().empty()) << "the unzip was handed an unsafe package";
    EXPECT_EQ(StoredHash(), "0");
    EXPECT_EQ(ShownPage(center), "package one");
    // Emptied even after a failure, so that one bad row does not make the following rows fail as
    // well.
    UncheckedUnzips().clear();
  }
  EXPECT_EQ(recorder->calls.size(), 1u) << "only the first package refreshed";

  // A sound package goes to the unzip as it is.
  const std::string two = testzip::MakeZip({{"index.html", "two"}, {"css/", ""}, {"css/a.css", "p{}"}, {"./b.txt", "b"}});
  // A folder entry ("css/") and a leading "./" stay inside the page folder, so the listing check
  // has to let them through.
  ASSERT_NE(center.UpdateMiniportalFile(), 0);
  ASSERT_TRUE(net->Respond(Answer::Ok(two, {{"ETag", HashOf(two)}})));
  Run();
  EXPECT_EQ(UncheckedUnzips().size(), 1u);
  EXPECT_EQ(StoredHash(), HashOf(two));
  // The text is the one written by the replacement, not the "two" from the archive, which shows
  // that the page came through the replaced unzip.
  EXPECT_EQ(ShownPage(center), "unpacked unchecked");
}

TEST_F(FileCenterTest, RequestCarriesAccountLanguageVersionAndSignMaskedInTheLog) {
  CGroupMiniportalFileCenter center;
  ASSERT_NE(center.UpdateMiniportalFile(), 0);
  // The entries below are read by index, so the test stops here if no request was sent.
  ASSERT_EQ(net->Requests().size(), 1u);
  // Nothing is stored yet, hence hash=0. The address carries the sign in clear, while the log line
  // checked below must not.
  EXPECT_EQ(net->Requests()[0].request.url,
            "https://qun.tessel.invalid/miniportal/package?uin=10000&key=" + Util::Convert::WSToUtf8(kSign) +
                "&lang=2052&hash=0&ver=205");
  EXPECT_TRUE(net->Requests()[0].request.items.empty()) << "no request header";
  const auto line = kw::Logs().Find(3, u"GroupMiniport", u"start download file: ");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text.View().find(kSign), std::u16string_view::npos);
  // The "&" after the mask shows that just the value was replaced and the following parameters are
  // still in the line.
  EXPECT_NE(line->text.View().find(u"key=***&"), std::u16string_view::npos);
  // The first request is never answered in this test, so the check still counts as running.
  EXPECT_EQ(center.UpdateMiniportalFile(), 0) << "a check while one runs does not start";
}

TEST_F(FileCenterTest, BothPackagesBadWritesTheTwoFatalRecords) {
  SetDefaultPackage("not a zip");
  // A hash without its package file, so the downloaded package cannot be used and the center has
  // to turn to the default one, which is broken as well.
  StoreHash("ABCDEF");
  CGroupMiniportalFileCenter center;
  EXPECT_EQ(ShownPage(center), "<none>");
  EXPECT_EQ(StoredHash(), "0") << "a stored hash whose package is missing is reset";
  // This line and the next show that both sources were tried before the center gave up.
  EXPECT_TRUE(Logged(3, u"GetValidWebFilePath - unzip download file"));
  EXPECT_TRUE(Logged(3, u"GetValidWebFilePath - unzip default file"));
  EXPECT_TRUE(Logged(2, u"[EXCEPTION] GetValidWebFilePath - [fatal exception!]can't success unzip miniportal, even default."));
  const auto assertLine = kw::Logs().Find(2, u"Assert", u"");
  ASSERT_TRUE(assertLine);
  EXPECT_EQ(assertLine->text.str(),
            u"[fatal exception!]can't unzip miniportal, even default. check file: default_group_miniportal.dat");
}

TEST_F(FileCenterTest, DefaultPackageWithoutPageSaysSo) {
  // The archive itself is sound, so the message must name the missing page and not a failed
  // unpacking.
  SetDefaultPackage(testzip::MakeZip({{"a.css", "p{}"}}));
  CGroupMiniportalFileCenter center;
  EXPECT_EQ(ShownPage(center), "<none>");
  EXPECT_TRUE(Logged(2, u"[EXCEPTION] GetValidWebFilePath - no index.html file!"));
  EXPECT_FALSE(FS::IsFileExist(kPagePath));
}

TEST_F(FileCenterTest, PageFolderLivesWithTheCenter) {
  {
    // Lives in an inner scope, so that its destructor has run before the folder is looked at
    // below.
    CGroupMiniportalFileCenter center;
    EXPECT_EQ(ShownPage(center), "default page");
    // A page already there is served as it is, whatever is stored.
    ASSERT_TRUE(kw::WriteFileBytes(kPagePath, "edited in place"));
    // A second request does not unpack again. If it did, the edited text would be replaced by
    // "default page".
    EXPECT_EQ(ShownPage(center), "edited in place");
    // Stands for an unpacking that was left half done, to check that the destructor clears this
    // folder along with the page folder.
    ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:\\gm\\2052.new\\index.html", "half"));
  }
  EXPECT_FALSE(FS::IsFileExist(kPagePath)) << "the page folder goes with the center";
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:\\gm\\2052.new\\index.html"));
  // A page left by a run that ended without cleaning up is not trusted: the next run unpacks again.
  ASSERT_TRUE(kw::WriteFileBytes(kPagePath, "planted"));
  // Built after the file is planted. A file at the right path is enough for a center that has
  // already unpacked its page, but not for a new one.
  CGroupMiniportalFileCenter next;
  EXPECT_EQ(ShownPage(next), "default page");
}

TEST_F(FileCenterTest, NoStorageServiceMeansDefaultPageAndFullRequests) {
  Prepare(false);
  // Starts with a value that is not a valid result, so the check below shows that the hash is set
  // to "0" even when the call returns false.
  CKwStringW hash = u"x";
  EXPECT_FALSE(CGroupMiniportalFileCenter::GetStoredHash(hash));
  EXPECT_EQ(hash.str(), u"0");
  EXPECT_FALSE(CGroupMiniportalFileCenter::SaveHash2Storage(u"AB"));
  CGroupMiniportalFileCenter center;
  // Missing storage must not block the check. It is sent with hash=0, as on a first run.
  ASSERT_NE(center.UpdateMiniportalFile(), 0);
  EXPECT_EQ(RequestedHash(0), "0");
  EXPECT_EQ(ShownPage(center), "default page");
}

TEST_F(FileCenterTest, DownloadErrorOnlyLogs) {
  StoreHash(HashOf(Page("x")));
  CGroupMiniportalFileCenter center;
  ASSERT_NE(center.UpdateMiniportalFile(), 0);
  // A transport error instead of an HTTP status: no reply arrives at all, which takes another path
  // than the status 500 row above.
  ASSERT_TRUE(net->Respond(Answer::Error(KWHTTP_ERR_TIMEOUT)));
  Run();
  EXPECT_TRUE(Logged(2, u"[EXCEPTION] Download miniportal file error!"));
  EXPECT_EQ(StoredHash(), "0") << "reset by the check itself: the package was missing";
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(FileCenterTest, DestroyedWhileCheckingGetsNoCallback) {
  {
    CGroupMiniportalFileCenter center;
    ASSERT_NE(center.UpdateMiniportalFile(), 0);
  }
  // Destroying the center has to cancel its open request, as the completion would otherwise reach
  // an object that is gone.
  EXPECT_EQ(net->Requests().at(0).state, kw::http::ScriptedTransport::RequestState::Cancelled);
  // Gives a late callback the chance to arrive. Without it, the missing log line would prove
  // nothing.
  Run();
  EXPECT_FALSE(Logged(3, u"CGroupMiniportalFileCenter::OnDownloadComplete"));
}

TEST_F(FileCenterTest, HashValidation) {
  const std::string one = Page("one");
  ASSERT_TRUE(kw::WriteFileBytes(kPackagePath, one));
  EXPECT_TRUE(CGroupMiniportalFileCenter::ValidateFileHash(kPackagePath, Util::Convert::Utf8ToWS(HashOf(one).c_str())));
  EXPECT_TRUE(
      CGroupMiniportalFileCenter::ValidateFileHash(kPackagePath, Util::Convert::Utf8ToWS(Lower(HashOf(one)).c_str())));
  // "0" must never validate, whether the file exists or, as in the next line, is missing.
  // Otherwise the value for having no package would pass as a good hash.
  EXPECT_FALSE(CGroupMiniportalFileCenter::ValidateFileHash(kPackagePath, u"0"));
  EXPECT_FALSE(CGroupMiniportalFileCenter::ValidateFileHash(u"GlobalSysMisc:\\GMF\\none.dat", u"0"));
}

// ---- the home-page push -------------------------------------------------------------------------

kw::ComPtr<IKwData> Decode(const Packet& p, HRESULT* hr) {
  // A new codec for each packet, so that nothing can carry over from one decoding to the next.
  kw::ComPtr<ICmdCodec> codec;
  EXPECT_EQ(CreateMiniportalSysDataCodec(codec.put()), S_OK);
  // Stays empty when decoding fails. The callers check that a failed packet hands out no record.
  kw::ComPtr<IKwData> record;
  *hr = codec->DecodeBuffer(p.Buffer().get(), record.put(), nullptr);
  return record;
}

TEST(MiniportalSysDataCodec, Layouts) {
  kw::ResetPlatform();
  EXPECT_EQ(CreateMiniportalSysDataCodec(nullptr), E_POINTER);
  // Starts as a failure, so the S_OK below must really come from the decoder.
  HRESULT hr = E_FAIL;

  Packet six = Packet::Head();
  // Length, type and group. The length counts what follows the type: 4 bytes of group, 16 of hash
  // and 4 of delay make 24.
  six.U16(24).U16(6).U32(kGroup);
  for (BYTE i = 0; i < 16; ++i) six.U8(i);
  six.U32(30);
  auto record = Decode(six, &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_TRUE(record);
  // Comparing the whole dump also fixes the order of the fields and catches any extra one.
  EXPECT_EQ(kw::DumpKwData(record.get()),
            "{CS_GROUP_dwGroupCode:880001, CS_GROUP_cGroupType:1, CS_GROUP_dwMsgSeq:77, CS_GROUP_dwMsgTime:1700000000, "
            "CS_GROUP_dwGroupInfoSeq:3, CS_GROUP_cVer:1, CS_GROUP_dwSendUin:10001, CS_GROUP_wWebToClientLen:24, "
            "GM_wType:6, GM_dwGroupUin:20001, GM_bufHash:<000102030405060708090a0b0c0d0e0f>, GM_dwDelayTime:30}")
      << "fields in packet order";

  Packet other = Packet::Head();
  // For a type other than 6 the remaining bytes are kept unread in one buffer named "unknown". The
  // three letters come back whole although the length says 7.
  other.U16(7).U16(14).U8('x').U8('y').U8('z');
  record = Decode(other, &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_TRUE(record);
  kw::ComPtr<IKwBuffer> unknown;
  ASSERT_EQ(record->GetBuf(u"unknown", unknown.put()), S_OK);
  EXPECT_EQ(CKwBuffer(unknown.get()).View(), "xyz");
  EXPECT_FALSE(kw::DumpKwData(record.get()).find("GM_dwGroupUin") != std::string::npos);

  // A head built with 2 instead of the default must make the decoder fail without a record.
  Packet broken = Packet::Head(2);
  broken.U16(24).U16(6).U32(kGroup);
  record = Decode(broken, &hr);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_FALSE(record);

  Packet shortSix = Packet::Head();
  // The body ends after the group and one of the 16 hash bytes. The group could be read, yet no
  // partly filled record may be returned.
  shortSix.U16(24).U16(6).U32(kGroup).U8(1);
  record = Decode(shortSix, &hr);
  EXPECT_TRUE(FAILED(hr)) << "a type 6 body shorter than its fields";
  EXPECT_FALSE(record);
}

}  // namespace
}  // namespace miniportal

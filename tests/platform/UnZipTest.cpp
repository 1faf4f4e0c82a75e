// Zip extraction: every entry lands inside the target folder or the archive is refused before
// anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kw/plinth/FS.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/UnZip.h"
#include "support/OutsideTestData.h"
#include "support/ZipMaker.h"

namespace {

namespace fs = std::filesystem;

// Each test builds an archive in memory, unpacks it with Unzip and looks at what is on disk. The
// target folder is not created here, so a test can prove that a refused archive did not even make
// the folder.
class UnZipTest : public ::testing::Test {
 protected:
  // The root is read after the reset, so root and target belong to the fresh platform state.
  void SetUp() override {
    kw::ResetPlatform();
    root = kw::FileRoot();
    target = root + "/out/page";
  }
  void TearDown() override { kw::ResetPlatform(); }

  // Writes the archive and unpacks it into target.
  BOOL Unzip(const std::string& bytes) {
    const std::string zip = root + "/in.zip";
    FILE* f = std::fopen(zip.c_str(), "wb");
    if (!f) return FALSE;
    // The size comes from the string, so NUL bytes inside the archive are written too.
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes the buffered bytes; the extraction opens the file by name and needs all of
    // them.
    std::fclose(f);
    return CUnZipFile::UnZipFile(Util::Convert::Utf8ToWS(zip.c_str()), Util::Convert::Utf8ToWS(target.c_str()));
  }
  // Every file under the private root but the archive itself, relative to it.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (!e.is_directory() && e.path().filename() != "in.zip") out.push_back(fs::relative(e.path(), root).string());
    // Directory iteration has no fixed order, so the list is sorted before it is compared.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string root;
  std::string target;
};

TEST_F(UnZipTest, WritesEntriesIntoTheFolderReplacingFiles) {
  fs::create_directories(target);
  std::FILE* old = std::fopen((target + "/index.html").c_str(), "wb");
  ASSERT_TRUE(old);
  std::fputs("old", old);
  std::fclose(old);
  // The entry css/ makes a folder and holds no data, and the leading ./ is dropped, so b.txt lands
  // directly in the target.
  ASSERT_TRUE(Unzip(testzip::MakeZip({{"index.html", "new"}, {"css/", ""}, {"css/a.css", "p{}"}, {"./b.txt", "b"}})));
  EXPECT_EQ(Files(), (std::vector<std::string>{"out/page/b.txt", "out/page/css/a.css", "out/page/index.html"}));
  std::string text;
  ASSERT_TRUE(kw::ReadFileBytes(u"OSRoot:" + Util::Convert::Utf8ToWS((target + "/index.html").c_str()).str(), &text));
  EXPECT_EQ(text, "new");
  // The comparison is exact: files get read and write for the owner, folders all owner rights, and
  // a group or other bit would fail the test.
  EXPECT_EQ(fs::status(target + "/css/a.css").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(target + "/css").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(CUnZipFile::LastError().empty());
}

TEST_F(UnZipTest, RefusesTheWholeArchiveBeforeWritingAnything) {
  struct Row {
    const char* name;
    std::vector<testzip::ZipEntry> entries;
  };
  // The harmless good.txt comes first in each archive. An extractor that checked names while
  // writing would leave it behind, so all entries must be checked before the first write. For
  // example, a/b/../../../evil.txt goes down two folders and up three, ending one above the
  // target. The true in the link row marks an entry whose data is the link's destination.
  const std::vector<Row> rows = {
      {"parent component", {{"good.txt", "g"}, {"../evil.txt", "e"}}},
      {"deep parent component", {{"good.txt", "g"}, {"a/b/../../../evil.txt", "e"}}},
      {"backslash parent component", {{"good.txt", "g"}, {"a\\..\\..\\evil.txt", "e"}}},
      {"absolute name", {{"good.txt", "g"}, {"/tmp/evil.txt", "e"}}},
      {"backslash absolute name", {{"good.txt", "g"}, {"\\evil.txt", "e"}}},
      {"drive letter", {{"good.txt", "g"}, {"C:\\evil.txt", "e"}}},
      {"drive-relative name", {{"good.txt", "g"}, {"C:evil.txt", "e"}}},
      {"symbolic link", {{"good.txt", "g"}, {"link", "/etc/passwd", true}}},
      {"only dots", {{"good.txt", "g"}, {"./.", "e"}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    kw::ResetPlatform();
    // The reset may change the file root, so root and target are read again for each row.
    SetUp();
    const std::string zip = testzip::MakeZip(r.entries);
    // An empty archive would be refused for another reason and prove nothing about the names.
    ASSERT_FALSE(zip.empty());
    EXPECT_FALSE(Unzip(zip));
    EXPECT_FALSE(CUnZipFile::LastError().empty());
    EXPECT_FALSE(fs::exists(target)) << "nothing written, not even the folder";
    EXPECT_TRUE(Files().empty());
  }
}

TEST_F(UnZipTest, RefusesDamagedAndOversizedArchives) {
  const std::string good = testzip::MakeZip({{"index.html", std::string(5000, 'x')}});
  EXPECT_FALSE(Unzip("PK\x03\x04 not really"));
  // A zip keeps its central directory at the end, so cutting the last 30 bytes damages the list of
  // entries.
  EXPECT_FALSE(Unzip(good.substr(0, good.size() - 30))) << "truncated";
  EXPECT_FALSE(Unzip(""));
  std::vector<testzip::ZipEntry> many;
  // The loop includes the limit itself and so makes one entry too many.
  for (size_t i = 0; i <= CUnZipFile::kMaxEntries; ++i) many.push_back({"f" + std::to_string(i), ""});
  EXPECT_FALSE(Unzip(testzip::MakeZip(many)));
  EXPECT_EQ(CUnZipFile::LastError(), "too many entries");
  // Two entries that each fit but together pass the cap (they compress to almost nothing).
  const std::string half(static_cast<size_t>(CUnZipFile::kMaxTotalBytes / 2 + 1), '\0');
  // Each half is the limit divided by two plus one: with a limit of 100 that would be 51 + 51 =
  // 102, so only a running total catches it.
  EXPECT_FALSE(Unzip(testzip::MakeZip({{"a", half}, {"b", half}})));
  EXPECT_EQ(CUnZipFile::LastError(), "too large");
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(UnZipTest, NeverWritesThroughALinkInTheTarget) {
  fs::create_directories(target);
  fs::create_directories(root + "/elsewhere");
  // The name css/a.css is harmless in itself; the refusal has to come from seeing that css on disk
  // is a link.
  fs::create_directory_symlink(root + "/elsewhere", target + "/css");
  EXPECT_FALSE(Unzip(testzip::MakeZip({{"css/a.css", "p{}"}})));
  EXPECT_TRUE(fs::is_empty(root + "/elsewhere"));
  // This link points to a file that does not exist. Opening it for writing would create
  // elsewhere/x, which the last check rules out.
  fs::create_symlink(root + "/elsewhere/x", target + "/index.html");
  EXPECT_FALSE(Unzip(testzip::MakeZip({{"index.html", "x"}})));
  EXPECT_FALSE(fs::exists(root + "/elsewhere/x"));
}

// The public zip-slip archives: entries that climb out with "../" and with "..\".
TEST_F(UnZipTest, PublicZipSlipArchivesAreRefused) {
  TESSEL_OUTSIDE_SET_OR_SKIP(dir, "zip");
  size_t seen = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".zip") continue;
    SCOPED_TRACE(e.path().filename().string());
    ++seen;
    EXPECT_FALSE(CUnZipFile::UnZipFile(Util::Convert::Utf8ToWS(e.path().c_str()),
                                       Util::Convert::Utf8ToWS(target.c_str())));
    // The reason is checked as well, so that an archive refused merely as damaged does not pass.
    EXPECT_NE(CUnZipFile::LastError().find("unsafe name"), std::string::npos);
    EXPECT_FALSE(fs::exists(target));
  }
  // The count keeps an empty or incomplete folder from passing unnoticed.
  EXPECT_EQ(seen, 2u);
}

}  // namespace

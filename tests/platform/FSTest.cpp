/*
 * Checks the file layer that maps keyed paths such as "GlobalSysTemp:a.txt" to real files under a
 * private root or a resources folder. The tests work from two sides: they act through the keyed
 * calls and look at the disk with native calls, or set up the disk natively and ask the keyed
 * calls about it. A third folder outside both roots holds files that links point to, which shows
 * whether a call strayed. The platform must be reset before the folders are chosen, since the root
 * belongs to the platform state.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

namespace fs = std::filesystem;

std::u16string W(const std::string& utf8) { return Util::Convert::Utf8ToWS(utf8).str(); }

// A plain path as the module writes it after turning "/" into "\\".
std::u16string Backslashed(const std::string& path) {
  std::u16string w = W(path);
  for (char16_t& c : w)
    if (c == u'/') c = u'\\';
  return w;
}

// mkdtemp writes the chosen name into the string it is given, hence the writable data(). The
// canonical form keeps links in the temp folder's own path out of the names that the tests build
// and compare.
std::string MakeTempDir() {
  std::string templ = (fs::temp_directory_path() / "tessel-test-XXXXXX").string();
  EXPECT_NE(::mkdtemp(templ.data()), nullptr);
  return fs::canonical(templ).string();
}

// Goes around the keyed calls, so a test can place files where those calls refuse to write. The
// stream is a temporary that closes at the end of the statement, so the bytes are on disk when
// this returns.
void WriteNative(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, just like an empty one, so compare with some real
// content.
std::string ReadNative(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A failed read is recorded but doesn't stop the test; the caller then gets an empty string.
std::string ReadKeyed(std::u16string_view path) {
  std::string bytes;
  EXPECT_TRUE(kw::ReadFileBytes(path, &bytes)) << Util::Convert::WSToUtf8(path);
  return bytes;
}

// A fresh private root per test, and a resources folder of the test's own.
class FileTest : public ::testing::Test {
 protected:
  // The reset comes first so that the resource root and the file root asked for afterwards belong
  // to this test. FileRoot names the private folder, and the tests build their native paths from
  // it.
  void SetUp() override {
    kw::ResetPlatform();
    resources_ = MakeTempDir();
    outside_ = MakeTempDir();
    kw::SetResourceRoot(resources_);
    root_ = kw::FileRoot();
    ASSERT_FALSE(root_.empty());
  }
  // The reset removes the private root. The other two folders were made by the fixture, so it
  // deletes them itself.
  void TearDown() override {
    kw::ResetPlatform();
    fs::remove_all(resources_);
    fs::remove_all(outside_);
  }

  std::string root_, resources_, outside_;
};

// --- path keys --------------------------------------------------------------------------------

TEST_F(FileTest, PathKeysResolveToTheirFolders) {
  struct Row {
    std::u16string path;
    std::string expected;  // "R/..." under the root, "S/..." under the resources folder; "" refused
  };
  // The accepted rows show the rules: keys match in any case, the backslash after the colon is
  // optional, both slashes separate, and repeated separators and single dots drop out. A ".." is
  // refused even where it would stay inside the folder, as in a/../b. OSRoot takes an absolute
  // path, but only one under either root.
  const std::vector<Row> rows = {
      {u"GlobalSysTemp:\\gm\\2052\\index.html", "R/GlobalSys/Temp/gm/2052/index.html"},
      {u"globalsystemp:\\a.txt", "R/GlobalSys/Temp/a.txt"},
      {u"GlobalSysTemp:_group_dynamic_head.temp", "R/GlobalSys/Temp/_group_dynamic_head.temp"},
      {u"GlobalSysMisc:\\GMF\\2052.dat", "R/GlobalSys/Misc/GMF/2052.dat"},
      {u"UserDataRoot:\\CampusInfo\\IE\\1.html", "R/UserData/CampusInfo/IE/1.html"},
      {u"UserDataImage:abc.png", "R/UserData/Image/abc.png"},
      {u"UserDataMisc:\\x.dat", "R/UserData/Misc/x.dat"},
      {u"UserSysMisc:\\y.dat", "R/UserSys/Misc/y.dat"},
      {u"GlobalSysTemp:a/b\\\\c\\.\\d", "R/GlobalSys/Temp/a/b/c/d"},
      {u"GlobalSysTemp:", "R/GlobalSys/Temp"},
      {u"platformduml:ChatFrame\\ChatFrame.xml", "S/duml/ChatFrame/ChatFrame.xml"},
      {u"platformres:Misc\\icon.png", "S/res/Misc/icon.png"},
      {u"platformlocale:\\DGM.dat", "S/locale/DGM.dat"},
      {u"sysduml:Toolbar.xml", "S/sysduml/Toolbar.xml"},
      {u"sysres:Misc\\a.png", "S/sysres/Misc/a.png"},
      {u"OSRoot:" + W(root_) + u"/GlobalSys/Temp/a.txt", "R/GlobalSys/Temp/a.txt"},
      {u"OSRoot:" + Backslashed(root_) + u"\\UserData\\b.txt", "R/UserData/b.txt"},
      {u"OSRoot:" + W(resources_) + u"/res/c.png", "S/res/c.png"},
      // refused: leaving the folder, absolute remainders, drives, shares, unknown keys, no key
      {u"GlobalSysTemp:\\..\\x", ""},
      {u"GlobalSysTemp:\\a\\..\\..\\x", ""},
      {u"GlobalSysTemp:..", ""},
      {u"GlobalSysTemp:a/../b", ""},
      {u"GlobalSysTemp:/etc/passwd", ""},
      {u"GlobalSysTemp:\\\\server\\share\\x", ""},
      {u"GlobalSysTemp:C:\\x", ""},
      {u"GlobalSysTemp:\\a:b", ""},
      {u"GlobalSysTemp:OSRoot:/etc/passwd", ""},
      {std::u16string(u"GlobalSysTemp:a\0b", 17), ""},
      {u"Unknown:\\x", ""},
      {u"GlobalSysTemp\\x", ""},
      {u"/etc/passwd", ""},
      {u"", ""},
      {u"OSRoot:relative\\x", ""},
      {u"OSRoot:/etc/passwd", ""},
      {u"OSRoot:" + W(root_) + u"/../x", ""},
      {u"OSRoot:" + W(root_) + u"x/a.txt", ""},  // a sibling whose name starts like the root
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(row.path));
    std::string native = "untouched";
    const bool ok = kw::ResolvePath(row.path, &native);
    if (row.expected.empty()) {
      EXPECT_FALSE(ok);
      // ConvertToPureFile takes a zero-terminated string, so the row with an embedded zero would
      // reach it cut down to a valid path. The other refused paths must come back unchanged.
      if (row.path.find(u'\0') == std::u16string::npos) {
        EXPECT_EQ(FS::ConvertToPureFile(row.path.c_str()).str(), row.path);
      }
      continue;
    }
    ASSERT_TRUE(ok);
    // The first letter picks the base folder and the rest is appended, so "R/UserData/b.txt"
    // becomes the root followed by "/UserData/b.txt".
    const std::string expected = (row.expected[0] == 'R' ? root_ : resources_) + row.expected.substr(1);
    EXPECT_EQ(native, expected);
    EXPECT_EQ(Util::Convert::WSToUtf8(FS::ConvertToPureFile(row.path.c_str()).View()), expected);
  }
}

TEST_F(FileTest, ResourceKeysAreReadOnly) {
  WriteNative(resources_ + "/res/icon.png", "png");
  // Two of these name the existing icon, once by key and once through OSRoot; the other two name
  // files that don't exist. All get the same refusal, so it depends on the folder and not on the
  // file.
  const std::vector<std::u16string> paths = {u"platformres:icon.png", u"sysres:Misc\\a.png", u"platformduml:a.xml",
                                            u"OSRoot:" + W(resources_) + u"/res/icon.png"};
  for (const std::u16string& path : paths) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(path));
    EXPECT_FALSE(kw::ResolvePath(path, nullptr, kw::PathUse::Write));
    EXPECT_FALSE(kw::WriteFileBytes(path, "x"));
    EXPECT_FALSE(FS::DeleteFileW(path.c_str()));
    kw::ComPtr<IKwFile> file;
    EXPECT_EQ(FS::CreateFileW(path.c_str(), KWFILE_CREATE_ALWAYS | KWFILE_WRITE, file.put()), E_ACCESSDENIED);
  }
  EXPECT_EQ(ReadKeyed(u"platformres:icon.png"), "png");
  // Copying out only reads the source, so it is allowed. The move below would have to remove the
  // source, so it fails even with the replace flag.
  EXPECT_TRUE(FS::CopyFileW(u"platformres:icon.png", u"GlobalSysTemp:icon.png", TRUE));
  EXPECT_FALSE(FS::MoveFileW(u"platformres:icon.png", u"GlobalSysTemp:moved.png", KWMOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadNative(resources_ + "/res/icon.png"), "png");
}

TEST_F(FileTest, RootIsPrivateAndFreshAfterReset) {
  struct stat st {};
  ASSERT_EQ(::stat(root_.c_str(), &st), 0);
  // The mask leaves only the permission bits. Folders, including those made on the way to a file,
  // are open to the owner alone (0700), and files are 0600.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(kw::WriteFileBytes(u"UserDataImage:\\a\\b.png", "x"));
  ASSERT_EQ(::stat((root_ + "/UserData/Image/a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((root_ + "/UserData/Image/a/b.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  kw::ResetPlatform();
  // A root the platform made itself is deleted by the reset, and the next FileRoot call makes
  // another under a new name.
  EXPECT_FALSE(fs::exists(root_));
  kw::SetResourceRoot(resources_);
  const std::string next = kw::FileRoot();
  EXPECT_NE(next, root_);
  EXPECT_FALSE(FS::IsFileExist(u"UserDataImage:\\a\\b.png"));
}

TEST_F(FileTest, ChosenRootIsUsedAndKept) {
  // This folder doesn't exist yet; the first write makes it along with the folders below it.
  const std::string chosen = outside_ + "/home";
  kw::SetFileRoot(chosen);
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:a.txt", "a"));
  EXPECT_EQ(ReadNative(chosen + "/GlobalSys/Temp/a.txt"), "a");
  kw::ResetPlatform();
  // Unlike the platform's own root, a chosen one survives the reset with its files.
  EXPECT_TRUE(fs::exists(chosen + "/GlobalSys/Temp/a.txt"));
}

TEST_F(FileTest, SymbolicLinksAreNotFollowed) {
  WriteNative(outside_ + "/secret.txt", "secret");
  const std::string temp = root_ + "/GlobalSys/Temp";
  fs::create_directories(temp + "/box");
  // Three links lead outside: one to a file, one to a folder, and one inside a real folder, which
  // matters for the delete at the end.
  fs::create_symlink(outside_ + "/secret.txt", temp + "/link.txt");
  fs::create_symlink(outside_, temp + "/dirlink");
  fs::create_symlink(outside_, temp + "/box/inner");

  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:link.txt"));
  std::string bytes;
  EXPECT_FALSE(kw::ReadFileBytes(u"GlobalSysTemp:link.txt", &bytes));
  EXPECT_FALSE(kw::ReadFileBytes(u"GlobalSysTemp:dirlink\\secret.txt", &bytes));
  tagKwFileStatus status;
  EXPECT_FALSE(FS::GetStatus(u"GlobalSysTemp:dirlink\\secret.txt", status));
  CKwBuffer digest;
  EXPECT_EQ(Util::FS::GetFileHash(u"GlobalSysTemp:link.txt", digest), 0u);

  kw::ComPtr<IKwFile> file;
  // Creating over a link must neither write through it nor hand out a file object.
  EXPECT_TRUE(FAILED(FS::CreateFileW(u"GlobalSysTemp:link.txt", KWFILE_CREATE_ALWAYS | KWFILE_WRITE, file.put())));
  EXPECT_FALSE(file);
  EXPECT_FALSE(kw::WriteFileBytes(u"GlobalSysTemp:dirlink\\new.txt", "x"));
  EXPECT_FALSE(FS::CopyFileW(u"GlobalSysTemp:link.txt", u"GlobalSysTemp:copy.txt", FALSE));
  EXPECT_FALSE(FS::CopyFileW(u"GlobalSysTemp:dirlink\\secret.txt", u"GlobalSysTemp:copy.txt", FALSE));
  kw::ComPtr<IKwFileEnum> entries;
  EXPECT_FALSE(FS::EnumDirectory(u"GlobalSysTemp:dirlink", entries.put()));
  // Listing a link is refused, and listing its parent leaves the links out of the count.
  ASSERT_TRUE(FS::EnumDirectory(u"GlobalSysTemp:", entries.put()));
  long count = -1;
  ASSERT_EQ(entries->GetCount(&count), S_OK);
  EXPECT_EQ(count, 1);  // only "box"

  // Deleting the folder removes the link inside it as an entry, without going into its target. The
  // secret file read below proves that.
  EXPECT_TRUE(FS::DeleteDirectory(u"GlobalSysTemp:box"));
  EXPECT_FALSE(fs::exists(temp + "/box"));
  EXPECT_EQ(ReadNative(outside_ + "/secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(outside_ + "/new.txt"));
}

// A folder that was checked before and then replaced (by another folder or by a link) is looked
// at anew: a check never answers from the folder that used to be there.
TEST_F(FileTest, ChecksFollowAFolderThatWasReplaced) {
  const std::string temp = root_ + "/GlobalSys/Temp";
  fs::create_directories(temp + "/box");
  WriteNative(temp + "/box/old.txt", "old");
  WriteNative(outside_ + "/new.txt", "secret");
  EXPECT_TRUE(FS::IsFileExist(u"GlobalSysTemp:box\\old.txt"));
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:box\\new.txt"));

  // The old folder lives on under another name, so a handle kept from the first check would still
  // find old.txt and miss new.txt.
  fs::rename(temp + "/box", temp + "/gone");
  fs::create_directories(temp + "/box");
  WriteNative(temp + "/box/new.txt", "new");
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:box\\old.txt"));
  EXPECT_TRUE(FS::IsFileExist(u"GlobalSysTemp:box\\new.txt"));

  fs::remove_all(temp + "/box");
  // The target holds a new.txt too, so following the link would wrongly answer yes.
  fs::create_symlink(outside_, temp + "/box");
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:box\\new.txt"));
  tagKwFileStatus status;
  EXPECT_FALSE(FS::GetStatus(u"GlobalSysTemp:box\\new.txt", status));
}

// --- file calls -------------------------------------------------------------------------------

TEST_F(FileTest, CreateFileWritesReadsSeeksAndTruncates) {
  kw::ComPtr<IKwFile> file;
  // This mode makes a file that can be both written and read, so the same object reads its own
  // text back below.
  ASSERT_EQ(FS::CreateFileW(u"GlobalSysTemp:\\GroupSpaceMsg.xml", 0x1002, file.put()), S_OK);
  kw::ComPtr<IKwBuffer> buffer;
  ASSERT_TRUE(Util::Data::CreateKwBuffer(buffer.put()));
  const std::string text = "<d><n t=\"h\"/></d>";
  ASSERT_EQ(buffer->SetData(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size())), S_OK);
  DWORD written = 0;
  ASSERT_EQ(file->Write(buffer.get(), &written), S_OK);
  EXPECT_EQ(written, text.size());
  INT64 size = 0, pos = -1;
  EXPECT_EQ(file->GetSize(&size), S_OK);
  EXPECT_EQ(size, static_cast<INT64>(text.size()));
  DWORD result = 0;
  // The result is a status, 0 on success and non-zero on failure, and not the new position. Ask
  // Tell for that.
  EXPECT_EQ(file->Seek(3, 0, &result), S_OK);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(file->Tell(&pos), S_OK);
  EXPECT_EQ(pos, 3);
  // A null pointer with a length only sizes the buffer, and that size is how much Read asks for.
  // From position 3 the four bytes are "<n t".
  ASSERT_EQ(buffer->SetData(nullptr, 4), S_OK);
  DWORD got = 0;
  ASSERT_EQ(file->Read(buffer.get(), &got), S_OK);
  EXPECT_EQ(got, 4u);
  BYTE* data = nullptr;
  buffer->GetData(&data);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "<n t");
  // The file has 17 bytes, so a step back of 100 would end before its start.
  EXPECT_TRUE(FAILED(file->Seek(-100, 1, &result)));
  EXPECT_NE(result, 0u);
  EXPECT_EQ(file->Close(), S_OK);
  // A closed file answers E_HANDLE to a second Close as well as to other calls, so code that may
  // close twice must expect it.
  EXPECT_EQ(file->Close(), E_HANDLE);
  EXPECT_EQ(file->Tell(&pos), E_HANDLE);

  // The dump holds the latest document only: a shorter one leaves no tail behind.
  ASSERT_EQ(FS::CreateFileW(u"GlobalSysTemp:\\GroupSpaceMsg.xml", 0x9001, file.put()), S_OK);
  ASSERT_EQ(buffer->SetData(reinterpret_cast<const BYTE*>("<x/>"), 4), S_OK);
  ASSERT_EQ(file->Write(buffer.get(), nullptr), S_OK);
  // Letting go of the last reference finishes the file just as Close does; the new text is there
  // right after.
  file.reset();
  EXPECT_EQ(ReadKeyed(u"GlobalSysTemp:GroupSpaceMsg.xml"), "<x/>");

  // Reading to the end reports what was there.
  ASSERT_EQ(FS::CreateFileW(u"GlobalSysTemp:GroupSpaceMsg.xml", KWFILE_READ, file.put()), S_OK);
  ASSERT_EQ(buffer->SetData(nullptr, 10), S_OK);
  ASSERT_EQ(file->Read(buffer.get(), &got), S_OK);
  // A short read is a success and reports the real count, 4 of 10. At the end of the file Read
  // still returns S_OK with a count of 0, so loops must stop on the count and not on the result.
  EXPECT_EQ(got, 4u);
  ASSERT_EQ(file->Read(buffer.get(), &got), S_OK);
  EXPECT_EQ(got, 0u);
}

TEST_F(FileTest, CreateFileRefusesBadModesAndMissingFiles) {
  kw::ComPtr<IKwFile> file;
  // No file named "a" exists, yet the answer is E_INVALIDARG and not a missing file, so the mode
  // is judged first.
  for (DWORD bad : {DWORD{0x0003}, DWORD{0x0004}, DWORD{0x1000}, DWORD{0x10000}})
    EXPECT_EQ(FS::CreateFileW(u"GlobalSysTemp:a", bad, file.put()), E_INVALIDARG) << bad;
  EXPECT_EQ(FS::CreateFileW(u"GlobalSysTemp:missing", KWFILE_READ, file.put()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // Writing without the create flag makes neither the file nor its folders, and a missing folder
  // is reported like a missing file.
  EXPECT_EQ(FS::CreateFileW(u"GlobalSysTemp:no\\such\\folder", KWFILE_WRITE, file.put()),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // A refused path, or a bare key that names a folder, is an invalid argument. This differs from
  // the missing file above, so callers can tell the two apart.
  EXPECT_EQ(FS::CreateFileW(u"GlobalSysTemp:..\\a", KWFILE_READ, file.put()), E_INVALIDARG);
  EXPECT_EQ(FS::CreateFileW(u"GlobalSysTemp:", KWFILE_READ, file.put()), E_INVALIDARG);
  EXPECT_EQ(FS::CreateFileW(u"GlobalSysTemp:a", KWFILE_READ, nullptr), E_POINTER);
  EXPECT_FALSE(file);
}

TEST_F(FileTest, StatusCarriesSizeAndClockTimes) {
  // The clock is set before the write because the file takes its time from it.
  kw::Clock::SetUtcSeconds(1710000000);
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:\\cache\\f", "12345"));
  tagKwFileStatus status;
  ASSERT_TRUE(FS::GetStatus(u"GlobalSysTemp:\\cache\\f", status));
  EXPECT_EQ(status.llSize, 5);
  EXPECT_FALSE(status.bDirectory);
  EXPECT_EQ(status.tmLastWrite, 1710000000);  // files carry the platform clock's time

  ASSERT_TRUE(kw::test::SetMTime(u"GlobalSysTemp:\\cache\\f", 0));
  ASSERT_TRUE(FS::GetStatus(u"GlobalSysTemp:\\cache\\f", status));
  EXPECT_EQ(status.tmLastWrite, 0);
  // The two halves form a count of 100-nanosecond steps since 1601. Unix time 0 is therefore
  // 116444736000000000. The high half is widened before the shift, as shifting a 32-bit value by
  // 32 is undefined.
  const UINT64 ft = (UINT64{status.ftLastWrite.dwHighDateTime} << 32) | status.ftLastWrite.dwLowDateTime;
  EXPECT_EQ(ft, 116444736000000000ull);

  ASSERT_TRUE(FS::GetStatus(u"GlobalSysTemp:cache", status));
  EXPECT_TRUE(status.bDirectory);
  // GetStatus accepts folders, but IsFileExist is true for files alone.
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:cache"));
  tagKwFileStatus untouched;
  // The marker 77 shows that a failed call leaves the caller's structure as it was.
  untouched.llSize = 77;
  EXPECT_FALSE(FS::GetStatus(u"GlobalSysTemp:\\cache\\none", untouched));
  EXPECT_EQ(untouched.llSize, 77);
  EXPECT_FALSE(kw::test::SetMTime(u"GlobalSysTemp:none", 5));
}

TEST_F(FileTest, DeleteCopyMoveAndRename) {
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:a.txt", "A"));
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:b.txt", "B"));
  // A time far from the present lets the copy further down prove that it carries its source's time
  // and not the time of copying.
  ASSERT_TRUE(kw::test::SetMTime(u"GlobalSysTemp:a.txt", 1000));

  // Copy: an existing target stays unless overwriting is allowed; missing folders are made.
  EXPECT_FALSE(FS::CopyFileW(u"GlobalSysTemp:a.txt", u"GlobalSysTemp:b.txt", TRUE));
  EXPECT_EQ(ReadKeyed(u"GlobalSysTemp:b.txt"), "B");
  EXPECT_TRUE(FS::CopyFileW(u"GlobalSysTemp:a.txt", u"GlobalSysTemp:b.txt", FALSE));
  EXPECT_EQ(ReadKeyed(u"GlobalSysTemp:b.txt"), "A");
  EXPECT_TRUE(FS::CopyFileW(u"GlobalSysTemp:a.txt", u"UserDataRoot:\\CampusInfo\\IE\\1.html", TRUE));
  EXPECT_EQ(ReadKeyed(u"UserDataRoot:\\CampusInfo\\IE\\1.html"), "A");
  tagKwFileStatus status;
  ASSERT_TRUE(FS::GetStatus(u"UserDataRoot:\\CampusInfo\\IE\\1.html", status));
  EXPECT_EQ(status.tmLastWrite, 1000);
  EXPECT_FALSE(FS::CopyFileW(u"GlobalSysTemp:none.txt", u"GlobalSysTemp:c.txt", FALSE));
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:c.txt"));

  // Move: flag 0 never replaces; the replace flag does; folders are made.
  EXPECT_FALSE(FS::MoveFileW(u"GlobalSysTemp:a.txt", u"GlobalSysTemp:b.txt", 0));
  EXPECT_TRUE(FS::IsFileExist(u"GlobalSysTemp:a.txt"));
  // After the copy above both files hold "A", so the source gets new text; otherwise a move that
  // replaced nothing would look the same.
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:a.txt", "A2"));
  EXPECT_TRUE(FS::MoveFileW(u"GlobalSysTemp:a.txt", u"GlobalSysTemp:b.txt", KWMOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(FS::IsFileExist(u"GlobalSysTemp:a.txt"));
  EXPECT_EQ(ReadKeyed(u"GlobalSysTemp:b.txt"), "A2");
  EXPECT_TRUE(FS::MoveFileW(u"GlobalSysTemp:b.txt", u"GlobalSysMisc:\\x\\y.txt", 0));
  EXPECT_EQ(ReadKeyed(u"GlobalSysMisc:\\x\\y.txt"), "A2");
  // A file moved onto itself counts as an existing target: refused with flag 0, and a success that
  // keeps the file with the replace flag.
  EXPECT_FALSE(FS::MoveFileW(u"GlobalSysMisc:\\x\\y.txt", u"GlobalSysMisc:\\x\\y.txt", 0));
  EXPECT_TRUE(FS::MoveFileW(u"GlobalSysMisc:\\x\\y.txt", u"GlobalSysMisc:\\x\\y.txt", KWMOVEFILE_REPLACE_EXISTING));

  // Rename never replaces.
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:r.txt", "R"));
  EXPECT_FALSE(FS::RenameFile(u"GlobalSysTemp:r.txt", u"GlobalSysMisc:\\x\\y.txt"));
  EXPECT_TRUE(FS::RenameFile(u"GlobalSysTemp:r.txt", u"GlobalSysTemp:s.txt"));
  EXPECT_EQ(ReadKeyed(u"GlobalSysTemp:s.txt"), "R");

  // Delete: files only, once.
  EXPECT_TRUE(FS::DeleteFileW(u"GlobalSysTemp:s.txt"));
  EXPECT_FALSE(FS::DeleteFileW(u"GlobalSysTemp:s.txt"));
  // Here x is the folder made by the move above, and DeleteFileW doesn't take folders.
  EXPECT_FALSE(FS::DeleteFileW(u"GlobalSysMisc:x"));
  EXPECT_FALSE(FS::DeleteFileW(nullptr));
}

TEST_F(FileTest, EnumerateAndDeleteFolders) {
  // Taken before anything is opened and compared at the end, to show that the listing released its
  // objects. The inner block ends the life of the enumerator in between.
  const long objectsBefore = kw::LiveHostObjectCount();
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysMisc:\\GTB_Icons\\2052\\b.png", "b"));
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysMisc:\\GTB_Icons\\2052\\a.png", "a"));
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysMisc:\\GTB_Icons\\2052\\sub\\c.png", "c"));
  {
    kw::ComPtr<IKwFileEnum> entries;
    ASSERT_TRUE(FS::EnumDirectory(u"GlobalSysMisc:\\GTB_Icons\\2052", entries.put()));
    std::vector<std::pair<std::u16string, BOOL>> seen;
    BSTR name = nullptr;
    BOOL folder = -1;
    // Each name belongs to the caller, who must free it before the next call overwrites the
    // pointer. Any result other than S_OK ends the loop.
    while (entries->Next(&name, &folder) == S_OK) {
      seen.emplace_back(std::u16string(kw::BstrView(name)), folder);
      SysFreeString(name);
    }
    // The files were written b first, so this order comes from sorting by name and not from
    // creation.
    const std::vector<std::pair<std::u16string, BOOL>> expected = {{u"a.png", FALSE}, {u"b.png", FALSE}, {u"sub", TRUE}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(entries->Reset(), S_OK);
    // Reset starts the listing over, and the folder flag may be left out by passing null.
    ASSERT_EQ(entries->Next(&name, nullptr), S_OK);
    EXPECT_EQ(kw::BstrView(name), u"a.png");
    SysFreeString(name);
  }
  kw::ComPtr<IKwFileEnum> none;
  EXPECT_FALSE(FS::EnumDirectory(u"GlobalSysMisc:\\nothing", none.put()));
  EXPECT_FALSE(none);

  EXPECT_FALSE(FS::DeleteDirectory(u"GlobalSysMisc:"));  // never the key's own folder
  EXPECT_TRUE(FS::DeleteDirectory(u"GlobalSysMisc:\\GTB_Icons"));
  EXPECT_FALSE(fs::exists(root_ + "/GlobalSys/Misc/GTB_Icons"));
  EXPECT_TRUE(fs::exists(root_ + "/GlobalSys/Misc"));
  EXPECT_FALSE(FS::DeleteDirectory(u"GlobalSysMisc:\\GTB_Icons"));
  EXPECT_EQ(kw::LiveHostObjectCount(), objectsBefore);
}

TEST_F(FileTest, AWholeFileOfAnySizeReadsBackAndOneOverTheLimitIsRefused) {
  // The sizes lie on and around 65536, plus empty, one byte, and a large size that is no multiple
  // of it.
  for (const size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{300001}}) {
    std::string bytes(size, '\0');
    // The pattern repeats every 251 bytes, which doesn't line up with blocks of a power of two, so
    // a swapped or repeated block shows. Adding the size makes the rounds differ from each other.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + size) % 251);
    ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:whole.bin", bytes));
    std::string read = "left over";
    // The last argument is the largest size accepted, and a file of exactly that size still
    // passes. The old content of the string must be gone, even for an empty file.
    EXPECT_TRUE(kw::ReadFileBytes(u"GlobalSysTemp:whole.bin", &read, size)) << size;
    EXPECT_TRUE(read == bytes) << size << " read back as " << read.size() << " bytes";
    // For an empty file, size - 1 would wrap around to the largest size_t and limit nothing.
    if (size == 0) continue;
    std::string refused = "kept";
    EXPECT_FALSE(kw::ReadFileBytes(u"GlobalSysTemp:whole.bin", &refused, size - 1)) << size;
    EXPECT_EQ(refused, "kept") << size;
  }
}

TEST_F(FileTest, FileHashIsMd5OfTheBytes) {
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysMisc:\\GMF\\2052.dat", "abc"));
  CKwBuffer digest;
  ASSERT_EQ(Util::FS::GetFileHash(u"GlobalSysMisc:\\GMF\\2052.dat", digest), 16u);
  const BYTE expected[] = {0x90, 0x01, 0x50, 0x98, 0x3C, 0xD2, 0x4F, 0xB0,
                           0xD6, 0x96, 0x3F, 0x7D, 0x28, 0xE1, 0x7F, 0x72};
  EXPECT_EQ(digest, CKwBuffer(expected, 16));
  // The digest still holds the earlier result here. A failure must return 0 and empty it, so that
  // no old hash is taken for this file's.
  EXPECT_EQ(Util::FS::GetFileHash(u"GlobalSysMisc:\\GMF\\missing.dat", digest), 0u);
  EXPECT_TRUE(digest.IsEmpty());
  EXPECT_TRUE(Util::FS::GetFileHash(u"GlobalSysMisc:\\GMF").IsEmpty());
}

TEST_F(FileTest, AHardLinkToAFileIsNotWrittenThrough) {
  WriteNative(outside_ + "/victim.txt", "untouched");
  const std::string temp = root_ + "/GlobalSys/Temp";
  fs::create_directories(temp);
  // A hard link is a second name for the same file, so writing in place would change the one
  // outside the root. Both names must be on one file system for link() to work.
  ASSERT_EQ(::link((outside_ + "/victim.txt").c_str(), (temp + "/hard.txt").c_str()), 0);
  const DWORD modes[] = {KWFILE_WRITE, KWFILE_READWRITE, KWFILE_CREATE_ALWAYS | KWFILE_WRITE,
                         KWFILE_CREATE_ALWAYS | KWFILE_READWRITE};
  for (DWORD mode : modes) {
    SCOPED_TRACE(mode);
    kw::ComPtr<IKwFile> file;
    EXPECT_EQ(FS::CreateFileW(u"GlobalSysTemp:hard.txt", mode, file.put()), E_ACCESSDENIED);
    EXPECT_FALSE(file);
  }
  // A whole-file write replaces the name and leaves the other file alone.
  EXPECT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:hard.txt", "mine"));
  EXPECT_EQ(ReadKeyed(u"GlobalSysTemp:hard.txt"), "mine");
  EXPECT_EQ(ReadNative(outside_ + "/victim.txt"), "untouched");
  // Reading it is still allowed.
  ASSERT_EQ(::link((outside_ + "/victim.txt").c_str(), (temp + "/read.txt").c_str()), 0);
  kw::ComPtr<IKwFile> file;
  EXPECT_EQ(FS::CreateFileW(u"GlobalSysTemp:read.txt", KWFILE_READ, file.put()), S_OK);
}

TEST_F(FileTest, ACreatedFileReplacesTheOldOneWhenClosed) {
  ASSERT_TRUE(kw::WriteFileBytes(u"GlobalSysTemp:doc.xml", "old"));
  kw::ComPtr<IKwFile> file;
  ASSERT_EQ(FS::CreateFileW(u"GlobalSysTemp:doc.xml", KWFILE_CREATE_ALWAYS | KWFILE_WRITE, file.put()), S_OK);
  kw::ComPtr<IKwBuffer> buffer;
  ASSERT_TRUE(Util::Data::CreateKwBuffer(buffer.put()));
  ASSERT_EQ(buffer->SetData(reinterpret_cast<const BYTE*>("new"), 3), S_OK);
  ASSERT_EQ(file->Write(buffer.get(), nullptr), S_OK);
  EXPECT_EQ(ReadKeyed(u"GlobalSysTemp:doc.xml"), "old");  // never half written
  EXPECT_EQ(file->Close(), S_OK);
  EXPECT_EQ(ReadKeyed(u"GlobalSysTemp:doc.xml"), "new");
  kw::ComPtr<IKwFileEnum> entries;
  ASSERT_TRUE(FS::EnumDirectory(u"GlobalSysTemp:", entries.put()));
  long count = 0;
  ASSERT_EQ(entries->GetCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  // The keyed listing may leave entries out, as it does with links, so a native count confirms
  // that no working file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/GlobalSys/Temp"), fs::directory_iterator()), 1);
}

TEST_F(FileTest, ATreeOfThreeHundredLevelsIsDeleted) {
  // Made with relative steps: the full path is longer than a path may be.
  const std::string top = root_ + "/GlobalSys/Temp/deep";
  fs::create_directories(top);
  int dir = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  // Each name has 24 to 26 characters, so the whole path comes to about 8000, well over Linux's
  // limit of 4096. The parent is closed once its child is open, so only one folder handle is
  // carried from level to level.
  for (int i = 0; i < 300; ++i) {
    const std::string name = "level-with-a-long-name-" + std::to_string(i);
    ASSERT_EQ(::mkdirat(dir, name.c_str(), 0700), 0);
    // A file beside each subfolder makes the delete handle both kinds of entry at every level.
    const int fd = ::openat(dir, "x", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(dir);
    dir = next;
    ASSERT_GE(dir, 0);
  }
  // The deepest folder also gets a link to the outside, whose kept.txt must survive the delete.
  ASSERT_EQ(::symlinkat(outside_.c_str(), dir, "out"), 0);
  ::close(dir);
  WriteNative(outside_ + "/kept.txt", "kept");
  EXPECT_TRUE(FS::DeleteDirectory(u"GlobalSysTemp:deep"));
  EXPECT_FALSE(fs::exists(top));
  EXPECT_EQ(ReadNative(outside_ + "/kept.txt"), "kept");
}

TEST_F(FileTest, NamesWithALoneSurrogateAreRefused) {
  // The names hold a lone high half, a lone low half, a high half at the very end, and a pair in
  // the wrong order. None has a valid UTF-8 form, so none can become a native name.
  const std::u16string names[] = {u"GlobalSysTemp:a\xD800" u"b", u"GlobalSysTemp:a\xDC00" u"b",
                                  u"GlobalSysTemp:a\xD800", u"GlobalSysTemp:\xDC00\xD800\\x"};
  for (const std::u16string& name : names) {
    EXPECT_FALSE(kw::WriteFileBytes(name, "x"));
    EXPECT_FALSE(kw::ResolvePath(name, nullptr));
  }
  // A surrogate pair is a character like any other.
  const std::u16string pair = u"GlobalSysTemp:a\xD83D\xDE00" u"b";
  ASSERT_TRUE(kw::WriteFileBytes(pair, "x"));
  EXPECT_EQ(ReadKeyed(pair), "x");
}

// A writer opens only a file that may be written, and makes nothing until it writes.
TEST_F(FileTest, AWriterOpensOnlyAWritableFileAndTouchesNothingBeforeItWrites) {
  WriteNative(resources_ + "/res/icon.png", "png");
  struct Row {
    std::u16string path;
    bool opens;
  };
  // The length limit applies to a single name and counts UTF-8 bytes, not characters: 255 times n
  // opens, while 128 two-byte letters don't. Bare keys are refused because they name a folder, and
  // resource paths because they are read-only.
  const std::vector<Row> rows = {
      {u"GlobalSysTemp:\\w\\a.txt", true},
      {u"UserDataImage:abc.png", true},
      {u"GlobalSysTemp:a/b\\\\c\\.\\d", true},
      {u"GlobalSysTemp:a\U0001F600b", true},
      {u"GlobalSysTemp:\\" + std::u16string(255, u'n'), true},
      {u"GlobalSysTemp:\\" + std::u16string(127, u'\u00E9'), true},  // 254 bytes of UTF-8
      {u"OSRoot:" + W(root_) + u"/GlobalSys/Temp/o.txt", true},
      {u"GlobalSysTemp:", false},
      {u"GlobalSysTemp:\\.\\", false},
      {u"GlobalSysTemp:\\" + std::u16string(256, u'n'), false},
      {u"GlobalSysTemp:\\" + std::u16string(128, u'\u00E9'), false},  // 256 bytes of UTF-8
      {u"platformres:icon.png", false},
      {u"sysduml:a.xml", false},
      {u"OSRoot:" + W(resources_) + u"/res/icon.png", false},
      {u"OSRoot:/etc/passwd", false},
      {u"GlobalSysTemp:\\..\\x", false},
      {u"GlobalSysTemp:/etc/passwd", false},
      {u"GlobalSysTemp:\\\\server\\x", false},
      {u"GlobalSysTemp:\\a:b", false},
      {std::u16string(u"GlobalSysTemp:a\0b", 17), false},
      {u"GlobalSysTemp:a\xD800", false},
      {u"Unknown:\\x", false},
      {u"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(row.path));
    kw::FileWriter writer;
    EXPECT_EQ(writer.Open(row.path, true), row.opens);
    // Started stays false whether or not Open succeeded. Each writer goes away at the end of its
    // round without having written.
    EXPECT_FALSE(writer.Started());
  }
  // The first row opened a file in this folder, so its absence shows that Open makes no folders.
  EXPECT_FALSE(fs::exists(root_ + "/GlobalSys/Temp/w"));
  kw::FileWriter writer;
  ASSERT_TRUE(writer.Open(u"GlobalSysTemp:\\w\\a.txt"));
  ASSERT_TRUE(writer.Write("abc"));
  // The sequence is Open, Write, Commit; the file is checked under its final name only after
  // Commit.
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(ReadNative(root_ + "/GlobalSys/Temp/w/a.txt"), "abc");
}

TEST(PathText, CombineSplitAndRecognise) {
  struct Combine {
    const char16_t* folder;
    const char16_t* name;
    const char16_t* expected;
  };
  // Exactly one backslash ends up between the parts, whether neither side brings it or one does.
  // An empty side gives the other part alone with no separator, and null counts as empty.
  for (const Combine& c : std::vector<Combine>{
           {u"GlobalSysTemp:\\cache", u"ABC", u"GlobalSysTemp:\\cache\\ABC"},
           {u"sysres:Misc\\", u"a.png", u"sysres:Misc\\a.png"},
           {u"GlobalSysTemp:", u"x", u"GlobalSysTemp:\\x"},
           {u"GlobalSysTemp:\\a", u"\\b", u"GlobalSysTemp:\\a\\b"},
           {u"", u"b", u"b"},
           {u"a", u"", u"a"},
           {nullptr, nullptr, u""},
       }) {
    EXPECT_EQ(Util::FS::CombinePath(c.folder, c.name), c.expected);
  }

  CKwStringW key, rest;
  // The key keeps its colon and the case it was written in, and the rest keeps its leading slash.
  // CombineQNC adds nothing between the two, so it can put a split path back together.
  EXPECT_TRUE(FS::SplitQNC(u"OSRoot:/tmp/a.gif", key, rest));
  EXPECT_EQ(key, u"OSRoot:");
  EXPECT_EQ(rest, u"/tmp/a.gif");
  EXPECT_TRUE(FS::SplitQNC(u"globalsystemp:\\a", key, rest));
  EXPECT_EQ(key, u"globalsystemp:");
  EXPECT_EQ(rest, u"\\a");
  // Without a key the call fails but still fills both outputs: the key is emptied and the rest
  // gets the whole text.
  EXPECT_FALSE(FS::SplitQNC(u"/tmp/a.gif", key, rest));
  EXPECT_EQ(key, u"");
  EXPECT_EQ(rest, u"/tmp/a.gif");
  EXPECT_EQ(FS::CombineQNC(u"OSRoot:", u"/tmp/a.gif"), u"OSRoot:/tmp/a.gif");

  EXPECT_TRUE(FS::IsFileSystemFile(u"UserDataImage:a.png"));
  EXPECT_TRUE(FS::IsFileSystemFile(u"osroot:/a"));
  EXPECT_FALSE(FS::IsFileSystemFile(u"/home/a.png"));
  // A drive letter has a colon too, but it isn't a known key.
  EXPECT_FALSE(FS::IsFileSystemFile(u"C:\\a.png"));
  EXPECT_FALSE(FS::IsFileSystemFile(nullptr));
}

}  // namespace

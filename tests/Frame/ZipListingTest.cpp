// The module's own zip listing check: an archive that states more entries than the platform's
// unzip takes is refused before its directory is read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Frame/ZipListing.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/UnZip.h"
#include "support/PeakAllocation.h"
#include "support/ZipMaker.h"

namespace {

// The platform is reset on both sides of a test, so its state is not carried from one test to the
// next.
class ZipListingTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }

  // The name is fixed and "wb" truncates, so each row replaces the archive of the row before. A
  // failed open is recorded but the path is still returned, and the test goes on.
  static std::string Put(const std::string& bytes) {
    const std::string path = kw::FileRoot() + "/listed.zip";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    if (!f) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
};

TEST_F(ZipListingTest, TheStatedEntryCountIsCheckedFirst) {
  struct Row {
    const char* name;
    size_t count, brokenFrom;
    bool safe;
  };
  for (const Row& row : {Row{"within the cap", CUnZipFile::kMaxEntries, CUnZipFile::kMaxEntries, true},
                         Row{"damaged past the cap", CUnZipFile::kMaxEntries + 10, CUnZipFile::kMaxEntries + 1, false},
                         Row{"300,000 entries", 300000, 300000, false}}) {
    SCOPED_TRACE(row.name);
    const CKwStringW path = Util::Convert::Utf8ToWS(Put(testzip::ManyEntryZip64(row.count, row.brokenFrom)).c_str());
    EXPECT_EQ(CUnZipFile::StatedEntryCount(path), row.count);
    // Starts as the opposite of the expected answer, so the check below fails if the measured call
    // never assigns it.
    bool safe = !row.safe;
    const testalloc::Measure m = testalloc::Run([&] { safe = IsZipListingSafe(path, uint64_t{1} << 20); });
    EXPECT_EQ(safe, row.safe);
    // Only refusals are bounded: 300,000 directory entries at 46 bytes or more each come to over
    // 13 MB, far above the 1 MiB allowed here.
    if (!row.safe) {
      if (testalloc::Available()) {
        EXPECT_LT(m.peakBytes, size_t{1} << 20);
      }
      EXPECT_LT(m.seconds, 1.0);
    }
  }
}

}  // namespace

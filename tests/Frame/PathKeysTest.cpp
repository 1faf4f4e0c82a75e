// The module's path keys: each helper's key text, and where the platform's file functions put a
// path made with it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Frame/PathKeys.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

class PathKeys : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(PathKeys, EveryHelperResolvesUnderItsFolder) {
  struct Row {
    const char* name;
    std::function<CKwStringW()> helper;
    std::u16string key;
    std::string folder;  // "R/..." under the private root, "S/..." under the resources folder,
                         // "L/..." under the folder of the locale resources
  };
  const Row rows[] = {
      {"GlobalSysTemp", PathKeyGlobalSysTemp, u"GlobalSysTemp:", "R/GlobalSys/Temp"},
      {"GlobalSysMisc", PathKeyGlobalSysMisc, u"GlobalSysMisc:", "R/GlobalSys/Misc"},
      {"UserDataImage", PathKeyUserDataImage, u"UserDataImage:", "R/UserData/Image"},
      {"UserDataMisc", PathKeyUserDataMisc, u"UserDataMisc:", "R/UserData/Misc"},
      {"UserDataRoot", PathKeyUserDataRoot, u"UserDataRoot:", "R/UserData"},
      {"UserSysMisc", PathKeyUserSysMisc, u"UserSysMisc:", "R/UserSys/Misc"},
      {"Sysres", PathKeySysres, u"sysres:", "S/sysres"},
      {"SysresMisc", PathKeySysresMisc, u"sysres:Misc\\", "S/sysres/Misc"},
      {"SysDuml", PathKeySysDuml, u"sysduml:", "S/sysduml"},
      {"PlatformLocale", PathKeyPlatformLocale, u"platformlocale:", "L/locale"},
      {"PlatformDuml", PathKeyPlatformDuml, u"platformduml:", "S/duml"},
      {"PlatformRes", PathKeyPlatformRes, u"platformres:", "S/res"},
      {"PlatformResMisc", PathKeyPlatformResMisc, u"platformres:Misc\\", "S/res/Misc"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const CKwStringW key = r.helper();
    EXPECT_EQ(key.str(), r.key);
    const std::string base = (r.folder[0] == 'R'   ? kw::FileRoot()
                              : r.folder[0] == 'L' ? kw::LocaleResourceRoot()
                                                   : kw::ResourceRoot()) +
                             r.folder.substr(1);
    std::string native;
    // "\" separates the remainder's parts, as the module writes it.
    ASSERT_TRUE(kw::ResolvePath(key.str() + u"gm\\2052\\a.png", &native));
    EXPECT_EQ(native, base + "/gm/2052/a.png");
    // A remainder that leaves the key's folder, or names a drive, does not resolve.
    for (const std::u16string bad : {u"..\\x", u"a\\..\\..\\x", u"gm\\..", u"C:\\x"}) {
      SCOPED_TRACE(Util::Convert::WSToUtf8(bad));
      EXPECT_FALSE(kw::ResolvePath(key.str() + bad, &native));
    }
    // Right after a bare key, an absolute remainder does not resolve either.
    if (key.str().back() == u':') {
      EXPECT_FALSE(kw::ResolvePath(key.str() + u"\\\\server\\x", &native));
      EXPECT_FALSE(kw::ResolvePath(key.str() + u"/etc/passwd", &native));
    }
  }
}

TEST_F(PathKeys, OsRootNamesAPlainPathAgain) {
  const CKwStringW keyed = PathKeyGlobalSysTemp() + CKwStringW(u"gm\\a.txt");
  ASSERT_TRUE(kw::WriteFileBytes(keyed.View(), "x"));
  const CKwStringW plain = FS::ConvertToPureFile(keyed);
  EXPECT_EQ(PathKeyOSRoot().str(), u"OSRoot:");
  EXPECT_TRUE(FS::IsFileExist(PathKeyOSRoot() + plain));
}

TEST_F(PathKeys, UnknownKeysAndReadOnlyKeysRefuse) {
  std::string native;
  EXPECT_FALSE(kw::ResolvePath(u"GlobalTemp:a.txt", &native));
  EXPECT_FALSE(kw::ResolvePath(u"platform:a.txt", &native)) << "the namespace alone is no key";
  EXPECT_FALSE(kw::ResolvePath((PathKeyPlatformRes() + CKwStringW(u"a.png")).View(), &native, kw::PathUse::Write));
  EXPECT_FALSE(kw::WriteFileBytes((PathKeySysresMisc() + CKwStringW(u"a.png")).View(), "x"));
  EXPECT_TRUE(kw::WriteFileBytes((PathKeyUserDataImage() + CKwStringW(u"a.png")).View(), "x"));
  EXPECT_TRUE(FS::IsFileExist(PathKeyUserDataImage() + CKwStringW(u"a.png")));
}

}  // namespace

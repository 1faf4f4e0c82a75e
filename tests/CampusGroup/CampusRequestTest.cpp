/*
 * Checks how campus requests are put together: the unsigned base address, the signature added to
 * it, the encrypted key, the version text, the cookies, and the temp and cache paths. The fixture
 * resets the platform, installs a world with account 20002 and one campus group, and sets the
 * server templates as bundle strings; the tests then call the builders and compare the text they
 * give. World, templates and cookies are platform-wide state, so a test that changes a template
 * relies on the next reset to undo it. The cipher test at the end needs no fixture and works on
 * literal strings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "CampusGroup/CampusRequest.h"
#include "kw/basalt/World.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/InternetCookie.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/CampusUrl.h"

namespace {

std::string U8(const CKwStringW& s) { return Util::Convert::WSToUtf8(s.View()); }

class CampusRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // The group has two numbers: requests are built with 123456, which ends up in the addresses,
    // while the page and head paths further down are built with 700001.
    kw::WorldBuilder().Account(20002).Keys(u"SIGN32", u"CK").Group(700001, 123456).Campus().Install();
    kw::SetClientVersion(2, 5);
    kw::SetBundleString(u"platform:CampusGroup_MD5", u"TESTSIG");
    kw::SetBundleString(u"platform:CampusGroup_KEY", u"TESTKEY");
    kw::SetBundleString(u"platform:CampusGroup_AIODynIEDownloadFriendUrl", u"https://campus.test/dyn/%lu");
    kw::SetBundleString(u"platform:CampusGroup_UserInfo_Server", u"https://campus.test/info/%lu/%lu");
    kw::SetBundleString(u"platform:CampusGroup_UserHead_Server", u"https://campus.test/head/%lu/%lu");
    // Two card templates: this one serves the account's own card (member 20002), the next one any
    // other member, as the two CardPage cases show.
    kw::SetBundleString(u"platform:CampusGroup_GroupCardIEDownloadUrl", u"https://campus.test/mycard?gc=%lu&u=%lu");
    kw::SetBundleString(u"platform:CampusGroup_GroupCardIEDownloadUrl2", u"https://campus.test/card?gc=%lu&u=%lu");
  }
  void TearDown() override { kw::ResetPlatform(); }
};

// Uses the signature function under test, so expectations built with it prove where the signature
// goes, not its value. The digest itself is pinned in SignatureHashesGbkBytes.
std::string Sign(const char16_t* base) { return U8(CampusSignature(base, u"TESTSIG")); }

TEST_F(CampusRequestTest, FiveKindsFollowTheirRules) {
  struct Case {
    CampusRequestKind kind;
    DWORD member;
    const char16_t* albumUrl;
    const char16_t* base;
    std::string url;
    bool fields;
  };
  // An address without a query takes the signature after "/?", one that already has a query takes
  // it as "&p=". So info/123456/10001 becomes info/123456/10001/?SIG and mycard?gc=123456&u=20002
  // gains &p=SIG. Head pictures stay unsigned but still carry the fields; an album photo keeps the
  // address passed in, with an empty base and no fields.
  const Case cases[] = {
      {CampusRequestKind::UserInfo, 10001, nullptr, u"https://campus.test/info/123456/10001",
       "https://campus.test/info/123456/10001/?" + Sign(u"https://campus.test/info/123456/10001"), true},
      {CampusRequestKind::CardPage, 20002, nullptr, u"https://campus.test/mycard?gc=123456&u=20002",
       "https://campus.test/mycard?gc=123456&u=20002&p=" + Sign(u"https://campus.test/mycard?gc=123456&u=20002"),
       true},
      {CampusRequestKind::CardPage, 10001, nullptr, u"https://campus.test/card?gc=123456&u=10001",
       "https://campus.test/card?gc=123456&u=10001&p=" + Sign(u"https://campus.test/card?gc=123456&u=10001"), true},
      {CampusRequestKind::UserHead, 10001, nullptr, u"https://campus.test/head/123456/10001",
       "https://campus.test/head/123456/10001", true},
      {CampusRequestKind::AlbumPhoto, 10001, u"http://photo.test/a.jpg", u"", "http://photo.test/a.jpg", false},
      {CampusRequestKind::DynInfoPage, 0, nullptr, u"https://campus.test/dyn/123456",
       "https://campus.test/dyn/123456/?" + Sign(u"https://campus.test/dyn/123456"), true},
  };
  for (const Case& c : cases) {
    CampusRequest r;
    ASSERT_TRUE(BuildCampusRequest(c.kind, 123456, c.member, 1700000000, c.albumUrl, &r)) << c.url;
    EXPECT_EQ(U8(r.base), Util::Convert::WSToUtf8(c.base));
    EXPECT_EQ(U8(r.url), c.url);
    EXPECT_EQ(r.hasFields, c.fields);
    // Cookies go with the same kinds that carry the fields, so one expected flag serves both
    // checks.
    EXPECT_EQ(r.setsCookies, c.fields);
    if (c.fields) {
      // "Key" comes from the unsigned base, never the signed address.
      EXPECT_EQ(U8(kw::SymmetryDecryStr(r.key, u"TESTKEY")), U8(r.base) + "/1700000000");
      // Client version 2.5 from SetUp: 2 * 100 + 5 = 205.
      EXPECT_EQ(U8(r.mxver), "205");
    } else {
      EXPECT_TRUE(r.key.IsEmpty());
      EXPECT_TRUE(r.mxver.IsEmpty());
    }
  }
}

TEST_F(CampusRequestTest, SignatureHashesGbkBytes) {
  // The address needs a character outside ASCII: U+4E2D is two bytes in GBK and three in UTF-8,
  // while a plain ASCII address would give the same digest either way.
  const char16_t* base = u"http://campus.example/\u4E2D?g=1";
  EXPECT_EQ(U8(CampusSignature(base, u"S3CRET")), "96D49C2970EDA49EF2DE1E637B19BB9B");
  EXPECT_NE(U8(CampusSignature(base, u"S3CRET")), "3078DC03F60A3B7D0B8C0783511E1C27");  // the UTF-8 digest
}

TEST_F(CampusRequestTest, MxverTable) {
  struct Case {
    BYTE major, minor;
    const char* text;
  };
  // The text is major * 100 + minor without padding: 3.12 gives 312 and 0.0 gives "0". The pair
  // 255, 255 gives 25500 + 255 = 25755, which needs arithmetic wider than a BYTE.
  for (const Case& c : {Case{2, 5, "205"}, Case{1, 0, "100"}, Case{3, 12, "312"}, Case{255, 255, "25755"},
                        Case{0, 0, "0"}}) {
    EXPECT_EQ(U8(CampusMxver(c.major, c.minor)), c.text);
  }
}

TEST_F(CampusRequestTest, TemplatesThatDoNotMatchAreNotFormatted) {
  struct Case {
    const char16_t* templ;
    size_t count;
    bool fits;
  };
  // The number of integer placeholders must equal the count exactly, neither fewer nor more. "%%"
  // is a literal percent sign and takes no argument, so "%u%%/%d" counts two. "%s" and "%n" would
  // treat a number as a pointer, "%*d" would consume an extra argument, and a lone "%" at the end
  // is no placeholder.
  const Case cases[] = {
      {u"https://a/%lu", 1, true},      {u"https://a/%lu/%lu", 2, true}, {u"https://a/%u%%/%d", 2, true},
      {u"https://a/%s", 1, false},      {u"https://a/%lu", 2, false},    {u"https://a/%lu/%lu/%lu", 2, false},
      {u"https://a/%*d", 1, false},     {u"https://a/%", 0, false},      {u"https://a/%n", 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CampusTemplateFits(c.templ, c.count), c.fits) << U8(c.templ);

  // With a template that does not fit, building fails and the address stays empty; a missing
  // template, tried next, fails as well.
  kw::SetBundleString(u"platform:CampusGroup_AIODynIEDownloadFriendUrl", u"https://campus.test/dyn/%s");
  CampusRequest r;
  EXPECT_FALSE(BuildCampusRequest(CampusRequestKind::DynInfoPage, 123456, 0, 1, nullptr, &r));
  EXPECT_TRUE(r.url.IsEmpty());
  kw::RemoveBundleString(u"platform:CampusGroup_UserInfo_Server");
  EXPECT_FALSE(BuildCampusRequest(CampusRequestKind::UserInfo, 123456, 10001, 1, nullptr, &r));
}

TEST_F(CampusRequestTest, CookiesOnlyForHttpsCampusHosts) {
  EXPECT_TRUE(SetCampusCookies(u"https://campus.test/dyn/123456/?ABC"));
  const auto cookies = kw::inet::Cookies();
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(Util::Convert::WSToUtf8(cookies[0].name), "clientuin");
  EXPECT_EQ(Util::Convert::WSToUtf8(cookies[0].value), "20002");
  EXPECT_EQ(Util::Convert::WSToUtf8(cookies[1].name), "clientkey");
  EXPECT_EQ(Util::Convert::WSToUtf8(cookies[1].value), "SIGN32");
  for (const std::string& line : kw::JournalLines("inet.cookie")) EXPECT_EQ(line.find("SIGN32"), std::string::npos);

  // The reset drops the cookies set above, so the final check for none covers only the three
  // refused calls. Only the head template is set again.
  kw::ResetPlatform();
  kw::WorldBuilder().Account(20002).Keys(u"SIGN32", u"CK").Install();
  kw::SetBundleString(u"platform:CampusGroup_UserHead_Server", u"https://campus.test/head/%lu/%lu");
  EXPECT_FALSE(SetCampusCookies(u"http://campus.test/head/1/2"));        // in the clear
  EXPECT_FALSE(SetCampusCookies(u"https://other.test/head/1/2"));        // another host
  // What stands before "@" in an address is user info, so the host here is other.test although the
  // text begins like a campus address.
  EXPECT_FALSE(SetCampusCookies(u"https://campus.test@other.test/x"));   // user info trick
  EXPECT_TRUE(kw::inet::Cookies().empty());
}

TEST_F(CampusRequestTest, TempFilesAndCachePaths) {
  kw::SetGuidSequence(1);
  const std::string temp = U8(CampusTempFile(u".html"));
  // rfind with position 0 matches only at the start, so a result of 0 means "begins with".
  EXPECT_EQ(temp.rfind("GlobalSysTemp:Temp\\{", 0), 0u);
  EXPECT_EQ(temp.substr(temp.size() - 6), "}.html");
  EXPECT_EQ(U8(CampusTempFile(nullptr)).back(), '}');

  CKwStringW path;
  // False says the page does not exist yet; the path is filled in all the same, as the next line
  // checks.
  EXPECT_FALSE(CampusDynInfoPagePath(700001, &path));
  EXPECT_EQ(U8(path), "UserSysMisc:CampusInfo\\IE\\DynInfo700001.html");
  EXPECT_FALSE(CampusCardPagePath(700001, 10001, &path));
  EXPECT_EQ(U8(path), "UserSysMisc:CampusInfo\\IE\\CardInfo700001_10001.html");
  EXPECT_FALSE(CampusHeadPath(700001, 10001, &path));
  EXPECT_EQ(U8(path), "UserDataMisc:CampusInfo\\UserHeadPic\\700001_10001");
  EXPECT_FALSE(CampusAlbumPhotoPath(u"0123456789ABCDEF0123456789ABCDEF", &path));
  EXPECT_EQ(U8(path), "UserDataMisc:CampusInfo\\AlbumPhoto\\0123456789ABCDEF0123456789ABCDEF");

  // A stray "IE" file in the user folder goes before either page path is built; an existing page
  // is told.
  const std::pair<const char16_t*, std::function<bool(CKwStringW*)>> pages[] = {
      {u"UserSysMisc:CampusInfo\\IE\\DynInfo700001.html", [](CKwStringW* p) { return CampusDynInfoPagePath(700001, p); }},
      {u"UserSysMisc:CampusInfo\\IE\\CardInfo700001_10001.html",
       [](CKwStringW* p) { return CampusCardPagePath(700001, 10001, p); }},
  };
  for (const auto& [page, build] : pages) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(page));
    // Written anew for each page, because building the previous path has removed it.
    ASSERT_TRUE(kw::WriteFileBytes(u"UserDataRoot:IE", "x"));
    ASSERT_TRUE(kw::WriteFileBytes(page, "<html/>"));
    EXPECT_TRUE(build(&path));
    EXPECT_FALSE(FS::IsFileExist(u"UserDataRoot:IE"));
  }
}

TEST(CampusCipherTest, RoundTripsWithItsKey) {
  const CKwStringW plain = u"https://campus.test/dyn/123456/1700000000";
  const CKwStringW cipher = Util::Group::URL::SymmetryEncryStr(plain, u"TESTKEY");
  EXPECT_NE(Util::Convert::WSToUtf8(cipher.View()).find("TESTKEY"), 0u);
  EXPECT_EQ(kw::SymmetryDecryStr(cipher, u"TESTKEY").str(), plain.str());
  EXPECT_NE(kw::SymmetryDecryStr(cipher, u"OTHER").str(), plain.str());
  // Text that is no valid cipher gives an empty string.
  EXPECT_TRUE(kw::SymmetryDecryStr(u"ABC", u"K").IsEmpty());
}

}  // namespace

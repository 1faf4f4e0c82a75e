/*
 * Checks the text encoders: the MD5 of a text's UTF-16LE bytes, upper-case hex, URL encoding, and
 * conversion between UTF-16 and GBK. Expected digests come either from OpenSSL, computed over
 * bytes spelled out by the test, or from fixed hex strings, so a change in the byte layout shows
 * up. Null, empty, cut-off and unpaired input has a defined result in these tests, which callers
 * can build on.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "support/PageEnd.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/Platform.h"

namespace {

// Reference digest taken straight from OpenSSL. The array has room for the largest digest, and
// EVP_Digest sets n to the real length, 16 for MD5, so only those bytes go into the buffer.
CKwBuffer Md5Of(const std::vector<BYTE>& bytes) {
  BYTE md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_md5(), nullptr), 1);
  return CKwBuffer(md, n);
}

TEST(StringHash, IsMd5OfTheUtf16LeBytes) {
  // "abc" as UTF-16LE, and a text with a character outside the basic plane (a surrogate pair).
  EXPECT_EQ(Util::Encode::GetStringHash(u"abc"), Md5Of({0x61, 0x00, 0x62, 0x00, 0x63, 0x00}));
  EXPECT_EQ(Util::Encode::Encode16(Util::Encode::GetStringHash(u"abc")), u"CE1473CF80C6B3FDA8E3DFC006ADC315");
  EXPECT_EQ(Util::Encode::Encode16(Util::Encode::GetStringHash(u"\u7FA4\U0001F600")),
            u"2A9796DDB388D2FD855C445A2B4E9449");
  EXPECT_EQ(Util::Encode::Encode16(Util::Encode::GetStringHash(u"")), u"D41D8CD98F00B204E9800998ECF8427E");
  // Null counts as the empty text, so both give the MD5 of zero bytes.
  EXPECT_EQ(Util::Encode::GetStringHash(nullptr), Util::Encode::GetStringHash(u""));
}

TEST(StringHash, TextsOfEveryLengthAndPlaceAreHashedWhole) {
  // Ending just before an unreadable page, and starting at every place of a sixteen-byte block.
  PageEndText page;
  ASSERT_TRUE(page.ok());
  std::u16string text;
  // The letter is appended after the body has run, so the body sees exactly length characters.
  // Forty characters make 80 bytes, which passes MD5's 64-byte block and its padding edge at 56
  // bytes.
  for (size_t length = 0; length <= 40; ++length, text.push_back(static_cast<char16_t>(u'a' + length % 26))) {
    std::vector<BYTE> bytes;
    // Each unit is split low byte first by hand, so the expected bytes don't depend on the
    // machine's byte order.
    for (const char16_t c : text) bytes.insert(bytes.end(), {static_cast<BYTE>(c & 0xFF), static_cast<BYTE>(c >> 8)});
    EXPECT_EQ(Util::Encode::GetStringHash(page.Place(text)), Md5Of(bytes)) << length;
    for (size_t start = 0; start < 8; ++start) {
      // Each leading x moves the text by two bytes, so the eight starts cover offsets 0 to 14.
      const std::u16string placed = std::u16string(start, u'x') + text;
      EXPECT_EQ(Util::Encode::GetStringHash(placed.c_str() + start), Md5Of(bytes)) << length << " at " << start;
    }
  }
}

TEST(StringHash, DownloadCacheNameIsFrozen) {
  // Cached files must keep their names across builds.
  const CKwStringW name =
      Util::Encode::Encode16(Util::Encode::GetStringHash(u"http://a.tessel.invalid/pic/1.png")).Left(31);
  EXPECT_EQ(name, u"7E96A06EDCEDCAFA9FDB8AD5110D373");
}

TEST(Encode16, WritesUpperCaseDigitsInByteOrder) {
  const BYTE bytes[] = {0x00, 0x0F, 0xA5, 0xFF, 0x10};
  EXPECT_EQ(Util::Encode::Encode16(CKwBuffer(bytes, 5)), u"000FA5FF10");
  EXPECT_EQ(Util::Encode::Encode16(bytes, 2), u"000F");
  EXPECT_EQ(Util::Encode::Encode16(CKwBuffer()), u"");
  EXPECT_EQ(Util::Encode::Encode16(static_cast<IKwBuffer*>(nullptr)), u"");
  kw::ComPtr<IKwBuffer> buffer;
  ASSERT_TRUE(Util::Data::CreateKwBuffer(buffer.put()));
  ASSERT_EQ(buffer->SetData(bytes + 2, 2), S_OK);
  EXPECT_EQ(Util::Encode::Encode16(buffer.get()), u"A5FF");
}

TEST(EncodeUrl, PercentEncodesEverythingButUnreservedCharacters) {
  struct Row {
    const char16_t* text;
    const char16_t* expected;
  };
  const std::vector<Row> rows = {
      {u"AZaz09-_.~", u"AZaz09-_.~"},
      {u"a b", u"a+b"},
      {u"\"'<>&%#", u"%22%27%3C%3E%26%25%23"},
      {u"a+b=c?d/e:f;g,h@i", u"a%2Bb%3Dc%3Fd%2Fe%3Af%3Bg%2Ch%40i"},
      {u"\r\n\t", u"%0D%0A%09"},
      {u"\u7FA4", u"%E7%BE%A4"},
      {u"\U0001F600", u"%F0%9F%98%80"},
      {u"www.a.com' onmouseover='x", u"www.a.com%27+onmouseover%3D%27x"},
      {u"&lt;br&gt;", u"%26lt%3Bbr%26gt%3B"},
      {u"", u""},
  };
  // With these flags the bytes are UTF-8 and a space becomes a plus sign. The calls below turn one
  // flag each: the last makes a space %20, the middle one switches to GBK.
  for (const Row& row : rows) EXPECT_EQ(Util::Encode::EncodeUrl(row.text, TRUE, FALSE), row.expected);
  EXPECT_EQ(Util::Encode::EncodeUrl(u"a b", TRUE, TRUE), u"a%20b");
  EXPECT_EQ(Util::Encode::EncodeUrl(u"\u4E2D a", FALSE, FALSE), u"%D6%D0+a");  // GBK bytes
  EXPECT_EQ(Util::Encode::EncodeUrl(nullptr), u"");
}

TEST(Gbk, RoundTripsAndReplacesWhatItCannotHold) {
  CKwStringA gbk;
  ASSERT_TRUE(Util::Convert::UnicodeToGBK(gbk, u"\u4E2D\u6587abc", -1));
  EXPECT_EQ(gbk.str(), std::string("\xD6\xD0\xCE\xC4" "abc"));
  CKwStringW back;
  ASSERT_TRUE(Util::Convert::GBKToUnicode(back, gbk.GetString(), gbk.GetLength()));
  EXPECT_EQ(back, u"\u4E2D\u6587abc");

  // The literal is split because a hex escape would swallow the c as another digit. The surrogate
  // pair becomes one question mark, and the lone surrogate another.
  ASSERT_TRUE(Util::Convert::UnicodeToGBK(gbk, u"a\U0001F600b\xD800" u"c", -1));
  EXPECT_EQ(gbk.str(), "a?b?c");
  // The count is in UTF-16 units, not bytes: two units give three GBK bytes here.
  ASSERT_TRUE(Util::Convert::UnicodeToGBK(gbk, u"\u4E2Dxyz", 2));
  EXPECT_EQ(gbk.str(), std::string("\xD6\xD0x"));
  ASSERT_TRUE(Util::Convert::UnicodeToGBK(gbk, nullptr, -1));
  EXPECT_TRUE(gbk.IsEmpty());

  // A space can't be the second byte of a GBK character, so only 0xD6 is replaced and the space
  // survives.
  ASSERT_TRUE(Util::Convert::GBKToUnicode(back, "\xD6 a\xFF", 4));
  EXPECT_EQ(back, u"\uFFFD a\uFFFD");
  ASSERT_TRUE(Util::Convert::GBKToUnicode(back, "ab\xD6", -1));  // cut inside a character
  EXPECT_EQ(back, u"ab\uFFFD");
}

TEST(Gbk, SignatureDigestOfGbkBytesIsFixed) {
  CKwStringA gbk;
  ASSERT_TRUE(Util::Convert::UnicodeToGBK(gbk, u"\u4E2D\u6587abc", -1));
  // The digest covers the seven GBK bytes, not the UTF-16 text, so it differs from what
  // GetStringHash gives for the same characters.
  const kw::Md5Digest d = kw::Md5(gbk.View());
  EXPECT_EQ(Util::Encode::Encode16(d.data(), 16), u"EBEF11822AAF0AE4E960C880640587D2");
  EXPECT_EQ(Util::Encode::Encode16(kw::Md5("abc").data(), 16), u"900150983CD24FB0D6963F7D28E17F72");
}

}  // namespace

#include "kw/plinth/Encode.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "TextScan.h"
#include "kw/plinth/TextConvert.h"

namespace kw {

namespace {

// The method is fetched once and a context kept per thread: looking the method up again on every
// call costs more than hashing a URL.
struct Md5Context {
  EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Md5Context() {
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
  }
};

}  // namespace

Md5Digest Md5(const void* data, size_t size) {
  Md5Digest digest{};
  unsigned int length = 0;
  thread_local Md5Context c;
  // The steps fail only when the library cannot allocate; the digest then stays zero.
  if (!c.md || !c.ctx || EVP_DigestInit_ex2(c.ctx, c.md, nullptr) != 1 ||
      EVP_DigestUpdate(c.ctx, data ? data : "", data ? size : 0) != 1 ||
      EVP_DigestFinal_ex(c.ctx, digest.data(), &length) != 1)
    digest.fill(0);
  return digest;
}

}  // namespace kw

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Runs the converter over input; onBad is called with the remaining input at a sequence it cannot
// take and returns how many input bytes to skip (after appending its replacement to out).
template <class OnBad>
void RunIconv(iconv_t cd, std::string_view input, std::string& out, OnBad onBad) {
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char buf[4096];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, static_cast<size_t>(o - buf));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    size_t skip = onBad(std::string_view(in, inLeft), out);
    if (skip == 0 || skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* o = buf;
  size_t oLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(buf, static_cast<size_t>(o - buf));
}

bool ToGbk(std::u16string_view text, std::string& out) {
  Iconv cd("GBK", "UTF-16LE");
  if (!cd.ok()) return false;
  RunIconv(cd.get(), Utf16LeBytes(text), out, [](std::string_view rest, std::string& o) -> size_t {
    o.push_back('?');
    // A surrogate pair is one character.
    if (rest.size() >= 4) {
      const unsigned hi = static_cast<unsigned char>(rest[0]) | (static_cast<unsigned char>(rest[1]) << 8);
      const unsigned lo = static_cast<unsigned char>(rest[2]) | (static_cast<unsigned char>(rest[3]) << 8);
      if (hi >= 0xD800 && hi <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF) return 4;
    }
    return 2;
  });
  return true;
}

}  // namespace

namespace Util::Encode {

CKwBuffer GetStringHash(LPCWSTR text) {
  // Cache names hash whole URLs: their length is scanned a block at a time.
  const std::u16string_view t = kw::text::View(text);
  // On a little-endian machine the text already is its UTF-16LE bytes.
  const kw::Md5Digest d = std::endian::native == std::endian::little
                              ? kw::Md5(t.data(), t.size() * sizeof(char16_t))
                              : kw::Md5(Utf16LeBytes(t));
  return CKwBuffer(d.data(), static_cast<DWORD>(d.size()));
}

CKwStringW Encode16(const BYTE* data, DWORD size) {
  if (!data) return CKwStringW();
  std::u16string out(size_t{size} * 2, u'0');
  for (DWORD i = 0; i < size; ++i) {
    out[2 * i] = kHexDigits[data[i] >> 4];
    out[2 * i + 1] = kHexDigits[data[i] & 0x0F];
  }
  return CKwStringW(std::move(out));
}

CKwStringW Encode16(const CKwBuffer& buffer) { return Encode16(buffer.GetData(), buffer.GetSize()); }

CKwStringW Encode16(IKwBuffer* buffer) { return Encode16(CKwBuffer(buffer)); }

CKwStringW EncodeUrl(LPCWSTR text, BOOL bUtf8, BOOL bBlankAsPercent) {
  const std::u16string_view t = CKwStringW::ViewOf(text);
  std::string bytes;
  if (bUtf8 || !ToGbk(t, bytes)) bytes = Util::Convert::WSToUtf8(t);
  std::u16string out;
  out.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out.push_back(c);
    } else if (c == ' ' && !bBlankAsPercent) {
      out.push_back(u'+');
    } else {
      out.push_back(u'%');
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 0x0F]);
    }
  }
  return CKwStringW(std::move(out));
}

}  // namespace Util::Encode

namespace Util::Convert {

BOOL UnicodeToGBK(CKwStringA& out, LPCWSTR text, int length) {
  out.Empty();
  std::u16string_view t = CKwStringW::ViewOf(text);
  if (text && length >= 0) t = std::u16string_view(text, static_cast<size_t>(length));
  std::string bytes;
  if (!ToGbk(t, bytes)) return FALSE;
  out = CKwStringA(std::move(bytes));
  return TRUE;
}

BOOL GBKToUnicode(CKwStringW& out, const char* bytes, int length) {
  out.Empty();
  std::string_view in = CKwStringA::ViewOf(bytes);
  if (bytes && length >= 0) in = std::string_view(bytes, static_cast<size_t>(length));
  Iconv cd("UTF-16LE", "GBK");
  if (!cd.ok()) return FALSE;
  std::string le;
  // One U+FFFD per bad byte; skipping only the lead byte lets a following ASCII byte through.
  RunIconv(cd.get(), in, le, [](std::string_view, std::string& o) -> size_t {
    o.push_back(static_cast<char>(0xFD));
    o.push_back(static_cast<char>(0xFF));
    return 1;
  });
  std::u16string wide;
  wide.reserve(le.size() / 2);
  for (size_t i = 0; i + 1 < le.size(); i += 2)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(le[i]) | (static_cast<unsigned char>(le[i + 1]) << 8)));
  out = CKwStringW(std::move(wide));
  return TRUE;
}

}  // namespace Util::Convert

#include "kw/plinth/TextConvert.h"

#include <limits>

#include "TextScan.h"

namespace Util::Convert {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Decodes with the "maximal subpart" rule: each ill-formed prefix of a would-be sequence
// becomes exactly one U+FFFD, and decoding resumes at the first byte that could not continue it.
// No byte gives more than one UTF-16 unit (a four-byte sequence gives two), so the output is
// written into room for n units and cut to size at the end.
std::u16string DecodeUtf8(const unsigned char* p, size_t n) {
  std::u16string out(n, u'\0');
  char16_t* o = out.data();
  size_t w = 0;
  size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      // A run of ASCII at once: most text is mostly ASCII.
      const size_t run = kw::text::AsciiPrefix(p + i, n - i);
      for (size_t k = 0; k < run; ++k) o[w + k] = p[i + k];
      w += run;
      i += run;
      continue;
    }
    const unsigned char b = p[i];
    int need = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;   // no overlong forms
      if (b == 0xED) hi = 0x9F;   // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
    } else {
      o[w++] = kReplacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      const unsigned char c = j < n ? p[j] : 0;
      const unsigned char l = k == 0 ? lo : 0x80;
      const unsigned char h = k == 0 ? hi : 0xBF;
      if (j >= n || c < l || c > h) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      o[w++] = kReplacement;
      i = j;  // the offending byte starts the next sequence
      continue;
    }
    if (cp < 0x10000) {
      o[w++] = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      o[w++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      o[w++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
    i = j;
  }
  out.resize(w);
  return out;
}

struct Parsed {
  bool found = false;
  bool negative = false;
  bool overflow = false;  // magnitude above 2^64-1
  uint64_t magnitude = 0;
};

Parsed ParseDecimal(std::u16string_view s) {
  Parsed r;
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r'))) ++i;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    r.negative = s[i] == u'-';
    ++i;
  }
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    r.found = true;
    const uint64_t d = static_cast<uint64_t>(s[i] - u'0');
    if (r.magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) {
      r.overflow = true;
      r.magnitude = std::numeric_limits<uint64_t>::max();
    } else if (!r.overflow) {
      r.magnitude = r.magnitude * 10 + d;
    }
  }
  return r;
}

int64_t ToSigned(const Parsed& p, int64_t min, int64_t max) {
  if (!p.found) return 0;
  if (p.negative) {
    const uint64_t limit = static_cast<uint64_t>(-(min + 1)) + 1;
    return p.magnitude >= limit ? min : -static_cast<int64_t>(p.magnitude);
  }
  return p.magnitude >= static_cast<uint64_t>(max) ? max : static_cast<int64_t>(p.magnitude);
}

uint64_t ToUnsigned(const Parsed& p, uint64_t max) {
  if (!p.found) return 0;
  if (p.overflow || p.magnitude > max) return max;  // as strtoul: out of range saturates, sign or not
  return p.negative ? (0 - p.magnitude) & max : p.magnitude;
}

std::u16string_view ViewOf(const char16_t* text) { return CKwStringW::ViewOf(text); }

template <class U>
CKwStringW UnsignedText(U v, bool negative) {
  char16_t buf[24];
  size_t n = 0;
  do {
    buf[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v);
  std::u16string s;
  if (negative) s.push_back(u'-');
  while (n) s.push_back(buf[--n]);
  return CKwStringW(std::move(s));
}

}  // namespace

CKwStringW Utf8ToWS(const char* utf8) { return utf8 ? Utf8ToWS(std::string_view(utf8)) : CKwStringW(); }
CKwStringW Utf8ToWS(const char* bytes, size_t length) {
  return bytes ? Utf8ToWS(std::string_view(bytes, length)) : CKwStringW();
}
CKwStringW Utf8ToWS(std::string_view utf8) {
  return CKwStringW(DecodeUtf8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size()));
}

std::string WSToUtf8(std::u16string_view text) {
  // Room for the text as if it were ASCII; each other character first makes room for its bytes
  // and the rest, so that there is always room for what is left as ASCII.
  const size_t n = text.size();
  std::string out(n, '\0');
  size_t w = 0;
  size_t i = 0;
  while (i < n) {
    if (text[i] < 0x80) {
      // A run of ASCII at once.
      const size_t run = kw::text::AsciiPrefix(text.data() + i, n - i);
      char* o = out.data() + w;
      for (size_t k = 0; k < run; ++k) o[k] = static_cast<char>(text[i + k]);
      w += run;
      i += run;
      continue;
    }
    if (out.size() - w < 4 + (n - i)) out.resize(w + 4 + (n - i));
    const char16_t c = text[i];
    char32_t cp = c;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      cp = kReplacement;  // a lone surrogate has no UTF-8 form
    }
    ++i;
    char* o = out.data() + w;
    if (cp < 0x800) {
      o[0] = static_cast<char>(0xC0 | (cp >> 6));
      o[1] = static_cast<char>(0x80 | (cp & 0x3F));
      w += 2;
    } else if (cp < 0x10000) {
      o[0] = static_cast<char>(0xE0 | (cp >> 12));
      o[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      o[2] = static_cast<char>(0x80 | (cp & 0x3F));
      w += 3;
    } else {
      o[0] = static_cast<char>(0xF0 | (cp >> 18));
      o[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      o[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      o[3] = static_cast<char>(0x80 | (cp & 0x3F));
      w += 4;
    }
  }
  out.resize(w);
  return out;
}
std::string WSToUtf8(const char16_t* text) { return WSToUtf8(kw::text::View(text)); }

DWORD StrToDWord(std::u16string_view text) { return static_cast<DWORD>(ToUnsigned(ParseDecimal(text), 0xFFFFFFFFu)); }
DWORD StrToDWord(const char16_t* text) { return StrToDWord(ViewOf(text)); }
int StrToInt(std::u16string_view text) {
  return static_cast<int>(ToSigned(ParseDecimal(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
int StrToInt(const char16_t* text) { return StrToInt(ViewOf(text)); }
int64_t StrToInt64(std::u16string_view text) {
  return ToSigned(ParseDecimal(text), std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}
int64_t StrToInt64(const char16_t* text) { return StrToInt64(ViewOf(text)); }
uint64_t StrToUInt64(std::u16string_view text) {
  return ToUnsigned(ParseDecimal(text), std::numeric_limits<uint64_t>::max());
}
uint64_t StrToUInt64(const char16_t* text) { return StrToUInt64(ViewOf(text)); }

bool StrToDWord(const char16_t* text, DWORD& out) {
  if (!ParseDecimal(ViewOf(text)).found) return false;
  out = StrToDWord(text);
  return true;
}
bool StrToInt(const char16_t* text, int& out) {
  if (!ParseDecimal(ViewOf(text)).found) return false;
  out = StrToInt(text);
  return true;
}
bool StrToInt64(const char16_t* text, int64_t& out) {
  if (!ParseDecimal(ViewOf(text)).found) return false;
  out = StrToInt64(text);
  return true;
}

CKwStringW DWordToStr(DWORD value) { return UnsignedText<uint64_t>(value, false); }
CKwStringW IntToStr(int value) { return Int64ToStr(value); }
CKwStringW Int64ToStr(int64_t value) {
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return UnsignedText<uint64_t>(magnitude, negative);
}
CKwStringW UInt64ToStr(uint64_t value) { return UnsignedText<uint64_t>(value, false); }

}  // namespace Util::Convert

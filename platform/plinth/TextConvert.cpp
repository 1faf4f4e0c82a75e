#include "kw/plinth/TextConvert.h"

#include <limits>

namespace Util::Convert {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes with the "maximal subpart" rule: each ill-formed prefix of a would-be sequence
// becomes exactly one U+FFFD, and decoding resumes at the first byte that could not continue it.
std::u16string DecodeUtf8(const unsigned char* p, size_t n) {
  std::u16string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      // A run of ASCII at once: most text is mostly ASCII.
      size_t end = i + 1;
      while (end < n && p[end] < 0x80) ++end;
      const size_t at = out.size();
      out.resize(at + (end - i));
      for (size_t k = i; k < end; ++k) out[at + k - i] = p[k];
      i = end;
      continue;
    }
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
      out.push_back(kReplacement);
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
      out.push_back(kReplacement);
      i = j;  // the offending byte starts the next sequence
      continue;
    }
    AppendCodePoint(out, cp);
    i = j;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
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
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      // A run of ASCII at once.
      size_t end = i + 1;
      while (end < text.size() && text[end] < 0x80) ++end;
      const size_t at = out.size();
      out.resize(at + (end - i));
      for (size_t k = i; k < end; ++k) out[at + k - i] = static_cast<char>(text[k]);
      i = end - 1;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8(out, kReplacement);  // a lone surrogate has no UTF-8 form
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}
std::string WSToUtf8(const char16_t* text) { return WSToUtf8(ViewOf(text)); }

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

#include "kw/plinth/Format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "TextScan.h"
#include "kw/plinth/TextConvert.h"

namespace kw {

namespace {

// Bounds a width or precision written in a format or passed with '*', so that a stray number
// cannot ask for gigabytes of padding.
constexpr int kMaxWidth = 1 << 16;

enum class Len { None, hh, h, l, ll, L, I32, I64, Size };

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: not given
  Len len = Len::None;
  char conv = 0;
};

// The conversion letters, as a table: looked up once per conversion of every line.
constexpr auto kConversions = [] {
  std::array<bool, 128> known{};
  for (const char c : std::string_view("diuoxXcCsSpnfFeEgGaA")) known[static_cast<unsigned char>(c)] = true;
  return known;
}();
bool IsConversion(char c) { return c > 0 && kConversions[static_cast<unsigned char>(c)]; }

template <class C>
struct Out {
  std::basic_string<C>& s;
  void Put(std::u16string_view t);
  void Ascii(std::string_view t) {
    const size_t at = s.size();
    s.resize(at + t.size());
    for (size_t i = 0; i < t.size(); ++i) s[at + i] = static_cast<C>(static_cast<unsigned char>(t[i]));
  }
  void Fill(C ch, int n) {
    if (n > 0) s.append(static_cast<size_t>(n), ch);
  }
};

template <>
void Out<char16_t>::Put(std::u16string_view t) {
  s.append(t);
}
template <>
void Out<char>::Put(std::u16string_view t) {
  s.append(Util::Convert::WSToUtf8(t));
}

template <class C>
void Marker(Out<C>& out, std::u16string_view marker) {
  out.Put(marker);
}

// Pads text (already in the output's encoding) to the width.
template <class C>
void PutPadded(Out<C>& out, const Spec& sp, const std::basic_string<C>& body) {
  const int pad = sp.width - static_cast<int>(body.size());
  if (!sp.left) out.Fill(C(' '), pad);
  out.s.append(body);
  if (sp.left) out.Fill(C(' '), pad);
}

template <class C>
std::basic_string<C> Convert(std::u16string_view t);
template <>
std::u16string Convert<char16_t>(std::u16string_view t) {
  return std::u16string(t);
}
template <>
std::string Convert<char>(std::u16string_view t) {
  return Util::Convert::WSToUtf8(t);
}
template <class C>
std::basic_string<C> Convert(std::string_view t);
template <>
std::u16string Convert<char16_t>(std::string_view t) {
  return Util::Convert::Utf8ToWS(t).str();
}
template <>
std::string Convert<char>(std::string_view t) {
  return std::string(t);
}

// Cuts text to at most n code units without splitting a UTF-16 pair or a UTF-8 sequence.
inline void CutTo(std::u16string& s, size_t n) {
  if (s.size() <= n) return;
  if (n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  s.resize(n);
}
inline void CutTo(std::string& s, size_t n) {
  if (s.size() <= n) return;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
}

bool IsInteger(const FmtArg& a) {
  return a.kind == FmtArg::Kind::Int || a.kind == FmtArg::Kind::UInt || a.kind == FmtArg::Kind::Ptr;
}

// The argument's bits as the conversion reads them: cast to the width the length modifier names.
uint64_t IntegerBits(const FmtArg& a, Len len, bool isSigned, bool& negative) {
  negative = false;
  if (a.kind == FmtArg::Kind::Ptr) return reinterpret_cast<uintptr_t>(a.p);  // pointers keep their width
  uint64_t v = a.u;
  int bits = 32;
  switch (len) {
    case Len::hh: bits = 8; break;
    case Len::h: bits = 16; break;
    case Len::ll:
    case Len::I64:
    case Len::Size:
    case Len::L: bits = 64; break;
    default: bits = 32; break;
  }
  if (bits < 64) v &= (uint64_t{1} << bits) - 1;
  if (isSigned) {
    int64_t sv;
    if (bits < 64) {
      const uint64_t sign = uint64_t{1} << (bits - 1);
      sv = static_cast<int64_t>((v ^ sign) - sign);
    } else {
      sv = static_cast<int64_t>(v);
    }
    if (sv < 0) {
      negative = true;
      return 0 - static_cast<uint64_t>(sv);
    }
    return static_cast<uint64_t>(sv);
  }
  return v;
}

// A number's sign or prefix and digits within the width: padded on the right for '-', with zeros
// between prefix and digits when zeroPad, else with spaces in front.
template <class C>
void PutNumber(Out<C>& out, const Spec& sp, std::string_view prefix, std::string_view digits, bool zeroPad) {
  const int pad = sp.width - static_cast<int>(prefix.size() + digits.size());
  if (sp.left) {
    out.Ascii(prefix);
    out.Ascii(digits);
    out.Fill(C(' '), pad);
  } else if (zeroPad) {
    out.Ascii(prefix);
    out.Fill(C('0'), pad);
    out.Ascii(digits);
  } else {
    out.Fill(C(' '), pad);
    out.Ascii(prefix);
    out.Ascii(digits);
  }
}

template <class C>
void FormatInteger(Out<C>& out, const Spec& sp, const FmtArg& a) {
  const bool isSigned = sp.conv == 'd' || sp.conv == 'i';
  bool negative = false;
  const uint64_t mag = IntegerBits(a, sp.len, isSigned, negative);

  // Digits are written from the end of a buffer wide enough for 64 bits in octal plus padding to the
  // precision; a longer precision takes the slow road through a string.
  const unsigned base = (sp.conv == 'o') ? 8 : (sp.conv == 'x' || sp.conv == 'X') ? 16 : 10;
  const char* set = sp.conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char buffer[96];
  char* end = buffer + sizeof buffer;
  char* first = end;
  for (uint64_t v = mag; v; v /= base) *--first = set[v % base];
  std::string longDigits;
  if (sp.precision >= 0) {
    const size_t want = static_cast<size_t>(sp.precision);
    if (static_cast<size_t>(end - first) < want) {
      if (want <= 80) {
        while (static_cast<size_t>(end - first) < want) *--first = '0';
      } else {
        longDigits.assign(want - static_cast<size_t>(end - first), '0');
      }
    }
  } else if (first == end) {
    *--first = '0';
  }
  if (sp.alt && base == 8 && longDigits.empty() && (first == end || *first != '0')) *--first = '0';
  std::string_view digits(first, static_cast<size_t>(end - first));
  if (!longDigits.empty()) {
    longDigits.append(digits);
    digits = longDigits;
  }

  char prefixBuffer[3];
  size_t prefixLength = 0;
  if (isSigned) {
    if (negative) prefixBuffer[prefixLength++] = '-';
    else if (sp.plus) prefixBuffer[prefixLength++] = '+';
    else if (sp.space) prefixBuffer[prefixLength++] = ' ';
  }
  if (sp.alt && base == 16 && mag != 0) {
    prefixBuffer[prefixLength++] = '0';
    prefixBuffer[prefixLength++] = sp.conv == 'X' ? 'X' : 'x';
  }
  const std::string_view prefix(prefixBuffer, prefixLength);

  // A precision turns the zero flag off for integers.
  PutNumber(out, sp, prefix, digits, sp.zero && sp.precision < 0);
}

template <class C>
void FormatPointer(Out<C>& out, const Spec& sp, const FmtArg& a) {
  const uint64_t v = a.kind == FmtArg::Kind::Ptr ? reinterpret_cast<uintptr_t>(a.p) : a.u;
  std::string digits(sizeof(void*) * 2, '0');
  uint64_t x = v;
  for (size_t i = digits.size(); i-- > 0; x >>= 4) digits[i] = "0123456789ABCDEF"[x & 0xF];
  std::basic_string<C> body;
  for (const char c : digits) body.push_back(static_cast<C>(c));
  PutPadded(out, sp, body);
}

// %f, %e and %g of a finite value without '#', written as the C library writes them (to_chars
// rounds exactly as printf does) without its stream machinery; false when the digits do not fit
// the buffer or the conversion is another.
template <class C>
bool FormatFloatDigits(Out<C>& out, const Spec& sp, double d) {
  if (sp.alt || !std::isfinite(d)) return false;
  std::chars_format form;
  switch (sp.conv) {
    case 'f':
    case 'F': form = std::chars_format::fixed; break;
    case 'e':
    case 'E': form = std::chars_format::scientific; break;
    case 'g':
    case 'G': form = std::chars_format::general; break;
    default: return false;
  }
  char buf[128];
  const auto [end, error] =
      std::to_chars(buf, buf + sizeof buf, std::fabs(d), form, sp.precision < 0 ? 6 : sp.precision);
  if (error != std::errc()) return false;
  if (sp.conv == 'E' || sp.conv == 'G')
    for (char* c = buf; c != end; ++c)
      if (*c == 'e') *c = 'E';
  const std::string_view digits(buf, static_cast<size_t>(end - buf));
  const char sign = std::signbit(d) ? '-' : sp.plus ? '+' : sp.space ? ' ' : 0;
  PutNumber(out, sp, std::string_view(&sign, sign ? 1 : 0), digits, sp.zero);
  return true;
}

template <class C>
void FormatFloat(Out<C>& out, const Spec& sp, double d) {
  if (FormatFloatDigits(out, sp, d)) return;
  // The conversion is rebuilt for the C library, and written once into a stack buffer; only a
  // very wide or precise one needs a second pass into a string of its size.
  char f[48];
  size_t k = 0;
  f[k++] = '%';
  if (sp.left) f[k++] = '-';
  if (sp.plus) f[k++] = '+';
  if (sp.space) f[k++] = ' ';
  if (sp.alt) f[k++] = '#';
  if (sp.zero) f[k++] = '0';
  auto decimal = [&](int v) {  // v is at most kMaxWidth
    char digits[12];
    size_t m = 0;
    do digits[m++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) > 0);
    while (m) f[k++] = digits[--m];
  };
  if (sp.width > 0) decimal(sp.width);
  if (sp.precision >= 0) {
    f[k++] = '.';
    decimal(sp.precision);
  }
  f[k++] = sp.conv;
  f[k] = '\0';
  char buf[128];
  const int n = std::snprintf(buf, sizeof buf, f, d);
  if (n <= 0) return;
  if (static_cast<size_t>(n) < sizeof buf) {
    out.Ascii(std::string_view(buf, static_cast<size_t>(n)));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), f, d);
  big.resize(static_cast<size_t>(n));
  out.Ascii(big);
}

// wantWide: whether this conversion reads wide text.
template <class C>
void FormatText(Out<C>& out, const Spec& sp, const FmtArg& a, bool wantWide) {
  const bool isWide = a.kind == FmtArg::Kind::WStr;
  if (a.kind == FmtArg::Kind::Ptr && a.p == nullptr) {  // a bare nullptr prints as a null text would
    PutPadded(out, sp, Convert<C>(std::u16string_view(u"(null)")));
    return;
  }
  if ((a.kind != FmtArg::Kind::WStr && a.kind != FmtArg::Kind::AStr) || isWide != wantWide) {
    Marker(out, kFmtMismatchMarker);
    return;
  }
  if constexpr (std::is_same_v<C, char16_t>) {
    // Wide text into a wide result as it is: no copy on the way.
    if (!a.isNull && isWide && sp.precision < 0 && sp.width <= 0) {
      out.s.append(a.w, a.len);
      return;
    }
  }
  std::basic_string<C> body;
  if (a.isNull) body = Convert<C>(std::u16string_view(u"(null)"));
  else if (isWide) body = Convert<C>(std::u16string_view(a.w, a.len));
  else body = Convert<C>(std::string_view(a.a, a.len));
  if (sp.precision >= 0) CutTo(body, static_cast<size_t>(sp.precision));
  PutPadded(out, sp, body);
}

template <class C>
void FormatChar(Out<C>& out, const Spec& sp, const FmtArg& a, bool wantWide) {
  if (a.kind != FmtArg::Kind::Int && a.kind != FmtArg::Kind::UInt) {
    Marker(out, kFmtMismatchMarker);
    return;
  }
  std::basic_string<C> body;
  if (wantWide) {
    const char16_t ch = static_cast<char16_t>(a.u & 0xFFFF);
    body = Convert<C>(std::u16string_view(&ch, 1));
  } else {
    const char ch = static_cast<char>(a.u & 0xFF);
    body = Convert<C>(std::string_view(&ch, 1));
  }
  PutPadded(out, sp, body);
}

template <class C>
void FormatEngine(std::basic_string<C>& result, std::basic_string_view<C> fmt, FmtArgs args) {
  Out<C> out{result};
  // Room for the pattern and a few arguments at once, instead of growing step by step.
  result.reserve(result.size() + fmt.size() + 8 * args.size());
  const bool wideFormat = std::is_same_v<C, char16_t>;
  size_t next = 0;  // next argument
  const size_t n = fmt.size();
  size_t i = 0;
  auto at = [&](size_t k, char ch) { return k < n && fmt[k] == C(ch); };
  while (i < n) {
    const C c = fmt[i];
    if (c != C('%')) {
      // The literal run up to the next conversion, at once.
      size_t runEnd;
      if constexpr (std::is_same_v<C, char16_t>) runEnd = text::Find(fmt, u'%', i);
      else runEnd = fmt.find(C('%'), i);
      if (runEnd == std::basic_string_view<C>::npos) runEnd = n;
      result.append(fmt.substr(i, runEnd - i));
      i = runEnd;
      continue;
    }
    const size_t start = i++;
    if (i < n && fmt[i] == C('%')) {
      result.push_back(C('%'));
      ++i;
      continue;
    }
    Spec sp;
    bool missing = false, mismatch = false;
    // Flags.
    for (; i < n; ++i) {
      const C f = fmt[i];
      if (f == C('-')) sp.left = true;
      else if (f == C('+')) sp.plus = true;
      else if (f == C(' ')) sp.space = true;
      else if (f == C('#')) sp.alt = true;
      else if (f == C('0')) sp.zero = true;
      else break;
    }
    auto starArg = [&](int& value, bool isWidth) {
      if (next >= args.size()) {
        missing = true;
        return;
      }
      const FmtArg& a = args[next++];
      if (a.kind != FmtArg::Kind::Int && a.kind != FmtArg::Kind::UInt) {
        mismatch = true;
        return;
      }
      const int64_t v = static_cast<int32_t>(a.u & 0xFFFFFFFFu);
      if (isWidth) {
        if (v < 0) sp.left = true;
        value = static_cast<int>(std::min<int64_t>(v < 0 ? -v : v, kMaxWidth));
      } else {
        value = v < 0 ? -1 : static_cast<int>(std::min<int64_t>(v, kMaxWidth));
      }
    };
    auto number = [&]() {
      int v = 0;
      while (i < n && fmt[i] >= C('0') && fmt[i] <= C('9')) {
        v = std::min(v * 10 + static_cast<int>(fmt[i] - C('0')), kMaxWidth);
        ++i;
      }
      return v;
    };
    // Width.
    if (i < n && fmt[i] == C('*')) {
      ++i;
      starArg(sp.width, true);
    } else {
      sp.width = number();
    }
    // Precision.
    if (i < n && fmt[i] == C('.')) {
      ++i;
      if (i < n && fmt[i] == C('*')) {
        ++i;
        starArg(sp.precision, false);
      } else {
        sp.precision = number();
      }
    }
    // Length.
    bool wideSet = false, narrowSet = false;
    if (i < n) {
      const C l = fmt[i];
      if (l == C('h')) {
        ++i;
        if (i < n && fmt[i] == C('h')) {
          ++i;
          sp.len = Len::hh;
        } else {
          sp.len = Len::h;
        }
        narrowSet = true;
      } else if (l == C('l')) {
        ++i;
        if (i < n && fmt[i] == C('l')) {
          ++i;
          sp.len = Len::ll;
        } else {
          sp.len = Len::l;
          wideSet = true;
        }
      } else if (l == C('w')) {
        ++i;
        wideSet = true;
      } else if (l == C('L')) {
        ++i;
        sp.len = Len::L;
      } else if (l == C('j') || l == C('z') || l == C('t')) {
        ++i;
        sp.len = Len::Size;
      } else if (l == C('I')) {
        ++i;
        if (at(i, '6') && at(i + 1, '4')) {
          i += 2;
          sp.len = Len::I64;
        } else if (at(i, '3') && at(i + 1, '2')) {
          i += 2;
          sp.len = Len::I32;
        } else {
          sp.len = Len::Size;
        }
      }
    }
    if (i >= n) {
      // A format that ends inside a conversion: write it as it stands.
      result.append(fmt.substr(start));
      break;
    }
    const C conv = fmt[i++];
    sp.conv = (conv < 0x80) ? static_cast<char>(conv) : '?';
    const bool known = IsConversion(sp.conv);
    if (!known) {
      result.append(fmt.substr(start, i - start));
      continue;
    }
    if (missing) {
      Marker(out, kFmtMissingMarker);
      continue;
    }
    if (next >= args.size()) {
      Marker(out, kFmtMissingMarker);
      continue;
    }
    const FmtArg& a = args[next++];
    if (mismatch) {
      Marker(out, kFmtMismatchMarker);
      continue;
    }
    switch (sp.conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        if (IsInteger(a)) FormatInteger(out, sp, a);
        else Marker(out, kFmtMismatchMarker);
        break;
      case 'p':
        if (IsInteger(a)) FormatPointer(out, sp, a);
        else Marker(out, kFmtMismatchMarker);
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (a.kind == FmtArg::Kind::Float) FormatFloat(out, sp, a.d);
        else Marker(out, kFmtMismatchMarker);
        break;
      case 's':
      case 'S': {
        // %s is the format's own width, %S the other; h and l/w force narrow and wide.
        bool wantWide = (sp.conv == 's') == wideFormat;
        if (narrowSet) wantWide = false;
        if (wideSet) wantWide = true;
        FormatText(out, sp, a, wantWide);
        break;
      }
      case 'c':
      case 'C': {
        bool wantWide = (sp.conv == 'c') == wideFormat;
        if (narrowSet) wantWide = false;
        if (wideSet) wantWide = true;
        FormatChar(out, sp, a, wantWide);
        break;
      }
      default:  // 'n': never stores through a pointer
        Marker(out, kFmtMismatchMarker);
        break;
    }
  }
}

}  // namespace

void FormatInto(std::u16string& out, std::u16string_view fmt, FmtArgs args) { FormatEngine<char16_t>(out, fmt, args); }
void FormatInto(std::string& out, std::string_view fmt, FmtArgs args) { FormatEngine<char>(out, fmt, args); }

CKwStringW FormatArgs(const char16_t* fmt, FmtArgs args) {
  std::u16string out;
  FormatInto(out, CKwStringW::ViewOf(fmt), args);
  return CKwStringW(std::move(out));
}

CKwStringA FormatArgsA(const char* fmt, FmtArgs args) {
  std::string out;
  FormatInto(out, CKwStringA::ViewOf(fmt), args);
  return CKwStringA(std::move(out));
}

}  // namespace kw

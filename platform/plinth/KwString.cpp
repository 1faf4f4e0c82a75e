/*
 * Implements two growable strings, CKwStringW for UTF-16 and CKwStringA for bytes, and CKwBSTR, an
 * owner of one BSTR. The templates in the unnamed namespace hold the searching, cutting, trimming
 * and replacing for both string classes, whose methods mostly forward to them. Positions and
 * counts are int: searches give -1 for no match, and out-of-range arguments are clamped or ignored
 * instead of throwing. Case and white space follow ASCII rules, independent of the locale. Methods
 * that take text by pointer or view generally copy it before changing the string, because it may
 * point into the string itself.
 */
#include "kw/plinth/KwString.h"

#include <algorithm>
#include <memory>
#include <ostream>

#include "kw/com/HResult.h"
#include "kw/plinth/TextConvert.h"

namespace {

// Changes A to Z only. Every other unit stays as it is, which keeps the bytes of multi-byte UTF-8
// characters intact in CKwStringA.
template <class C>
constexpr C AsciiLower(C c) {
  return (c >= C('A') && c <= C('Z')) ? C(c - C('A') + C('a')) : c;
}
template <class C>
constexpr C AsciiUpper(C c) {
  return (c >= C('a') && c <= C('z')) ? C(c - C('a') + C('A')) : c;
}
template <class C>
constexpr bool IsAsciiSpace(C c) {
  return c == C(' ') || c == C('\t') || c == C('\r') || c == C('\n') || c == C('\v') || c == C('\f');
}

// The standard compare promises just the sign of its result, so this reduces it to exactly -1, 0
// or 1, the values CompareViewsNoCase returns as well.
template <class C>
int Sign(int v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

template <class C>
int CompareViews(std::basic_string_view<C> a, std::basic_string_view<C> b) {
  return Sign<C>(a.compare(b));
}

template <class C>
int CompareViewsNoCase(std::basic_string_view<C> a, std::basic_string_view<C> b) {
  // Only the common length is compared unit by unit; if that part is equal, the shorter text comes
  // first, so "ab" against "ABC" gives -1.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    using U = std::make_unsigned_t<C>;
    // Units are compared unsigned, so bytes of 0x80 and above sort after ASCII even where char is
    // signed. Folding to lower case also affects the order: '_' (0x5F) comes before 'A' here, as
    // 'A' counts as 'a' (0x61), but after it in the comparison with case.
    const U x = static_cast<U>(AsciiLower(a[i]));
    const U y = static_cast<U>(AsciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A negative start means the beginning, and a start at or past the end finds nothing.
template <class S>
int FindChar(const S& s, typename S::value_type ch, int start) {
  if (start < 0) start = 0;
  if (static_cast<size_t>(start) >= s.size()) return -1;
  const size_t pos = s.find(ch, static_cast<size_t>(start));
  return pos == S::npos ? -1 : static_cast<int>(pos);
}

template <class S, class V>
int FindIn(const S& s, V sub, int start) {
  if (start < 0) start = 0;
  // Unlike FindChar, this lets start equal the length, so an empty text is found at the very end:
  // searching "abc" for "" from 3 gives 3, from 4 it gives -1.
  if (static_cast<size_t>(start) > s.size()) return -1;
  const size_t pos = s.find(sub, static_cast<size_t>(start));
  return pos == S::npos ? -1 : static_cast<int>(pos);
}

template <class S>
S LeftOf(const S& s, int count) {
  if (count <= 0) return S();
  return s.substr(0, std::min(static_cast<size_t>(count), s.size()));
}

template <class S>
S MidOf(const S& s, int first, int count) {
  if (first < 0) first = 0;
  // The test on first is needed because substr throws when the position lies past the end. A count
  // that is too large needs no test, since substr stops at the end: "abcde" with first 3 and count
  // 10 gives "de".
  if (count <= 0 || static_cast<size_t>(first) >= s.size()) return S();
  return s.substr(static_cast<size_t>(first), static_cast<size_t>(count));
}

template <class S>
S RightOf(const S& s, int count) {
  if (count <= 0) return S();
  // Limiting n to the length keeps the subtraction below from wrapping, so asking for more than
  // there is returns the whole string.
  const size_t n = std::min(static_cast<size_t>(count), s.size());
  return s.substr(s.size() - n);
}

// Finds the whole run first and erases it in one step, so the rest of the text is moved once and
// not for each removed character. The predicate runs only before the string changes.
template <class S, class Pred>
void TrimLeftIf(S& s, Pred pred) {
  size_t i = 0;
  while (i < s.size() && pred(s[i])) ++i;
  s.erase(0, i);
}

template <class S, class Pred>
void TrimRightIf(S& s, Pred pred) {
  size_t n = s.size();
  while (n > 0 && pred(s[n - 1])) --n;
  s.erase(n);
}

template <class S, class V>
int ReplaceAll(S& s, V oldText, V newText) {
  // An empty search text would match at the same position forever, so it counts as no match.
  if (oldText.empty()) return 0;
  int count = 0;
  S out;
  size_t pos = 0;
  for (;;) {
    const size_t hit = s.find(oldText, pos);
    if (hit == S::npos) break;
    out.append(s, pos, hit - pos);
    out.append(newText);
    // Continues behind the match in the old text, so matches do not overlap and inserted text is
    // not searched again. Replacing "aa" by "b" in "aaa" gives "ba" with a count of 1.
    pos = hit + oldText.size();
    ++count;
  }
  // Without a match the string is left untouched, and callers holding views into it are not
  // disturbed.
  if (count == 0) return 0;
  out.append(s, pos, S::npos);
  s = std::move(out);
  return count;
}

// Counts matches, not differences, so replacing a character by itself still returns how often it
// occurs.
template <class S>
int ReplaceChar(S& s, typename S::value_type oldCh, typename S::value_type newCh) {
  int count = 0;
  for (auto& c : s) {
    if (c == oldCh) {
      c = newCh;
      ++count;
    }
  }
  return count;
}

// Expects UTF-8 and passes bytes of 0x80 and above through unchanged; the cast to unsigned char
// keeps them from looking like control characters where char is signed. Quotes and backslashes get
// a backslash, and a newline prints as \x0a.
void PrintQuotedUtf8(std::ostream* os, const std::string& utf8) {
  *os << '"';
  for (const char c : utf8) {
    if (c == '"' || c == '\\') *os << '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      static const char hex[] = "0123456789abcdef";
      *os << "\\x" << hex[(c >> 4) & 0xF] << hex[c & 0xF];
    } else {
      *os << c;
    }
  }
  *os << '"';
}

}  // namespace

// ---- CKwStringW -------------------------------------------------------------------------------

CKwStringW::CKwStringW(const char16_t* text) : m_s(ViewOf(text)) {}

// Takes exactly length units, so the text needs no terminator and embedded nulls are kept. A null
// pointer or a length of zero or less gives an empty string.
CKwStringW::CKwStringW(const char16_t* text, int length) {
  if (text && length > 0) m_s.assign(text, static_cast<size_t>(length));
}

CKwStringW::CKwStringW(char16_t ch, int repeat) {
  if (repeat > 0) m_s.assign(static_cast<size_t>(repeat), ch);
}

CKwStringW& CKwStringW::operator=(const char16_t* text) {
  // The text may point into this string.
  std::u16string copy(ViewOf(text));
  m_s.swap(copy);
  return *this;
}

// Builds the copy before touching m_s, so a view into this string stays valid while it is read,
// and a failed allocation leaves the old text in place.
CKwStringW& CKwStringW::operator=(std::u16string_view text) {
  std::u16string copy(text);
  m_s.swap(copy);
  return *this;
}

CKwStringW& CKwStringW::operator=(char16_t ch) {
  m_s.assign(1, ch);
  return *this;
}

// Any index outside the text gives a null character, which cannot be told apart from a null stored
// in the text.
char16_t CKwStringW::GetAt(int index) const {
  return (index >= 0 && static_cast<size_t>(index) < m_s.size()) ? m_s[static_cast<size_t>(index)] : u'\0';
}

// Cannot lengthen the string: an index equal to the length is ignored like any other index outside
// it.
void CKwStringW::SetAt(int index, char16_t ch) {
  if (index >= 0 && static_cast<size_t>(index) < m_s.size()) m_s[static_cast<size_t>(index)] = ch;
}

CKwStringW& CKwStringW::operator+=(const CKwStringW& text) {
  m_s += text.m_s;
  return *this;
}

CKwStringW& CKwStringW::operator+=(const char16_t* text) {
  const std::u16string_view v = ViewOf(text);
  if (!v.empty()) m_s.append(std::u16string(v));  // copy first: the text may point into this string
  return *this;
}

// The temporary copy guards against a view into this string, whose buffer the append may move.
CKwStringW& CKwStringW::operator+=(std::u16string_view text) {
  if (!text.empty()) m_s.append(std::u16string(text));
  return *this;
}

CKwStringW& CKwStringW::operator+=(char16_t ch) {
  m_s.push_back(ch);
  return *this;
}

CKwStringW& CKwStringW::Append(const char16_t* text, int length) {
  if (text && length > 0) m_s.append(std::u16string(text, static_cast<size_t>(length)));
  return *this;
}

int CKwStringW::Compare(std::u16string_view other) const { return CompareViews<char16_t>(m_s, other); }
int CKwStringW::CompareNoCase(std::u16string_view other) const { return CompareViewsNoCase<char16_t>(m_s, other); }

int CKwStringW::Find(char16_t ch, int start) const { return FindChar(m_s, ch, start); }
int CKwStringW::Find(const char16_t* sub, int start) const { return FindIn(m_s, ViewOf(sub), start); }
int CKwStringW::Find(std::u16string_view sub, int start) const { return FindIn(m_s, sub, start); }

int CKwStringW::ReverseFind(char16_t ch) const {
  const size_t pos = m_s.rfind(ch);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

// Looks for the first position holding any one of the characters, not for the characters as a
// sequence. An empty set matches nothing.
int CKwStringW::FindOneOf(const char16_t* chars) const {
  const std::u16string_view set = ViewOf(chars);
  if (set.empty()) return -1;
  const size_t pos = m_s.find_first_of(set);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

CKwStringW CKwStringW::Left(int count) const { return CKwStringW(LeftOf(m_s, count)); }
// Passing the full length as count means "up to the end", because MidOf stops there anyway.
CKwStringW CKwStringW::Mid(int first) const { return Mid(first, GetLength()); }
CKwStringW CKwStringW::Mid(int first, int count) const { return CKwStringW(MidOf(m_s, first, count)); }
CKwStringW CKwStringW::Right(int count) const { return CKwStringW(RightOf(m_s, count)); }

CKwStringW& CKwStringW::MakeLower() {
  for (auto& c : m_s) c = AsciiLower(c);
  return *this;
}

CKwStringW& CKwStringW::MakeUpper() {
  for (auto& c : m_s) c = AsciiUpper(c);
  return *this;
}

CKwStringW& CKwStringW::MakeReverse() {
  std::reverse(m_s.begin(), m_s.end());
  return *this;
}

// Trims the right side first, so the erase at the front has fewer characters to move. The other
// Trim overloads keep the same order.
CKwStringW& CKwStringW::Trim() { return TrimRight().TrimLeft(); }
CKwStringW& CKwStringW::TrimLeft() {
  TrimLeftIf(m_s, IsAsciiSpace<char16_t>);
  return *this;
}
CKwStringW& CKwStringW::TrimRight() {
  TrimRightIf(m_s, IsAsciiSpace<char16_t>);
  return *this;
}
CKwStringW& CKwStringW::Trim(char16_t ch) { return TrimRight(ch).TrimLeft(ch); }
CKwStringW& CKwStringW::TrimLeft(char16_t ch) {
  TrimLeftIf(m_s, [ch](char16_t c) { return c == ch; });
  return *this;
}
CKwStringW& CKwStringW::TrimRight(char16_t ch) {
  TrimRightIf(m_s, [ch](char16_t c) { return c == ch; });
  return *this;
}
CKwStringW& CKwStringW::Trim(const char16_t* chars) { return TrimRight(chars).TrimLeft(chars); }
// The argument is a set of characters in any order, so trimming "ab" from the left of "baabc"
// leaves "c". An empty set removes nothing.
CKwStringW& CKwStringW::TrimLeft(const char16_t* chars) {
  const std::u16string_view set = ViewOf(chars);
  TrimLeftIf(m_s, [set](char16_t c) { return set.find(c) != std::u16string_view::npos; });
  return *this;
}
CKwStringW& CKwStringW::TrimRight(const char16_t* chars) {
  const std::u16string_view set = ViewOf(chars);
  TrimRightIf(m_s, [set](char16_t c) { return set.find(c) != std::u16string_view::npos; });
  return *this;
}

int CKwStringW::Replace(char16_t oldCh, char16_t newCh) { return ReplaceChar(m_s, oldCh, newCh); }

int CKwStringW::Replace(std::u16string_view oldText, std::u16string_view newText) {
  // Copies: either view may point into this string.
  const std::u16string o(oldText), n(newText);
  return ReplaceAll(m_s, std::u16string_view(o), std::u16string_view(n));
}

int CKwStringW::Remove(char16_t ch) {
  const size_t before = m_s.size();
  std::erase(m_s, ch);
  return static_cast<int>(before - m_s.size());
}

// The index is clamped, so a negative one inserts at the front and one past the end appends. The
// result is the new length, not the position used.
int CKwStringW::Insert(int index, char16_t ch) {
  index = std::clamp(index, 0, GetLength());
  m_s.insert(m_s.begin() + index, ch);
  return GetLength();
}

int CKwStringW::Insert(int index, std::u16string_view text) {
  index = std::clamp(index, 0, GetLength());
  m_s.insert(static_cast<size_t>(index), std::u16string(text));
  return GetLength();
}

int CKwStringW::Delete(int index, int count) {
  // A negative index moves to 0 without reducing the count, so Delete(-2, 3) removes the first
  // three characters. A count reaching past the end stops there: Delete(3, 10) on "abcde" leaves
  // "abc" and returns 3.
  if (index < 0) index = 0;
  if (count > 0 && index < GetLength()) m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

void CKwStringW::Truncate(int length) {
  // Can only shorten. Negative lengths and lengths at or above the current one leave the text as
  // it is, so the string is never padded.
  if (length >= 0 && length < GetLength()) m_s.resize(static_cast<size_t>(length));
}

void CKwStringW::FormatV(const char16_t* fmt, kw::FmtArgs args) {
  std::u16string out;
  kw::FormatInto(out, ViewOf(fmt), args);  // an argument may view this string
  m_s.swap(out);
}

// Formats into a separate string and appends only the finished result, so an argument may view
// this string, and a format that throws leaves it unchanged.
void CKwStringW::AppendFormatV(const char16_t* fmt, kw::FmtArgs args) {
  std::u16string out;
  kw::FormatInto(out, ViewOf(fmt), args);
  m_s += out;
}

CKwStringW operator+(const CKwStringW& a, const CKwStringW& b) { return CKwStringW(a.m_s + b.m_s); }
CKwStringW operator+(const CKwStringW& a, const char16_t* b) {
  CKwStringW r(a);
  r += b;
  return r;
}
CKwStringW operator+(const char16_t* a, const CKwStringW& b) {
  CKwStringW r(a);
  r += b;
  return r;
}
CKwStringW operator+(const CKwStringW& a, char16_t b) {
  CKwStringW r(a);
  r += b;
  return r;
}
// Goes through the constructor with a repeat count to make a one-character string, then appends to
// it.
CKwStringW operator+(char16_t a, const CKwStringW& b) {
  CKwStringW r(a, 1);
  r += b;
  return r;
}
// Takes over the buffer of a temporary left side, so a chain such as a + b + c keeps growing one
// string and does not copy the partial result at each step.
CKwStringW operator+(CKwStringW&& a, const CKwStringW& b) {
  CKwStringW r(std::move(a));
  r += b;
  return r;
}
CKwStringW operator+(CKwStringW&& a, const char16_t* b) {
  CKwStringW r(std::move(a));
  r += b;
  return r;
}

// ---- CKwStringA -------------------------------------------------------------------------------

CKwStringA::CKwStringA(const char* text) : m_s(ViewOf(text)) {}

// The length counts bytes, not characters, and the text need not be terminated.
CKwStringA::CKwStringA(const char* text, int length) {
  if (text && length > 0) m_s.assign(text, static_cast<size_t>(length));
}

// Same copy and swap as in CKwStringW, for text that may lie inside this string.
CKwStringA& CKwStringA::operator=(const char* text) {
  std::string copy(ViewOf(text));
  m_s.swap(copy);
  return *this;
}

CKwStringA& CKwStringA::operator=(std::string_view text) {
  std::string copy(text);
  m_s.swap(copy);
  return *this;
}

char CKwStringA::GetAt(int index) const {
  return (index >= 0 && static_cast<size_t>(index) < m_s.size()) ? m_s[static_cast<size_t>(index)] : '\0';
}

CKwStringA& CKwStringA::operator+=(const CKwStringA& text) {
  m_s += text.m_s;
  return *this;
}
// Copies before appending, since the pointer may refer to this string's own buffer.
CKwStringA& CKwStringA::operator+=(const char* text) {
  const std::string_view v = ViewOf(text);
  if (!v.empty()) m_s.append(std::string(v));
  return *this;
}
CKwStringA& CKwStringA::operator+=(std::string_view text) {
  if (!text.empty()) m_s.append(std::string(text));
  return *this;
}
CKwStringA& CKwStringA::operator+=(char ch) {
  m_s.push_back(ch);
  return *this;
}
CKwStringA& CKwStringA::Append(const char* text, int length) {
  if (text && length > 0) m_s.append(std::string(text, static_cast<size_t>(length)));
  return *this;
}

int CKwStringA::Compare(std::string_view other) const { return CompareViews<char>(m_s, other); }
// Only ASCII letters are folded, so two UTF-8 texts that differ in the case of an accented letter
// compare as different.
int CKwStringA::CompareNoCase(std::string_view other) const { return CompareViewsNoCase<char>(m_s, other); }
int CKwStringA::Find(char ch, int start) const { return FindChar(m_s, ch, start); }
int CKwStringA::Find(std::string_view sub, int start) const { return FindIn(m_s, sub, start); }
int CKwStringA::ReverseFind(char ch) const {
  const size_t pos = m_s.rfind(ch);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}
CKwStringA CKwStringA::Left(int count) const { return CKwStringA(LeftOf(m_s, count)); }
CKwStringA CKwStringA::Mid(int first) const { return Mid(first, GetLength()); }
CKwStringA CKwStringA::Mid(int first, int count) const { return CKwStringA(MidOf(m_s, first, count)); }
CKwStringA CKwStringA::Right(int count) const { return CKwStringA(RightOf(m_s, count)); }
CKwStringA& CKwStringA::MakeLower() {
  for (auto& c : m_s) c = AsciiLower(c);
  return *this;
}
CKwStringA& CKwStringA::MakeUpper() {
  for (auto& c : m_s) c = AsciiUpper(c);
  return *this;
}
CKwStringA& CKwStringA::Trim() { return TrimRight().TrimLeft(); }
CKwStringA& CKwStringA::TrimLeft() {
  TrimLeftIf(m_s, IsAsciiSpace<char>);
  return *this;
}
CKwStringA& CKwStringA::TrimRight() {
  TrimRightIf(m_s, IsAsciiSpace<char>);
  return *this;
}
int CKwStringA::Replace(char oldCh, char newCh) { return ReplaceChar(m_s, oldCh, newCh); }
// Both views are copied first, as either may point into m_s, which ReplaceAll overwrites at the
// end.
int CKwStringA::Replace(std::string_view oldText, std::string_view newText) {
  const std::string o(oldText), n(newText);
  return ReplaceAll(m_s, std::string_view(o), std::string_view(n));
}

void CKwStringA::FormatV(const char* fmt, kw::FmtArgs args) {
  std::string out;
  kw::FormatInto(out, ViewOf(fmt), args);
  m_s.swap(out);
}

void CKwStringA::AppendFormatV(const char* fmt, kw::FmtArgs args) {
  std::string out;
  kw::FormatInto(out, ViewOf(fmt), args);
  m_s += out;
}

CKwStringA operator+(const CKwStringA& a, const CKwStringA& b) { return CKwStringA(a.m_s + b.m_s); }
CKwStringA operator+(const CKwStringA& a, const char* b) {
  CKwStringA r(a);
  r += b;
  return r;
}
CKwStringA operator+(const char* a, const CKwStringA& b) {
  CKwStringA r(a);
  r += b;
  return r;
}
CKwStringA operator+(const CKwStringA& a, char b) {
  CKwStringA r(a);
  r += b;
  return r;
}

// ---- CKwBSTR ----------------------------------------------------------------------------------

CKwBSTR::CKwBSTR(const char16_t* text) : m_str(text ? SysAllocString(text) : nullptr) {}
CKwBSTR::CKwBSTR(std::u16string_view text) : m_str(kw::AllocBstr(text)) {}
// Duplicates the string, so each object frees its own. Null stays null, and a failed allocation
// also leaves null, with no error reported from here.
CKwBSTR::CKwBSTR(const CKwBSTR& other) : m_str(other.Copy()) {}
CKwBSTR::~CKwBSTR() { SysFreeString(m_str); }

CKwBSTR& CKwBSTR::operator=(const CKwBSTR& other) {
  // Copy allocates before Attach frees the old string; the test for self-assignment just saves a
  // needless allocation.
  if (this != std::addressof(other)) Attach(other.Copy());
  return *this;
}

CKwBSTR& CKwBSTR::operator=(CKwBSTR&& other) noexcept {
  // Here the self test is essential: without it, moving an object into itself would free its
  // string and then set it to null.
  if (this != std::addressof(other)) {
    SysFreeString(m_str);
    m_str = other.m_str;
    other.m_str = nullptr;
  }
  return *this;
}

CKwBSTR& CKwBSTR::operator=(const char16_t* text) {
  // The new string is allocated before Attach releases the old one, so the text may point into the
  // current string. A null pointer gives a null BSTR, not an empty one.
  Attach(text ? SysAllocString(text) : nullptr);
  return *this;
}

CKwBSTR& CKwBSTR::operator=(std::u16string_view text) {
  Attach(kw::AllocBstr(text));
  return *this;
}

// For functions that return a BSTR through a pointer. The old string is freed first, because the
// callee overwrites the pointer without releasing what it held.
BSTR* CKwBSTR::put() {
  Empty();
  return &m_str;
}

// Takes ownership, so the text must be a real BSTR that nobody else frees. Attaching the string
// already held does nothing; otherwise it would be freed and then kept as a dangling pointer.
void CKwBSTR::Attach(BSTR text) {
  if (text == m_str) return;
  SysFreeString(m_str);
  m_str = text;
}

// Hands ownership to the caller, who must release the result with SysFreeString. The object is
// left null, so its destructor frees nothing.
BSTR CKwBSTR::Detach() {
  BSTR b = m_str;
  m_str = nullptr;
  return b;
}

// Copies by length and not up to the first null, so embedded nulls survive. An empty string copies
// to an empty BSTR, and only a null one gives null by design.
BSTR CKwBSTR::Copy() const { return m_str ? SysAllocStringLen(m_str, Length()) : nullptr; }

HRESULT CKwBSTR::CopyTo(BSTR* out) const {
  if (!out) return E_POINTER;
  *out = Copy();
  // A null source is a valid result and returns S_OK with a null output. Only a null copy of a
  // string that exists means that memory ran out.
  return (m_str && !*out) ? E_OUTOFMEMORY : S_OK;
}

void CKwBSTR::Empty() {
  SysFreeString(m_str);
  m_str = nullptr;
}

// Joins in a temporary and attaches last, so the text may point into the current string, and the
// old content survives when the BSTR cannot be allocated. Appending nothing returns early and
// leaves a null string null.
HRESULT CKwBSTR::Append(std::u16string_view text) {
  if (text.empty()) return S_OK;
  std::u16string joined(View());
  joined.append(text);
  BSTR b = kw::AllocBstr(joined);
  if (!b) return E_OUTOFMEMORY;
  Attach(b);
  return S_OK;
}

// Changes the characters in place, which needs no allocation and so has no way to fail.
HRESULT CKwBSTR::ToLower() {
  for (UINT i = 0, n = Length(); i < n; ++i) m_str[i] = AsciiLower(m_str[i]);
  return S_OK;
}

HRESULT CKwBSTR::ToUpper() {
  for (UINT i = 0, n = Length(); i < n; ++i) m_str[i] = AsciiUpper(m_str[i]);
  return S_OK;
}

// ---- Printing ---------------------------------------------------------------------------------

void PrintTo(const CKwStringW& s, std::ostream* os) { PrintQuotedUtf8(os, Util::Convert::WSToUtf8(s.View())); }
void PrintTo(const CKwStringA& s, std::ostream* os) { PrintQuotedUtf8(os, s.str()); }
void PrintTo(const CKwBSTR& s, std::ostream* os) {
  // Null gets its own unquoted text, so it can be told apart from an empty string, which prints as
  // "".
  if (!s.m_str) {
    *os << "(null BSTR)";
    return;
  }
  PrintQuotedUtf8(os, Util::Convert::WSToUtf8(s.View()));
}
// Writes the plain text as UTF-8, without the quotes and escapes that PrintTo adds.
std::ostream& operator<<(std::ostream& os, const CKwStringW& s) { return os << Util::Convert::WSToUtf8(s.View()); }
std::ostream& operator<<(std::ostream& os, const CKwStringA& s) { return os << s.str(); }

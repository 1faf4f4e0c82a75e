// The platform's string classes. CKwStringW holds UTF-16 text (char16_t), CKwStringA 8-bit text,
// CKwBSTR owns one BSTR. Case operations are ASCII only: the module compares keys and markup
// names, never user text, case-insensitively. Positions and lengths are UTF-16 code units, as
// int, with -1 for "not found".
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "kw/com/Bstr.h"
#include "kw/com/HResult.h"
#include "kw/com/Types.h"
#include "kw/plinth/FmtArg.h"

// Wraps std::u16string, std::string and a raw BSTR as three value types that share one way of
// handling text. The two string classes keep their whole state in one standard string, and their
// inline pointer overloads go through ViewOf, which turns null into an empty view. The Format
// templates tag each argument, by way of ToFmtArg for these classes, and pass the tagged array to
// FormatV or AppendFormatV. CKwBSTR holds an owned pointer instead, so its callers must keep track
// of who frees the text. Comparison and hashing work on the full stored length, not up to the
// first zero.
class CKwStringW;
class CKwStringA;
class CKwBSTR;

// Formatter tags for the string classes; the templates below find them and the kw ones here.
inline kw::FmtArg ToFmtArg(const CKwStringW& s);
// A reference parameter needs only the forward declaration, so this can stand before the class;
// the body comes after it, where GetString and View are known.
inline kw::FmtArg ToFmtArg(const CKwStringA& s);
inline kw::FmtArg ToFmtArg(const CKwBSTR& s);
using kw::ToFmtArg;

class CKwStringW {
 public:
  CKwStringW() = default;
  CKwStringW(const char16_t* text);  // null gives the empty text
  CKwStringW(const char16_t* text, int length);
  // Copies the characters, so the view only has to be valid during the call. Embedded zeros are
  // kept because the length comes from the view.
  CKwStringW(std::u16string_view text) : m_s(text) {}
  // A temporary string is moved in without copying its characters; a named one is copied once,
  // into the parameter.
  CKwStringW(std::u16string text) : m_s(std::move(text)) {}
  CKwStringW(char16_t ch, int repeat);
  CKwStringW(const CKwStringW&) = default;
  CKwStringW(CKwStringW&&) noexcept = default;
  CKwStringW& operator=(const CKwStringW&) = default;
  CKwStringW& operator=(CKwStringW&&) noexcept = default;
  CKwStringW& operator=(const char16_t* text);
  CKwStringW& operator=(std::u16string_view text);
  // The parameter is a separate string before m_s changes, so s = s.str() works.
  CKwStringW& operator=(std::u16string text) {
    m_s = std::move(text);
    return *this;
  }
  CKwStringW& operator=(char16_t ch);

  // Counts code units, not characters: U+1F600 is a surrogate pair and counts 2, and an embedded
  // zero counts 1.
  int GetLength() const { return static_cast<int>(m_s.size()); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  // Never null and zero-terminated. The pointer holds only until the text is changed or the object
  // destroyed, and a reader that stops at the first zero misses whatever follows an embedded one.
  const char16_t* GetString() const { return m_s.c_str(); }
  operator const char16_t*() const { return m_s.c_str(); }
  std::u16string_view View() const { return m_s; }
  const std::u16string& str() const { return m_s; }
  // Gives direct write access. No length or hash is cached beside m_s, so edits need no follow-up
  // call, but they can invalidate pointers and views taken earlier.
  std::u16string& str() { return m_s; }

  char16_t GetAt(int index) const;  // 0 outside the text
  void SetAt(int index, char16_t ch);  // ignored outside the text
  // An int index selects this member rather than subscripting the pointer from the implicit
  // conversion, so GetAt's range rule applies. The result is a copy: s[0] = ch does not compile,
  // and SetAt does the writing.
  char16_t operator[](int index) const { return GetAt(index); }

  CKwStringW& operator+=(const CKwStringW& text);
  CKwStringW& operator+=(const char16_t* text);
  CKwStringW& operator+=(std::u16string_view text);
  // Without this overload a std::u16string would convert equally well to CKwStringW and to a view,
  // making the call ambiguous.
  CKwStringW& operator+=(const std::u16string& text) { return *this += std::u16string_view(text); }
  CKwStringW& operator+=(char16_t ch);
  CKwStringW& Append(const char16_t* text, int length);
  CKwStringW& Append(std::u16string_view text) { return *this += text; }
  CKwStringW& AppendChar(char16_t ch) { return *this += ch; }

  // <0, 0, >0 like wcscmp; CompareNoCase folds ASCII letters only.
  int Compare(std::u16string_view other) const;
  int CompareNoCase(std::u16string_view other) const;
  // A null other compares as the empty text.
  int Compare(const char16_t* other) const { return Compare(ViewOf(other)); }
  int CompareNoCase(const char16_t* other) const { return CompareNoCase(ViewOf(other)); }

  int Find(char16_t ch, int start = 0) const;
  int Find(const char16_t* sub, int start = 0) const;
  int Find(std::u16string_view sub, int start = 0) const;
  int ReverseFind(char16_t ch) const;
  int FindOneOf(const char16_t* chars) const;

  // Counts are clamped to the text.
  CKwStringW Left(int count) const;
  CKwStringW Mid(int first) const;
  CKwStringW Mid(int first, int count) const;
  CKwStringW Right(int count) const;

  CKwStringW& MakeLower();
  CKwStringW& MakeUpper();
  CKwStringW& MakeReverse();
  // Without arguments: ASCII white space (space, tab, CR, LF, VT, FF).
  CKwStringW& Trim();
  CKwStringW& TrimLeft();
  CKwStringW& TrimRight();
  CKwStringW& Trim(char16_t ch);
  CKwStringW& TrimLeft(char16_t ch);
  CKwStringW& TrimRight(char16_t ch);
  CKwStringW& Trim(const char16_t* chars);
  CKwStringW& TrimLeft(const char16_t* chars);
  CKwStringW& TrimRight(const char16_t* chars);

  // Replace every occurrence, left to right, not rescanning replaced text; returns the count.
  // An empty pattern replaces nothing.
  int Replace(char16_t oldCh, char16_t newCh);
  int Replace(std::u16string_view oldText, std::u16string_view newText);
  // A null newText becomes an empty replacement, so matches are removed; a null oldText becomes
  // the empty pattern.
  int Replace(const char16_t* oldText, const char16_t* newText) { return Replace(ViewOf(oldText), ViewOf(newText)); }
  int Remove(char16_t ch);  // returns the count removed
  int Insert(int index, char16_t ch);  // returns the new length
  int Insert(int index, std::u16string_view text);
  int Insert(int index, const char16_t* text) { return Insert(index, ViewOf(text)); }
  int Delete(int index, int count = 1);  // returns the new length
  void Truncate(int length);

  // Windows wide printf semantics through the typed formatter (%s wide, %S narrow, %lu 32-bit).
  template <class... A>
  void Format(const char16_t* fmt, const A&... args) {
    // FmtArgs is built from this array's address and count, so the array is a named local that
    // lives until FormatV returns.
    const auto tagged = kw::TagArgs(args...);
    FormatV(fmt, kw::FmtArgs(tagged.data(), tagged.size()));
  }
  template <class... A>
  void AppendFormat(const char16_t* fmt, const A&... args) {
    const auto tagged = kw::TagArgs(args...);
    AppendFormatV(fmt, kw::FmtArgs(tagged.data(), tagged.size()));
  }
  void FormatV(const char16_t* fmt, kw::FmtArgs args);
  void AppendFormatV(const char16_t* fmt, kw::FmtArgs args);

  // The object keeps no pointer to the new BSTR, so the caller has to free it or give it to an
  // owner such as CKwBSTR::Attach.
  BSTR AllocSysString() const { return kw::AllocBstr(m_s); }

  friend bool operator==(const CKwStringW& a, const CKwStringW& b) { return a.m_s == b.m_s; }
  // A null b equals the empty text. The view of b ends at its first zero, so a four-unit text
  // "ab", zero, "c" is not equal to u"ab".
  friend bool operator==(const CKwStringW& a, const char16_t* b) { return a.View() == ViewOf(b); }
  // Orders by code unit value with no case folding or locale: "Z" (0x5A) sorts before "a" (0x61).
  // The three operators below derive from this order.
  friend bool operator<(const CKwStringW& a, const CKwStringW& b) { return a.m_s < b.m_s; }
  friend bool operator>(const CKwStringW& a, const CKwStringW& b) { return b.m_s < a.m_s; }
  friend bool operator<=(const CKwStringW& a, const CKwStringW& b) { return !(b.m_s < a.m_s); }
  friend bool operator>=(const CKwStringW& a, const CKwStringW& b) { return !(a.m_s < b.m_s); }

  friend CKwStringW operator+(const CKwStringW& a, const CKwStringW& b);
  friend CKwStringW operator+(const CKwStringW& a, const char16_t* b);
  friend CKwStringW operator+(const char16_t* a, const CKwStringW& b);
  friend CKwStringW operator+(const CKwStringW& a, char16_t b);
  friend CKwStringW operator+(char16_t a, const CKwStringW& b);
  // Binds when the left operand is a temporary, such as the inner sum in a + b + c, whose text may
  // be taken over.
  friend CKwStringW operator+(CKwStringW&& a, const CKwStringW& b);
  friend CKwStringW operator+(CKwStringW&& a, const char16_t* b);

  // The one place where null becomes empty for the inline overloads. A non-null text is measured
  // up to its first zero, and the view borrows the caller's memory.
  static std::u16string_view ViewOf(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

 private:
  std::u16string m_s;
};

// Lengths and positions here count bytes, and the object records no encoding, so a multibyte
// character counts once per byte.
class CKwStringA {
 public:
  CKwStringA() = default;
  CKwStringA(const char* text);  // null gives the empty text
  CKwStringA(const char* text, int length);
  CKwStringA(std::string_view text) : m_s(text) {}
  CKwStringA(std::string text) : m_s(std::move(text)) {}
  CKwStringA(const CKwStringA&) = default;
  CKwStringA(CKwStringA&&) noexcept = default;
  CKwStringA& operator=(const CKwStringA&) = default;
  CKwStringA& operator=(CKwStringA&&) noexcept = default;
  CKwStringA& operator=(const char* text);
  CKwStringA& operator=(std::string_view text);
  CKwStringA& operator=(std::string text) {
    m_s = std::move(text);
    return *this;
  }

  int GetLength() const { return static_cast<int>(m_s.size()); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  const char* GetString() const { return m_s.c_str(); }
  // Lends the internal pointer, which is valid only until the text changes or the object goes
  // away.
  operator const char*() const { return m_s.c_str(); }
  std::string_view View() const { return m_s; }
  const std::string& str() const { return m_s; }
  std::string& str() { return m_s; }
  char GetAt(int index) const;
  char operator[](int index) const { return GetAt(index); }

  CKwStringA& operator+=(const CKwStringA& text);
  CKwStringA& operator+=(const char* text);
  CKwStringA& operator+=(std::string_view text);
  // Names the view overload explicitly, since a std::string would otherwise fit both it and the
  // CKwStringA one.
  CKwStringA& operator+=(const std::string& text) { return *this += std::string_view(text); }
  CKwStringA& operator+=(char ch);
  CKwStringA& Append(const char* text, int length);

  int Compare(std::string_view other) const;
  int CompareNoCase(std::string_view other) const;
  int Compare(const char* other) const { return Compare(ViewOf(other)); }
  int CompareNoCase(const char* other) const { return CompareNoCase(ViewOf(other)); }
  int Find(char ch, int start = 0) const;
  int Find(std::string_view sub, int start = 0) const;
  // A null sub is searched for as the empty text.
  int Find(const char* sub, int start = 0) const { return Find(ViewOf(sub), start); }
  int ReverseFind(char ch) const;
  CKwStringA Left(int count) const;
  CKwStringA Mid(int first) const;
  CKwStringA Mid(int first, int count) const;
  CKwStringA Right(int count) const;
  CKwStringA& MakeLower();
  CKwStringA& MakeUpper();
  CKwStringA& Trim();
  CKwStringA& TrimLeft();
  CKwStringA& TrimRight();
  int Replace(char oldCh, char newCh);
  int Replace(std::string_view oldText, std::string_view newText);
  int Replace(const char* oldText, const char* newText) { return Replace(ViewOf(oldText), ViewOf(newText)); }

  // Narrow printf semantics: %s narrow text, %S wide text.
  template <class... A>
  void Format(const char* fmt, const A&... args) {
    // The array must outlive the FormatV call that reads it, as in the wide class.
    const auto tagged = kw::TagArgs(args...);
    FormatV(fmt, kw::FmtArgs(tagged.data(), tagged.size()));
  }
  template <class... A>
  void AppendFormat(const char* fmt, const A&... args) {
    const auto tagged = kw::TagArgs(args...);
    AppendFormatV(fmt, kw::FmtArgs(tagged.data(), tagged.size()));
  }

  friend bool operator==(const CKwStringA& a, const CKwStringA& b) { return a.m_s == b.m_s; }
  friend bool operator==(const CKwStringA& a, const char* b) { return a.View() == ViewOf(b); }
  // std::string compares bytes as unsigned, so 0x80 and above sort after all ASCII.
  friend bool operator<(const CKwStringA& a, const CKwStringA& b) { return a.m_s < b.m_s; }
  friend CKwStringA operator+(const CKwStringA& a, const CKwStringA& b);
  friend CKwStringA operator+(const CKwStringA& a, const char* b);
  friend CKwStringA operator+(const char* a, const CKwStringA& b);
  friend CKwStringA operator+(const CKwStringA& a, char b);

  void FormatV(const char* fmt, kw::FmtArgs args);
  void AppendFormatV(const char* fmt, kw::FmtArgs args);

  static std::string_view ViewOf(const char* text) { return text ? std::string_view(text) : std::string_view(); }

 private:
  std::string m_s;
};

// Owns one BSTR. A null BSTR is the empty text. For out-arguments pass &bs or bs.put(): both
// free the current text first, so a reused CKwBSTR never leaks.
class CKwBSTR {
 public:
  CKwBSTR() = default;
  CKwBSTR(const char16_t* text);
  CKwBSTR(std::u16string_view text);
  // Passes the view, not the pointer, so text after an embedded zero is not cut off.
  CKwBSTR(const CKwStringW& text) : CKwBSTR(text.View()) {}
  CKwBSTR(const CKwBSTR& other);
  // Clearing the source leaves one owner; otherwise both destructors would hold the same BSTR.
  CKwBSTR(CKwBSTR&& other) noexcept : m_str(other.m_str) { other.m_str = nullptr; }
  ~CKwBSTR();
  CKwBSTR& operator=(const CKwBSTR& other);
  CKwBSTR& operator=(CKwBSTR&& other) noexcept;
  CKwBSTR& operator=(const char16_t* text);
  CKwBSTR& operator=(std::u16string_view text);

  // Lends the pointer while this object still owns it. The receiver must not free it or Attach it
  // to a second CKwBSTR.
  operator BSTR() const { return m_str; }
  // Taking the address discards the current text, so this suits pure out-arguments, not in-out
  // ones. Use std::addressof to get a CKwBSTR pointer.
  BSTR* operator&() { return put(); }
  BSTR* put();
  void Attach(BSTR text);  // takes ownership; frees the current text
  BSTR Detach();
  BSTR Copy() const;  // a new BSTR the caller owns (null stays null)
  HRESULT CopyTo(BSTR* out) const;
  void Empty();
  bool IsEmpty() const { return Length() == 0; }
  // SysStringLen reads the stored length prefix, so embedded zeros count, and it returns 0 for
  // null.
  UINT Length() const { return SysStringLen(m_str); }
  // Bytes without the terminator: a text of 3 code units gives 6.
  UINT ByteLength() const { return SysStringByteLen(m_str); }
  std::u16string_view View() const { return kw::BstrView(m_str); }
  // Writing here directly bypasses the freeing that Attach and put do, so a text still held would
  // leak.
  BSTR m_str = nullptr;  // public as callers of this kind of wrapper expect

  HRESULT Append(std::u16string_view text);
  HRESULT ToLower();  // ASCII letters
  HRESULT ToUpper();

  // Compares contents, not pointers, so a null BSTR equals an allocated empty one.
  friend bool operator==(const CKwBSTR& a, const CKwBSTR& b) { return a.View() == b.View(); }
  friend bool operator==(const CKwBSTR& a, const char16_t* b) { return a.View() == CKwStringW::ViewOf(b); }
};

// Passes the length along with the pointer, so the formatter is told the full size even when the
// text contains a zero.
inline kw::FmtArg ToFmtArg(const CKwStringW& s) { return kw::FmtArg::Wide(s.GetString(), s.View().size()); }
inline kw::FmtArg ToFmtArg(const CKwStringA& s) { return kw::FmtArg::Narrow(s.GetString(), s.View().size()); }
// A null BSTR is the empty text, not "(null)".
inline kw::FmtArg ToFmtArg(const CKwBSTR& s) { return kw::FmtArg::Wide(s.m_str ? s.m_str : u"", s.Length()); }

// Readable test output (UTF-8, quoted).
void PrintTo(const CKwStringW& s, std::ostream* os);
void PrintTo(const CKwStringA& s, std::ostream* os);
void PrintTo(const CKwBSTR& s, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const CKwStringW& s);
std::ostream& operator<<(std::ostream& os, const CKwStringA& s);

template <>
struct std::hash<CKwStringW> {
  // Hashes the same full text that operator== compares, so equal keys land together. Case counts:
  // "Key" and "key" are different keys.
  size_t operator()(const CKwStringW& s) const noexcept { return std::hash<std::u16string_view>()(s.View()); }
};
template <>
struct std::hash<CKwStringA> {
  // Covers every byte, in step with operator== on two CKwStringA values.
  size_t operator()(const CKwStringA& s) const noexcept { return std::hash<std::string_view>()(s.View()); }
};

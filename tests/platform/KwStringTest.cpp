/*
 * Checks the wide, narrow and BSTR-owning string classes through their public calls. Each test
 * builds its own strings and needs no fixture or shared state, apart from the last one, which
 * compares the count of live BSTRs before and after its work. The expected values fix what happens
 * at the edges: null pointers, positions outside the text, empty patterns and arguments that point
 * into the string being changed.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <unordered_set>

#include "kw/plinth/KwString.h"

namespace {

// Null gives an empty string, even with a length of 3 beside it. A pointer with a count takes just
// that many characters, with no terminator needed after them.
TEST(KwStringW, ConstructsFromEveryTextForm) {
  const char16_t raw[] = u"abcdef";
  EXPECT_EQ(CKwStringW(), u"");
  EXPECT_EQ(CKwStringW(static_cast<const char16_t*>(nullptr)), u"");
  EXPECT_EQ(CKwStringW(raw, 3), u"abc");
  EXPECT_EQ(CKwStringW(nullptr, 3), u"");
  EXPECT_EQ(CKwStringW(std::u16string_view(raw + 2, 2)), u"cd");
  EXPECT_EQ(CKwStringW(u'x', 3), u"xxx");
  const CKwStringW s(u"abc");
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_FALSE(s.IsEmpty());
  EXPECT_EQ(std::u16string_view(s.GetString()), u"abc");
  const char16_t* p = s;
  EXPECT_EQ(p[2], u'c');
}

TEST(KwStringW, ComparesExactlyAndAsciiNoCase) {
  const CKwStringW a(u"Abc");
  EXPECT_TRUE(a == u"Abc");
  EXPECT_TRUE(u"Abc" == a);
  EXPECT_TRUE(a != u"abc");
  EXPECT_TRUE(a == CKwStringW(u"Abc"));
  EXPECT_TRUE(a == std::u16string(u"Abc"));
  EXPECT_LT(a.Compare(u"Abd"), 0);
  EXPECT_GT(a.Compare(u"Ab"), 0);
  // Null is accepted and sorts before the text.
  EXPECT_EQ(a.Compare(static_cast<const char16_t*>(nullptr)), 1);
  EXPECT_EQ(a.CompareNoCase(u"aBC"), 0);
  EXPECT_NE(CKwStringW(u"\u00C4").CompareNoCase(u"\u00E4"), 0);  // ASCII only
  EXPECT_TRUE(CKwStringW(u"a") < CKwStringW(u"b"));
}

TEST(KwStringW, FindsAndCuts) {
  const CKwStringW s(u"a/b/c");
  // A start below 0 counts as 0 and one past the end finds nothing. An empty pattern is found at
  // the start. FindOneOf returns the first place in the text that holds any of the characters, so
  // b at 2 wins although c is listed first.
  struct {
    int got, want;
  } finds[] = {
      {s.Find(u'/'), 1},        {s.Find(u'/', 2), 3},     {s.Find(u"b/"), 2},      {s.Find(u"x"), -1},
      {s.Find(u'/', 99), -1},   {s.Find(u'/', -3), 1},    {s.Find(u""), 0},        {s.ReverseFind(u'/'), 3},
      {s.ReverseFind(u'x'), -1}, {s.FindOneOf(u"cb"), 2}, {s.Find(u"c", 5), -1},
  };
  for (const auto& f : finds) EXPECT_EQ(f.got, f.want);
  // Counts are limited to the text: below zero gives nothing, too many gives all of it.
  EXPECT_EQ(s.Left(3), u"a/b");
  EXPECT_EQ(s.Left(-1), u"");
  EXPECT_EQ(s.Left(99), u"a/b/c");
  EXPECT_EQ(s.Mid(2), u"b/c");
  EXPECT_EQ(s.Mid(2, 1), u"b");
  EXPECT_EQ(s.Mid(-1), u"a/b/c");  // a "not found" position taken as the start
  EXPECT_EQ(s.Mid(9), u"");
  EXPECT_EQ(s.Right(2), u"/c");
  EXPECT_EQ(s.Right(99), u"a/b/c");
  // Reading past the end gives a zero character.
  EXPECT_EQ(s.GetAt(9), u'\0');
}

TEST(KwStringW, EditsInPlace) {
  CKwStringW s(u"  Hello World \t\r\n");
  // Trim changes the string itself and also returns it, so the result can be compared directly.
  EXPECT_EQ(s.Trim(), u"Hello World");
  EXPECT_EQ(CKwStringW(u"xxaxx").TrimLeft(u'x'), u"axx");
  EXPECT_EQ(CKwStringW(u"xxaxx").TrimRight(u'x'), u"xxa");
  EXPECT_EQ(CKwStringW(u"-+a+-").Trim(u"+-"), u"a");
  EXPECT_EQ(CKwStringW(u"Mixed\u00C4").MakeLower(), u"mixed\u00C4");
  EXPECT_EQ(CKwStringW(u"Mixed").MakeUpper(), u"MIXED");
  CKwStringW r(u"aaa");
  EXPECT_EQ(r.Replace(u"a", u"aa"), 3);  // replaced text is not rescanned
  EXPECT_EQ(r, u"aaaaaa");
  // An empty pattern matches nothing; the result is the number of replacements.
  EXPECT_EQ(r.Replace(u"", u"x"), 0);
  EXPECT_EQ(r.Replace(u'a', u'b'), 6);
  CKwStringW self(u"ab");
  self.Replace(self.GetString(), u"[ab]");  // the pattern views the string itself
  EXPECT_EQ(self, u"[ab]");
  // The appended text is the string's own buffer, so it must survive any growth of that buffer.
  self += self.GetString();
  EXPECT_EQ(self, u"[ab][ab]");
  CKwStringW d(u"abcdef");
  // Delete and Insert return the new length: 6 - 2 = 4. A delete past the end changes nothing, and
  // an insert past the end appends.
  EXPECT_EQ(d.Delete(1, 2), 4);
  EXPECT_EQ(d, u"adef");
  EXPECT_EQ(d.Delete(10, 2), 4);
  EXPECT_EQ(d.Insert(1, u"XY"), 6);
  EXPECT_EQ(d.Insert(99, u'!'), 7);
  EXPECT_EQ(d, u"aXYdef!");
  // Remove returns how many characters it took out, not the length.
  EXPECT_EQ(d.Remove(u'X'), 1);
  d.Truncate(2);
  EXPECT_EQ(d, u"aY");
  d.Empty();
  EXPECT_TRUE(d.IsEmpty());
}

TEST(KwStringW, ConcatenatesAndHashes) {
  const CKwStringW a(u"a");
  EXPECT_EQ(a + u"b" + a + u'c', u"abac");
  EXPECT_EQ(u"x" + a, u"xa");
  EXPECT_EQ(u'x' + a, u"xa");
  // Map order comes from the operator <, and the set below also needs a hash that agrees with
  // equality.
  std::map<CKwStringW, int> ordered{{u"b", 2}, {u"a", 1}};
  EXPECT_EQ(ordered.begin()->second, 1);
  std::unordered_set<CKwStringW> set{u"k"};
  EXPECT_EQ(set.count(CKwStringW(u"k")), 1u);
}

TEST(KwStringW, FormatsThroughTheTypedFormatter) {
  CKwStringW s;
  // The string object is passed directly for %s, without a cast to a pointer.
  s.Format(u"%s=%lu", CKwStringW(u"n"), DWORD{7});
  EXPECT_EQ(s, u"n=7");
  s.AppendFormat(u" %d%%", 50);
  EXPECT_EQ(s, u"n=7 50%");
}

TEST(KwStringW, PrintsReadablyInTests) {
  std::ostringstream os;
  PrintTo(CKwStringW(u"a\"\u4E2D"), &os);
  // Wide text is printed as UTF-8 with quotes escaped: U+4E2D becomes the three bytes E4 B8 AD.
  EXPECT_EQ(os.str(), "\"a\\\"\xE4\xB8\xAD\"");
  EXPECT_EQ(testing::PrintToString(CKwStringA("x")), "\"x\"");
}

TEST(KwStringA, CoversTheNarrowOperations) {
  CKwStringA s("  Key=Value ");
  s.Trim();
  EXPECT_EQ(s, "Key=Value");
  EXPECT_EQ(s.Find('='), 3);
  EXPECT_EQ(s.Left(3), "Key");
  EXPECT_EQ(s.Mid(4), "Value");
  EXPECT_EQ(s.Right(2), "ue");
  EXPECT_EQ(s.CompareNoCase("KEY=value"), 0);
  // Works on a copy, since MakeUpper changes its object and the next checks need the mixed case.
  EXPECT_EQ(CKwStringA(s).MakeUpper(), "KEY=VALUE");
  EXPECT_EQ(s.Replace("e", "E"), 2);
  EXPECT_EQ(s + "!" , "KEy=ValuE!");
  CKwStringA f;
  f.Format("%s:%lu", "a", DWORD{1});
  EXPECT_EQ(f, "a:1");
  EXPECT_EQ(CKwStringA(nullptr), "");
  EXPECT_EQ(CKwStringA("abc", 2), "ab");
}

TEST(KwBSTR, OwnsOneBstr) {
  // Taken before the inner block and compared after it, when all the holders in the block have
  // been destroyed. A BSTR left over or freed twice would shift the count.
  const long live = kw::LiveBstrCount();
  {
    CKwBSTR a(u"Text");
    EXPECT_EQ(a.Length(), 4u);
    // Four characters of two bytes each.
    EXPECT_EQ(a.ByteLength(), 8u);
    CKwBSTR b = a;  // a copy has its own BSTR
    EXPECT_NE(static_cast<BSTR>(a), static_cast<BSTR>(b));
    EXPECT_TRUE(a == b);
    b.ToLower();
    EXPECT_EQ(b, u"text");
    EXPECT_EQ(a, u"Text");

    CKwBSTR out;
    *(&out) = SysAllocString(u"first");
    *out.put() = SysAllocString(u"second");  // put() frees the previous text
    EXPECT_EQ(out, u"second");

    // Detach passes ownership to the raw pointer and leaves the holder null; Attach takes it back.
    // Between the two, nothing else would free the text.
    BSTR raw = out.Detach();
    EXPECT_EQ(static_cast<BSTR>(out), nullptr);
    out.Attach(raw);
    BSTR copy = nullptr;
    // The caller gets a BSTR of its own and must free it.
    EXPECT_EQ(out.CopyTo(&copy), S_OK);
    EXPECT_EQ(kw::BstrView(copy), u"second");
    SysFreeString(copy);
    EXPECT_EQ(out.CopyTo(nullptr), E_POINTER);
    EXPECT_EQ(out.Append(u"!"), S_OK);
    EXPECT_EQ(out, u"second!");

    CKwBSTR empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(empty.Copy(), nullptr);
    CKwBSTR moved(std::move(a));
    EXPECT_EQ(moved, u"Text");
    CKwBSTR& alias = moved;
    moved = alias;  // self-assignment keeps the text
    EXPECT_EQ(moved, u"Text");
  }
  EXPECT_EQ(kw::LiveBstrCount(), live);
}

}  // namespace

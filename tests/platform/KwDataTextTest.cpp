/*
 * Pins down the text form of records and lists in both directions: the exact string each dump must
 * produce, the values a parse must give back, and the exact error for text that is refused. Most
 * tests build a value in memory or start from a literal, pass it through the dump and parse
 * functions, and compare the result with a table row. The dump is treated as canonical, so parsing
 * it and dumping again must give the same string. A number's kind is partly carried by its key,
 * which is why keys in the tables matter as much as values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"

#include "support/NoLeakTest.h"
#include "support/OutsideTestData.h"

namespace {

using kw::ComPtr;

// Adds nothing to its base. The tests only need some object that is neither a record nor a list,
// which a dump shows as <object>.
class Thing : public kw::HostObject<IUnknown> {};

class KwDataTextTest : public testsupport::NoLeakTest {};

TEST_F(KwDataTextTest, DumpWritesFieldsInOrderOnOneLine) {
  // One field for each form the dump can take, in an order the expected string repeats. The
  // temporary returned by MakeObject lives until the end of this full expression, so the raw
  // pointer is still good while the record is being built.
  auto rec = kw::MakeRecord({
      {u"dwGroupUin", DWORD(5)},
      {u"strText", u"x"},
      {u"bufXml", kw::Bytes("<m/>")},
      {u"arItems", kw::MakeList({DWORD(1), u"a", kw::MakeRecord({{u"k", DWORD(1)}})})},
      {u"pObj", kw::Object{kw::MakeObject<Thing>().get()}},
      {u"guidX", "{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}"_guid},
      {u"dataEmpty", kw::MakeRecord({})},
      {u"arEmpty", kw::MakeList({})},
      {u"bufEmpty", kw::Bytes()},
      {u"wCsCmdNo:", WORD(2)},
      {u"", u"empty key"},
  });
  // Bytes print as lower-case hex pairs, so "<m/>" becomes 3c6d2f3e, while GUID digits print in
  // upper case. The last two keys are quoted because one holds a colon, which would otherwise end
  // the key, and the other is empty.
  EXPECT_EQ(kw::DumpKwData(rec.get()),
            "{dwGroupUin:5, strText:\"x\", bufXml:<3c6d2f3e>, arItems:[1, \"a\", {k:1}], pObj:<object>, "
            "guidX:{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}, dataEmpty:{}, arEmpty:[], bufEmpty:<>, "
            "\"wCsCmdNo:\":2, \"\":\"empty key\"}");
  EXPECT_EQ(kw::DumpKwData(nullptr), "<null record>");
  EXPECT_EQ(kw::DumpKwArray(nullptr), "<null list>");
}

// A bare number is allowed only if the parser would pick the same kind from the key and the size
// of the number. Otherwise the kind is spelled out, as in WORD(3).
TEST_F(KwDataTextTest, NumbersAreBareExactlyWhenTheKeyGivesBackTheirKind) {
  struct Row {
    const char16_t* key;
    kw::KwValue value;
    const char* text;
  };
  // Without a prefix, a bare number from 0 to 4294967295 reads as a DWORD, a negative one as an
  // int if it fits, and anything wider as an INT64. So under "fileSize" 5000000000 stays bare, but
  // INT64(5) needs its wrapper, since a bare 5 would come back as a DWORD. Bool(5) shows that a
  // BOOL keeps its raw number. The lowest INT64 is written as a subtraction because
  // 9223372036854775808 does not fit a signed 64-bit literal.
  const Row rows[] = {
      {u"bShow", true, "1"},
      {u"bShow", kw::KwValue::Bool(5), "5"},
      {u"show", true, "BOOL(1)"},
      {u"cAdminMaxNum", BYTE(7), "7"},
      {u"wType", WORD(65535), "65535"},
      {u"dwGroupUin", DWORD(4294967295u), "4294967295"},
      {u"nPage", -3, "-3"},
      {u"nPage", 3, "3"},
      {u"groupuin", DWORD(5), "5"},           // no prefix: a DWORD
      {u"sortid", WORD(3), "WORD(3)"},
      {u"nIndex", DWORD(3), "DWORD(3)"},      // the prefix says int
      {u"dwValue", 3, "INT(3)"},
      {u"offset", -1, "-1"},                  // no prefix, negative: an int
      {u"offset", 1, "INT(1)"},
      {u"fileSize", INT64(5), "INT64(5)"},
      {u"fileSize", INT64(5000000000), "5000000000"},
      {u"fileSize", INT64(-5000000000), "-5000000000"},
      {u"nRawTime", INT64(-9223372036854775807 - 1), "INT64(-9223372036854775808)"},
      {u"CS_GROUP_cGroupType", BYTE(1), "1"},  // the part after the last "_"
      {u"GM_wType", WORD(1), "1"},
      {u"@dwMaxValidTime", DWORD(86400), "86400"},
      {u"bsType", DWORD(1), "1"},              // "b" then a lower-case letter is no prefix
      {u"b", true, "BOOL(1)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // The key is passed along with the value because the same value prints differently under
    // different keys: true is "1" under bShow but "BOOL(1)" under show.
    EXPECT_EQ(kw::DumpKwValue(row.value, row.key), row.text);
    // And the text reads back as the same kind and value.
    auto rec = kw::MakeRecord({{row.key, row.value}});
    const std::string dumped = kw::DumpKwData(rec.get());
    auto parsed = kw::ParseKwData(dumped);
    ASSERT_TRUE(parsed) << dumped << ": " << parsed.error;
    kw::KwValue back;
    ASSERT_EQ(kw::ReadKwField(parsed.value.get(), row.key, &back), S_OK);
    EXPECT_EQ(back, row.value);
  }
}

TEST_F(KwDataTextTest, TextIsEscapedAndWrittenAsUtf8) {
  struct Row {
    std::u16string text;
    const char* dumped;
  };
  const Row rows[] = {
      {u"plain", "\"plain\""},
      {u"say \"hi\"", "\"say \\\"hi\\\"\""},
      {u"a\\b", "\"a\\\\b\""},
      {u"line\nnext\ttab", "\"line\\nnext\\ttab\""},
      {std::u16string(u"nul\0cr\r", 7), "\"nul\\x00cr\\x0d\""},
      {u"\x7f\x85", "\"\\x7f\\x85\""},
      {u"\u00e9\u4e2d", "\"\xc3\xa9\xe4\xb8\xad\""},
      {u"\U0001F600", "\"\xf0\x9f\x98\x80\""},
      {std::u16string(1, char16_t(0xD83D)) + u"x", "\"\\ud83dx\""},  // a lone surrogate
      {std::u16string(1, char16_t(0xDE00)), "\"\\ude00\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dumped);
    auto rec = kw::MakeRecord({{u"strText", row.text}});
    EXPECT_EQ(kw::DumpKwData(rec.get()), std::string("{strText:") + row.dumped + "}");
    auto parsed = kw::ParseKwData(kw::DumpKwData(rec.get()));
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_EQ(Util::Data::GetKwDataStr(parsed.value.get(), u"strText"), row.text);
  }
}

TEST_F(KwDataTextTest, ARecordInsideItselfPrintsACycle) {
  auto rec = kw::MakeRecord({{u"dwA", DWORD(1)}});
  auto list = kw::MakeList({DWORD(2)});
  ASSERT_EQ(rec->SetData(u"dataSelf", rec.get()), S_OK);
  ASSERT_EQ(list->AppendData(rec.get()), S_OK);
  ASSERT_EQ(rec->SetArray(u"arBack", list.get()), S_OK);
  // Records and lists both count as open while their contents are being printed. Starting at the
  // record, the list is entered once and its way back to the record is cut; starting at the list,
  // the record's arBack is cut instead. These checks are EXPECTs so that a mismatch still reaches
  // the Clear at the end.
  EXPECT_EQ(kw::DumpKwData(rec.get()), "{dwA:1, dataSelf:<cycle>, arBack:[2, <cycle>]}");
  EXPECT_EQ(kw::DumpKwArray(list.get()), "[2, {dwA:1, dataSelf:<cycle>, arBack:<cycle>}]");
  // The same record twice side by side is no cycle.
  auto twice = kw::MakeRecord({{u"dataA", list}, {u"dataB", list}});
  EXPECT_EQ(kw::DumpKwData(twice.get()), "{dataA:[2, {dwA:1, dataSelf:<cycle>, arBack:<cycle>}], "
                                         "dataB:[2, {dwA:1, dataSelf:<cycle>, arBack:<cycle>}]}");
  ASSERT_EQ(rec->Clear(), S_OK);  // the references were circular
}

TEST_F(KwDataTextTest, NestingPastTheCapPrintsAnEllipsis) {
  auto innermost = kw::MakeRecord({{u"dwDeep", DWORD(1)}});
  ComPtr<IKwData> outer = innermost;
  // Starting at 1 gives 63 wrappers around the innermost record, 64 levels in all when the cap is
  // 64.
  for (int i = 1; i < kw::kMaxKwTextDepth; ++i) outer = kw::MakeRecord({{u"d", outer}});
  // 64 levels print in full and read back.
  const std::string full = kw::DumpKwData(outer.get());
  EXPECT_NE(full.find("{dwDeep:1}"), std::string::npos);
  EXPECT_TRUE(kw::ParseKwData(full)) << kw::ParseKwData(full).error;
  // One more level: the innermost prints as {...}, and 65 levels do not parse.
  auto deeper = kw::MakeRecord({{u"d", outer}});
  const std::string cut = kw::DumpKwData(deeper.get());
  EXPECT_EQ(cut.find("dwDeep"), std::string::npos);
  EXPECT_NE(cut.find("{d:{...}}"), std::string::npos);
  std::string tooDeep;
  // The loop counts from 0 through the cap, so 65 records are opened around the final {}. The text
  // is built by hand because a dump would have cut the nesting short.
  for (int i = 0; i <= kw::kMaxKwTextDepth; ++i) tooDeep += "{d:";
  tooDeep += "{}";
  for (int i = 0; i <= kw::kMaxKwTextDepth; ++i) tooDeep += "}";
  auto parsed = kw::ParseKwData(tooDeep);
  EXPECT_FALSE(parsed);
  EXPECT_NE(parsed.error.find("nesting deeper than 64"), std::string::npos) << parsed.error;
}

TEST_F(KwDataTextTest, ParseReadsEveryKindAndDumpsCanonically) {
  struct Row {
    const char* text;
    const char* canonical;
  };
  // The left text uses spellings the parser accepts but the dump never writes: spare blanks, true
  // and false, hex numbers, upper-case hex bytes, lower-case GUIDs and needless wrappers. DWORD( 7
  // ) under z loses its wrapper since a bare 7 already means a DWORD there, while WORD(3) under w
  // keeps it. In the strA row the expected literal is split before the A, because a C++ hex escape
  // would otherwise take that A as another digit.
  const Row rows[] = {
      {"{}", "{}"},
      {"  { dwGroupUin : 5 ,strText:\"x\" }  ", "{dwGroupUin:5, strText:\"x\"}"},
      {"{bShow:true, bHide:false, bRaw:7}", "{bShow:1, bHide:0, bRaw:7}"},
      {"{cByte:255, wWord:0xFFFF, dwHex:0x10, nNeg:-2147483648}",
       "{cByte:255, wWord:65535, dwHex:16, nNeg:-2147483648}"},
      {"{x:-1, y:4294967296, z:DWORD( 7 ), w:WORD(3), i:INT64(-1)}",
       "{x:-1, y:4294967296, z:7, w:WORD(3), i:INT64(-1)}"},
      {"{@dwMaxValidTime:1, CS_GROUP_cVer:1, \"wCsCmdNo:\":2}", "{@dwMaxValidTime:1, CS_GROUP_cVer:1, \"wCsCmdNo:\":2}"},
      {"{strA:\"\\u00e9\\x41\\r\\\"\\\\\"}", "{strA:\"\xc3\xa9" "A\\x0d\\\"\\\\\"}"},
      {"{strSmile:\"\\ud83d\\ude00\"}", "{strSmile:\"\xf0\x9f\x98\x80\"}"},
      {"{bufXml:<3C6d>, bufEmpty:<>}", "{bufXml:<3c6d>, bufEmpty:<>}"},
      {"{guid:{d4fb82ac-8b90-4bd7-99f9-df0a422680dc}}", "{guid:{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}}"},
      {"{dataA:{dataB:{k:1}}, ar:[1, \"a\", {k:[]}, <object>, DWORD(2)]}",
       "{dataA:{dataB:{k:1}}, ar:[1, \"a\", {k:[]}, <object>, 2]}"},
      {"{LatestTextFeed:<null record>, arList:<null list>, pObj:<null object>, p:<object>}",
       "{LatestTextFeed:<null record>, arList:<null list>, pObj:<null object>, p:<object>}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto parsed = kw::ParseKwData(row.text);
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_TRUE(parsed.error.empty());
    EXPECT_EQ(kw::DumpKwData(parsed.value.get()), row.canonical);
    // The canonical text must be a fixed point: parsing and dumping it again changes nothing.
    auto again = kw::ParseKwData(row.canonical);
    ASSERT_TRUE(again) << again.error;
    EXPECT_EQ(kw::DumpKwData(again.value.get()), row.canonical);
  }
}

TEST_F(KwDataTextTest, ParsedValuesHaveTheKindsTheTextNames) {
  auto parsed = kw::ParseKwData(
      "{CS_GROUP_cGroupType:1, groupuin:5, offset:-1, big:5000000000, flag:true, p:<object>, "
      "LatestTextFeed:<null record>}");
  ASSERT_TRUE(parsed) << parsed.error;
  ComPtr<IKwDataReadEx> typed;
  ASSERT_EQ(parsed.value->QueryInterface(typed.put()), S_OK);
  struct Row {
    const char16_t* key;
    DWORD type;
  };
  // Kinds come from three sources: the key's prefix (BYTE), the sign and size of an unprefixed
  // number (DWORD, INT, INT64), or the form of the value itself (true, <object>, <null record>). A
  // null record still reports the record type.
  for (const Row& row : {Row{u"CS_GROUP_cGroupType", KW_DATA_TYPE_BYTE}, Row{u"groupuin", KW_DATA_TYPE_DWORD}, Row{u"offset", KW_DATA_TYPE_INT},
                         Row{u"big", KW_DATA_TYPE_INT64}, Row{u"flag", KW_DATA_TYPE_BOOL}, Row{u"p", KW_DATA_TYPE_INTERFACE},
                         Row{u"LatestTextFeed", KW_DATA_TYPE_DATA}}) {
    DWORD type = 0;
    EXPECT_EQ(typed->GetValueType(row.key, &type), S_OK);
    // The key is copied character by character into a narrow string so that a failure message can
    // show it; the keys here are plain ASCII.
    EXPECT_EQ(type, row.type) << std::string(row.key, row.key + std::char_traits<char16_t>::length(row.key));
  }
  ComPtr<IUnknown> placeholder;
  EXPECT_EQ(parsed.value->GetInterface(u"p", IUnknown::iid, placeholder.put_void()), S_OK);
  EXPECT_NE(placeholder, nullptr);
}

TEST_F(KwDataTextTest, BadTextIsRefusedWithAnErrorText) {
  struct Row {
    std::string text;
    const char* error;  // the whole error text
  };
  // Offsets count bytes from zero. Twenty nines fail at 22, the last digit, because nineteen still
  // fit an unsigned 64-bit number. In <cycle> the c passes as a hex digit, so the error falls on
  // the y at 5. The malformed GUID is retried as a record with the key D4FB82AC, hence the missing
  // colon at 12. The last row needs an explicit length to keep its NUL, which is also why the
  // field is a std::string.
  const std::vector<Row> rows = {
      {"", "offset 0: expected '{'"},
      {"[1]", "offset 0: expected '{'"},
      {"{", "offset 1: expected a key"},
      {"{a}", "offset 2: expected ':'"},
      {"{a:}", "offset 3: expected a value"},
      {"{a:1,}", "offset 5: expected a key"},
      {"{a:1 b:2}", "offset 5: expected ',' or '}'"},
      {"{a:1} x", "offset 6: text after the record"},
      {"{a:1, a:2}", "offset 6: repeated key"},
      {"{a-b:1}", "offset 2: expected ':'"},
      {"{cX:256}", "offset 4: number does not fit its kind"},
      {"{dwX:-1}", "offset 5: number does not fit its kind"},
      {"{nX:2147483648}", "offset 4: number does not fit its kind"},
      {"{x:-9223372036854775809}", "offset 3: number does not fit its kind"},
      {"{x:99999999999999999999}", "offset 22: number too large"},
      {"{x:-}", "offset 4: expected digits"},
      {"{x:0x}", "offset 5: expected digits"},
      {"{x:BYTE(256)}", "offset 8: number does not fit BYTE"},
      {"{x:DWORD(-1)}", "offset 9: number does not fit DWORD"},
      {"{x:DWORD 1}", "offset 9: expected '('"},
      {"{x:DWORD(1}", "offset 10: expected ')'"},
      {"{x:FOO(1)}", "offset 3: unknown word"},
      {"{x:null}", "offset 3: unknown word"},
      {"{x:\"abc}", "offset 8: unterminated text"},
      {"{x:\"a\\q\"}", "offset 5: unknown escape"},
      {"{x:\"\\x4\"}", "offset 4: expected hex digits in escape"},
      {"{x:\"\\u12\"}", "offset 4: expected hex digits in escape"},
      {"{x:\"a\nb\"}", "offset 5: control character in text"},
      {"{x:\"\xff\"}", "offset 4: invalid UTF-8"},
      {"{x:\"\xc0\xaf\"}", "offset 4: invalid UTF-8"},          // overlong
      {"{x:\"\xed\xa0\x80\"}", "offset 4: invalid UTF-8"},      // an encoded surrogate
      {"{x:\"\xf4\x90\x80\x80\"}", "offset 4: invalid UTF-8"},  // past U+10FFFF
      {"{x:\"\xe4\xb8\"}", "offset 4: invalid UTF-8"},          // cut short
      {"{x:<abc>}", "offset 3: odd number of hex digits"},
      {"{x:<zz>}", "offset 4: expected hex digits"},
      {"{x:<3c6d}", "offset 3: unterminated '<'"},
      {"{x:<cycle>}", "offset 5: expected hex digits"},
      {"{x:{...}}", "offset 4: expected a key"},
      {"{x:[[1]]}", "offset 4: a list cannot hold a list"},
      {"{x:[-1]}", "offset 4: a list number must fit a DWORD"},
      {"{x:[true]}", "offset 4: a list cannot hold a BOOL"},
      {"{x:[INT(1)]}", "offset 4: a list number must be a DWORD"},
      {"{x:[<00>]}", "offset 4: a list cannot hold bytes"},
      {"{x:[<null record>]}", "offset 4: a list cannot hold a null value"},
      {"{x:[{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}]}", "offset 4: a list cannot hold a GUID"},
      {"{x:[\"a\\x00b\"]}", "offset 4: a list item must be a DWORD, a text without U+0000, a record or an object"},
      {"{x:[1 2]}", "offset 6: expected ',' or ']'"},
      {"{x:{D4FB82AC-8B90-4BD7-99F9-DF0A422680DX}}", "offset 12: expected ':'"},
      {std::string("{x:1\0}", 6), "offset 4: expected ',' or '}'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto parsed = kw::ParseKwData(row.text);
    EXPECT_FALSE(parsed);
    // A refusal yields no partial record, even when earlier fields were read without trouble, as
    // in {a:1, a:2}.
    EXPECT_EQ(parsed.value, nullptr);
    EXPECT_EQ(parsed.error, row.error);
  }
}

TEST_F(KwDataTextTest, ParseKwArrayReadsAListAlone) {
  auto parsed = kw::ParseKwArray(" [1, \"a\", {dwA:2}] ");
  ASSERT_TRUE(parsed) << parsed.error;
  EXPECT_EQ(kw::DumpKwArray(parsed.value.get()), "[1, \"a\", {dwA:2}]");
  EXPECT_EQ(kw::ParseKwArray("{}").error, "offset 0: expected '['");
  // Blanks after the closing bracket are skipped before the check for leftovers, so the error
  // points at the stray bracket at 4, not at the space at 3.
  EXPECT_EQ(kw::ParseKwArray("[1] ]").error, "offset 4: text after the list");
}

// The JSON suite is outside text of a neighbouring shape: every document either parses into a
// record whose dump reads back the same, or is refused with an error text.
TEST_F(KwDataTextTest, JsonSuiteDocumentsParseOrFailCleanly) {
  TESSEL_OUTSIDE_SET_OR_SKIP(dir, "json/test_parsing");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string text = testdata::ReadFixture(entry.path());
    ++files;
    auto parsed = kw::ParseKwData(text);
    if (!parsed) {
      // With a start position of 0, rfind can match only at the very beginning, so this is a
      // prefix test. The rest of the message is left open because the documents vary.
      EXPECT_EQ(parsed.error.rfind("offset ", 0), 0u) << entry.path() << ": " << parsed.error;
      continue;
    }
    const std::string dumped = kw::DumpKwData(parsed.value.get());
    auto again = kw::ParseKwData(dumped);
    ASSERT_TRUE(again) << entry.path() << ": " << again.error;
    // Compares dump with dump, not with the document, whose spacing and number spelling need not
    // be canonical.
    EXPECT_EQ(kw::DumpKwData(again.value.get()), dumped) << entry.path();
  }
  // Keeps the test from passing without having checked anything when the directory is empty or
  // holds only part of the set.
  EXPECT_GT(files, 300);
}

}  // namespace

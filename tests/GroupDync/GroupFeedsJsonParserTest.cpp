// The feeds reply into a GroupFeedsParseResult: the document rules, the reading rules, every record
// type with its fields in order, the frames that are dropped, and outside JSON of every shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <json/reader.h>

#include "GroupDync/GroupFeedsJsonParser.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Log.h"
#include "support/OutsideTestData.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "support/HostileAddresses.h"

namespace {

using kw::ComPtr;
using Failure = CGroupFeedsJsonParser::Failure;

// Runs JSON replies through CGroupFeedsJsonParser and compares what comes out: the result object,
// its records as text dumps, the failure kind and the log lines. The fixture holds one parser and
// helpers that build on each other: OneFrame wraps a frame in a minimal reply, Parse turns the
// reply into a result, and Items dumps its record list. The static reading functions are tested on
// single values through Value, with no feeds reply around them. LastFailure speaks of the latest
// Parse call, so it is read before the parser is used again.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Built from the source directory given at compile time, so the data files are found whatever the
// working directory of the test run.
std::filesystem::path DataDir() { return std::filesystem::path(TESSEL_SOURCE_DIR) / "tests" / "GroupDync" / "data"; }

// Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value. On a refused
// text the test is marked as failed with the text shown, and the caller still gets a value to go
// on with.
Json::Value Value(const std::string& json) {
  Json::Value v;
  EXPECT_TRUE(CGroupFeedsJsonParser::ReadJsonDocument(json, v)) << json;
  return v;
}

class GroupFeedsJsonParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // Eight hours east of UTC. The chat log URLs contain a calendar day worked out in this zone,
    // so their expected dates hold only with this offset.
    kw::Clock::SetTimeZoneOffset(8 * 3600);
  }
  void TearDown() override { kw::ResetPlatform(); }

  // The result of one document, or null.
  ComPtr<IKwData> Parse(const std::string& json) {
    ComPtr<IKwData> result;
    // The return value is not needed here: a refused document leaves the out pointer null, and
    // callers test for that.
    parser.Parse(json, result.put());
    return result;
  }
  // The records of "arFeedsList", one dump each.
  std::vector<std::string> Items(IKwData* result) {
    std::vector<std::string> out;
    ComPtr<IKwArray> list;
    // A null result, a failed read and a missing array all give an empty list. A test that must
    // tell a refused document from one without records has to look at the result of Parse as well.
    if (!result || FAILED(result->GetArray(u"arFeedsList", list.put())) || !list) return out;
    long count = 0;
    list->GetCount(&count);
    for (long i = 0; i < count; ++i) {
      ComPtr<IKwData> item;
      list->GetData(i, item.put());
      out.push_back(kw::DumpKwData(item.get()));
    }
    return out;
  }
  // The one record a single frame of "f" makes, or "dropped".
  std::string OneFrame(const std::string& frame) {
    // The frame text is pasted in as it stands, so a frame that is not valid JSON spoils the whole
    // reply and also comes back as "dropped".
    const std::vector<std::string> items = Items(Parse(R"({"c":0,"f":[)" + frame + "]}").get());
    return items.empty() ? "dropped" : items.front();
  }

  CGroupFeedsJsonParser parser;
};

TEST_F(GroupFeedsJsonParserTest, ReadingRulesOnEdgeValues) {
  struct {
    const char* json;
    // The type tests are wider than the JSON types: true and false count as numbers, and null
    // counts as both an object and an array. A string of digits is not a number.
    bool number, string, object, array;
    // The fraction is cut off, so 12.9 reads as 12. Whatever lies outside 0 to 4294967295 reads as
    // 0 and does not wrap: both -1 and 4294967296 give 0.
    DWORD uns;
    // Too large an integer stops at the maximum, so 18446744073709551615 reads as INT64_MAX.
    INT64 i64;
    // Values outside the signed range read as 0: 2147483648 gives 0 and not INT32_MIN, while
    // -2147483648 still fits.
    int s32;
    // Only strings and booleans have a text; numbers, null, arrays and objects read as empty.
    const char16_t* text;
  } const rows[] = {
      {"2147483648", true, false, false, false, 2147483648u, 2147483648LL, 0, u""},
      {"2147483647", true, false, false, false, 2147483647u, 2147483647LL, 2147483647, u""},
      {"-2147483648", true, false, false, false, 0, -2147483648LL, INT32_MIN, u""},
      {"4294967295", true, false, false, false, 4294967295u, 4294967295LL, 0, u""},
      {"4294967296", true, false, false, false, 0, 4294967296LL, 0, u""},
      {"-1", true, false, false, false, 0, -1, -1, u""},
      {"12.9", true, false, false, false, 12, 12, 12, u""},
      {"-0.7", true, false, false, false, 0, 0, 0, u""},
      {"1e3", true, false, false, false, 1000, 1000, 1000, u""},
      {"9223372036854775807", true, false, false, false, 0, INT64_MAX, 0, u""},
      {"18446744073709551615", true, false, false, false, 0, INT64_MAX, 0, u""},
      // Beyond a double's range, both ways and below its smallest value: 0 by every rule.
      {"1e400", true, false, false, false, 0, 0, 0, u""},
      {"-1E+400", true, false, false, false, 0, 0, 0, u""},
      {"1e-400", true, false, false, false, 0, 0, 0, u""},
      {R"("5")", false, true, false, false, 0, 0, 0, u"5"},
      {"true", true, false, false, false, 1, 1, 1, u"true"},
      {"false", true, false, false, false, 0, 0, 0, u"false"},
      {"null", false, false, true, true, 0, 0, 0, u""},
      {"[1]", false, false, false, true, 0, 0, 0, u""},
      {R"({"a":1})", false, false, true, false, 0, 0, 0, u""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.json);
    const Json::Value v = Value(r.json);
    EXPECT_EQ(CGroupFeedsJsonParser::IsNumber(v), r.number);
    EXPECT_EQ(CGroupFeedsJsonParser::IsString(v), r.string);
    EXPECT_EQ(CGroupFeedsJsonParser::IsObject(v), r.object);
    EXPECT_EQ(CGroupFeedsJsonParser::IsArray(v), r.array);
    EXPECT_EQ(CGroupFeedsJsonParser::ReadUnsigned(v), r.uns);
    EXPECT_EQ(CGroupFeedsJsonParser::ReadInt64(v), r.i64);
    EXPECT_EQ(CGroupFeedsJsonParser::ReadSigned32(v), r.s32);
    EXPECT_EQ(CGroupFeedsJsonParser::ReadPlainText(v).str(), r.text);
  }
  // A missing member reads as null.
  EXPECT_EQ(CGroupFeedsJsonParser::ReadUnsigned(Value("{}")["u"]), 0u);
}

// One number a double cannot hold reads as 0 where it stands; the rest of the reply is read as
// usual, and the same text inside a string stays text.
TEST_F(GroupFeedsJsonParserTest, ANumberBeyondADoubleReadsAsZeroAndTheReplyStillParses) {
  ComPtr<IKwData> result = Parse(
      R"({"c":1e400,"t":-1e400,"f":[{"t":"up","d":{"u":10001,"d":10001,"ct":1e400,"x":"1e400"}},)"
      R"({"t":"up","d":{"u":10002,"d":10002,"ct":1700000000}}]})");
  ASSERT_TRUE(result);
  // Starts at a value that is not expected, so the 0 checked below must have been written by the
  // call.
  DWORD lastModify = 7;
  result->GetDWord(u"dwLastModifyTS", &lastModify);
  EXPECT_EQ(lastModify, 0u);
  const std::vector<std::string> items = Items(result.get());
  ASSERT_EQ(items.size(), 2u);
  // The comma belongs to the search: it makes sure that the whole timestamp is 0 and not just its
  // first digit.
  EXPECT_NE(items[0].find("timestamp:0,"), std::string::npos) << items[0];
  EXPECT_NE(items[1].find("timestamp:1700000000"), std::string::npos) << items[1];
  // The same characters are tried in quotes and bare. The quoted ones keep their text, and the
  // bare ones still count as a number although their value cannot be held.
  Json::Value text = Value(R"({"a":"1e400","b":[1e400]})");
  EXPECT_EQ(CGroupFeedsJsonParser::ReadPlainText(text["a"]).str(), u"1e400");
  EXPECT_TRUE(CGroupFeedsJsonParser::IsNumber(text["b"][0]));
}

TEST_F(GroupFeedsJsonParserTest, EntitiesAreDecodedOneLevel) {
  struct {
    // Decoding makes a single pass, so "&amp;lt;" becomes "&lt;" and is not decoded again to "<".
    // Numeric entities such as "&#60;" stay as they are. An embedded NUL ends the text with or
    // without decoding: "ab", NUL, "cd" gives "ab".
    const char* json;  // a JSON string
    const char16_t* decoded;
    const char16_t* plain;
  } const rows[] = {
      {R"("&amp;amp;")", u"&amp;", u"&amp;amp;"},
      {R"("&lt;b&gt;")", u"<b>", u"&lt;b&gt;"},
      {R"("a&nbsp;b")", u"a b", u"a&nbsp;b"},
      {R"("&#60;")", u"&#60;", u"&#60;"},
      {R"("&apos;&quot;")", u"'\"", u"&apos;&quot;"},
      {R"("&amp;lt;")", u"&lt;", u"&amp;lt;"},
      {R"("ab\u0000cd")", u"ab", u"ab"},
      {R"("\u00e9\u4e2d")", u"\u00e9\u4e2d", u"\u00e9\u4e2d"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.json);
    const Json::Value v = Value(r.json);
    EXPECT_EQ(CGroupFeedsJsonParser::ReadDecodedText(v).str(), r.decoded);
    EXPECT_EQ(CGroupFeedsJsonParser::ReadPlainText(v).str(), r.plain);
  }
}

TEST_F(GroupFeedsJsonParserTest, TopLevelDocument) {
  // The code "c" has to be a number, with booleans counted as such: false is 0 and passes, true is
  // 1 and is refused as a server code, and the string "0" counts as no code. A fraction is cut, so
  // 0.7 passes as 0. A null document gets as far as the missing code because null counts as an
  // object, and in the same way "f" may be null but not an object or a string.
  struct {
    const char* json;
    bool ok;
    Failure failure;
    DWORD lastModify;
    size_t items;
    // Only a refusal by the server's own code writes an error line; the other failures are told
    // apart by LastFailure alone.
    const char16_t* logged;  // the error line, or null when none is written
  } const rows[] = {
      {R"({"c":0})", true, Failure::None, 0, 0, nullptr},
      {R"({"c":"0"})", false, Failure::NoCode, 0, 0, nullptr},
      {R"({})", false, Failure::NoCode, 0, 0, nullptr},
      {R"({"c":false})", true, Failure::None, 0, 0, nullptr},
      {R"({"c":true})", false, Failure::ServerCode, 0, 0, u"[EXCEPTION] GroupFeeds Return Code: 1"},
      {R"({"c":0.7})", true, Failure::None, 0, 0, nullptr},
      {R"({"c":-1})", false, Failure::ServerCode, 0, 0, u"[EXCEPTION] GroupFeeds Return Code: -1"},
      {R"({"c":2147483648})", true, Failure::None, 0, 0, nullptr},
      {R"({"c":0,"t":-5})", true, Failure::None, 0, 0, nullptr},
      {R"({"c":0,"t":"123"})", true, Failure::None, 0, 0, nullptr},
      {R"({"c":0,"t":4294967296})", true, Failure::None, 0, 0, nullptr},
      {R"({"c":0,"t":1.9})", true, Failure::None, 1, 0, nullptr},
      {R"({"c":0,"t":true})", true, Failure::None, 1, 0, nullptr},
      {R"({"c":0,"t":1700000000})", true, Failure::None, 1700000000, 0, nullptr},
      {R"({"c":0,"f":null})", true, Failure::None, 0, 0, nullptr},
      {R"({"c":0,"f":{}})", false, Failure::BadList, 0, 0, nullptr},
      {R"({"c":0,"f":"x"})", false, Failure::BadList, 0, 0, nullptr},
      {R"({"c":0,"f":[{"t":"zz","d":{"u":1}},{"t":"up","d":{"u":1}}]})", true, Failure::None, 0, 1, nullptr},
      {"[]", false, Failure::NotObject, 0, 0, nullptr},
      {"null", false, Failure::NoCode, 0, 0, nullptr},
      {"", false, Failure::NotJson, 0, 0, nullptr},
      {R"({"c":0} x)", false, Failure::NotJson, 0, 0, nullptr},
      {R"({"c":0 /* note */})", false, Failure::NotJson, 0, 0, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.json);
    kw::Logs().Clear();
    ComPtr<IKwData> result;
    // A marker that is not null and is never dereferenced. A smart pointer would start out null
    // and could not show that Parse itself clears the out value on failure.
    IKwData* refused = reinterpret_cast<IKwData*>(0x1);
    const BOOL ok = parser.Parse(r.json, r.ok ? result.put() : &refused);
    const bool expectOk = r.ok && r.failure == Failure::None;
    EXPECT_EQ(ok != FALSE, expectOk);
    EXPECT_EQ(parser.LastFailure(), r.failure);
    if (!expectOk) {
      if (!r.ok) {
        EXPECT_EQ(refused, nullptr) << "a failure leaves the out null";
      }
      const auto errors = kw::Logs().FindAll(2, u"GroupDync", u"");
      // Has to be an ASSERT, since the checks below read errors[0].
      ASSERT_EQ(errors.size(), r.logged ? 1u : 0u);
      if (r.logged) {
        EXPECT_EQ(errors[0].text.str(), r.logged);
        EXPECT_EQ(errors[0].function.str(), u"CGroupFeedsJsonParser::Parse");
      }
      continue;
    }
    // Both start at 99, so the zeros expected below show that the fields are present and were
    // written.
    DWORD lastModify = 99, latestTime = 99;
    EXPECT_EQ(result->GetDWord(u"dwLastModifyTS", &lastModify), S_OK);
    EXPECT_EQ(result->GetDWord(u"dwLatestTextTS", &latestTime), S_OK);
    EXPECT_EQ(lastModify, r.lastModify);
    EXPECT_EQ(latestTime, 0u);
    ComPtr<IKwData> latest;
    result->GetData(u"LatestTextFeed", latest.put());
    // None of these documents has an "lt" member, so there is no latest text record and its time
    // stays 0.
    EXPECT_FALSE(latest);
    EXPECT_EQ(Items(result.get()).size(), r.items);
  }
  // The kept frame is logged with its position in "f".
  kw::Logs().Clear();
  EXPECT_TRUE(Parse(R"({"c":0,"f":[{"t":"zz","d":{"u":1}},{"t":"up","d":{"u":1}}]})"));
  EXPECT_TRUE(kw::Logs().Find(3, u"GroupDync", u"GroupFeeds[1] type: up").has_value());
  // The frame of unknown type at position 0 writes no such line, yet it still counts as a
  // position: the kept frame is number 1, not 0.
  EXPECT_EQ(kw::Logs().FindAll(3, u"GroupDync", u"GroupFeeds[").size(), 1u);
}

// One frame of every type and the frames that are dropped, record by record, fields in order.
TEST_F(GroupFeedsJsonParserTest, EveryRecordTypeMatchesItsGoldenDump) {
  // The expected text holds the two times, the latest text record and then one line for each
  // record. A change to a field's name, order or format therefore shows up here and has to be made
  // in the expected file too.
  ComPtr<IKwData> result = Parse(ReadFile(DataDir() / "feeds-every-type.json"));
  ASSERT_TRUE(result) << static_cast<int>(parser.LastFailure());
  std::string dump;
  DWORD value = 0;
  result->GetDWord(u"dwLastModifyTS", &value);
  dump += "dwLastModifyTS " + std::to_string(value) + "\n";
  result->GetDWord(u"dwLatestTextTS", &value);
  dump += "dwLatestTextTS " + std::to_string(value) + "\n";
  ComPtr<IKwData> latest;
  result->GetData(u"LatestTextFeed", latest.put());
  dump += "LatestTextFeed " + (latest ? kw::DumpKwData(latest.get()) : std::string("none")) + "\n";
  for (const std::string& item : Items(result.get())) dump += item + "\n";
  const std::string expected = ReadFile(DataDir() / "feeds-every-type.expected");
  EXPECT_EQ(dump, expected);
  // On a mismatch the new dump is written next to the expected file, so that the two can be
  // compared with a diff tool.
  if (dump != expected) std::ofstream(DataDir() / "feeds-every-type.actual") << dump;

  std::vector<std::string> logged;
  for (const auto& e : kw::Logs().FindAll(3, u"GroupDync", u"GroupFeeds["))
    logged.push_back(Util::Convert::WSToUtf8(e.text.View()));
  // The number in brackets is a frame's position in "f", so 18 lines running from 0 to 17 mean
  // that the kept frames have no gap between them. The ASSERT also guards front() and back()
  // below.
  ASSERT_EQ(logged.size(), 18u);
  EXPECT_EQ(logged.front(), "GroupFeeds[0] type: up");
  EXPECT_EQ(logged.back(), "GroupFeeds[17] type: cv");
}

TEST_F(GroupFeedsJsonParserTest, MemberUinDecidesWhetherAFrameIsKept) {
  struct {
    const char* u;  // the "u" member text, or null for none
    // The member goes through the unsigned reading rule, and a result of 0 drops the frame. So
    // 4294967296, -1 and "5" in quotes are dropped, while 12.9 is kept as 12 and true as 1.
    const char* kept;  // the "uin" of the kept "upn" record, or null when it is dropped
  } const rows[] = {
      {"2147483648", "2147483648"}, {"4294967295", "4294967295"}, {"4294967296", nullptr}, {"-1", nullptr},
      {"12.9", "12"},               {"\"5\"", nullptr},            {"true", "1"},           {"0", nullptr},
      {nullptr, nullptr},           {"null", nullptr},             {"[5]", nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.u ? r.u : "(none)");
    // The leading comma is part of the inserted text, so a row without a member leaves out the
    // whole "u" entry and the JSON stays valid.
    const std::string member = r.u ? std::string(R"(,"u":)") + r.u : "";
    const std::string photo = OneFrame(R"({"t":"upn","d":{"ad":"a")" + member + "}}");
    if (r.kept) {
      EXPECT_NE(photo.find(std::string("uin:") + r.kept), std::string::npos) << photo;
    } else {
      EXPECT_EQ(photo, "dropped");
    }
    // A vote keeps its record whatever the member.
    const std::string vote = OneFrame(R"({"t":"cv","d":{"vid":1)" + member + "}}");
    // The same values that drop a photo frame leave a vote in place with uin 0.
    EXPECT_NE(vote.find("uin:" + std::string(r.kept ? r.kept : "0")), std::string::npos) << vote;
  }
}

// A snapshot address from the server is kept only when the tip may fetch it.
TEST_F(GroupFeedsJsonParserTest, SnapshotAddressesFollowTheAddressRule) {
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    const std::string address = Util::Convert::WSToUtf8(c.address);
    const std::string record = OneFrame(R"({"t":"upn","d":{"surl":")" + address + R"(","u":1}})");
    // A refused address empties only its field. The frame has a valid "u", so the record itself is
    // still there and the field can be looked for with an empty value.
    EXPECT_NE(record.find("snapshot_url:\"" + (c.web ? address : std::string()) + "\""), std::string::npos) << record;
  }
}

TEST_F(GroupFeedsJsonParserTest, FieldEdgeCases) {
  struct {
    const char* frame;
    // A run of text that must appear in the dump as it stands. Where it spans several fields it
    // also fixes their order and that nothing comes between them. A null means that the frame is
    // dropped.
    const char* expected;
  } const rows[] = {
      {R"({"t":"up","d":{"ad":"12","pd":34,"u":1}})", "url:\"album/show/alid/0/pid/34\""},
      {R"({"t":"up","d":{"u":1}})", "url:\"album/show/alid/0/pid/0\""},
      {R"({"t":"up","d":{"u":1,"g":7,"ad":8,"fd":9}})",
       "snapshot_url:\"https://photo.tessel.invalid/snapshot/7/8/9/40\""},
      {R"({"t":"upn","d":{"ad":1,"pd":2,"u":1}})", "url:\"impress/show/alid//pd/\""},
      {R"({"t":"upn","d":{"ad":"&amp;","pd":"x","surl":"http://h/&amp;","u":1}})",
       "snapshot_url:\"http://h/&amp;\", timestamp:0, uin:1, url:\"impress/show/alid/%26amp%3B/pd/x\""},
      {R"({"t":"upn","d":{"surl":"ftp://h/p.jpg","u":1}})", "snapshot_url:\"\""},
      {R"({"t":"ct","d":{"msg":["a",{"v":1}],"u":1}})", "msg:\"\""},
      {R"({"t":"ct","d":{"u":1}})", "msg:\"\""},
      {R"({"t":"ct","d":{"msg":{"v":"a"},"u":1}})", nullptr},
      {R"({"t":"ct","d":{"msg":5,"u":1}})", nullptr},
      {R"({"t":"cu","d":{"ct":1299326400,"u":1}})", "url:\"chatlog/index/st/20110305/type/2\""},
      // Midnight of 6 March in the client's zone, still 5 March in UTC.
      {R"({"t":"ct","d":{"ct":1299340800,"u":1}})", "url:\"chatlog/index/st/20110306/type/1\""},
      {R"({"t":"cb","d":{"u":1}})", "url:\"bbs/view/cd/0/td/0\""},
      {R"({"t":"cb","d":{"u":1,"c":"a&amp;b","cid":4294967295,"tid":2}})",
       "content:\"a&b\", timestamp:0, uin:1, url:\"bbs/view/cd/4294967295/td/2\""},
      {R"({"t":"rb","d":{"u":1,"c":"a&amp;b"}})", "content:\"a&b\""},
      {R"({"t":"rb","d":{"u":1,"c":false}})", "content:\"false\""},
      {R"({"t":"rb","d":{"u":1,"c":5}})", "content:\"\""},
      {R"({"t":"im","d":{"u":0,"d":5,"ew":"&lt;3"}})", "impress:\"<3\", timestamp:0, uin:5"},
      {R"({"t":"si","d":{"u":1,"s":"&quot;hi&quot;"}})", "{membname:\"\", sign:\"\\\"hi\\\"\", timestamp:0, uin:1, type:\"si\"}"},
      {R"({"t":"su","d":{"u":1}})", "fileSize:INT64(0)"},
      {R"({"t":"su","d":{"u":1,"sz":-1}})", "fileSize:INT64(-1)"},
      {R"({"t":"su","d":{"u":1,"ic":"a b"}})", "fileIconUrl:\"https://qun.tessel.invalid/fileicon/a%20b.png\", url:\"share\""},
      {R"({"t":"sd","d":{"u":1,"sz":9,"ic":"x"}})", "{membname:\"\", fileName:\"\", timestamp:0, uin:1, type:\"sd\"}"},
      {R"({"t":"ca","d":{"u":1}})", "url:\"activity/show/a/0\", activityPicUrl:\"https://qun.tessel.invalid/activity/pic/0.png\""},
      {R"({"t":"ca","d":{"u":1,"stm":"5","etm":"6","jtm":"7"}})", "startTime:0, endTime:0, joinDeadline:0"},
      {R"({"t":"ja","d":{"u":1,"mxn":true}})", "membname:\"true\""},
      {R"({"t":"cv","d":null})",
       "{membname:\"\", title:\"\", url:\"vote/act/vid/0\", voteid:0, uin:0, timestamp:0, type:\"cv\"}"},
      {R"({"t":"up","d":null})", nullptr},
      {R"({"t":"up","d":"x"})", nullptr},
      {R"({"t":"UP","d":{"u":1}})", nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.frame);
    const std::string record = OneFrame(r.frame);
    if (r.expected) {
      EXPECT_NE(record.find(r.expected), std::string::npos) << record;
    } else {
      EXPECT_EQ(record, "dropped");
    }
  }
  // "cp" differs from "up" by its content only, "ci" from "upn" by its type only.
  const std::string data = R"({"mxn":"m","t":"p","at":"a","c":"x","ad":1,"pd":2,"u":3,"ct":4})";
  std::string up = OneFrame(R"({"t":"up","d":)" + data + "}");
  std::string cp = OneFrame(R"({"t":"cp","d":)" + data + "}");
  // The 13 characters are the content field with its comma and space. Once it is gone and the type
  // is renamed, the two dumps must be equal, which also compares the order of the remaining
  // fields.
  cp.replace(cp.find(R"(content:"x", )"), 13, "");
  up.replace(up.find(R"(type:"up")"), 9, R"(type:"cp")");
  EXPECT_EQ(up, cp);
  std::string upn = OneFrame(R"({"t":"upn","d":)" + data + "}");
  std::string ci = OneFrame(R"({"t":"ci","d":)" + data + "}");
  upn.replace(upn.find(R"(type:"upn")"), 10, R"(type:"ci")");
  EXPECT_EQ(upn, ci);
}

// Every member-bound kind drops a frame without its member, and decodes the entities of its text
// fields while its identifiers go through as sent.
TEST_F(GroupFeedsJsonParserTest, MemberBoundKindsDropUinZeroAndDecodeTheirTexts) {
  for (const char* code : {"upn", "ci", "cpn", "su", "sd", "ca", "ja", "ba"}) {
    SCOPED_TRACE(code);
    // Left without its closing brace, so each check below can add its own "d" part or, in the
    // third, none at all.
    const std::string t = std::string(R"({"t":")") + code + R"(")";
    EXPECT_EQ(OneFrame(t + R"(,"d":{"mxn":"m","ct":5}})"), "dropped");
    EXPECT_EQ(OneFrame(t + R"(,"d":{"mxn":"m","u":0}})"), "dropped");
    EXPECT_EQ(OneFrame(t + "}"), "dropped");
    // The counterpart of the drops above: the same frame with a member is kept, so it was the
    // missing member that dropped it.
    EXPECT_NE(OneFrame(t + R"(,"d":{"mxn":"m","u":1}})"), "dropped");
  }
  struct {
    // In the "su" row the size 4294967296 goes through whole, because file sizes are read as
    // 64-bit values; the unsigned reading rule would give 0.
    const char* frame;
    const char* expected;
  } const rows[] = {
      {R"({"t":"upn","d":{"mxn":"a&lt;","t":"b&amp;","at":"c&gt;","u":1}})",
       R"({membname:"a<", phototitle:"b&", albumtitle:"c>", snapshot_url:"", timestamp:0, uin:1, url:"impress/show/alid//pd/", type:"upn"})"},
      {R"({"t":"cpn","d":{"c":"x&quot;","ad":"1","pd":"2","u":1,"ct":9}})",
       R"(snapshot_url:"", content:"x\"", timestamp:9, uin:1, url:"impress/show/alid/1/pd/2", type:"cpn"})"},
      {R"({"t":"ja","d":{"na":"n&amp;","a":4294967295,"u":1}})", R"(activityName:"n&", timestamp:0, uin:1, url:"activity/show/a/4294967295")"},
      {R"({"t":"ba","d":{"t":"t&lt;","c":"c&gt;","a":3,"u":2,"ct":7}})",
       R"({membname:"", title:"t<", content:"c>", timestamp:7, uin:2, url:"activity/show/a/3", type:"ba"})"},
      {R"({"t":"cv","d":{"mxn":"m&amp;","t":"v&lt;","vid":4294967295,"u":8,"ct":6}})",
       R"({membname:"m&", title:"v<", url:"vote/act/vid/4294967295", voteid:4294967295, uin:8, timestamp:6, type:"cv"})"},
      {R"({"t":"su","d":{"lf":"f&amp;","sz":4294967296,"u":1}})", R"(fileName:"f&", fileSize:4294967296, timestamp:0)"},
      {R"({"t":"ca","d":{"na":"n&lt;","ad":"x&amp;y","ca":12,"u":1}})",
       R"(activityName:"n<", activityAddress:"x&y", startTime:0)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.frame);
    const std::string record = OneFrame(r.frame);
    EXPECT_NE(record.find(r.expected), std::string::npos) << record;
  }
}

TEST_F(GroupFeedsJsonParserTest, RefusalKindsOfTheBody) {
  struct {
    // A std::string and not a C string, because the last row ends in a NUL that has to reach the
    // parser: 7 characters of JSON and the NUL make 8.
    std::string text;
    Failure failure;
  } const rows[] = {
      {std::string(CGroupFeedsJsonParser::kMaxBodyBytes + 1, ' '), Failure::TooLarge},
      {std::string(CGroupFeedsJsonParser::kMaxDepth + 1, '[') + std::string(CGroupFeedsJsonParser::kMaxDepth + 1, ']'),
       Failure::TooDeep},
      {std::string(100000, '['), Failure::TooDeep},
      {R"({"c":0,"f":[)", Failure::NotJson},
      {R"({"c":01})", Failure::NotJson},
      {R"({"c":0,"x":"a	b"})", Failure::NotJson},
      {R"({"c":0,})", Failure::NotJson},
      {R"({'c':0})", Failure::NotJson},
      {"\xEF\xBB\xBF{\"c\":0}", Failure::NotJson},
      {std::string("{\"c\":0}\0", 8), Failure::NotJson},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text.substr(0, 40));
    ComPtr<IKwData> result;
    EXPECT_FALSE(parser.Parse(r.text, result.put()));
    EXPECT_EQ(parser.LastFailure(), r.failure);
    EXPECT_FALSE(result);
  }
  // Just at the caps is still read.
  const std::string deepest = R"({"c":0,"x":)" + std::string(CGroupFeedsJsonParser::kMaxDepth - 1, '[') +
                              std::string(CGroupFeedsJsonParser::kMaxDepth - 1, ']') + "}";
  EXPECT_TRUE(Parse(deepest));
  std::string padded = R"({"c":0})";
  // Blanks after the document are allowed and count towards the size, so this body is exactly as
  // long as the cap permits.
  padded.resize(CGroupFeedsJsonParser::kMaxBodyBytes, ' ');
  EXPECT_TRUE(Parse(padded));
  // The document is a good one, so the failure can come only from the null out pointer.
  EXPECT_FALSE(parser.Parse(R"({"c":0})", nullptr));
  EXPECT_EQ(parser.LastFailure(), Failure::NoOut);
}

// Outside JSON of every shape: accepted ones are read as JSON (whatever the feeds rules make of
// them), refused ones are refused; nothing crashes.
TEST_F(GroupFeedsJsonParserTest, JsonSuiteIsAcceptedOrRefusedAsRfc8259Says) {
  // Skips the test when the outside set is not there; otherwise dir names its directory.
  TESSEL_OUTSIDE_SET_OR_SKIP(dir, "json/test_parsing");
  int accepted = 0, refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const std::string text = ReadFile(entry.path());
    Json::Value root;
    const BOOL isJson = CGroupFeedsJsonParser::ReadJsonDocument(text, root);
    ComPtr<IKwData> result;
    const BOOL parsed = parser.Parse(text, result.put());
    // The prefix of a file name tells what is expected: "y_" must be accepted and "n_" refused.
    // Files with another prefix may go either way and are run only to see that they do not crash.
    // For "y_" files the outcome of Parse is not checked, since valid JSON such as "[]" is still
    // no feeds reply.
    if (name.starts_with("y_")) {
      EXPECT_TRUE(isJson) << name;
      ++accepted;
    } else if (name.starts_with("n_")) {
      EXPECT_FALSE(isJson) << name;
      EXPECT_FALSE(parsed) << name;
      ++refused;
    }
  }
  // An empty directory, or one with other file names, would otherwise pass without having tested
  // anything.
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}

// The result's four fields, in their order, with the latest text feed's time read back from its record.
TEST_F(GroupFeedsJsonParserTest, ResultFieldsInOrder) {
  // "lt" holds one frame of the same form as those in "f". Its "ct" of 99 must come back as
  // dwLatestTextTS, while the 5 of the listed frame has no part in it.
  ComPtr<IKwData> result =
      Parse(R"({"c":0,"t":7,"lt":{"t":"rb","d":{"u":1,"ct":99,"c":"x"}},"f":[{"t":"si","d":{"u":2,"ct":5}}]})");
  ASSERT_TRUE(result);
  const std::string dump = kw::DumpKwData(result.get());
  const size_t modify = dump.find("dwLastModifyTS:7");
  const size_t latestTime = dump.find("dwLatestTextTS:99");
  const size_t latest = dump.find("LatestTextFeed:{");
  const size_t list = dump.find("arFeedsList:[");
  // These come before the comparisons because npos is the largest size_t: a missing last field
  // would pass as being in order.
  ASSERT_NE(modify, std::string::npos) << dump;
  ASSERT_NE(latestTime, std::string::npos) << dump;
  ASSERT_NE(latest, std::string::npos) << dump;
  ASSERT_NE(list, std::string::npos) << dump;
  EXPECT_LT(modify, latestTime) << dump;
  EXPECT_LT(latestTime, latest) << dump;
  EXPECT_LT(latest, list) << dump;
}

}  // namespace

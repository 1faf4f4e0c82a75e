// Parsing a 1 MB feeds reply into its records, against a jsoncpp parse (the same strict settings)
// and walk that builds the same records (the same keys, texts decoded the same way, the same
// addresses) in standard containers; and the memory the parser's records hold per feed record.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <json/reader.h>

#include "GroupDync/GroupFeedsJsonParser.h"
#include "RatioReporter.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/TextConvert.h"

namespace {

// A reply of about 1 MB: frames of every kind of record, each with its full data.
const std::string& Body() {
  // Built once, on first use, so the parser and both jsoncpp benchmarks read the same bytes and no
  // iteration pays for making them.
  static const std::string body = [] {
    const char* frames[] = {
        R"({"t":"up","d":{"mxn":"Alice &amp; co","t":"Lake at dawn","at":"Summer trip","ct":1700000001,"ad":12,"pd":34,"g":880001,"fd":56,"u":10001}})",
        R"({"t":"su","d":{"mxn":"Eve","lf":"route &amp; map.pdf","sz":5000000,"ct":1700000011,"u":10005,"ic":"pdf"}})",
        R"({"t":"ca","d":{"mxn":"Fay","na":"Hike","ad":"North &quot;gate&quot;","a":77,"stm":1700100000,"etm":1700200000,"jtm":1700050000,"ct":1700000013,"u":10006,"ca":4}})",
        R"({"t":"ct","d":{"msg":[{"v":"see you"},{"v":"at the &lt;gate&gt;"}],"ct":1299326400,"u":10001,"mxn":"Alice"}})",
        R"({"t":"upn","d":{"mxn":"Dan","t":"Peak","at":"Hills","surl":"https://photo.test/p/1.jpg","pd":"p1","ad":"a2","ct":1700000009,"u":10004}})",
        R"({"t":"cb","d":{"mxn":"Bob","t":"Trip plan","c":"Bring water","cid":3,"tid":9,"ct":1700000003,"u":10002}})",
        R"({"t":"cv","d":{"mxn":"Gus","t":"Where to?","vid":42,"ct":1700000017,"u":10007}})",
    };
    std::string text = R"({"c":0,"t":1700000500,"lt":)" + std::string(frames[4]) + R"(,"f":[)";
    // The size is checked before a frame is added, so the text ends at or just past 1,048,376
    // characters, and the 200 held back leave room for the last frame and the closing brackets.
    // The seven kinds take turns, which keeps their shares almost equal.
    for (size_t i = 0; text.size() < 1024 * 1024 - 200; ++i) {
      if (i) text += ",";
      text += frames[i % std::size(frames)];
    }
    return text + "]}";
  }();
  return body;
}

// Parses with the default settings and builds no records, so it shows the cost of the JSON tree
// alone. The reader is made once outside the loop, while the tree is built and destroyed within
// each timed iteration.
void BM_JsoncppParse(benchmark::State& state) {
  const std::string& body = Body();
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (auto _ : state) {
    Json::Value root;
    std::string errors;
    benchmark::DoNotOptimize(reader->parse(body.data(), body.data() + body.size(), &root, &errors));
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_JsoncppParse)->Unit(benchmark::kMillisecond);

// ---- The floor: the same records in standard containers ------------------------------------------

using FloorValue = std::variant<DWORD, INT64, std::u16string>;
// Fields are kept in a vector in the order they were added; nothing looks a key up or checks for a
// duplicate.
struct FloorField {
  std::u16string key;
  FloorValue value;
};
using FloorRecord = std::vector<FloorField>;
struct FloorResult {
  DWORD lastModify = 0, latestTime = 0;
  FloorRecord latest;
  std::vector<FloorRecord> list;
};

// A missing member reads as a null value and so gives an empty text, like any other value that is
// not a string. Taking both ends of the string avoids a copy and keeps embedded zero characters.
std::u16string Text(const Json::Value& v) {
  if (!v.isString()) return {};
  const char *b = nullptr, *e = nullptr;
  v.getString(&b, &e);
  return Util::Convert::Utf8ToWS(std::string_view(b, static_cast<size_t>(e - b))).GetString();
}
// The search goes on behind the inserted text, so a replacement is not scanned again and the loop
// ends even if the new text contains the old one.
void ReplaceAll(std::u16string& s, std::u16string_view from, std::u16string_view to) {
  for (size_t at = s.find(from); at != std::u16string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}
// The ampersand entity has to be decoded last. "&amp;lt;" then becomes "&lt;" and stays so;
// decoded first, it would turn into "<" in a second step. Texts without an ampersand skip the six
// searches.
std::u16string Decoded(const Json::Value& v) {
  std::u16string s = Text(v);
  if (s.find(u'&') == std::u16string::npos) return s;
  ReplaceAll(s, u"&nbsp;", u" ");
  ReplaceAll(s, u"&lt;", u"<");
  ReplaceAll(s, u"&gt;", u">");
  ReplaceAll(s, u"&apos;", u"'");
  ReplaceAll(s, u"&quot;", u"\"");
  ReplaceAll(s, u"&amp;", u"&");
  return s;
}
DWORD Num(const Json::Value& v) { return v.isNumeric() ? static_cast<DWORD>(v.asDouble()) : 0; }
// Widens byte by byte, which is right for ASCII only. It serves the printed addresses and the type
// names; texts from the reply go through Text, which converts UTF-8.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// The format may use one or both numbers; with a single %u the second argument is ignored. Results
// longer than 127 characters would be cut.
std::u16string Printed(const char* format, DWORD a, DWORD b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return Widen(text);
}

// Turns one frame into a record: the fields of its kind in a fixed order, then the type. Missing
// data gives zeros and empty texts, and an unknown type gives a record holding nothing but its
// type. It serves both the list entries and the latest record.
FloorRecord FloorItem(const Json::Value& frame) {
  const std::string type = frame["t"].asString();
  const Json::Value& d = frame["d"];
  FloorRecord r;
  auto str = [&](const char16_t* k, std::u16string v) { r.push_back({k, std::move(v)}); };
  auto dw = [&](const char16_t* k, DWORD v) { r.push_back({k, v}); };
  const DWORD uin = Num(d["u"]), time = Num(d["ct"]);
  if (type == "up") {
    str(u"membname", Decoded(d["mxn"]));
    str(u"phototitle", Decoded(d["t"]));
    str(u"albumtitle", Decoded(d["at"]));
    dw(u"timestamp", time);
    dw(u"uin", uin);
    str(u"url", Printed("album/show/alid/%u/pid/%u", Num(d["ad"]), Num(d["pd"])));
    // Three numbers are more than Printed takes, hence the separate buffer. For the "up" frame in
    // Body they make the path end in 880001/12/56/40.
    char text[160];
    std::snprintf(text, sizeof text, "https://photo.tessel.invalid/snapshot/%u/%u/%u/40", Num(d["g"]), Num(d["ad"]),
                  Num(d["fd"]));
    str(u"snapshot_url", Widen(text));
  } else if (type == "su") {
    str(u"membname", Decoded(d["mxn"]));
    str(u"fileName", Decoded(d["lf"]));
    // Read as 64 bits and not through Num, whose DWORD cannot hold sizes of 4 GB and more.
    r.push_back({u"fileSize", INT64{d["sz"].asInt64()}});
    dw(u"timestamp", time);
    dw(u"uin", uin);
    str(u"fileIconUrl", u"https://qun.tessel.invalid/fileicon/" + Text(d["ic"]) + u".png");
    str(u"url", u"share");
  } else if (type == "ca") {
    str(u"membname", Decoded(d["mxn"]));
    str(u"activityName", Decoded(d["na"]));
    str(u"activityAddress", Decoded(d["ad"]));
    dw(u"startTime", Num(d["stm"]));
    dw(u"endTime", Num(d["etm"]));
    dw(u"joinDeadline", Num(d["jtm"]));
    dw(u"timestamp", time);
    dw(u"uin", uin);
    str(u"url", Printed("activity/show/a/%u", Num(d["a"])));
    str(u"activityPicUrl", Printed("https://qun.tessel.invalid/activity/pic/%u.png", Num(d["ca"])));
  } else if (type == "ct") {
    // Each piece is preceded by a blank, the first one too: the two pieces in Body give " see you
    // at the <gate>".
    std::u16string msg;
    for (const Json::Value& piece : d["msg"]) {
      msg += u' ';
      msg += Decoded(piece["v"]);
    }
    str(u"membname", Decoded(d["mxn"]));
    str(u"msg", std::move(msg));
    dw(u"timestamp", time);
    // The day in this text is constant and fits the one "ct" time stamp in Body, so the floor does
    // no calendar work. If that stamp moves to another day, this text has to follow.
    str(u"url", u"chatlog/index/st/20110305/type/1");
    dw(u"uin", uin);
  } else if (type == "upn") {
    str(u"membname", Decoded(d["mxn"]));
    str(u"phototitle", Decoded(d["t"]));
    str(u"albumtitle", Decoded(d["at"]));
    str(u"snapshot_url", Text(d["surl"]));
    dw(u"timestamp", time);
    dw(u"uin", uin);
    str(u"url", u"impress/show/alid/" + Text(d["ad"]) + u"/pd/" + Text(d["pd"]));
  } else if (type == "cb") {
    str(u"membname", Decoded(d["mxn"]));
    str(u"title", Decoded(d["t"]));
    str(u"content", Decoded(d["c"]));
    dw(u"timestamp", time);
    dw(u"uin", uin);
    str(u"url", Printed("bbs/view/cd/%u/td/%u", Num(d["cid"]), Num(d["tid"])));
  } else if (type == "cv") {
    str(u"membname", Decoded(d["mxn"]));
    str(u"title", Decoded(d["t"]));
    str(u"url", Printed("vote/act/vid/%u", Num(d["vid"])));
    dw(u"voteid", Num(d["vid"]));
    dw(u"uin", uin);
    dw(u"timestamp", time);
  }
  str(u"type", Widen(type));
  return r;
}

void BM_JsoncppParseAndBuild(benchmark::State& state) {
  const std::string& body = Body();
  Json::CharReaderBuilder builder;
  // strictMode sets the options as a group, so the two exceptions must come after it, and all of
  // them before newCharReader, which takes the settings over. The exceptions admit a root that is
  // neither array nor object, and repeated keys.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder.settings_["strictRoot"] = false;
  builder.settings_["rejectDupKeys"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (auto _ : state) {
    Json::Value root;
    std::string errors;
    reader->parse(body.data(), body.data() + body.size(), &root, &errors);
    FloorResult result;
    result.lastModify = Num(root["t"]);
    result.latest = FloorItem(root["lt"]);
    result.latestTime = Num(root["lt"]["d"]["ct"]);
    const Json::Value& frames = root["f"];
    result.list.reserve(frames.size());
    for (const Json::Value& frame : frames) result.list.push_back(FloorItem(frame));
    benchmark::DoNotOptimize(result.list.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_JsoncppParseAndBuild)->Unit(benchmark::kMillisecond);

// The heap the parser's result holds, per feed record, measured once.
double g_bytesPerRecord = 0;
// Filled by MeasureMemory together with the bytes per record; both stay 0 until it has run.
size_t g_records = 0;
// Blocks the allocator maps on their own (large arrays) count too.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Compares the heap in use before and after one parse while the result is still alive. The parser
// is made before the first reading, so its construction is not counted.
void MeasureMemory() {
  CGroupFeedsJsonParser parser;
  const size_t before = HeapInUse();
  kw::ComPtr<IKwData> result;
  parser.Parse(Body(), result.put());
  // Log lines written during the parse would otherwise be counted as memory of the result.
  kw::Logs().Clear();
  malloc_trim(0);
  const size_t after = HeapInUse();
  kw::ComPtr<IKwArray> list;
  result->GetArray(u"arFeedsList", list.put());
  long count = 0;
  if (list) list->GetCount(&count);
  g_records = static_cast<size_t>(count);
  // The whole growth is divided by the list's length, so the latest record and the top-level data
  // are spread over the list too. A growth of 2,000,000 bytes over 5,000 records would give 400.
  // An empty list leaves the value at 0.
  if (count > 0) g_bytesPerRecord = (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(count);
}

// Parser and result are made and released inside the timed loop, just as the floor makes and
// releases its tree and records in each iteration.
void BM_FeedsParse(benchmark::State& state) {
  const std::string& body = Body();
  for (auto _ : state) {
    CGroupFeedsJsonParser parser;
    kw::ComPtr<IKwData> result;
    benchmark::DoNotOptimize(parser.Parse(body, result.put()));
    benchmark::DoNotOptimize(result.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  kw::Logs().Clear();
}
BENCHMARK(BM_FeedsParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The reporter calls this from Finalize, after the benchmarks have run, so the memory
  // measurement disturbs no timing.
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.Ratio("1 MB feeds reply: parser / jsoncpp parse and build", "BM_FeedsParse", "BM_JsoncppParseAndBuild", 1.5);
    r.Ratio("1 MB feeds reply: parser / bare jsoncpp parse", "BM_FeedsParse", "BM_JsoncppParse");
    MeasureMemory();
    // MeasureMemory must have run by now, since the label takes its record count from g_records.
    const std::string what = "heap held per feed record (" + std::to_string(g_records) + " records)";
    r.Value(what.c_str(), g_bytesPerRecord, "B", 500);
  });
}

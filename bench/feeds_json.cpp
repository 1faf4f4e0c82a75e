// Parsing a 1 MB feeds reply into its records, against the bare jsoncpp parse of the same body.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <json/reader.h>

#include "GroupDync/GroupFeedsJsonParser.h"
#include "RatioReporter.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Log.h"

namespace {

// A reply of about 1 MB: frames of every kind of record, each with its full data.
const std::string& Body() {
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
    for (size_t i = 0; text.size() < 1024 * 1024 - 200; ++i) {
      if (i) text += ",";
      text += frames[i % std::size(frames)];
    }
    return text + "]}";
  }();
  return body;
}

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
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.Ratio("1 MB feeds reply: parser / bare jsoncpp parse", "BM_FeedsParse", "BM_JsoncppParse");
  });
}

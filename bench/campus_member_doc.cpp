// Reading a campus member document of many items into its record, newest first and oldest first in
// the file, from 1k to 190k items (the loader's element limit): the time per item must not grow.
// The floor parses the same file and builds the same items (type, time stamp, three texts) in
// standard containers, sorted newest first with a stable sort.
//
// A client reads such a document once, into memory it has not touched yet. Each iteration, the
// module's and the floor's alike, starts the same way at every size: the heap first hands what it
// keeps free back to the system (untimed). Without it the state depends on the sizes run before: a
// small document fits in what an earlier large one left behind and never touches new memory, while
// a large one always does.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "CampusGroup/CampusUserInfoDoc.h"
#include "RatioReporter.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/TextConvert.h"

namespace {

constexpr const char16_t* kPath = u"GlobalSysTemp:Bench\\member.xml";
constexpr DWORD kMember = 10001;

// items title entries, their time stamps rising (oldest first) or falling (newest first) in the file.
void WriteDocument(int items, bool newestFirst) {
  std::string xml = "<root><response result=\"ok\"/><mx>10001</mx><lasttime>1700000000</lasttime>";
  for (int i = 0; i < items; ++i) {
    const int seq = newestFirst ? items - i : i + 1;
    xml += "<cdata type=\"1\" timeseq=\"" + std::to_string(seq) + "\"/>";
  }
  xml += "</root>";
  kw::WriteFileBytes(kPath, xml);
}

void Read(benchmark::State& state, bool newestFirst) {
  const int items = static_cast<int>(state.range(0));
  WriteDocument(items, newestFirst);
  CampusUserRequest request;
  request.dwUin = kMember;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
    kw::ComPtr<IKwData> record;
    Util::Data::CreateKwData(record.put());
    benchmark::DoNotOptimize(ReadCampusUserInfoFile(kPath, request, record.get(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * items);
  kw::Logs().Clear();
}

struct FloorItem {
  int type;
  DWORD seq;
  std::u16string content, tips, url;
};

void Floor(benchmark::State& state, bool newestFirst) {
  const int items = static_cast<int>(state.range(0));
  WriteDocument(items, newestFirst);
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
    std::string bytes;
    kw::ReadFileBytes(kPath, &bytes, size_t{16} << 20);
    pugi::xml_document doc;
    doc.load_buffer(bytes.data(), bytes.size());
    std::vector<FloorItem> out;
    for (pugi::xml_node n = doc.first_child().first_child(); n; n = n.next_sibling()) {
      if (std::string_view(n.name()) != "cdata") continue;
      out.push_back({n.attribute("type").as_int(), n.attribute("timeseq").as_uint(),
                     Util::Convert::Utf8ToWS(n.child_value("content")).GetString(),
                     Util::Convert::Utf8ToWS(n.child_value("tips")).GetString(),
                     Util::Convert::Utf8ToWS(n.child_value("url")).GetString()});
    }
    std::stable_sort(out.begin(), out.end(), [](const FloorItem& a, const FloorItem& b) { return a.seq > b.seq; });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_CampusDocNewestFirst(benchmark::State& state) { Read(state, true); }
void BM_CampusDocOldestFirst(benchmark::State& state) { Read(state, false); }
void BM_CampusDocFloorNewestFirst(benchmark::State& state) { Floor(state, true); }
void BM_CampusDocFloorOldestFirst(benchmark::State& state) { Floor(state, false); }
BENCHMARK(BM_CampusDocNewestFirst)->Arg(1000)->Arg(10000)->Arg(190000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CampusDocOldestFirst)->Arg(1000)->Arg(10000)->Arg(190000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CampusDocFloorNewestFirst)->Arg(1000)->Arg(190000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CampusDocFloorOldestFirst)->Arg(1000)->Arg(190000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.PerItem("campus member document, newest first: per item 190k / 1k", "BM_CampusDocNewestFirst", 1000, 190000, 1.5);
    r.PerItem("campus member document, oldest first: per item 190k / 1k", "BM_CampusDocOldestFirst", 1000, 190000, 1.5);
    r.PerItem("floor, newest first: per item 190k / 1k", "BM_CampusDocFloorNewestFirst", 1000, 190000);
    r.PerItem("floor, oldest first: per item 190k / 1k", "BM_CampusDocFloorOldestFirst", 1000, 190000);
    r.Ratio("campus member document, 190k newest first / floor", "BM_CampusDocNewestFirst/190000",
            "BM_CampusDocFloorNewestFirst/190000");
    r.Ratio("campus member document, 190k oldest first / floor", "BM_CampusDocOldestFirst/190000",
            "BM_CampusDocFloorOldestFirst/190000");
  });
}

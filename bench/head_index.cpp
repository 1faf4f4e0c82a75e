// The group head index read from disk with 1,000 heads whose images are not there yet (each head is
// checked on disk, then queued while a page can still show it), against a floor that reads the same
// file with the same XML reader, walks the same records, stats each head's image path once and queues
// as many.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "CustomGroupHead/GroupHeadIndex.h"
#include "RatioReporter.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/XmlConvert.h"

namespace {

constexpr const char16_t* kIndex = u"GlobalSysMisc:GroupHead\\index.xml";

// Gives each head its own id and location but the same hash; heads = 2 yields h0 and h1 inside a
// single list. The floor below relies on this shape, as it takes list 0 without checking that it
// exists.
void WriteIndex(int heads) {
  std::string xml = "<root><list listtype=\"clubhead\">";
  for (int i = 0; i < heads; ++i) {
    const std::string id = "h" + std::to_string(i);
    xml += "<head id=\"" + id + "\" hash=\"00112233445566778899aabbccddeeff\" location=\"http://heads.example/" + id +
           ".png\"/>";
  }
  xml += "</list></root>";
  kw::WriteFileBytes(kIndex, xml);
}

void BM_HeadIndexParse(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  kw::ResetPlatform();
  WriteIndex(n);
  for (auto _ : state) {
    // A new object on each pass, so QueuedCount below reflects this parse alone and not heads
    // queued by an earlier one.
    CCustomGroupHeadCsLogic logic;
    benchmark::DoNotOptimize(logic.ParseXml(kIndex));
    // The queue is capped at kServerPageHeads, so the expected count is the smaller of that and n.
    // A parse that drops heads would look fast, so the run ends with an error instead.
    if (logic.QueuedCount() != std::min<long>(n, kServerPageHeads)) {
      state.SkipWithError("heads lost");
      break;
    }
    // Clears whatever the parse logged, off the clock, so that log lines don't pile up over the
    // iterations.
    state.PauseTiming();
    kw::Logs().Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  kw::ResetPlatform();
}
BENCHMARK(BM_HeadIndexParse)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_HeadIndexFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  kw::ResetPlatform();
  WriteIndex(n);
  std::string folder;
  // Resolved once before the loop, so each head costs the floor a string join and a stat, not a
  // path lookup.
  kw::ResolvePath(u"GlobalSysMisc:GroupHead", &folder, kw::PathUse::Read);
  for (auto _ : state) {
    kw::ComPtr<IKwData> index;
    Util::Data::CreateKwData(index.put());
    Util::Convert::ConvertXMLToKwData(kIndex, nullptr, index.get());
    kw::ComPtr<IKwArray> lists, heads;
    kw::ComPtr<IKwData> list;
    // The lists are asked of index directly: the converted data stands for the root element
    // itself, with no level of its own for it.
    index->GetArray(u"list", lists.put());
    lists->GetData(0, list.put());
    list->GetArray(u"head", heads.put());
    long count = 0;
    heads->GetCount(&count);
    kw::ComPtr<IKwArray> queue;
    Util::Data::CreateKwArray(queue.put());
    for (long j = 0; j < count; ++j) {
      kw::ComPtr<IKwData> head, record;
      heads->GetData(j, head.put());
      Util::Data::CreateKwData(record.put());
      const std::u16string id = Util::Data::GetKwDataStr(head.get(), u"id");
      record->SetStr(u"strHash", Util::Data::GetKwDataStr(head.get(), u"hash").c_str());
      record->SetStr(u"strUrl", Util::Data::GetKwDataStr(head.get(), u"location").c_str());
      struct stat st {};
      // The image is looked up by id and always as .bmp, whatever the location's extension: h0
      // becomes folder + "/h0.bmp".
      const std::string path = folder + "/" + Util::Convert::WSToUtf8(id) + ".bmp";
      long queued = 0;
      queue->GetCount(&queued);
      // stat is the left operand, so it runs for every head even once the queue is full; swapping
      // the two tests would skip most of the disk work being measured when n exceeds the cap.
      if (::stat(path.c_str(), &st) != 0 && queued < static_cast<long>(kServerPageHeads)) queue->AppendData(record.get());
    }
    benchmark::DoNotOptimize(queue.get());
  }
  state.SetItemsProcessed(state.iterations() * n);
  kw::ResetPlatform();
}
BENCHMARK(BM_HeadIndexFloor)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    // The "/1000" is the suffix Google Benchmark adds for Arg(1000), so these names must change
    // together with the Arg values.
    r.Ratio("head index of 1000 missing heads / read, walk and one stat per head", "BM_HeadIndexParse/1000",
            "BM_HeadIndexFloor/1000", 2);
  });
}

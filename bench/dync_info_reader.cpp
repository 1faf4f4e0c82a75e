// The dynamic-information reader turning a pushed document of 10 to 40k nodes (literal texts,
// member names, blanks and line breaks) into its display text: the time per node must not grow
// with the document. The floor is a pugixml parse of the same document appending the same texts.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <string>

#include "GroupDync/GroupDyncInfoReader.h"
#include "RatioReporter.h"
#include "kw/basalt/World.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"

namespace {

constexpr DWORD kGroup = 1001;

// The kind of node follows i % 4, so each size has nearly the same mix and times per node can be
// compared between sizes. For 10 nodes this gives three texts, three member nodes, two blanks
// nodes and two line breaks.
std::string Document(int nodes) {
  std::string xml = "<d>";
  for (int i = 0; i < nodes; ++i) {
    switch (i % 4) {
      case 0: xml += "<n t=\"t\" s=\"text " + std::to_string(i) + "\"/>"; break;
      // i is 1, 5, 9 and so on here, so i % 8 is 1 or 5 and the ids are 10002 and 10006. They must
      // stay among the members SetUpWorld installs.
      case 1: xml += "<n t=\"h\" u=\"" + std::to_string(10001 + i % 8) + "\"/>"; break;
      case 2: xml += "<n t=\"b\" n=\"2\"/>"; break;
      default: xml += "<n t=\"r\"/>"; break;
    }
  }
  return xml + "</d>";
}

void SetUpWorld() {
  kw::ResetPlatform();
  kw::WorldBuilder world;
  world.Account(10001, u"Me").Group(kGroup, 5001, u"Hikers");
  // Ids 10001 to 10008 get the names Member 0 to Member 7. The digit is a single character counted
  // up from u'0', so this naming holds for at most ten members.
  for (DWORD i = 0; i < 8; ++i)
    world.Member(10001 + i, kw::GroupRole::Member, u"Member " + std::u16string(1, u'0' + i));
  world.Install();
}

void BM_DyncInfoReader(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SetUpWorld();
  const std::string xml = Document(n);
  kw::ComPtr<IKwBuffer> buffer;
  Util::Data::CreateKwBuffer(buffer.put());
  buffer->Append(reinterpret_cast<const BYTE*>(xml.data()), static_cast<DWORD>(xml.size()));
  // A new reader works on the same filled buffer in each iteration, so building the document and
  // filling the buffer are not timed.
  for (auto _ : state) {
    CGroupDyncInfoReader reader(kGroup, buffer.get());
    benchmark::DoNotOptimize(reader.IsOk());
    // Log lines must not pile up over a long run, and the pause keeps their removal out of the
    // measured time.
    state.PauseTiming();
    kw::Logs().Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  kw::ResetPlatform();
}
BENCHMARK(BM_DyncInfoReader)->Arg(10)->Arg(1000)->Arg(40000)->Unit(benchmark::kMicrosecond);

// Needs no world: a member node appends a fixed name instead of looking one up, so the floor holds
// only parsing and appending.
void BM_DyncInfoFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string xml = Document(n);
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size());
    std::string content;
    for (pugi::xml_node node : doc.child("d").children("n")) {
      const std::string_view t = node.attribute("t").value();
      if (t == "t") content += node.attribute("s").value();
      else if (t == "h") content += "Member 0 ";
      else if (t == "b") content.append(node.attribute("n").as_uint(1), ' ');
      else if (t == "r") content += "\r\n";
    }
    benchmark::DoNotOptimize(content.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DyncInfoFloor)->Arg(10)->Arg(1000)->Arg(40000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.PerItem("dynamic-information reader, per node at 40k / at 10", "BM_DyncInfoReader", 10, 40000, 1.5);
    r.PerItem("dynamic-information reader, per node at 40k / at 1k", "BM_DyncInfoReader", 1000, 40000, 1.5);
    r.PerItem("floor, per node at 40k / at 1k", "BM_DyncInfoFloor", 1000, 40000);
    r.Ratio("dynamic-information reader, 40k nodes / pugixml parse and append", "BM_DyncInfoReader/40000",
            "BM_DyncInfoFloor/40000");
  });
}

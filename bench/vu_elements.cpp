// The stand-in UI framework making 25k to 100k named children of one element, then closing the
// tree: the time per child must not grow with the number of children.
//
// A client builds such a tree once, on memory it has not touched yet. Each iteration starts the
// same way at every size: the heap first hands what it keeps free back to the system (untimed).
// Without it the state depends on the sizes run before: a small tree fits in what an earlier large
// one left behind and never touches new memory, while a large tree always does.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "RatioReporter.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuKinds.h"

namespace {

void BM_VuChildrenOfOneElement(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::u16string> names;
  names.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::string name = "child" + std::to_string(i);
    names.emplace_back(name.begin(), name.end());
  }
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
    auto root = kw::vu::CreateElement(IVuPanel::iid, u"root");
    for (const auto& name : names) {
      auto child = kw::vu::CreateElement(IVuButton::iid, name, root.get());
      benchmark::DoNotOptimize(child.get());
    }
    root->Close();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VuChildrenOfOneElement)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.PerItem("stand-in UI: children of one element, per child at 100k / at 25k", "BM_VuChildrenOfOneElement", 25000,
              100000, 1.5);
  });
}

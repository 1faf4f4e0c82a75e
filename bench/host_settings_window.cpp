// The scenario host opening the group settings window on its members page for a group of 1k to 100k
// members (the world loaded, the window shown and its member list filled). The time per member
// must not grow with the group, and the memory the open window holds is printed per member as the
// counter "bytes_per_member" (the heap in use at the fullest moment of the scenario, over the heap
// in use before it). The heap is watched in a run of its own, outside the timing: the watcher reads
// the heap's totals under the allocator's lock, which holds up a large heap's allocations.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "RatioReporter.h"
#include "Scenario.h"

namespace {

std::filesystem::path Folder() { return std::filesystem::temp_directory_path() / "tessel-bench-settings"; }

std::string WriteWorld(size_t members) {
  const std::string name = "members-" + std::to_string(members) + ".json";
  std::ofstream out(Folder() / name);
  out << "{\"account\": {\"uin\": 10001, \"nick\": \"Lin\"}, \"groups\": [{\"uin\": 5001, \"code\": 100001, "
         "\"name\": \"Hiking Club\", \"members\": [{\"uin\": 10001, \"role\": \"owner\", \"nick\": \"Lin\"}";
  for (size_t i = 1; i < members; ++i) out << ", {\"uin\": " << 100000 + i << ", \"nick\": \"Member " << i << "\"}";
  out << "]}]}\n";
  return name;
}

std::string Scenario(const std::string& world) {
  return "load\nworld-load " + world +
         "\ncore-component CGroupConfigFrameMgr IKwGroupEvent\ncore-map-service IGroupConfigFrameMgr "
         "CGroupConfigFrameMgr\ncore-start\nconfig-show {dwGroupSvrID:5001, nPage:2, nMode:1}\nadvance 0\n"
         "config-tree 1 stack/frm_Right/frm_MemMgr/memMgrPanel/memList\n";
}

// The highest heap use seen while it lives, sampled every millisecond.
class HeapPeak {
 public:
  HeapPeak()
      : base_(InUse()), peak_(base_), thread_([this] {
          while (!stop_) {
            const size_t now = InUse();
            if (now > peak_) peak_ = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~HeapPeak() { Stop(); }
  size_t Stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return peak_ > base_ ? peak_ - base_ : 0;
  }

 private:
  // Blocks the allocator maps on their own (large arrays) count too.
  static size_t InUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  }
  const size_t base_;
  std::atomic<size_t> peak_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_HostSettingsWindowOpen(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::filesystem::create_directories(Folder());
  const std::string text = Scenario(WriteWorld(n));
  size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      HeapPeak heap;
      host::RunScenarioText(text, "bench.scn", Folder(), TESSEL_MODULE_PATH);
      peak = std::max(peak, heap.Stop());
    }
    state.ResumeTiming();
    const host::ScenarioResult r = host::RunScenarioText(text, "bench.scn", Folder(), TESSEL_MODULE_PATH);
    if (!r.ran || r.transcript.find("rows=" + std::to_string(n)) == std::string::npos) {
      state.SkipWithError(r.ran ? ("the list does not hold every member: " + r.transcript.substr(0, 2000)).c_str()
                                : r.error.c_str());
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
  state.counters["bytes_per_member"] = static_cast<double>(peak) / static_cast<double>(n);
}
BENCHMARK(BM_HostSettingsWindowOpen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.PerItem("host: settings window open, per member at 100k / at 1k", "BM_HostSettingsWindowOpen", 1000, 100000, 1.5);
  });
}

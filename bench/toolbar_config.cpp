// The group tool bar reading its configuration document of 10 to 40k buttons, each finding its
// icon (none is on disk, so each queues a download) and getting its guid: the time per button must
// not grow with the document. The floor is a pugixml parse of the same document walking every
// button's attributes.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <string>

#include "Frame/DllExports.h"
#include "GToolbar/GToolbarInfoMgr.h"
#include "RatioReporter.h"
#include "kw/basalt/World.h"
#include "kw/com/ComPtr.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/services/CommonServerConfig.h"
#include "kw/services/UserStores.h"

namespace {

// Each button gets its own id and its own icon address, so no two buttons share an icon. The
// second data block refers to button 1, so the count should be at least 1.
std::string Document(int buttons) {
  std::string xml = "<dataroot><data type=\"btndata\">";
  for (int i = 1; i <= buttons; ++i) {
    const std::string id = std::to_string(i);
    xml += "<b id=\"" + id + "\" style=\"0\" text=\"Button " + id +
           "\" cmd=\"2\" iconver=\"1\" icon=\"http://127.0.0.1/b" + id + ".png\"/>";
  }
  return xml + "</data><data type=\"default_gtb\"><b id=\"1\" visible=\"1\"/></data></dataroot>";
}

// The reset comes first because everything after it sets up state on the fresh platform. The icon
// folder is created but left empty, the account 10001 is the same in the world and in the user
// stores, and the scripted transport takes the place of a real network.
void SetUpPlatform() {
  kw::ResetPlatform();
  kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  kw::SetResourceRoot(kw::FileRoot() + "/resources");
  std::filesystem::create_directories(kw::FileRoot() + "/resources/res/ChatFrame/Group/Icons/TopToolbar");
  kw::WorldBuilder().Account(10001, u"Me").Group(1001, 5001, u"Hikers").Member(10001).Install();
  kw::MapUserStoreServices(10001);
  kw::http::SetTransport(std::make_shared<kw::http::ScriptedTransport>());
}

void BM_ToolbarConfig(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SetUpPlatform();
  const std::string xml = Document(n);
  // The document is stored once, ahead of the loop, so building and storing it are not timed.
  kw::SetCommonServerConfigItem(7, 5, xml);
  for (auto _ : state) {
    kw::ComPtr<IClassFactory> factory;
    kw::ComPtr<IGToolbarInfoMgr> itf;
    DllGetClassObject(CLSID_GToolbarInfoMgr, IClassFactory::iid, factory.put_void());
    // A new manager is made for each iteration, so a parse cannot profit from what an earlier one
    // left in the object. The static_cast below relies on this class id producing a
    // CGToolbarInfoMgr.
    factory->CreateInstance(nullptr, IGToolbarInfoMgr::iid, itf.put_void());
    benchmark::DoNotOptimize(static_cast<CGToolbarInfoMgr*>(itf.get())->ParseXmlConfigData());
    // Releasing the manager and emptying the log are kept out of the measurement. Clearing the log
    // each time also stops its entries from building up over the iterations.
    state.PauseTiming();
    itf.reset();
    kw::Logs().Clear();
    state.ResumeTiming();
  }
  // Counting buttons as items makes runs of different sizes comparable per button.
  state.SetItemsProcessed(state.iterations() * n);
  kw::ResetPlatform();
}
BENCHMARK(BM_ToolbarConfig)->Arg(10)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_ToolbarConfigFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string xml = Document(n);
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size());
    size_t sum = 0;
    // Both data blocks are walked, so the single button of the second block is counted too. Taking
    // the length of each value reads it to its end.
    for (pugi::xml_node data : doc.child("dataroot").children("data"))
      for (pugi::xml_node b : data.children("b"))
        for (pugi::xml_attribute a : b.attributes()) sum += std::string_view(a.value()).size();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ToolbarConfigFloor)->Arg(10)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    // Compares the time per button, not per document: 0.1 ms for 10 buttons and 400 ms for 40000
    // are both 10 microseconds each, a ratio of 1.
    r.PerItem("tool bar configuration, per button at 40k / at 10", "BM_ToolbarConfig", 10, 40000, 1.5);
    r.Ratio("tool bar configuration, 40k buttons / pugixml parse and walk", "BM_ToolbarConfig/40000",
            "BM_ToolbarConfigFloor/40000");
    // The small document shows the fixed cost of creating the manager, which 40000 buttons would
    // hide.
    r.Ratio("tool bar configuration, 10 buttons / pugixml parse and walk", "BM_ToolbarConfig/10",
            "BM_ToolbarConfigFloor/10");
  });
}

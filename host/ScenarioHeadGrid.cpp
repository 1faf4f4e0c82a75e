// Scenario commands for the head grid of the custom group head chooser: put a grid made by the
// module into an element tree, fill it with head records, clear it and click its head buttons; the
// clicks the grid hands on are printed as "sink: OnHeadClicked RECORD".
#include <string>
#include <vector>

#include "Include/ICustomGroupHeadContainer.h"
#include "Scenario.h"
#include "ScenarioElements.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwDataText.h"
#include "kw/vu/VuElementImpl.h"

namespace host {
namespace {

// Stands in for the window logic a grid reports to. Of the interface, OnHeadClicked alone does
// something, printing the record it gets; the other methods answer E_NOTIMPL, so this object can't
// serve where a real window is wanted.
class ScenarioHeadSink : public kw::HostObject<ICustomGroupHeadWndLogic> {
 public:
  explicit ScenarioHeadSink(ScenarioContext* ctx) : m_ctx(ctx) {}
  HRESULT Show(DWORD, ICustomGroupHeadWndMgr*) override { return E_NOTIMPL; }
  HRESULT GetWindow(IVuFrame**) override { return E_NOTIMPL; }
  HRESULT Activate(IVuFrame*) override { return E_NOTIMPL; }
  HRESULT Close(DWORD*) override { return E_NOTIMPL; }
  HRESULT SetWaiting(BOOL) override { return E_NOTIMPL; }
  HRESULT OnGroupEvent(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT OnHeadClicked(IKwData* head) override {
    m_ctx->Print("sink: OnHeadClicked " + kw::DumpKwData(head));
    return S_OK;
  }

 private:
  // Borrowed, not owned. The context has to outlive any click delivered to this sink, and Sinks()
  // keeps the sink itself until the program ends.
  ScenarioContext* m_ctx;
};

// Holds a reference to the sink of each head-grid call, so the sink stays alive for later clicks
// without depending on the grid to own it. Entries are not removed; the vector is created on first
// use.
std::vector<kw::ComPtr<ScenarioHeadSink>>& Sinks() {
  static std::vector<kw::ComPtr<ScenarioHeadSink>> sinks;
  return sinks;
}

// Gives the state line that create, add and clear share. Both values start at zero and the results
// of the calls are not examined, so a getter that fails without writing shows up as 0.
std::string CountOf(ICustomGroupHeadContainer* grid) {
  DWORD count = 0;
  grid->GetCount(&count);
  SIZE size{};
  grid->GetSize(&size);
  return "count " + std::to_string(count) + ", size " + std::to_string(size.cx) + "x" + std::to_string(size.cy);
}

const bool registered = [] {
  RegisterScenarioInterface("ICustomGroupHeadContainer", ICustomGroupHeadContainer::iid);

  RegisterScenarioCommand({"head-grid", "head-grid GRID PARENT-PATH WIDTH [--max N]", 3, 3, {{"--max", true}}},
                          {"Puts the head grid held as GRID under the element PARENT-PATH, WIDTH wide, "
                           "with a sink that prints the clicked heads.",
                           "any any number --max=number", "--max N: at most N heads (no limit by default).",
                           "head-grid grid wnd 400 --max 7"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // GRID is the name under which the scenario already holds the object:
                            // this command sets up an existing grid and doesn't make one.
                            auto grid = ctx.Objects().Get<ICustomGroupHeadContainer>(args.Text(0));
                            auto parent = ResolveElementPath(ctx, args.Text(1));
                            // The grid is placed under its parent before it gets a size and a
                            // sink. A failure is not thrown; the remaining steps still run and the
                            // code appears in the printed line.
                            const HRESULT created = grid->Create(parent.get(), 0);
                            // Just the width is chosen here. The height starts at 0 and follows
                            // from the heads added later.
                            grid->SetSize(SIZE{static_cast<LONG>(args.Dword(2)), 0});
                            auto sink = kw::MakeObject<ScenarioHeadSink>(&ctx);
                            // Stored before the grid is told of it, so the sink has an owner
                            // beyond this function from the start.
                            Sinks().push_back(sink);
                            const auto max = args.Option("--max");
                            // Without --max the largest DWORD is passed, which no real number of
                            // heads reaches, so it works as "no limit".
                            grid->SetSink(sink.get(), max ? static_cast<DWORD>(std::stoul(*max)) : 0xFFFFFFFF);
                            ctx.Print("Create -> " + FormatHresult(created) + ", " + CountOf(grid.get()));
                          });

  RegisterScenarioCommand({"head-grid-add", "head-grid-add GRID RECORD...", 2, 64, {}},
                          {"Adds the head records to the grid GRID in order and updates its height.", "any record...",
                           "", "head-grid-add grid {cUseCustomFace:1, strImageFilePath:\"a.bmp\"}"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            auto grid = ctx.Objects().Get<ICustomGroupHeadContainer>(args.Text(0));
                            kw::ComPtr<IKwArray> heads;
                            Util::Data::CreateKwArray(heads.put());
                            // Argument 0 is the grid, so records start at 1 and the loop ends at
                            // the first missing one. The grid gets them in the order written, as
                            // one array in a single AddHeads call.
                            for (size_t i = 1; args.Has(i); ++i) heads->AppendData(args.Record(i).get());
                            const HRESULT hr = grid->AddHeads(heads.get());
                            ctx.Print("AddHeads -> " + FormatHresult(hr) + ", " + CountOf(grid.get()));
                          });

  RegisterScenarioCommand(
      {"head-grid-clear", "head-grid-clear GRID", 1, 1, {}},
      {"Removes every head button of the grid GRID and updates its height.", "any", "", "head-grid-clear grid"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto grid = ctx.Objects().Get<ICustomGroupHeadContainer>(args.Text(0));
        const HRESULT hr = grid->Clear();
        // Has to follow Clear, so that the height is worked out from the emptied grid, and precede
        // CountOf, which prints it. The HRESULT shown is that of Clear.
        grid->UpdateHeight();
        ctx.Print("Clear -> " + FormatHresult(hr) + ", " + CountOf(grid.get()));
      });

  RegisterScenarioCommand({"head-grid-click", "head-grid-click GRID INDEX", 2, 2, {}},
                          {"Clicks the grid's head button number INDEX (from 0), as the framework "
                           "raises event 703.",
                           "any number", "", "head-grid-click grid 1"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            auto grid = ctx.Objects().Get<ICustomGroupHeadContainer>(args.Text(0));
                            kw::ComPtr<IVuElement> button;
                            // An index the grid rejects and a call that succeeds without a button
                            // end in the same error, so the pointer is valid below.
                            if (FAILED(grid->GetChildAt(static_cast<long>(args.Dword(1)), button.put())) || !button)
                              throw ScenarioError("the grid has no head button " + args.Text(1));
                            kw::vu::ElementCore* core = kw::vu::CoreOf(button.get());
                            if (!core) throw ScenarioError("head button " + args.Text(1) + " is not an element");
                            // The event is raised while the text is being put together, so a
                            // "sink: OnHeadClicked" line printed during it comes before this one
                            // in the transcript.
                            ctx.Print("click head button " + args.Text(1) + ": " +
                                      std::to_string(core->RaiseEvent(703, nullptr)) + " listener(s)");
                          });
  return true;
}();

}  // namespace
}  // namespace host

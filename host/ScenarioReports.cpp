// Scenario commands for the usage reports: button clicks through the button report center,
// tool-bar counters and group status through the tool bar report service, and the data report
// service's side (its strategy and pre-report callbacks, report codecs, refusing reports).
//
// The module's services are reached as the module's callers reach them: through the core, by the
// service id the manifest maps (core-map-service).
#include <string>

#include "Include/IGroupBtnReportCenter.h"
#include "Include/IGroupToolbarReport.h"
#include "Scenario.h"
#include "kw/basalt/DataReportCodec.h"
#include "kw/core/Core.h"
#include "kw/plinth/KwDataText.h"
#include "kw/services/DataReport.h"
#include "kw/services/DataReportEvent.h"

namespace host {
namespace {

// Drives the usage-report paths one call at a time and prints what came back. The initialiser of
// registered makes four interfaces known to the scenario layer, then registers the commands; a
// lambda does its work only when its command is run. The click, count and status commands fetch a
// module service through Service and print the HRESULT of a single call. The strategy, pre-report
// and codec commands go through kw functions and print how many sinks were reached, while
// report-refuse sets what later submissions are answered.
BYTE Byte(const ScenarioArgs& args, size_t i) { return static_cast<BYTE>(args.Integer(i, 0, 255)); }

// Only 1 takes the singular, so an empty audience reads "0 sinks".
std::string Sinks(size_t n) { return std::to_string(n) + (n == 1 ? " sink" : " sinks"); }

// The lambda is called on the spot, so registration happens while the program's statics are built.
// The language does not fix that order between source files, so this code must not rely on another
// file's globals being ready.
const bool registered = [] {
  RegisterScenarioInterface("IGroupBtnReportCenter", IGroupBtnReportCenter::iid);
  RegisterScenarioInterface("IGroupToolbarReport", IGroupToolbarReport::iid);
  RegisterScenarioInterface("IDataReport", IDataReport::iid);
  RegisterScenarioInterface("IKwDataReportEvent", IKwDataReportEvent::iid);
  RegisterScenarioInterface("IKwDataReportCodec", IKwDataReportCodec::iid);

  RegisterScenarioCommand(
      {"report-click", "report-click TYPE", 1, 1, {}},
      {"Counts a click of button TYPE at the button report center.", "number", "", "report-click 3"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The bounds are those of a 32-bit int, so the cast loses nothing, and a negative TYPE is
        // a legal value to send.
        const int type = static_cast<int>(args.Integer(0, INT32_MIN, INT32_MAX));
        const HRESULT hr = Service<IGroupBtnReportCenter>()->AddClickDataCount(type);
        ctx.Print("AddClickDataCount(" + std::to_string(type) + ") -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand(
      {"report-count", "report-count GROUPCODE TYPE", 2, 2, {}},
      {"Counts a use of tool-bar button TYPE in a group.", "number number", "", "report-count 100001 12"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD code = args.Dword(0);
        // Byte reads the argument with the bounds 0 to 255, so the narrowing has no high bits to
        // drop.
        const BYTE type = Byte(args, 1);
        const HRESULT hr = Service<IGroupToolbarReport>()->AddGroupButtonCount(code, type);
        // to_string takes the BYTE promoted to int, so type 12 is printed as the digits 12 and not
        // as a character.
        ctx.Print("AddGroupButtonCount(" + std::to_string(code) + ", " + std::to_string(type) + ") -> " +
                  FormatHresult(hr));
      });

  RegisterScenarioCommand(
      {"report-status", "report-status GROUPCODE TYPE VALUE", 3, 3, {}},
      {"Sets a tool-bar button's status value for a group.", "number number number", "", "report-status 100001 3 1"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD code = args.Dword(0);
        const BYTE type = Byte(args, 1);
        // Unlike TYPE, the value keeps all 32 bits: "report-status 100001 3 1" prints
        // SetGroupButtonStatus(100001, 3, 1) and the result.
        const DWORD value = args.Dword(2);
        const HRESULT hr = Service<IGroupToolbarReport>()->SetGroupButtonStatus(code, type, value);
        ctx.Print("SetGroupButtonStatus(" + std::to_string(code) + ", " + std::to_string(type) + ", " +
                  std::to_string(value) + ") -> " + FormatHresult(hr));
      });

  RegisterScenarioCommand({"report-groups-status", "report-groups-status", 0, 0, {}},
                          {"Collects every group's status for the next report.", "", "", "report-groups-status"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            const HRESULT hr = Service<IGroupToolbarReport>()->UpdateGroupsStatusData();
                            ctx.Print("UpdateGroupsStatusData -> " + FormatHresult(hr));
                          });

  RegisterScenarioCommand(
      {"report-strategy", "report-strategy TRUE|FALSE [RECORD]", 1, 2, {}},
      {"The data report service tells its listeners that the report strategy arrived (or not), with RECORD.",
       "bool record", "", "report-strategy TRUE {wGroupInterval:1}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const BOOL success = args.Bool(0);
        // Without RECORD the listeners get a null strategy, whichever flag is given; the flag and
        // the record are independent. The line below prints "null" itself, so the dump function is
        // called only with a real record.
        kw::ComPtr<IKwData> strategy = args.Has(1) ? args.Record(1) : kw::ComPtr<IKwData>();
        const size_t n = kw::FireDataReportStrategy(success, strategy.get());
        ctx.Print(std::string("OnDownloadStrategyFinish(") + (success ? "TRUE" : "FALSE") + ", " +
                  (strategy ? kw::DumpKwData(strategy.get()) : std::string("null")) + ") to " + Sinks(n));
      });

  RegisterScenarioCommand(
      {"report-pre", "report-pre VALUE", 1, 1, {}},
      {"The data report service tells its listeners that it is about to report.", "number", "", "report-pre 0"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD value = args.Dword(0);
        const size_t n = kw::FireDataReportPreReport(value);
        ctx.Print("OnPreReport(" + std::to_string(value) + ") to " + Sinks(n));
      });

  RegisterScenarioCommand(
      {"report-code", "report-code REPORT-ID RECORD", 2, 2, {}},
      {"Asks every report codec to code RECORD for REPORT-ID; the coded bytes go to the journal.", "number record", "",
       "report-code 1 {dwRId1_Sub1:59, dwRId1_Sub2:119, dwRId1_Sub3:120, dwRId1_Sub4:3600}"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        const DWORD id = args.Dword(0);
        kw::ComPtr<IKwData> record = args.Record(1);
        // The codecs get the same object that is dumped afterwards, so "record now" shows whatever
        // they changed in it. The dump must therefore stay after this call.
        const size_t n = kw::CodeDataReport(id, record.get());
        ctx.Print("Code(" + std::to_string(id) + ") by " + Sinks(n) + "; record now " + kw::DumpKwData(record.get()));
      });

  RegisterScenarioCommand(
      {"report-refuse", "report-refuse HRESULT", 1, 1, {}},
      {"From now on the data report service answers every submitted report with HRESULT (report-refuse 0 takes them "
       "again).",
       "number", "", "report-refuse 0x80004005"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The range spans signed and unsigned 32-bit notation, so 0x80004005 (2147500037) and
        // -2147467259 give the same HRESULT. Success codes are let through on purpose of the
        // command: 0 is how reports are taken again.
        const HRESULT hr = static_cast<HRESULT>(args.Integer(0, INT32_MIN, UINT32_MAX));
        kw::SetDataReportSubmitResult(hr);
        ctx.Print("data report service answers " + FormatHresult(hr));
      });
  return true;
}();

}  // namespace
}  // namespace host

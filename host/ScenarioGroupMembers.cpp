// Scenario commands for the members page of the group settings window and the contact selector:
//   config-rows N PATH                 prints the rows of the list at PATH of window N
//   config-select N PATH [UIN...]      selects the rows of those members, then the list's
//                                      selection-changed event (0x484)
//   selector-choose [UIN...]           the user chooses those contacts in the selector shown last
//   msgboxex-link                      the user clicks the link of the extended box shown last
#include <string>
#include <vector>

#include "Include/IGroupConfigFrameMgr.h"
#include "Scenario.h"
#include "kw/plinth/KwDataText.h"
#include "kw/rbutil/ContactSelector.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuLookupKinds.h"
#include "kw/vu/VuNoticeKinds.h"
#include "kw/vu/VuWindows.h"

namespace host {
namespace {

using kw::ComPtr;

constexpr DWORD kEventSelectionChanged = 0x484;

// Windows not named Wnd_GroupConfig are passed over, so N counts settings windows alone, from 1,
// in the order OpenFrames gives them. With frames main, settings, chat, settings open, N = 2 means
// the fourth frame. The result is not null: a window number too high, an unknown path or an
// element of another kind ends in a ScenarioError, so the commands below use the list without a
// check.
ComPtr<IVuListCtrl> ListOf(const ScenarioArgs& args) {
  std::vector<ComPtr<IVuFrame>> windows;
  for (auto& frame : kw::vu::OpenFrames()) {
    kw::vu::ElementCore* core = kw::vu::CoreOf(frame.get());
    // A frame may have no ElementCore behind it, so the pointer is tested before the name is read.
    if (core && core->Name() == u"Wnd_GroupConfig") windows.push_back(frame);
  }
  // The range passed here starts at 1, on which the index n - 1 below relies: with n = 0 it would
  // wrap to a huge size_t. The comparison with windows.size() has to come before that index too.
  const int64_t n = args.Integer(0, 1, 1000);
  if (static_cast<size_t>(n) > windows.size()) throw ScenarioError("no open settings window " + args.Text(0));
  ComPtr<IVuElement> element = kw::vu::FindByPath(windows[static_cast<size_t>(n - 1)].get(), args.WideText(1));
  // An unknown path leaves element null, which must not be queried. It shares one error with an
  // element that exists but is no list.
  ComPtr<IVuListCtrl> list = element ? element.query<IVuListCtrl>() : nullptr;
  if (!list) throw ScenarioError("window " + args.Text(0) + " has no list " + args.Text(1));
  return list;
}

// The lambda is called on the spot while the program's static objects are initialized, which is
// how the commands get registered without a call from elsewhere. The returned true merely gives
// the constant a value.
const bool registered = [] {
  RegisterScenarioCommand({"config-rows", "config-rows N PATH", 2, 2, {}},
                          {"Prints the rows of the list at PATH of settings window N, each with its record.",
                           "number any", "", "config-rows 1 stack/frm_Right/frm_MemMgr/memMgrPanel/memList"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            ComPtr<IVuListCtrl> list = ListOf(args);
                            // The count starts at 0 because the result of GetRowCount is not
                            // examined: if the call leaves it untouched, the command reports no
                            // rows.
                            long count = 0;
                            list->GetRowCount(&count);
                            ctx.Print(std::to_string(count) + " row(s)");
                            for (long i = 0; i < count; ++i) {
                              // Declared inside the loop so that a row starts with an empty
                              // pointer. A row for which the list hands out no record is printed
                              // as "-" and keeps its number.
                              ComPtr<IKwData> record;
                              list->GetRowData(i, 0, record.put());
                              ctx.Print(std::to_string(i) + ": " + (record ? kw::DumpKwData(record.get()) : "-"));
                            }
                          });

  RegisterScenarioCommand(
      {"config-select", "config-select N PATH [UIN...]", 2, 1000, {}},
      {"Selects the rows of the members UIN... in the list at PATH of settings window N, then "
       "raises the list's selection-changed event.",
       "number any number...", "", "config-select 1 stack/frm_Right/frm_MemMgr/memMgrPanel/memList 10005"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        ComPtr<IVuListCtrl> list = ListOf(args);
        // Clearing first means that what is selected afterwards comes from this command alone.
        // Without a UIN the command thereby empties the selection and still raises the event.
        list->ClearSelection();
        long count = 0;
        list->GetRowCount(&count);
        // Arguments 0 and 1 are N and PATH, so the members start at 2. The inner loop doesn't stop
        // at a match: two rows with the same dwUin are both selected. A UIN that no row carries
        // raises no error; it shows in the printed selection.
        for (size_t a = 2; a < args.Count(); ++a) {
          const DWORD uin = args.Dword(a);
          for (long i = 0; i < count; ++i) {
            ComPtr<IKwData> record;
            // Reset for every row, so a record without dwUin can't inherit the number of the row
            // before it and be selected by mistake.
            DWORD rowUin = 0;
            if (SUCCEEDED(list->GetRowData(i, 0, record.put())) && record) record->GetDWord(u"dwUin", &rowUin);
            if (rowUin == uin) list->SelectRow(i);
          }
        }
        // Raised once, after the last SelectRow, so listeners find the finished selection and not
        // a partly built one.
        const int called = kw::vu::RaiseEvent(list.get(), kEventSelectionChanged);
        // The property is read after the event, so the line shows the selection as the listeners
        // left it.
        ctx.Print("selected " + kw::vu::GetProperty(list.get(), "selected").value_or("-") + ": " +
                  std::to_string(called) + (called == 1 ? " listener" : " listeners"));
      });

  RegisterScenarioCommand({"selector-choose", "selector-choose [UIN...]", 0, 1000, {}},
                          {"The user chooses the contacts UIN... in the contact selector shown last, which closes.",
                           "number...", "", "selector-choose 20001 20002"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            std::vector<DWORD> uins;
                            // No arguments give an empty vector, which is passed on as a choice of
                            // nobody and reported as 0 contacts.
                            for (size_t a = 0; a < args.Count(); ++a) uins.push_back(args.Dword(a));
                            if (!kw::ChooseContacts(uins)) throw ScenarioError("no contact selector is open");
                            ctx.Print("chose " + std::to_string(uins.size()) + " contact(s)");
                          });

  RegisterScenarioCommand({"msgboxex-link", "msgboxex-link", 0, 0, {}},
                          {"The user clicks the link of the extended message box shown last.", "", "", "msgboxex-link"},
                          [](ScenarioContext& ctx, const ScenarioArgs&) {
                            if (!kw::vu::ClickMsgBoxExLink()) throw ScenarioError("no extended message box was shown");
                            ctx.Print("link clicked");
                          });
  return true;
}();

}  // namespace
}  // namespace host

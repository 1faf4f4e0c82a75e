// Scenario commands for the custom group head window: the file the user picks in the next file
// dialog, and a push of a tab button of an open window's tab control.
#include <fstream>
#include <iterator>
#include <string>

#include "Scenario.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/FileDialog.h"
#include "kw/vu/VuFrameHost.h"
#include "kw/vu/VuTabKinds.h"

namespace host {
namespace {

const bool registered = [] {
  RegisterScenarioCommand(
      {"file-dialog", "file-dialog FILE|cancel", 1, 1, {}},
      {"The user picks FILE (copied under \"UserDataRoot:Picked\\\") in the next file dialog, or "
       "cancels it.",
       "any",
       "Answers are used in order; a dialog with no answer queued is cancelled. Each dialog is "
       "journaled as \"filedialog open flags ... filter ... -> PATH\" or \"-> cancel\".",
       "file-dialog data/head.bmp"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        // The bare word is reserved. A file that is really named cancel has to be given with a
        // path, such as ./cancel.
        if (args.Text(0) == "cancel") {
          kw::QueueFileDialogCancel();
          ctx.Print("next file dialog: cancel");
          return;
        }
        // The picked file is copied into the private root: a dialog's answer is read through
        // "OSRoot:", which reaches only the private root and the resources.
        const std::filesystem::path source = ctx.Resolve(args.Text(0));
        // Opened in binary mode so that an image is copied byte for byte, without newline
        // translation.
        std::ifstream in(source, std::ios::binary);
        if (!in) throw ScenarioError("cannot read " + args.Text(0));
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. An empty file gives an empty string and is still copied.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The folder of the source is dropped: data/head.bmp becomes UserDataRoot:Picked\head.bmp.
        // Sources with the same file name in different folders therefore share one target path.
        const std::u16string picked =
            u"UserDataRoot:Picked\\" + std::u16string(Util::Convert::Utf8ToWS(source.filename().string()).View());
        // The copy must exist before the answer is queued, since the client may read the file as
        // soon as its dialog returns. On failure nothing is queued.
        if (!kw::WriteFileBytes(picked, bytes)) throw ScenarioError("cannot copy " + args.Text(0));
        // The dialog's answer is the path converted by ConvertToPureFile, while the transcript
        // line shows the form that starts with UserDataRoot:, which doesn't depend on the machine.
        kw::QueueFileDialogAnswer(std::u16string(FS::ConvertToPureFile(picked.c_str()).View()));
        ctx.Print("next file dialog: " + Util::Convert::WSToUtf8(picked));
      });

  RegisterScenarioCommand({"tab-push", "tab-push WINDOW TABCTRL BUTTON [--release]", 3, 3, {{"--release", false}}},
                          {"The user pushes (or with --release lets go of) a tab button of a tab control in an open "
                           "window.",
                           "any any any",
                           "The tab control raises 0x361 {pTabButton, bPushed, pTabPage} and, for a push, 0x360 "
                           "{pTabPage}; the page is the one the button names.",
                           "tab-push wndCustomHead VIPHeadTabCtrl DynHeadButton"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            kw::ComPtr<IVuElement> window = kw::vu::FindOpenFrame(args.WideText(0));
                            if (!window) throw ScenarioError("no open window " + args.Text(0));
                            kw::ComPtr<IVuElement> tabs;
                            // Compared with S_OK and not tested by SUCCEEDED, so a success code
                            // such as S_FALSE counts as not found too.
                            if (window->FindChild(CKwBSTR(args.WideText(1).c_str()), tabs.put()) != S_OK || !tabs)
                              throw ScenarioError("no element " + args.Text(1) + " in " + args.Text(0));
                            // The option is registered as taking no value, so its presence is all
                            // that matters; without it the button is pushed.
                            const bool release = args.HasOption("--release");
                            // One false result covers two cases, an element that is no tab control
                            // and a control without that button, which is why the error text names
                            // both.
                            if (!kw::vu::PushTabButton(tabs.get(), args.WideText(2), release ? FALSE : TRUE))
                              throw ScenarioError(args.Text(1) + " is no tab control with a button " + args.Text(2));
                            ctx.Print(std::string(release ? "released " : "pushed ") + args.Text(2));
                          });
  return true;
}();

}  // namespace
}  // namespace host

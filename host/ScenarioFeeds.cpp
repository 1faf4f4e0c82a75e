// Scenario commands around group dynamic information and group feeds, through the service
// IGroupDyncInfoMgr:
//   dync-listener NAME                    a dynamic-information listener that journals each event
//   dync-state GROUP                      IsGroupUpdateDyncInfo and GetDyncInfoContent
//   dync-read GROUP                       SetGroupDyncInfoRead
//   feeds-sink NAME                       a feeds reply sink that journals each answer
//   feeds-update GROUP FROM [SINK]        UpdateGroupFeeds
//   feeds-list GROUP CATEGORY [MAX]       GetGroupFeeds, one record a line, and GetLatestFeedTime
//   feeds-latest GROUP [--clear]          GetLatestTextFeed, then ClearLatestTextFeed with --clear
// A dynamic information is pushed with space-push GROUP FILE --type 15.
#include <string>

#include "Include/IGroupDyncInfoMgr.h"
#include "Scenario.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/UserStores.h"

namespace host {
namespace {

// Commands registered during static initialisation turn text arguments into calls on the group
// dynamic-information service and print the HRESULT and outputs that come back. A handler that
// needs the service fetches it through Manager, which throws a ScenarioError when the lookup fails
// or yields null, so handlers use the pointer without testing it. Events and feed answers take
// another way: the two sink classes write them to the journal, not to the command's output. Sinks
// are stored in the context's objects under their names, so feeds-sink has to run before a
// feeds-update that names its sink.
kw::ComPtr<IGroupDyncInfoMgr> Manager() {
  kw::ComPtr<IGroupDyncInfoMgr> mgr;
  if (FAILED(Core()->QueryService(IGroupDyncInfoMgr::iid, mgr.put_void())) || !mgr)
    throw ScenarioError("no IGroupDyncInfoMgr service (map it with core-map-service)");
  return mgr;
}

// Joins the type field of the records with single spaces, so records of types 1 and 3 give "[1
// 3]". A null list gives "null" and an empty one "[]", which keeps the two apart in the journal.
std::string Types(IKwArray* list) {
  if (!list) return "null";
  std::string out = "[";
  // The result of GetCount is not tested; starting at 0 makes a call that fails without writing
  // count read as an empty list.
  long count = 0;
  list->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    kw::ComPtr<IKwData> item;
    list->GetData(i, item.put());
    out += (i ? " " : "") + Util::Convert::WSToUtf8(Util::Data::GetKwDataStr(item.get(), u"type"));
  }
  return out + "]";
}

// Keeps a text of several lines on one output line by writing CR and LF as the two-character
// escapes \r and \n. Other characters, quotes and backslashes included, are copied as they stand.
std::string Quoted(std::u16string_view text) {
  std::string out = "\"";
  // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all 0x80 or
  // above, so none can be taken for CR or LF.
  for (char c : Util::Convert::WSToUtf8(text)) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out + "\"";
}

// Each event becomes one journal entry that starts with the listener's name, so that several
// listeners on the same event can be told apart.
class DyncListener : public kw::HostObject<IGroupDyncEvt> {
 public:
  explicit DyncListener(std::string name) : name_(std::move(name)) {}
  HRESULT OnGroupDyncInfoUpdate(DWORD groupUin, DWORD flag) override {
    kw::JournalAppend("dync.update",
                      name_ + " OnGroupDyncInfoUpdate(" + std::to_string(groupUin) + ", " + std::to_string(flag) + ")");
    return S_OK;
  }

 private:
  std::string name_;
};

class FeedsSink : public kw::HostObject<IGroupFeedsUpdateSink> {
 public:
  explicit FeedsSink(std::string name) : name_(std::move(name)) {}
  // Both pointers may be null: Types handles a null feeds list, and latest is tested before
  // DumpKwData. A successful answer without a latest record reads "chatwindow OnUpdateReply(TRUE,
  // 5001, [1 2], null)".
  HRESULT OnUpdateReply(BOOL succeeded, DWORD groupUin, IKwArray* feeds, IKwData* latest) override {
    kw::JournalAppend("feeds.reply", name_ + " OnUpdateReply(" + (succeeded ? "TRUE" : "FALSE") + ", " +
                                         std::to_string(groupUin) + ", " + Types(feeds) + ", " +
                                         (latest ? kw::DumpKwData(latest) : std::string("null")) + ")");
    return S_OK;
  }

 private:
  std::string name_;
};

// Initialising this constant runs the lambda once at start-up, which is what registers the
// commands; its value is not read. If the linker left this object file out of the program, the
// commands would be missing without an error.
[[maybe_unused]] const bool registered = [] {
  RegisterScenarioInterface("IGroupDyncInfoMgr", IGroupDyncInfoMgr::iid);

  RegisterScenarioCommand(
      {"dync-listener", "dync-listener NAME", 1, 1, {}},
      {"Registers a dynamic-information listener that journals every OnGroupDyncInfoUpdate it hears.", "any", "",
       "dync-listener groupnode"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto listener = kw::MakeObject<DyncListener>(args.Text(0));
        // Registration comes before storing, so a refused listener throws here and leaves no
        // object under its name.
        if (FAILED(Core()->RegisterSink(IGroupDyncEvt::iid, GUID_NULL, nullptr, listener.get())))
          throw ScenarioError("the core refused the registration");
        ctx.Objects().Set(args.Text(0), kw::ComPtr<IUnknown>(listener.get()), IGroupDyncEvt::iid);
        ctx.Print("dynamic-information listener " + args.Text(0) + " registered");
      });

  RegisterScenarioCommand(
      {"dync-state", "dync-state GROUP", 1, 1, {}},
      {"Prints IsGroupUpdateDyncInfo and the stored text (GetDyncInfoContent).", "number", "", "dync-state 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto mgr = Manager();
        // Set beforehand so that the line printed below is well defined even if the call fails
        // without writing to it.
        BOOL update = FALSE;
        const HRESULT hr = mgr->IsGroupUpdateDyncInfo(args.Dword(0), &update);
        BSTR content = nullptr;
        mgr->GetDyncInfoContent(args.Dword(0), &content);
        // The text is copied before the BSTR is freed, because Quoted reads it afterwards.
        // SysFreeString accepts null, so no test is needed when no content came back.
        std::u16string text(kw::BstrView(content));
        SysFreeString(content);
        ctx.Print("IsGroupUpdateDyncInfo -> " + FormatHresult(hr) + ", " + (update ? "TRUE" : "FALSE") + "; content " +
                  Quoted(text));
      });

  RegisterScenarioCommand(
      {"dync-read", "dync-read GROUP", 1, 1, {}},
      {"Marks the group's dynamic information read (SetGroupDyncInfoRead).", "number", "", "dync-read 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        ctx.Print("SetGroupDyncInfoRead -> " + FormatHresult(Manager()->SetGroupDyncInfoRead(args.Dword(0))));
      });

  RegisterScenarioCommand(
      {"feeds-sink", "feeds-sink NAME", 1, 1, {}},
      {"A feeds reply sink that journals every OnUpdateReply it hears.", "any", "", "feeds-sink chatwindow"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto sink = kw::MakeObject<FeedsSink>(args.Text(0));
        // Unlike dync-listener, this command registers nothing with the core; the stored sink
        // comes into play when feeds-update is given its name.
        ctx.Objects().Set(args.Text(0), kw::ComPtr<IUnknown>(sink.get()), IGroupFeedsUpdateSink::iid);
        ctx.Print("feeds sink " + args.Text(0));
      });

  RegisterScenarioCommand({"feeds-update", "feeds-update GROUP FROM [SINK]", 2, 3, {}},
                          {"Asks for the group's feeds (UpdateGroupFeeds); the download ends when the loop runs.",
                           "number number any", "", "feeds-update 5001 2 chatwindow"},
                          [](ScenarioContext& ctx, const ScenarioArgs& args) {
                            // Without SINK this stays null and the request goes out with no sink.
                            // The HRESULT printed is only that of the request; the answer itself
                            // reaches a sink through OnUpdateReply.
                            kw::ComPtr<IGroupFeedsUpdateSink> sink;
                            if (args.Has(2)) sink = ctx.Objects().Get<IGroupFeedsUpdateSink>(args.Text(2));
                            ctx.Print("UpdateGroupFeeds -> " + FormatHresult(Manager()->UpdateGroupFeeds(
                                                                   args.Dword(0), args.Dword(1), sink.get())));
                          });

  RegisterScenarioCommand(
      {"feeds-list", "feeds-list GROUP CATEGORY [MAX]", 2, 3, {}},
      {"Prints the stored feeds of the category (0 all, 1 album, 2 shared files, 3 activities, 4 board, 5 votes, 6 "
       "impressions, 7 signatures, 8 chat logs), one record a line, and GetLatestFeedTime.",
       "number number number", "", "feeds-list 5001 0 2"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto mgr = Manager();
        kw::ComPtr<IKwArray> list;
        const HRESULT hr =
            mgr->GetGroupFeeds(args.Dword(0), args.Dword(1), list.put(), args.Has(2) ? args.Dword(2) : 0);
        ctx.Print("GetGroupFeeds -> " + FormatHresult(hr));
        long count = 0;
        // After a failed call list may be null; count then stays 0, no record lines are printed,
        // and the latest feed time is still asked for.
        if (list) list->GetCount(&count);
        for (long i = 0; i < count; ++i) {
          kw::ComPtr<IKwData> item;
          list->GetData(i, item.put());
          ctx.Print("  " + kw::DumpKwData(item.get()));
        }
        DWORD latest = 0;
        const HRESULT timeHr = mgr->GetLatestFeedTime(args.Dword(0), args.Dword(1), &latest);
        ctx.Print("GetLatestFeedTime -> " + FormatHresult(timeHr) + ", " + std::to_string(latest));
      });

  RegisterScenarioCommand(
      {"feeds-latest", "feeds-latest GROUP [--clear]", 1, 1, {{"--clear", false}}},
      {"Prints the latest text feed (GetLatestTextFeed); with --clear then takes it away.", "number", "",
       "feeds-latest 5001"},
      [](ScenarioContext& ctx, const ScenarioArgs& args) {
        auto mgr = Manager();
        kw::ComPtr<IKwData> feed;
        const HRESULT hr = mgr->GetLatestTextFeed(args.Dword(0), feed.put());
        ctx.Print("GetLatestTextFeed -> " + FormatHresult(hr) + ", " +
                  (feed ? kw::DumpKwData(feed.get()) : std::string("no feed")));
        // The feed is fetched and printed before it is cleared, so the output still shows what was
        // taken away. The clear runs whatever GetLatestTextFeed returned.
        if (args.Option("--clear"))
          ctx.Print("ClearLatestTextFeed -> " + FormatHresult(mgr->ClearLatestTextFeed(args.Dword(0))));
      });
  return true;
}();

}  // namespace
}  // namespace host

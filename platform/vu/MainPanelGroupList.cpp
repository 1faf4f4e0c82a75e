// The main panel's group list stand-in: node properties, node clicks, and the re-ask on a fired event.
#include "kw/vu/MainPanelGroupList.h"

#include <cstdio>

#include "kw/com/Bstr.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuElementExt.h"

namespace kw {
namespace {

// Plays the host side of the group list: it looks up the sinks registered under GroupNodeExtId,
// keeps those that offer IVuElementExt, and calls them with a small record holding the group's
// dwUin. AttachMainPanelGroupList installs the dispatcher that turns a fired event into
// AskGroupNodeProperties, while SendGroupNodeEvent goes straight to OnEvent. Both paths write one
// journal line per extension, with the HRESULT as eight hex digits.
std::string Code(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

std::vector<ComPtr<IVuElementExt>> NodeExtensions() {
  std::vector<ComPtr<IVuElementExt>> out;
  // The list is rebuilt on each call and holds its own references, so callers loop over a snapshot
  // even if an extension changes the registrations meanwhile.
  for (const auto& sink : GetComponentSinks(GroupNodeExtId)) {
    ComPtr<IVuElementExt> ext;
    if (sink && SUCCEEDED(sink->QueryInterface(IVuElementExt::iid, ext.put_void())) && ext) out.push_back(ext);
  }
  return out;
}

ComPtr<IKwData> NodeRecord(DWORD groupUin, bool withUin) {
  ComPtr<IKwData> record;
  Util::Data::CreateKwData(record.put());
  if (record && withUin) record->SetDWord(u"dwUin", groupUin);
  return record;
}

}  // namespace

void AttachMainPanelGroupList() {
  SetEventDispatcher(GroupNodeExtId, [](const FiredEvent& event) -> HRESULT {
    // An event with another key, without data or without a readable dwUin is still answered with
    // S_OK, but asks nothing.
    if (event.key != GroupNodeUpdateFlagItemId || !event.data) return S_OK;
    ComPtr<IKwDataRead> record;
    if (FAILED(event.data->QueryInterface(IKwDataRead::iid, record.put_void())) || !record) return S_OK;
    DWORD groupUin = 0;
    if (FAILED(record->GetDWord(u"dwUin", &groupUin))) return S_OK;
    AskGroupNodeProperties(groupUin, event.name);
    return S_OK;
  });
}

std::string AskGroupNodeProperties(DWORD groupUin, std::u16string_view name) {
  // Stays empty when no extension is registered; with several, the last one's line is returned.
  std::string last;
  const std::string nameText = Util::Convert::WSToUtf8(name);
  for (const auto& ext : NodeExtensions()) {
    ComPtr<IKwData> node = NodeRecord(groupUin, true);
    BSTR bsName = AllocBstr(name);
    ComPtr<IKwData> properties;
    const HRESULT hr = ext->GetProperties(GroupNodeUpdateFlagItemId, bsName, node.get(), properties.put());
    SysFreeString(bsName);
    last = std::to_string(groupUin) + " " + nameText + " " + Code(hr) + " " +
           (properties ? DumpKwData(properties.get()) : std::string("none"));
    JournalAppend("grouplist.node", last);
  }
  return last;
}

void SendGroupNodeEvent(DWORD groupUin, DWORD eventId, bool withUin) {
  for (const auto& ext : NodeExtensions()) {
    ComPtr<IKwData> node = NodeRecord(groupUin, withUin);
    const HRESULT hr = ext->OnEvent(GroupNodeUpdateFlagItemId, eventId, nullptr, node.get());
    JournalAppend("grouplist.event", std::to_string(groupUin) + " " + std::to_string(eventId) + " " + Code(hr));
  }
}

}  // namespace kw

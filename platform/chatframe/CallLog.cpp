/*
 * Records the calls made on the chat-frame objects as lines such as "Items.SetTitle(...)", in call
 * order, for later reading. The Arg overloads turn arguments into text, LogCall appends the line,
 * and CallLog returns all lines or those of one object. JournalEvent is separate: it writes events
 * to the journal, not to this list. ClearCallLog and the reset hook empty the list.
 */
#include "DefaultParts.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/VuElementImpl.h"

namespace kw::chatframe {
namespace {

std::vector<std::string>& Lines() {
  static std::vector<std::string>* lines = new std::vector<std::string>();
  return *lines;
}

const bool registered = (kw::RegisterResetHook([] { Lines().clear(); }), true);

}  // namespace

void LogCall(const std::string& object, const std::string& method, const std::string& args) {
  Lines().push_back(object + "." + method + "(" + args + ")");
}

void JournalEvent(const char* target, DWORD eventId, IKwData* data) {
  // An object's address differs from run to run; the journal says only that one was given.
  ComPtr<IKwData> shown(data);
  INT64 address = 0;
  // Only a record with a readable dwPicObj is copied. The change then goes into the copy, and the
  // sender's record keeps its address.
  if (data && SUCCEEDED(data->GetInt64(u"dwPicObj", &address)) && Util::Data::CreateKwData(shown.put()) && shown) {
    data->CopyTo(shown.get());
    shown->SetStr(u"dwPicObj", address ? u"address" : u"null");
  }
  kw::JournalAppend("chatframe.event", std::string(target) + " " + std::to_string(eventId) + " " +
                                           (shown ? kw::DumpKwData(shown.get()) : std::string("null")));
}

const std::vector<std::string>& CallLog() { return Lines(); }

std::vector<std::string> CallLog(const std::string& object) {
  std::vector<std::string> out;
  // The dot ends the name, so asking for "Panel" does not also return lines of "PanelCtrl".
  const std::string prefix = object + ".";
  for (const auto& l : Lines())
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

void ClearCallLog() { Lines().clear(); }

std::string Arg(DWORD v) { return std::to_string(v); }
std::string Arg(int v) { return std::to_string(v); }
std::string Arg(const GUID& g) { return kw::GuidToString(g); }
std::string Arg(BSTR text) { return kw::vu::QuoteText(kw::BstrView(text)); }
std::string Arg(IKwData* data) { return data ? kw::DumpKwData(data) : "null"; }
std::string Arg(const SIZE& s) { return std::to_string(s.cx) + "x" + std::to_string(s.cy); }
std::string Arg(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Tries the most telling form first: an element gives its name, a chat-frame type its uin,
// anything else just "object". No address is written, which keeps the lines equal between runs.
std::string Arg(IUnknown* object) {
  if (!object) return "null";
  if (kw::vu::ElementCore* core = kw::vu::CoreOf(object)) return kw::vu::QuoteText(core->Name());
  ComPtr<IRbChatFrameTypeEx> type;
  if (SUCCEEDED(object->QueryInterface(IRbChatFrameTypeEx::iid, type.put_void())) && type) {
    DWORD uin = 0;
    type->GetUin(&uin);
    return "type(" + std::to_string(uin) + ")";
  }
  return "object";
}

}  // namespace kw::chatframe

/*
 * Runs the contact picker without a window: Show journals the request and parks it with the sink
 * in one shared slot, and AnswerSelectContact or ChooseContacts later takes that slot and calls
 * the sink. A newer Show replaces the parked pair, so just the last one can be answered, and once.
 * SetSink has to come before Show, which copies the sink as it is at that moment.
 */
#include "kw/rbutil/ContactSelector.h"

#include <string>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace {

struct OpenSelector {
  ComPtr<ISCSink> sink;
  ComPtr<IKwData> request;
};

OpenSelector& LastShown() {
  static auto* open = new OpenSelector();
  return *open;
}

class CSelectContact : public HostObject<ISelectContact> {
 public:
  HRESULT SetSink(ISCSink* sink) override {
    m_sink = sink;
    return S_OK;
  }
  HRESULT Show(IUnknown*, DWORD kind, IKwData* request) override {
    JournalAppend("selector.show", std::to_string(kind) + " " + DescribeEventData(request));
    LastShown() = {m_sink, request};
    return S_OK;
  }

 private:
  ComPtr<ISCSink> m_sink;
};

HRESULT CreateSelector(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto selector = MakeObject<CSelectContact>();
  if (!selector) return E_OUTOFMEMORY;
  return selector->QueryInterface(riid, ppv);
}

void Register() {
  MapObject(ISelectContact::iid, &CreateSelector);
  // Emptied here too, so a request shown before a reset cannot be answered after it.
  LastShown() = {};
}

const bool registered = [] {
  Register();
  RegisterResetHook(Register);
  return true;
}();

}  // namespace

HRESULT AnswerSelectContact(IKwData* data) {
  // The slot is emptied before the sink is called, so a Show made from inside OnSetData parks a
  // new request that is not wiped.
  OpenSelector open = std::move(LastShown());
  LastShown() = {};
  return open.sink ? open.sink->OnSetData(data) : E_FAIL;
}

bool ChooseContacts(const std::vector<DWORD>& uins) {
  OpenSelector open = std::move(LastShown());
  LastShown() = {};
  if (!open.sink) return false;
  DWORD group = 0;
  int max = 0, exist = 0;
  BOOL hasMax = FALSE;
  if (open.request) {
    open.request->GetDWord(u"dwGroupUin", &group);
    open.request->HasKey(u"nMaxMemberCount", &hasMax);
    open.request->GetInt(u"nMaxMemberCount", &max);
    open.request->GetInt(u"nMemExist", &exist);
  }
  // Without nMaxMemberCount the whole list fits. With a maximum of 100 and 98 members present,
  // room is 2, so of five uins the first two are sent and the limit text is journaled. A full
  // group gives room 0, and the sink still gets an answer, with an empty array.
  size_t room = uins.size();
  if (hasMax) room = max > exist ? static_cast<size_t>(max - exist) : 0;
  ComPtr<IKwArray> chosen;
  ComPtr<IKwData> answer;
  if (!Util::Data::CreateKwArray(chosen.put()) || !Util::Data::CreateKwData(answer.put())) return false;
  for (size_t i = 0; i < uins.size() && i < room; ++i) chosen->AppendDWord(uins[i]);
  if (uins.size() > room) {
    CKwBSTR error;
    if (open.request) open.request->GetStr(u"strErrorTextWhenOutofSize", error.put());
    JournalAppend("selector.limit", "\"" + Util::Convert::WSToUtf8(error.View()) + "\"");
  }
  // The array is stored under the group uin in decimal, which is "0" when Show was given no
  // request.
  CKwStringW key;
  key.Format(u"%lu", group);
  answer->SetArray(key.GetString(), chosen.get());
  open.sink->OnSetData(answer.get());
  return true;
}

}  // namespace kw

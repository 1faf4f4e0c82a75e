/*
 * Provides a contact selector that journals what it is asked to show and remembers the sink of the
 * selector shown last. AnswerSelectContact later passes the chosen data to that sink, so SetSink
 * has to be called before Show. A reset drops the sink and maps the selector again.
 */
#include "kw/rbutil/SelectContact.h"

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"

namespace kw {
namespace {

ComPtr<ISCSink>& LastSink() {
  static auto* sink = new ComPtr<ISCSink>();
  return *sink;
}

class CSelectContact : public HostObject<ISelectContact> {
 public:
  HRESULT SetSink(ISCSink* sink) override {
    sink_ = sink;
    return S_OK;
  }
  HRESULT Show(IUnknown*, DWORD kind, IKwData* request) override {
    JournalAppend("selectcontact.show", std::to_string(kind) + " " + DumpKwData(request));
    // Held outside the selector, so the answer works after the selector is gone. Showing one
    // without a sink clears the earlier sink.
    LastSink() = sink_;
    return S_OK;
  }

 private:
  ComPtr<ISCSink> sink_;
};

HRESULT Make(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto selector = MakeObject<CSelectContact>();
  if (!selector) return E_OUTOFMEMORY;
  return selector->QueryInterface(riid, ppv);
}

void Register() { MapObject(ISelectContact::iid, &Make); }

const bool registered = [] {
  Register();
  RegisterResetHook([] {
    LastSink().reset();
    Register();
  });
  return true;
}();

}  // namespace

HRESULT AnswerSelectContact(IKwData* data) {
  // The local copy keeps the sink alive if it shows another selector while handling the data. With
  // no sink the answer is E_FAIL.
  ComPtr<ISCSink> sink = LastSink();
  return sink ? sink->OnSetData(data) : E_FAIL;
}

}  // namespace kw

/*
 * Answers group file fetches from a script instead of a transfer. FetchGroupFile hands out a
 * cookie, takes the next scripted outcome and posts a task that writes a small placeholder file or
 * reports a failure to the sink. The script is shared by all center objects, and the reset hook
 * replaces it with a fresh one.
 */
#include "kw/services/GroupFileCenter.h"

#include <cstdio>
#include <deque>
#include <string>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace {

struct Script {
  std::deque<DWORD> outcomes;
  DWORD nextCookie = 1;
  HRESULT refuseNext = S_OK;
};
Script& TheScript() {
  static Script s;
  return s;
}

class CGroupFileCenter : public HostObject<IGroupFileCenter> {
 public:
  HRESULT FetchGroupFile(DWORD, DWORD, DWORD, DWORD groupUin, BSTR savePath, DWORD, DWORD, DWORD, const BYTE*,
                         IKwGroupGetFileSink* sink, DWORD* cookie) override {
    if (!sink || !savePath || !cookie) return E_INVALIDARG;
    Script& s = TheScript();
    // A refusal is used up by one call. It returns before a cookie or an outcome is taken, so the
    // script stays in step for the next fetch, and the sink is not called.
    if (FAILED(s.refuseNext)) {
      const HRESULT code = s.refuseNext;
      s.refuseNext = S_OK;
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
      JournalAppend("filecenter.refused", std::string(hex) + " group " + std::to_string(groupUin) + " \"" +
                                              Util::Convert::WSToUtf8(BstrView(savePath)) + "\"");
      return code;
    }
    const DWORD id = s.nextCookie++;
    *cookie = id;
    DWORD outcome = 0;
    if (!s.outcomes.empty()) {
      outcome = s.outcomes.front();
      s.outcomes.pop_front();
    }
    const std::u16string path(BstrView(savePath));
    JournalAppend("filecenter.fetch", "#" + std::to_string(id) + " group " + std::to_string(groupUin) + " \"" +
                                          Util::Convert::WSToUtf8(path) + "\"");
    ComPtr<IKwGroupGetFileSink> held(sink);
    // The task captures copies of the path and a counted reference to the sink, because the
    // caller's savePath and sink pointer need not outlive this call.
    PostTask([held, id, outcome, path] {
      if (outcome == 0 && WriteFileBytes(path, "GIF89a")) {
        JournalAppend("filecenter.done", "#" + std::to_string(id));
        held->OnSucceed(id);
        return;
      }
      // A scripted failure keeps its own code; 5 is reported when the outcome was 0 but the file
      // could not be written.
      const DWORD code = outcome ? outcome : 5;
      JournalAppend("filecenter.fail", "#" + std::to_string(id) + " " + std::to_string(code));
      held->OnFail(id, code, 0);
    });
    return S_OK;
  }
};

const bool registered = [] {
  RegisterGroupFileCenter();
  RegisterResetHook([] {
    TheScript() = Script{};
    RegisterGroupFileCenter();
  });
  return true;
}();

}  // namespace

// Replaces what was queued. With {0, 7} the first fetch writes its file, the second fails with 7,
// and later ones find the queue empty and count as 0 again.
void ScriptGroupFileFetches(std::vector<DWORD> outcomes) {
  TheScript().outcomes.assign(outcomes.begin(), outcomes.end());
}

void RefuseNextGroupFileFetch(HRESULT code) { TheScript().refuseNext = code; }

void RegisterGroupFileCenter() {
  MapService(IGroupFileCenter::iid, [](REFIID riid, void** ppv) {
    auto center = MakeObject<CGroupFileCenter>();
    if (!center) return E_OUTOFMEMORY;
    return center->QueryInterface(riid, ppv);
  });
}

}  // namespace kw

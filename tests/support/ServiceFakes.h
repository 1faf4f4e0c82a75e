// What the test fakes of the module's neighbouring services share (they stand in until those
// services' own components exist): a call log and the ways to put a fake in the core's manifest.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/com/ComPtr.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/KwDataText.h"

namespace fakes {

// The calls a fake received, one line each, for example "ShowWnd(5001, 0) new window".
class CallLog {
 public:
  void Add(std::string line) { m_lines.push_back(std::move(line)); }
  const std::vector<std::string>& Calls() const { return m_lines; }
  void ClearCalls() { m_lines.clear(); }

 private:
  std::vector<std::string> m_lines;
};

inline std::string Dump(IKwDataRead* data) { return kw::DumpKwData(data); }

// Makes every query of the service id answer this one object (until kw::ResetPlatform()).
template <class T>
void MapServiceObject(REFGUID service, const kw::ComPtr<T>& object) {
  kw::ComPtr<IUnknown> unknown;
  object->QueryInterface(IUnknown::iid, unknown.put_void());
  kw::MapService(service, [unknown](REFIID riid, void** ppv) { return unknown->QueryInterface(riid, ppv); });
}

// A new fake of type T mapped as the service of its primary interface I.
template <class T, class I>
kw::ComPtr<T> InstallService() {
  auto fake = kw::MakeObject<T>();
  MapServiceObject(I::iid, fake);
  return fake;
}

// Makes the service id missing: every query fails.
inline void MapMissingService(REFGUID service) {
  kw::MapService(service, [](REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  });
}

}  // namespace fakes

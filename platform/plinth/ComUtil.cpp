#include "kw/plinth/ComUtil.h"

#include <random>

#include "kw/plinth/Platform.h"

namespace kw {
namespace {

std::function<GUID()>& Generator() {
  static std::function<GUID()> generator;
  return generator;
}

GUID RandomGuid() {
  static std::random_device device;
  GUID g{};
  g.Data1 = device();
  const uint32_t w = device();
  g.Data2 = static_cast<uint16_t>(w >> 16);
  g.Data3 = static_cast<uint16_t>((w & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; i += 4) {
    const uint32_t r = device();
    for (int j = 0; j < 4; ++j) g.Data4[i + j] = static_cast<uint8_t>(r >> (8 * j));
  }
  g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3F) | 0x80);  // variant 1
  return g;
}

const bool registered = [] {
  RegisterResetHook([] { Generator() = nullptr; });
  return true;
}();

}  // namespace

void SetGuidGenerator(std::function<GUID()> generator) { Generator() = std::move(generator); }

}  // namespace kw

HRESULT CoCreateGuid(GUID* out) {
  if (!out) return E_POINTER;
  *out = kw::Generator() ? kw::Generator()() : kw::RandomGuid();
  return S_OK;
}

namespace Util::Com {

BOOL GuidFromString(LPCWSTR text, GUID* out) {
  if (!text || !out) return FALSE;
  const auto g = kw::GuidFromString(std::u16string_view(text));
  if (!g) return FALSE;
  *out = *g;
  return TRUE;
}

CKwStringW GuidToString(REFGUID guid) { return CKwStringW(kw::GuidToWString(guid, true)); }

}  // namespace Util::Com

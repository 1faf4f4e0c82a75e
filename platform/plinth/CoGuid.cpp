/*
 * Makes GUIDs for CoCreateGuid: an installed generator is used when there is one, otherwise random
 * version 4 values. SetGuidSequence and SetGuidGenerator both replace that one shared slot, and
 * the reset hook empties it.
 */
#include "kw/plinth/CoGuid.h"

#include <memory>
#include <random>

#include "kw/plinth/Platform.h"

namespace {

std::function<GUID()>& Generator() {
  static auto* generator = new std::function<GUID()>();
  return *generator;
}

const bool registered = (kw::RegisterResetHook([] { Generator() = nullptr; }), true);

GUID RandomGuid() {
  static std::mt19937_64 engine{std::random_device{}()};
  const uint64_t a = engine();
  const uint64_t b = engine();
  GUID g{};
  g.Data1 = static_cast<DWORD>(a >> 32);
  g.Data2 = static_cast<WORD>(a >> 16);
  g.Data3 = static_cast<WORD>((a & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(b >> (8 * i));
  // The top two bits become 10, the RFC variant: 0xFF turns into 0xBF.
  g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);
  return g;
}

}  // namespace

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_POINTER;
  *guid = Generator() ? Generator()() : RandomGuid();
  return S_OK;
}

namespace kw {

void SetGuidSequence(DWORD first) {
  auto next = std::make_shared<DWORD>(0);
  Generator() = [first, next] {
    const DWORD n = (*next)++;
    GUID g{};
    g.Data1 = first + n;
    g.Data2 = 0;
    g.Data3 = 0x4000;
    g.Data4[0] = 0x80;
    // The counter sits big-endian in the last four bytes: n = 258 gives Data4[6] = 1 and Data4[7]
    // = 2.
    for (int i = 0; i < 4; ++i) g.Data4[7 - i] = static_cast<BYTE>(n >> (8 * i));
    return g;
  };
}

void SetGuidGenerator(std::function<GUID()> generator) { Generator() = std::move(generator); }

}  // namespace kw

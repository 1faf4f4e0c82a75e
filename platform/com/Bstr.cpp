/*
 * Allocates and frees BSTRs on the C heap. Each block holds a 32-bit byte count, the characters
 * and a terminator, and the BSTR points at the characters, so the length and free functions step
 * back through Header to reach the block. All allocation ends in AllocBytes and all release in
 * SysFreeString, which keep the shared live count in step.
 */
#include "kw/com/Bstr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

std::atomic<long> g_live{0};

// The length word sits just before the characters, as callers of SysStringByteLen expect.
BSTR AllocBytes(const void* src, UINT byteLength) {
  // Checked by subtraction, since adding the header and terminator to a huge length could wrap
  // round.
  if (byteLength > std::numeric_limits<UINT>::max() - sizeof(uint32_t) - 2 * sizeof(OLECHAR)) return nullptr;
  // For the two characters "ab" this is 4 + 4 + 4 = 12 bytes.
  const size_t total = sizeof(uint32_t) + byteLength + 2 * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(total));
  if (!block) return nullptr;
  const uint32_t len = byteLength;
  std::memcpy(block, &len, sizeof len);
  unsigned char* chars = block + sizeof(uint32_t);
  // A null source with a length gives a zero-filled buffer for the caller to write into.
  if (src) std::memcpy(chars, src, byteLength);
  else std::memset(chars, 0, byteLength);
  // Two zero bytes after an odd byte length still leave a terminated wide string.
  std::memset(chars + byteLength, 0, 2 * sizeof(OLECHAR));
  ++g_live;
  return reinterpret_cast<BSTR>(chars);
}

uint32_t* Header(BSTR b) { return reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(b) - sizeof(uint32_t)); }

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  UINT n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Keeps the doubling on the next line from overflowing UINT.
  if (length > std::numeric_limits<UINT>::max() / 2 - 8) return nullptr;
  return AllocBytes(text, length * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength) { return AllocBytes(bytes, byteLength); }

int SysReAllocString(BSTR* target, const OLECHAR* text) {
  if (!target) return FALSE;
  // The copy is made before the old string is freed, so text may point into *target, and a failed
  // allocation leaves *target as it was. A null text frees the old string and stores null.
  BSTR fresh = SysAllocString(text);
  if (text && !fresh) return FALSE;
  SysFreeString(*target);
  *target = fresh;
  return TRUE;
}

void SysFreeString(BSTR text) {
  if (!text) return;
  --g_live;
  std::free(Header(text));
}

// An odd byte count is rounded down: 5 bytes count as 2 characters.
UINT SysStringLen(BSTR text) { return text ? *Header(text) / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR text) { return text ? *Header(text) : 0; }

namespace kw {

BSTR AllocBstr(std::u16string_view text) {
  return SysAllocStringLen(text.data() ? text.data() : u"", static_cast<UINT>(text.size()));
}

long LiveBstrCount() { return g_live.load(); }

}  // namespace kw

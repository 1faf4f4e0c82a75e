// Result codes. Success is >= 0.
#pragma once

#include "kw/com/Types.h"

using HRESULT = int32_t;

// Codes with the top bit set, such as 0x80004005, wrap to negative values, and FAILED relies on
// that sign.
constexpr HRESULT MakeHResult(uint32_t v) { return static_cast<HRESULT>(v); }

constexpr HRESULT S_OK = 0;
// Passes SUCCEEDED like S_OK, so a caller that must tell the two apart has to compare for it.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
constexpr HRESULT E_HANDLE = MakeHResult(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = MakeHResult(0x8002801Du);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003u);

// These are raw positive Win32 codes. Returned directly as an HRESULT they would count as success,
// so they go through HRESULT_FROM_WIN32 first.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

constexpr HRESULT HRESULT_FROM_WIN32(DWORD x) {
  // Keeps the low 16 bits, then adds facility 7 and the failure bit: 2 becomes 0x80070002. Zero is
  // singled out, since it would otherwise turn into the failure 0x80070000.
  return x == 0 ? S_OK : MakeHResult((x & 0x0000FFFFu) | (7u << 16) | 0x80000000u);
}

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Evaluates expr once and lets S_FALSE fall through without returning it. The do/while form makes
// the macro a single statement, so it works in an unbraced if/else.
#define KW_RETURN_IF_FAILED(expr)              \
  do {                                         \
    const HRESULT kw_hr_ = (expr);             \
    if (FAILED(kw_hr_)) return kw_hr_;         \
  } while (0)

// The hr expression is evaluated only when cond holds.
#define KW_RETURN_HR_IF(hr, cond) \
  do {                            \
    if (cond) return (hr);        \
  } while (0)

#define KW_RETURN_IF_NULL(ptr, hr) \
  do {                             \
    if (!(ptr)) return (hr);       \
  } while (0)

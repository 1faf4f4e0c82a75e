// Windows-width scalar types and small records the interfaces use. Widths follow the LLP64 model the
// interfaces were designed for: DWORD and LONG are 32 bits, BOOL is a 32-bit int.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using INT64 = int64_t;
using UINT64 = uint64_t;
using DWORD64 = uint64_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using LPARAM = intptr_t;
using WPARAM = uintptr_t;
using LRESULT = intptr_t;
using LCID = uint32_t;
using DISPID = int32_t;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using HINSTANCE = void*;
using HMODULE = void*;
using HWND = void*;

using WCHAR = char16_t;
using OLECHAR = char16_t;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPOLESTR = char16_t*;
using LPCOLESTR = const char16_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// All 16 bits are set, unlike TRUE, which is 1. A VARIANT_BOOL assigned TRUE does not equal
// VARIANT_TRUE, so testing against VARIANT_FALSE is more reliable.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

// By Windows convention right and bottom lie just outside the area, so the width is right - left
// with no 1 added.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

// Months run from 1 to 12 and wDayOfWeek counts from Sunday as 0. A default-constructed value has
// month 0 and is therefore not a valid date.
struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
  // The two halves form one 64-bit count. Widen the high half before shifting it left by 32; high
  // 1 and low 0 mean 4294967296 units, about 429.5 seconds.
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};

// Detach is zero, so a zero-initialised reason reads as a process detach.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

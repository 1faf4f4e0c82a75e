// The type-checked formatter with Windows printf semantics.
//
// Wide formats: %s wide text (CKwStringW, const char16_t*, BSTR, CKwBSTR, std::u16string), %S narrow
// text (const char*, CKwStringA, std::string; decoded as UTF-8), %hs narrow, %ls/%ws wide; %c a
// wide character, %C narrow. Narrow formats swap the meaning of %s/%S and %c/%C.
// Integers: %d %i %u %o %x %X with no modifier or l = 32 bits, h = 16, hh = 8, ll/I64/I/z/j/t = 64;
// an argument is cast to that width. %p is the pointer in upper-case hexadecimal, pointer-width
// digits. %f %F %e %E %g %G %a %A take floating values. Flags - + space # 0, width and precision
// with *. %% is a percent sign.
// A conversion whose argument is of the wrong kind writes "(?)"; one without an argument writes
// "(missing)"; %n writes "(?)" and never stores anything. Extra arguments are ignored.
#pragma once

#include "kw/plinth/FmtArg.h"
#include "kw/plinth/KwString.h"

namespace kw {

CKwStringW FormatArgs(const char16_t* fmt, FmtArgs args);
CKwStringA FormatArgsA(const char* fmt, FmtArgs args);

template <class... A>
CKwStringW FormatW(const char16_t* fmt, const A&... args) {
  const auto tagged = TagArgs(args...);
  return FormatArgs(fmt, FmtArgs(tagged.data(), tagged.size()));
}

template <class... A>
CKwStringA FormatA(const char* fmt, const A&... args) {
  const auto tagged = TagArgs(args...);
  return FormatArgsA(fmt, FmtArgs(tagged.data(), tagged.size()));
}

}  // namespace kw

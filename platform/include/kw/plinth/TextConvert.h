// Text and number conversions of the base library. Decoding never throws: a byte sequence that
// is not UTF-8, or a lone UTF-16 surrogate, becomes U+FFFD (one per maximal invalid subpart).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace Util::Convert {

// UTF-8 bytes to wide text. The const char* form stops at the first NUL; the others decode
// every byte given (an embedded NUL stays a NUL character).
CKwStringW Utf8ToWS(const char* utf8);
CKwStringW Utf8ToWS(const char* bytes, size_t length);
CKwStringW Utf8ToWS(std::string_view utf8);
// Wide text to UTF-8 bytes.
std::string WSToUtf8(std::u16string_view text);
std::string WSToUtf8(const char16_t* text);  // null gives ""

// Decimal texts. Leading ASCII white space and one sign are accepted, then digits; anything
// after the digits is ignored. A text that gives no number gives 0. Out-of-range values saturate;
// the unsigned forms give a negative in-range text as its unsigned cast ("-1" is 4294967295).
DWORD StrToDWord(const char16_t* text);
DWORD StrToDWord(std::u16string_view text);
int StrToInt(const char16_t* text);
int StrToInt(std::u16string_view text);
int64_t StrToInt64(const char16_t* text);
int64_t StrToInt64(std::u16string_view text);
uint64_t StrToUInt64(const char16_t* text);
uint64_t StrToUInt64(std::u16string_view text);
// Out-parameter forms: true and *out set when the text starts with a number; else out is left as
// it was (callers set it to 0 first).
bool StrToDWord(const char16_t* text, DWORD& out);
bool StrToInt(const char16_t* text, int& out);
bool StrToInt64(const char16_t* text, int64_t& out);

// Plain decimal text, "-" before negative values, no digit grouping.
CKwStringW DWordToStr(DWORD value);
CKwStringW IntToStr(int value);
CKwStringW Int64ToStr(int64_t value);
CKwStringW UInt64ToStr(uint64_t value);

}  // namespace Util::Convert

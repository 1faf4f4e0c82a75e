// The canonical text form of records and lists, one line, for the journal, golden files, test
// failures and scenario files:
//
//   {dwGroupUin:5, strText:"x", bufXml:<3c6d2f3e>, arItems:[1, "a", {k:1}], pObj:<object>,
//    guidX:{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}, groupuin:5, sortid:WORD(3)}
//
// Grammar (whitespace may stand between any two tokens; the dump writes none but the space after
// each comma):
//   record  = "{" [ field { "," field } ] "}"
//   field   = key ":" value                  a key appears once per record
//   key     = 1*( ALPHA / DIGIT / "_" / "@" ) / text
//   value   = number / tagged / "true" / "false" / text / bytes / record / list / guid
//             / "<object>" / "<null record>" / "<null list>" / "<null object>"
//   list    = "[" [ item { "," item } ] "]"
//   item    = number / "DWORD(" number ")" / text / record / "<object>"    (a DWORD, text, record or
//             interface; a list text cannot hold U+0000)
//   number  = [ "-" ] 1*DIGIT / "0x" 1*HEXDIG
//   tagged  = ( "BOOL" / "BYTE" / "WORD" / "DWORD" / "INT" / "INT64" ) "(" number ")"
//   text    = DQUOTE *( UTF-8 character other than DQUOTE, "\" and controls / escape ) DQUOTE
//   escape  = "\" DQUOTE / "\\" / "\n" / "\t" / "\r" / "\x" 2HEXDIG / "\u" 4HEXDIG   (one UTF-16 unit)
//   bytes   = "<" *( 2HEXDIG ) ">"
//   guid    = "{" 8HEXDIG "-" 4HEXDIG "-" 4HEXDIG "-" 4HEXDIG "-" 12HEXDIG "}"
//
// The kind of a bare number comes from its key's type prefix: "b" BOOL, "c" BYTE, "w" WORD, "dw"
// DWORD, "n" int, each followed by an upper-case letter, a digit or "_" (a leading "@" is skipped;
// when the whole key has no prefix, the part after its last "_" is tried). Without a prefix a number
// is a DWORD when it fits, else an int when it is negative and fits, else an INT64. A number that
// does not fit its kind is an error. The dump writes a number bare exactly when that rule gives back
// its kind, and tagged otherwise; true and false are BOOL 1 and 0. In a list a bare number is a DWORD.
//
// The dump escapes quote, backslash and control characters (\n, \t, other controls as \xNN), writes
// other characters as UTF-8 (a lone surrogate as \uNNNN), bytes and escapes in lower-case hex and
// GUIDs in upper case. A record or list inside itself prints as <cycle>; nesting deeper than
// kMaxKwTextDepth prints as {...} or [...]. Neither form parses, nor does an interface's object:
// "<object>" parses into a new placeholder object that answers IUnknown only.
//
// Parsing is strict (it is used on outside input): the first error ends it, and the result holds
// no record and an error text "offset N: ..." (N a byte offset).
#pragma once

#include <string>
#include <string_view>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwDataBuild.h"

namespace kw {

inline constexpr int kMaxKwTextDepth = 64;

std::string DumpKwData(IKwDataRead* data);   // "<null record>" for null
std::string DumpKwArray(IKwArrayRead* list);  // "<null list>" for null
// One value as it would follow key (the key decides whether a number is written bare).
std::string DumpKwValue(const KwValue& value, std::u16string_view key = {});

template <class T>
struct KwParsed {
  ComPtr<T> value;    // null on error
  std::string error;  // empty on success
  explicit operator bool() const { return value != nullptr; }
};

KwParsed<IKwData> ParseKwData(std::string_view text);
KwParsed<IKwArray> ParseKwArray(std::string_view text);

}  // namespace kw

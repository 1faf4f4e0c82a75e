// The campus request cipher of the IM libraries and the parameter reader of the client's protocol
// links.
//
// SymmetryEncryStr: the text's UTF-8 bytes, each XOR-ed with the key's UTF-8 bytes taken in turn,
// written as upper-case hexadecimal (two digits a byte). An empty key leaves the bytes as they are.
// The same key turns the hexadecimal back (kw::SymmetryDecryStr), so a server with the key reads it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace Util::Group::URL {

CKwStringW SymmetryEncryStr(const CKwStringW& text, CKwStringW key);

}  // namespace Util::Group::URL

// The parameters of a client protocol link, "name=value" pairs joined by "&" (names lower-cased,
// values percent-decoded as UTF-8, a pair without "=" has the empty value). FALSE, out emptied, for
// a null or empty text, an empty name or a bad escape.
BOOL ParseCorvaneProtParam(LPCWSTR text, std::vector<std::pair<CKwStringW, CKwStringW>>& out);

namespace kw {

// The text SymmetryEncryStr enciphered with key; empty for text that is no even run of hexadecimal
// digits or whose bytes are no UTF-8.
CKwStringW SymmetryDecryStr(const CKwStringW& cipher, const CKwStringW& key);

}  // namespace kw

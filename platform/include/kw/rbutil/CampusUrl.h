// The campus request cipher of the IM libraries, the campus member page jump and the parameter
// reader of the client's protocol links.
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

// The page kinds of a campus member's pages (6 the flag of a lit member, 7 of an unlit one, 11 the
// contact tip's campus section, ...); the pages are the platform's.
using CampusGroupURLType = DWORD;

// Opens a campus member's page in the client's browser. Recorded, not opened: journal line
// "campus.jump group G uin U type T extra \"TEXT\"", and the calls in kw::CampusJumps().
HRESULT JumpCampusGroupMemberUrl(DWORD groupUin, DWORD uin, CampusGroupURLType type, CKwStringW extra);

}  // namespace Util::Group::URL

// The parameters of a client protocol link, "name=value" pairs joined by "&" (names lower-cased,
// values percent-decoded as UTF-8, a pair without "=" has the empty value). FALSE, out emptied, for
// a null or empty text, an empty name or a bad escape.
BOOL ParseCorvaneProtParam(LPCWSTR text, std::vector<std::pair<CKwStringW, CKwStringW>>& out);

namespace kw {

// The text SymmetryEncryStr enciphered with key; empty for text that is no even run of hexadecimal
// digits or whose bytes are no UTF-8.
CKwStringW SymmetryDecryStr(const CKwStringW& cipher, const CKwStringW& key);

struct CampusJump {
  DWORD groupUin = 0;
  DWORD uin = 0;
  DWORD type = 0;
  std::u16string extra;
};
// Every campus member page opened since the last reset, in order.
std::vector<CampusJump> CampusJumps();

}  // namespace kw

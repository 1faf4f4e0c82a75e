// The rules every campus download follows: the address made from a bundle template and signed with
// the MD5 digest, the "Key", "Mxver" and "Servertime" fields, the two session cookies, the
// temporary file and the cache paths.
#pragma once

#include <initializer_list>
#include <string_view>

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

enum class CampusRequestKind {
  UserInfo,     // member info document: base "/?" signature
  CardPage,     // member card page: base "&p=" signature
  UserHead,     // member head image: the base itself, no signature
  AlbumPhoto,   // album photo: the stored address, no fields, no cookies
  DynInfoPage,  // the group's dynamic-information page: base "/?" signature
};

struct CampusRequest {
  CKwStringW base;   // the template filled with its numbers
  CKwStringW url;    // the address fetched
  CKwStringW key;    // "Key"; empty for a kind without fields
  CKwStringW mxver;  // "Mxver"; empty for a kind without fields
  bool hasFields = false;
  bool setsCookies = false;
};

// The template with its numbers, when its conversions are exactly numbers.size() integer ones
// ("%%" aside); else the empty text and an error line naming the template id (a template that does
// not match its numbers is never formatted).
CKwStringW FormatCampusTemplate(LPCWSTR templateId, std::initializer_list<DWORD> numbers);
bool CampusTemplateFits(LPCWSTR templ, size_t numberCount);

// Encode16(MD5(GBK bytes of base + signText)).
CKwStringW CampusSignature(const CKwStringW& base, const CKwStringW& signText);
// major * 100 + minor in 16 bits, in decimal.
CKwStringW CampusMxver(BYTE major, BYTE minor);
// SymmetryEncryStr("<base>/<time>", keyText).
CKwStringW CampusKey(const CKwStringW& base, DWORD regulatedTime, const CKwStringW& keyText);

// The template id of a kind ("CampusGroup_GroupCardIEDownloadUrl" for the logged-in user's card,
// "...Url2" for every other member); null for the album photo.
LPCWSTR CampusTemplateId(CampusRequestKind kind, DWORD memberUin);

// Builds a request of kind from the bundle texts (the key and signing texts read now, never
// logged). numbers: the group code, then the member uin for the member kinds. albumUrl: the stored
// address of an album photo. false (out cleared) when the template is missing or does not match.
bool BuildCampusRequest(CampusRequestKind kind, DWORD groupCode, DWORD memberUin, DWORD regulatedTime,
                        LPCWSTR albumUrl, CampusRequest* out);

// Sets "clientuin" and "clientkey" for url, only for an https address on one of our own hosts
// (IsOwnServerAddress): the sign never goes in the clear or to another host. false when
// the cookies were not set for that reason.
bool SetCampusCookies(const CKwStringW& url);

// A link taken from campus content (a page, a stored member record), by its parsed scheme and host:
// NotWeb for what the address rule refuses (IsServerAddressAllowed); OwnHttps for an https address
// of our own hosts (IsOwnServerAddress); Web for any other http or https address.
enum class CampusLinkKind { NotWeb, Web, OwnHttps };
CampusLinkKind ClassifyCampusLink(std::u16string_view url);

// The address to open for such a link: empty for NotWeb (nothing is opened); the link as it is for
// Web; for OwnHttps the link with "&clientuin=$UIN$&clientkey=$KEY$" appended and the sign
// properties filled (Util::URL::GetSignFmt). The sign never goes to another host or in the clear.
CKwStringW CampusLinkToOpen(std::u16string_view url);

// "GlobalSysTemp:Temp\<new GUID><suffix>".
CKwStringW CampusTempFile(LPCWSTR suffix);

// Cache paths; each returns whether the file exists now. The page paths first delete a file
// "UserDataRoot:IE" when one is there.
bool CampusDynInfoPagePath(DWORD groupUin, CKwStringW* path);
bool CampusCardPagePath(DWORD groupUin, DWORD memberUin, CKwStringW* path);
bool CampusHeadPath(DWORD groupUin, DWORD memberUin, CKwStringW* path);
bool CampusAlbumPhotoPath(LPCWSTR saveName, CKwStringW* path);

/*
 * Prepares the downloads and links of the campus feature: it fills a bundle template with its
 * numbers, signs the result, makes the fields to send with it and names the temporary and cache
 * files. One base text runs through a templated request: address, signature and key all come from
 * it, so a change to the base changes all of them. The sign of the logged-in user leaves by two
 * ways, SetCampusCookies and CampusLinkToOpen, and both depend on IsOwnCampusHttps.
 */
#include "CampusGroup/CampusRequest.h"

#include <string>
#include <vector>

#include "Frame/BundleString.h"
#include "Frame/KwLog.h"
#include "Frame/PathKeys.h"
#include "Frame/ServerAddress.h"
#include "kw/basalt/Contact.h"
#include "kw/plinth/ComUtil.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/CampusUrl.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/rbutil/SignFmt.h"

namespace {

bool IsIntegerConversion(char16_t c) {
  return c == u'd' || c == u'i' || c == u'u' || c == u'x' || c == u'X' || c == u'o';
}

// An https address of our own hosts: the only address the sign may go with.
bool IsOwnCampusHttps(std::u16string_view url) { return ParseWebAddress(url).https && IsOwnServerAddress(url); }

// Returns true whether or not a file was there and whether or not the deletion worked, so the
// result tells a caller nothing.
bool DeleteStrayIEFile() {
  const CKwStringW stray = PathKeyUserDataRoot() + u"IE";
  if (FS::IsFileExist(stray)) FS::DeleteFileW(stray);
  return true;
}

// The path is handed out even when the file does not exist, so a caller that gets false still
// knows where the file belongs. A null out asks only whether it exists.
bool CachePath(const CKwStringW& path, CKwStringW* out) {
  if (out) *out = path;
  return FS::IsFileExist(path) != FALSE;
}

}  // namespace

bool CampusTemplateFits(LPCWSTR templ, size_t numberCount) {
  if (!templ) return false;
  const std::u16string_view t(templ);
  size_t conversions = 0;
  // Takes one conversion per turn: after the '%' come flags, width digits and l or h, then the
  // type letter. "%u_%lu" counts as two, "100%%" as none.
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != u'%') continue;
    ++i;
    if (i < t.size() && t[i] == u'%') continue;
    while (i < t.size() && (t[i] == u'-' || t[i] == u'+' || t[i] == u' ' || t[i] == u'#' || t[i] == u'0')) ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
    while (i < t.size() && (t[i] == u'l' || t[i] == u'h')) ++i;
    // A '%' at the very end, a "%s", a '*' width or a precision makes the whole template unfit.
    // The arguments are plain DWORD numbers, and "%s" would read one of them as a pointer.
    if (i >= t.size() || !IsIntegerConversion(t[i])) return false;
    ++conversions;
  }
  return conversions == numberCount;
}

CKwStringW FormatCampusTemplate(LPCWSTR templateId, std::initializer_list<DWORD> numbers) {
  LPCWSTR templ = LoadBundleString(templateId);
  CKwStringW text;
  if (!templ || !*templ || !CampusTemplateFits(templ, numbers.size())) {
    KW_LOG_FORMAT(u"FormatCampusTemplate", LogLevel::Error, LogTag::CampusGroup,
                  u"campus template %s does not match its %u numbers", templateId,
                  static_cast<DWORD>(numbers.size()));
    return text;
  }
  const DWORD* n = numbers.begin();
  // The arguments have to be written out for each count, so only one or two numbers are served. A
  // template with three needs a branch of its own here; until then the result is empty, without a
  // log line.
  if (numbers.size() == 1) {
    text.Format(templ, n[0]);
  } else if (numbers.size() == 2) {
    text.Format(templ, n[0], n[1]);
  } else {
    return text;
  }
  return text;
}

CKwStringW CampusSignature(const CKwStringW& base, const CKwStringW& signText) {
  CKwStringW joined = base;
  joined += signText;
  CKwStringA gbk;
  // The digest runs over the GBK bytes, not the 16-bit text, so the length passed on is the byte
  // count after conversion. A Chinese character counts as two there.
  Util::Convert::UnicodeToGBK(gbk, joined, joined.GetLength());
  const kw::Md5Digest digest = kw::Md5(gbk.GetString(), static_cast<size_t>(gbk.GetLength()));
  return Util::Encode::Encode16(digest.data(), static_cast<DWORD>(digest.size()));
}

CKwStringW CampusMxver(BYTE major, BYTE minor) {
  // Version 9 and 5 give 905. Even 255 and 255 give only 25755, so the 16 bits are enough.
  const WORD version = static_cast<WORD>(major * 100 + minor);
  CKwStringW text;
  text.Format(u"%u", static_cast<DWORD>(version));
  return text;
}

CKwStringW CampusKey(const CKwStringW& base, DWORD regulatedTime, const CKwStringW& keyText) {
  CKwStringW plain;
  // The time is part of the encrypted text, so the same base gives another key at another time.
  // CampusRequest does not hold the time; a caller that also sends it must keep the value it
  // passed in.
  plain.Format(u"%s/%lu", base, regulatedTime);
  return Util::Group::URL::SymmetryEncryStr(plain, keyText);
}

LPCWSTR CampusTemplateId(CampusRequestKind kind, DWORD memberUin) {
  switch (kind) {
    case CampusRequestKind::UserInfo: return u"CampusGroup_UserInfo_Server";
    case CampusRequestKind::UserHead: return u"CampusGroup_UserHead_Server";
    case CampusRequestKind::CardPage:
      return memberUin == Util::Contact::GetSelfUin() ? u"CampusGroup_GroupCardIEDownloadUrl"
                                                      : u"CampusGroup_GroupCardIEDownloadUrl2";
    case CampusRequestKind::DynInfoPage: return u"CampusGroup_AIODynIEDownloadFriendUrl";
    case CampusRequestKind::AlbumPhoto: return nullptr;
  }
  return nullptr;
}

bool BuildCampusRequest(CampusRequestKind kind, DWORD groupCode, DWORD memberUin, DWORD regulatedTime,
                        LPCWSTR albumUrl, CampusRequest* out) {
  if (!out) return false;
  *out = CampusRequest{};
  // An album photo already has its full address, so it leaves before any template work, with key,
  // mxver and both flags at their empty defaults.
  if (kind == CampusRequestKind::AlbumPhoto) {
    if (!albumUrl || !*albumUrl) return false;
    out->url = albumUrl;
    return true;
  }
  const LPCWSTR id = CampusTemplateId(kind, memberUin);
  // Filled on the side and moved to out as the last step, so a failure leaves out cleared, not
  // half filled.
  CampusRequest made;
  // The group page takes the group code alone, the other kinds also the member. These counts must
  // match the conversions in the bundle texts, or the base comes back empty.
  made.base = kind == CampusRequestKind::DynInfoPage ? FormatCampusTemplate(id, {groupCode})
                                                     : FormatCampusTemplate(id, {groupCode, memberUin});
  if (made.base.IsEmpty()) return false;
  switch (kind) {
    case CampusRequestKind::UserInfo:
    case CampusRequestKind::DynInfoPage:
      // The signature covers the base alone, not the "/?" or "&p=" that joins the two.
      made.url.Format(u"%s/?%s", made.base, CampusSignature(made.base, LoadBundleString(u"CampusGroup_MD5")));
      break;
    case CampusRequestKind::CardPage:
      made.url.Format(u"%s&p=%s", made.base, CampusSignature(made.base, LoadBundleString(u"CampusGroup_MD5")));
      break;
    default:
      made.url = made.base;
      break;
  }
  made.key = CampusKey(made.base, regulatedTime, LoadBundleString(u"CampusGroup_KEY"));
  made.mxver = CampusMxver(Version::GetMajorVer(), Version::GetMinorVer());
  made.hasFields = true;
  made.setsCookies = true;
  *out = std::move(made);
  return true;
}

bool SetCampusCookies(const CKwStringW& url) {
  // Tested before the sign is fetched, so for a refused address it is not even read.
  const bool ours = IsOwnCampusHttps(url.View());
  if (!ours) {
    KW_LOG_TEXT(u"SetCampusCookies", LogLevel::Info, LogTag::CampusGroup,
                u"campus cookies kept back: the address is no https address of a campus host");
    return false;
  }
  CKwStringW uin, key;
  uin.Format(u"clientuin = %lu", Util::Contact::GetSelfUin());
  key.Format(u"clientkey = %s", Util::Misc::Get32ByteValueAddedSign());
  SetAddressCookie(nullptr, url, nullptr, uin, AddressCarries::Sign);
  SetAddressCookie(nullptr, url, nullptr, key, AddressCarries::Sign);
  return true;
}

CampusLinkKind ClassifyCampusLink(std::u16string_view url) {
  if (!IsServerAddressAllowed(url)) return CampusLinkKind::NotWeb;
  return IsOwnCampusHttps(url) ? CampusLinkKind::OwnHttps : CampusLinkKind::Web;
}

CKwStringW CampusLinkToOpen(std::u16string_view url) {
  switch (ClassifyCampusLink(url)) {
    case CampusLinkKind::NotWeb:
      return {};
    case CampusLinkKind::Web:
      // Left as it is: a "$KEY$" in another site's address must not be filled either.
      return CKwStringW(std::u16string(url).c_str());
    case CampusLinkKind::OwnHttps:
      break;
  }
  CFmtString fmt;
  Util::URL::GetSignFmt(fmt);
  // DoFormat works on the whole text, so a "$UIN$" already inside the link is filled too.
  return fmt.DoFormat((std::u16string(url) + u"&clientuin=$UIN$&clientkey=$KEY$").c_str());
}

// Only makes a name and creates no file. Each call takes a new GUID, so the caller must keep the
// path to find its file again.
CKwStringW CampusTempFile(LPCWSTR suffix) {
  GUID guid{};
  CoCreateGuid(&guid);
  CKwStringW path = PathKeyGlobalSysTemp();
  path += u"Temp\\";
  path += Util::Com::GuidToString(guid);
  if (suffix) path += suffix;
  return path;
}

bool CampusDynInfoPagePath(DWORD groupUin, CKwStringW* path) {
  DeleteStrayIEFile();
  CKwStringW rel;
  rel.Format(u"CampusInfo\\IE\\DynInfo%lu.html", groupUin);
  return CachePath(PathKeyUserSysMisc() + rel, path);
}

bool CampusCardPagePath(DWORD groupUin, DWORD memberUin, CKwStringW* path) {
  DeleteStrayIEFile();
  CKwStringW rel;
  // The underscore keeps group 12 with member 345 apart from group 123 with member 45.
  rel.Format(u"CampusInfo\\IE\\CardInfo%lu_%lu.html", groupUin, memberUin);
  return CachePath(PathKeyUserSysMisc() + rel, path);
}

bool CampusHeadPath(DWORD groupUin, DWORD memberUin, CKwStringW* path) {
  CKwStringW rel;
  // Kept under another root than the pages, and without an extension.
  rel.Format(u"CampusInfo\\UserHeadPic\\%lu_%lu", groupUin, memberUin);
  return CachePath(PathKeyUserDataMisc() + rel, path);
}

bool CampusAlbumPhotoPath(LPCWSTR saveName, CKwStringW* path) {
  CKwStringW full = PathKeyUserDataMisc() + u"CampusInfo\\AlbumPhoto\\";
  // With a null saveName the path is that of the folder itself.
  if (saveName) full += saveName;
  return CachePath(full, path);
}

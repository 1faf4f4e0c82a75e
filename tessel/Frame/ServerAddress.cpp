/*
 * Decides whether an address or local page may be used, and makes the platform call only after
 * that decision. HostAsWritten does the parsing for web addresses, and ParseWebAddress,
 * IsServerAddressAllowed and IsOwnServerAddress build on it. The web roads pass through Allowed,
 * which logs a refusal and lets the caller return an error before anything is opened or fetched.
 * Local pages take a separate path through IsOwnLocalPage, which compares them with folders
 * resolved from path keys. SetAddressCookie draws on both checks. No state is kept between calls:
 * templates and folders are looked up again each time.
 */
#include "Frame/ServerAddress.h"

#include "Frame/BundleString.h"
#include "Frame/KwLog.h"
#include "Frame/LogMask.h"
#include "Frame/PathKeys.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/InternetCookie.h"
#include "kw/rbutil/GroupSettingCalls.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/services/HttpP2PDownloader.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/VuOtherWeb.h"

namespace {

// The bundle's own URL templates: their hosts are the only ones a key or sign may go to.
constexpr const char16_t* kOwnTemplateIds[] = {
    u"IDS_GROUP_URL_NEW_PHOTO",
    u"IDS_GROUPMSG_JUMP_URL",
    u"IDS_GROUP_LEVEL_JUMP_URL",
    u"GroupConfig_JumpSetting",
    u"IDS_DOWNLOAD_GROUPMINIPORT_URL",
    u"MxVip_VipURL_Para",
    u"MxVip_VipURL",
    u"GROUP_ALBUM_SNAPSHOT_40",
    u"IDS_GROUP_SHARE_FILE_ICON_URL",
    u"IDS_GROUP_ACTIVITY_PIC_URL",
    u"IDS_GROUP_FEEDS_URL",
    u"IDS_GROUP_JUMP_FROM_TIPS",
    u"GoupHead_LearnGroupLevel_Url",
    u"GoupHead_NeedToKnow_Url",
    u"GoupHead_BeAdvGroup_Url",
    u"GoupHead_XmlDownloadUrl",
    u"GoupClass_Url",
    u"CampusGroup_AIODynIEDownloadFriendUrl",
    u"CampusGroup_UserInfo_Server",
    u"CampusGroup_UserHead_Server",
    u"CampusGroup_GroupCardIEDownloadUrl",
    u"CampusGroup_GroupCardIEDownloadUrl2",
};

// Folds ASCII letters only, so the result never depends on a locale; any other character comes
// back unchanged.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Only text is folded, so prefix must be given in lower case: an upper-case letter in it could
// never match.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != prefix[i]) return false;
  return true;
}

// The address is masked before it reaches the log, since a refused one may still carry a key or
// sign.
void LogRefused(LPCWSTR road, std::u16string_view url, LPCWSTR why) {
  KW_LOG_FORMAT(road, LogLevel::Info, LogTag::Tessel, u"address refused (%s): %s", why, MaskSecretsForLog(url));
}

// Checks url for a road; logs and answers false when it may not go.
bool Allowed(LPCWSTR road, const CKwStringW& url, AddressCarries carries) {
  // The general rule comes first, so the log tells a malformed address from a well-formed one that
  // merely may not carry a sign.
  if (!IsServerAddressAllowed(url.View())) {
    LogRefused(road, url.View(), u"not an http or https address");
    return false;
  }
  if (carries == AddressCarries::Sign && !IsOwnServerAddress(url.View())) {
    LogRefused(road, url.View(), u"the sign goes to our own hosts only");
    return false;
  }
  return true;
}

// Changes separators one for one, so the copy keeps its length; ".." parts and doubled slashes
// stay as they are.
std::u16string Normalized(std::u16string_view path) {
  std::u16string out(path);
  for (char16_t& c : out)
    if (c == u'\\') c = u'/';
  return out;
}

}  // namespace

namespace {

// The host as written (no case folding, no copy); empty when the address fails the rule.
std::u16string_view HostAsWritten(std::u16string_view url, bool* https, bool* userInfo) {
  *https = *userInfo = false;
  // Blanks and control characters are refused anywhere in the address, not just in the host.
  // Characters above 0x7F pass.
  for (char16_t c : url)
    if (c <= u' ' || c == 0x7F) return {};
  size_t rest = 0;
  if (StartsWithNoCase(url, u"https://")) {
    *https = true;
    rest = 8;
  } else if (StartsWithNoCase(url, u"http://")) {
    rest = 7;
  } else {
    return {};
  }
  // A browser ends the authority at "\" too.
  std::u16string_view authority = url.substr(rest);
  authority = authority.substr(0, authority.find_first_of(u"/\\?#"));
  const size_t at = authority.rfind(u'@');
  *userInfo = at != std::u16string_view::npos;
  if (*userInfo) authority.remove_prefix(at + 1);
  const std::u16string_view host = authority.substr(0, authority.find(u':'));
  if (host == u"." || host == u"..") return {};
  return host;
}

}  // namespace

WebAddress ParseWebAddress(std::u16string_view url) {
  WebAddress parsed;
  bool https = false, userInfo = false;
  const std::u16string_view host = HostAsWritten(url, &https, &userInfo);
  if (host.empty()) return parsed;  // nothing of a failed address is kept
  parsed.https = https;
  parsed.userInfo = userInfo;
  parsed.host.assign(host);
  for (char16_t& c : parsed.host) c = Lower(c);
  parsed.web = true;
  return parsed;
}

bool IsServerAddressAllowed(std::u16string_view url) {
  bool https = false, userInfo = false;
  return !HostAsWritten(url, &https, &userInfo).empty();
}

bool IsOwnServerAddress(std::u16string_view url) {
  const WebAddress parsed = ParseWebAddress(url);
  // "http://ours@elsewhere/" names another host; "http://x@ours/" is no address of ours either.
  if (!parsed.web || parsed.userInfo) return false;
  for (const char16_t* id : kOwnTemplateIds) {
    // A template that is not a web address itself is passed over. Hosts must be equal as a whole,
    // so a subdomain of a template's host does not match.
    const WebAddress templ = ParseWebAddress(LoadBundleString(id));
    if (templ.web && templ.host == parsed.host) return true;
  }
  return false;
}

CKwStringW WebAddressWithDefaultScheme(std::u16string_view source) {
  if (IsServerAddressAllowed(source)) return CKwStringW(std::u16string(source).c_str());
  // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":" before any "/", "?" or "#".
  // "host:8080/a.png" is a host and a port, not a scheme.
  const size_t end = source.find_first_of(u":/?#");
  // The first of these four characters decides: in "a/b:c" the "/" comes before the ":", so there
  // is no scheme. A leading ":" is none either.
  bool scheme = end != std::u16string_view::npos && source[end] == u':' && end > 0;
  if (scheme) {
    const char16_t first = Lower(source[0]);
    if (first < u'a' || first > u'z') scheme = false;
    for (size_t i = 1; scheme && i < end; ++i) {
      const char16_t c = Lower(source[i]);
      if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))
        scheme = false;
    }
  }
  if (scheme) {
    // Tells a port from a scheme's content. For "host:8080/a.png" end is 4, the digits run from 5
    // to 8 and stop at "/", so it is a port. "mailto:x" has no digits after the colon and is
    // refused.
    size_t digits = end + 1;
    while (digits < source.size() && source[digits] >= u'0' && source[digits] <= u'9') ++digits;
    const bool port = digits > end + 1 && (digits == source.size() || source[digits] == u'/' ||
                                           source[digits] == u'?' || source[digits] == u'#');
    if (!port) return CKwStringW();
  }
  if (source.starts_with(u"//") || source.starts_with(u"/") || source.starts_with(u"\\")) return CKwStringW();
  const std::u16string prefixed = u"http://" + std::u16string(source);
  return IsServerAddressAllowed(prefixed) ? CKwStringW(prefixed.c_str()) : CKwStringW();
}

HRESULT OpenServerAddress(const CKwStringW& url, DWORD modifyLevel, LPCWSTR target, AddressCarries carries) {
  if (!Allowed(u"OpenServerAddress", url, carries)) return E_INVALIDARG;
  return Util::URL::OpenUrlInIM(url.GetString(), modifyLevel, target);
}

HRESULT OpenServerAddressWithWnd(const CKwStringW& url, DWORD modifyLevel, LPCWSTR target, int width, int height,
                                 LPCWSTR title, IUnknown** window, DWORD flags, LPCWSTR iconPath, DWORD style,
                                 IUnknown* browserHost, AddressCarries carries) {
  // Cleared before the check, so that a refused call does not leave an old pointer in the caller's
  // variable.
  if (window) *window = nullptr;
  if (!Allowed(u"OpenServerAddressWithWnd", url, carries)) return E_INVALIDARG;
  return Util::URL::OpenUrlWithWnd(url.GetString(), modifyLevel, target, width, height, title, window, flags, iconPath,
                                   style, browserHost);
}

HRESULT NavigateServerAddress(IVuWebBrowser* web, const CKwStringW& url, DWORD flags) {
  if (!web) return E_POINTER;
  if (!Allowed(u"NavigateServerAddress", url, AddressCarries::Nothing)) return E_INVALIDARG;
  return web->Navigate(CKwBSTR(url), flags);
}

BOOL StartServerDownload(CKwHttpDownload& download, const CKwStringW& url, const SYSTEMTIME* ifModifiedSince,
                         AddressCarries carries) {
  if (!Allowed(u"StartServerDownload", url, carries)) return FALSE;
  return download.Download(url.GetString(), ifModifiedSince, nullptr, 0);
}

BOOL StartServerDownloadToBuffer(CKwHttpDownload& download, const CKwStringW& url, AddressCarries carries) {
  if (!Allowed(u"StartServerDownloadToBuffer", url, carries)) return FALSE;
  return download.DownloadToBuffer(url.GetString());
}

HRESULT CreateServerDownloadTask(IHttpP2PDownloader* downloader, const CKwStringW& url, DWORD flags,
                                 const CKwStringW& targetFile, DWORD* taskId, AddressCarries carries) {
  if (!downloader) return E_POINTER;
  if (!Allowed(u"CreateServerDownloadTask", url, carries)) return E_INVALIDARG;
  // Named locals keep both strings alive until CreateTask has returned.
  CKwBSTR address(url.GetString()), target(targetFile.GetString());
  return downloader->CreateTask(address.m_str, flags, target.m_str, taskId);
}

bool IsOwnLocalPage(std::u16string_view url) {
  std::u16string_view path = url;
  if (StartsWithNoCase(path, u"file:")) {
    path.remove_prefix(5);
    // "file:///" + "/abs/path" and "file://" + "/abs/path" name the same file.
    while (path.size() > 1 && (path[0] == u'/' || path[0] == u'\\') && (path[1] == u'/' || path[1] == u'\\'))
      path.remove_prefix(1);
  }
  // The query and fragment are cut first, so the checks below see only the path; a ".." inside a
  // query does no harm to the result.
  path = path.substr(0, path.find_first_of(u"?#"));
  const std::u16string plain = Normalized(path);
  if (plain.empty() || plain[0] != u'/') return false;
  // Compares whole parts: "/a/../b" is refused, while "/a..b" passes. After a trailing slash pos
  // equals the size, which yields one last empty part and ends the loop.
  for (size_t pos = 0; pos <= plain.size();) {
    const size_t next = plain.find(u'/', pos);
    const std::u16string_view part =
        std::u16string_view(plain).substr(pos, next == std::u16string::npos ? std::u16string::npos : next - pos);
    if (part == u"..") return false;
    if (next == std::u16string::npos) break;
    pos = next + 1;
  }
  // Unlike in a web address, a blank is accepted here, as folder names may contain one.
  for (char16_t c : plain)
    if (c < u' ' || c == 0x7F) return false;
  // The private folders and the module's own resources.
  const CKwStringW keys[] = {PathKeyGlobalSysTemp(), PathKeyGlobalSysMisc(), PathKeyUserDataRoot(),
                             PathKeyUserDataImage(), PathKeyUserDataMisc(),  PathKeyUserSysMisc(),
                             PathKeySysres(),        PathKeySysDuml(),       PathKeyPlatformDuml(),
                             PathKeyPlatformRes(),   PathKeyPlatformLocale()};
  for (const CKwStringW& key : keys) {
    // The folder itself, from a name inside it (a key alone need not resolve).
    const CKwStringW inside = key + u"x";
    const CKwStringW folder = FS::ConvertToPureFile(inside.GetString());
    // A key that did not resolve comes back empty or unchanged and is skipped. The final "x" must
    // still be there, because the next line cuts exactly that character off.
    if (folder.IsEmpty() || folder == inside || !folder.View().ends_with(u"x")) continue;
    std::u16string prefix = Normalized(folder.View().substr(0, folder.GetLength() - 1));
    // The closing slash keeps a sibling out: "/data/misc2/a" must not match the folder
    // "/data/misc".
    if (!prefix.ends_with(u'/')) prefix += u'/';
    // Strictly longer, so the folder itself is not a page. The comparison is case-sensitive.
    if (plain.size() > prefix.size() && plain.starts_with(prefix)) return true;
  }
  return false;
}

HRESULT NavigateOwnPage(IVuWebBrowser* web, const CKwStringW& page, DWORD flags) {
  if (!web) return E_POINTER;
  if (!IsOwnLocalPage(page.View())) {
    LogRefused(u"NavigateOwnPage", page.View(), u"not a page of our own folders");
    return E_INVALIDARG;
  }
  // The page is passed on as given, with its query and fragment; the normalized path served the
  // check only.
  return web->Navigate(CKwBSTR(page), flags);
}

// The same check for the other browser interface; both overloads log under one road name.
HRESULT NavigateOwnPage(IVuOtherWebBrowser* web, const CKwStringW& page, DWORD flags) {
  if (!web) return E_POINTER;
  if (!IsOwnLocalPage(page.View())) {
    LogRefused(u"NavigateOwnPage", page.View(), u"not a page of our own folders");
    return E_INVALIDARG;
  }
  return web->Navigate(CKwBSTR(page), flags);
}

BOOL SetAddressCookie(IVuIE* ie, const CKwStringW& url, LPCWSTR name, LPCWSTR value, AddressCarries carries) {
  const std::u16string_view address = url.View();
  bool allowed = false;
  // Asked first because a page of our own qualifies whatever the cookie carries.
  if (IsOwnLocalPage(address)) {
    allowed = true;
  } else if (carries == AddressCarries::Sign) {
    // Never in the clear, never to a host the content chose.
    allowed = ParseWebAddress(address).https && IsOwnServerAddress(address);
  } else {
    allowed = address == kLocalPagesCookieUrl || IsServerAddressAllowed(address);
  }
  if (!allowed) {
    LogRefused(u"SetAddressCookie", address,
               carries == AddressCarries::Sign ? u"no https address or page of ours" : u"not an http or https address");
    return FALSE;
  }
  // The element gets empty strings in place of a null name or value, whereas the system store
  // below receives the pointers unchanged.
  if (ie) return SUCCEEDED(ie->SetCookie(CKwBSTR(url), CKwBSTR(name ? name : u""), CKwBSTR(value ? value : u"")));
  return InternetSetCookieW(url.GetString(), name, value);
}

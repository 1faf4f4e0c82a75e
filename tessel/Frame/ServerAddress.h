// Addresses that come from outside (a push, the server configuration, a server document, a page, a
// feed, an extension): the one rule that says whether the module may open, navigate, fetch or set a
// cookie for one, and the module's only calls of the platform's open, navigate, download and cookie
// functions (scripts/check-boundaries.sh fails on any other).
//
// The rule: an http or https address (scheme in any case) with "//" and a host, and no blanks or
// control characters. Anything else (file:, javascript:, data:, mailto:, ftp:, a relative address,
// "http:" without slashes, a lone "http://") is refused. The host is what follows the last "@" of
// the authority, so user information before it never names the host. A key or sign goes only to an
// address on one of the hosts of the module's own bundle templates, with no user information.
#pragma once

#include <string>
#include <string_view>

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

class CKwHttpDownload;
struct IHttpP2PDownloader;
struct IUnknown;
struct IVuIE;
struct IVuOtherWebBrowser;
struct IVuWebBrowser;

struct WebAddress {
  bool web = false;  // passes the rule
  bool https = false;
  bool userInfo = false;  // "name@" before the host
  std::u16string host;    // lower case, without its port; empty unless web
};

WebAddress ParseWebAddress(std::u16string_view url);

// The rule above.
bool IsServerAddressAllowed(std::u16string_view url);

// Passes the rule, has no user information, and its host is one of the hosts of the bundle's own URL
// templates (read when asked, so a changed bundle counts at once).
bool IsOwnServerAddress(std::u16string_view url);

// A picture source of a pushed message: a source that passes the rule as it is; one with no scheme at
// all gets "http://" in front; empty (refused) for any other scheme or when the prefixed address still
// fails the rule.
CKwStringW WebAddressWithDefaultScheme(std::u16string_view source);

// What an address carries: a sign or key (then only our own hosts qualify) or nothing secret.
enum class AddressCarries { Nothing, Sign };

// ---- The roads. Each refuses (logs the address, masked, and does nothing) what the rule refuses. ----

// Util::URL::OpenUrlInIM; E_INVALIDARG when refused.
HRESULT OpenServerAddress(const CKwStringW& url, DWORD modifyLevel, LPCWSTR target,
                          AddressCarries carries = AddressCarries::Nothing);
// Util::URL::OpenUrlWithWnd; E_INVALIDARG when refused.
HRESULT OpenServerAddressWithWnd(const CKwStringW& url, DWORD modifyLevel, LPCWSTR target, int width, int height,
                                 LPCWSTR title, IUnknown** window, DWORD flags, LPCWSTR iconPath, DWORD style,
                                 IUnknown* browserHost, AddressCarries carries = AddressCarries::Nothing);
// IVuWebBrowser::Navigate; E_INVALIDARG when refused.
HRESULT NavigateServerAddress(IVuWebBrowser* web, const CKwStringW& url, DWORD flags);
// CKwHttpDownload::Download / DownloadToBuffer; FALSE when refused.
BOOL StartServerDownload(CKwHttpDownload& download, const CKwStringW& url, const SYSTEMTIME* ifModifiedSince = nullptr,
                         AddressCarries carries = AddressCarries::Nothing);
BOOL StartServerDownloadToBuffer(CKwHttpDownload& download, const CKwStringW& url,
                                 AddressCarries carries = AddressCarries::Sign);
// IHttpP2PDownloader::CreateTask; E_INVALIDARG (taskId left as it was) when refused.
HRESULT CreateServerDownloadTask(IHttpP2PDownloader* downloader, const CKwStringW& url, DWORD flags,
                                 const CKwStringW& targetFile, DWORD* taskId,
                                 AddressCarries carries = AddressCarries::Nothing);

// ---- Pages the module wrote itself (the home page package, the cached campus page). ----

// A plain absolute path, or "file://" and one, with any query or fragment, that lies in one of the
// platform's own folders (the private folders and the module's resources, by their path keys) and
// has no ".." part. Nothing from outside names such a page.
bool IsOwnLocalPage(std::u16string_view url);
// Navigate to such a page; E_INVALIDARG when it is none.
HRESULT NavigateOwnPage(IVuWebBrowser* web, const CKwStringW& page, DWORD flags);
HRESULT NavigateOwnPage(IVuOtherWebBrowser* web, const CKwStringW& page, DWORD flags);

// ---- Cookies. ----

// "file:///": the scope of the local pages' plain cookies.
inline constexpr const char16_t* kLocalPagesCookieUrl = u"file:///";

// Sets a cookie through the web element (ie) or, with no element, the system's cookie store
// (InternetSetCookieW). The address is a web address that passes the rule, one of our own pages, or
// "file:///" for a cookie that is no secret. A secret (the sign, the client key) goes only to one of
// our own pages or to an https address of our own hosts. FALSE when refused or when the store fails.
BOOL SetAddressCookie(IVuIE* ie, const CKwStringW& url, LPCWSTR name, LPCWSTR value,
                      AddressCarries carries = AddressCarries::Nothing);

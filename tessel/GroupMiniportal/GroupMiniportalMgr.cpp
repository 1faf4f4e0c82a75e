/*
 * Shows the group home page in a browser control and keeps its settings for each group. A refresh
 * gets the page file from m_fileCenter, sets the cookies for it and then navigates with the group
 * number in the query. The group memo takes another way: it is turned into encoded HTML and handed
 * to a script function of the page. Server pushes come in through the receiver sink and go out as
 * refresh events to the extensions. The status and size methods share one stored record per group,
 * whose time stamps decide whether a write is taken.
 */
#include "GroupMiniportal/GroupMiniportalMgr.h"

#include <string_view>

#include "Frame/CollectExtensions.h"
#include "Frame/KwLog.h"
#include "Frame/PlatformServices.h"
#include "Frame/Result.h"
#include "GroupMiniportal/MiniportalLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/ServerAddress.h"
#include "GroupMiniportal/GroupMiniportalSysDataCodec.h"
#include "Include/IGroupMiniportalEvt.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/MsgPack.h"
#include "kw/com/ComPtr.h"
#include "kw/com/Variant.h"
#include "kw/plinth/CmdCodec.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/InternetCookie.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/services/KwUserStorage.h"
#include "kw/services/SysReceiver.h"
#include "kw/trellis/ChatSession.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/VuOtherWeb.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupMiniportalMgr, CGroupMiniportalMgr);

namespace {

using kw::ComPtr;
using namespace MiniportalSettings;

// OnSysDataCome takes a message only when the command is 0x2D and the decoded type is 6;
// everything else gets E_FAIL.
constexpr WORD kCmdGroupPush = 0x2D;
constexpr WORD kTypeHomePage = 6;
constexpr DWORD kChatTypeGroup = 1;
// Used twice: as the address of the cookies that aren't secret, and as the prefix that turns the
// page's path into an address in GetPageBase.
constexpr LPCWSTR kCookieUrl = u"file:///";

// Outside text for the page's HTML: the five characters that could end a text or an attribute.
std::u16string EscapeHtml(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // One pass over the input, so the ampersands of the entities it adds aren't escaped again:
  // "a<b&c" becomes "a&lt;b&amp;c".
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Only web addresses become anchors; any other scheme the transform marks stays text.
bool IsWebAddress(std::u16string_view text) {
  if (StartsWithNoCase(text, u"www.")) return IsServerAddressAllowed(u"http://" + std::u16string(text));
  return IsServerAddressAllowed(text);
}

// A view need not end in a zero, which the encoder's plain pointer needs, hence the copy into a
// string.
CKwStringW Encoded(std::u16string_view text) {
  return Util::Encode::EncodeUrl(std::u16string(text).c_str(), TRUE, FALSE);
}

// The memo as the page's script takes it: text runs escaped and URL-encoded, links as anchors.
CKwStringW MemoHtml(IKwMsgPack* pack, const CKwStringW& memo) {
  // Stays 0 without a pack, which skips the loop and leads to the plain memo at the end.
  long count = 0;
  if (pack) pack->GetElementCount(&count);
  CKwStringW html;
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwMsgTextElement> element;
    // Elements that don't offer the text interface are passed over, so they leave no trace in the
    // HTML.
    if (FAILED(pack->GetElement(i, IKwMsgTextElement::iid, element.put_void())) || !element) continue;
    GUID linkType = GUID_NULL;
    // Set again because a failed call may have written to it; the element is then treated as plain
    // text.
    if (FAILED(element->GetLink(&linkType, nullptr, nullptr))) linkType = GUID_NULL;
    CKwBSTR raw;
    element->GetText(raw.put());
    // The order matters. Escaping comes first, or it would turn the added <br> into visible text,
    // and encoding comes last so that it covers both: "a&", a line break and "b" become
    // "a&amp;<br>b" and are then encoded.
    CKwStringW text(EscapeHtml(raw.View()));
    text.Replace(u"\r\n", u"<br>");
    text = Encoded(text.View());
    if (text.IsEmpty()) continue;
    // The test reads the raw text, since escaping and encoding have already changed the other
    // copy.
    if (linkType == GUID_NULL || !IsWebAddress(raw.View())) {
      html += text;
      continue;
    }
    CFmtString fmt;
    fmt.PropertyStr(u"URL", (text.View().starts_with(u"www.") ? CKwStringW(u"http://") + text : text).GetString());
    fmt.PropertyStr(u"LINK", text.GetString());
    // The anchor's own markup is added after encoding and so stays plain, while the address and
    // the visible text inside it are encoded.
    html += fmt.DoFormat(u"<a href='$URL$' target=_blank>$LINK$</a>");
  }
  // Covers a missing or empty pack and one whose elements all gave no text, so the memo is still
  // shown, without links.
  if (count == 0 || html.IsEmpty()) return Encoded(EscapeHtml(memo.View()));
  return html;
}

}  // namespace

// ---- component --------------------------------------------------------------------------------

HRESULT CGroupMiniportalMgr::Connect() {
  m_sysReceiver->SetOnSysDataCome(&CGroupMiniportalMgr::OnSysDataCome);
  return S_OK;
}

HRESULT CGroupMiniportalMgr::Disconnect() {
  // Undoes Connect: once the handlers are cleared, pushes no longer reach OnSysDataCome.
  m_sysReceiver.ClearHandlers();
  return S_OK;
}

HRESULT CGroupMiniportalMgr::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  // Only the system message receiver is offered as a sink; for any other interface the caller gets
  // E_FAIL and a null pointer.
  if (riid == IKwSYSReceiver::iid) return m_sysReceiver.CopyTo(ppSink);
  return E_FAIL;
}

HRESULT CGroupMiniportalMgr::OnSysDataCome(WORD command, IKwData* routeData, IKwBuffer* packet) {
  if (command != kCmdGroupPush) return E_FAIL;
  if (!routeData || !packet) return E_INVALIDARG;
  ComPtr<ICmdCodec> codec;
  if (FAILED(CreateMiniportalSysDataCodec(codec.put())) || !codec) return E_FAIL;
  ComPtr<IKwData> record;
  if (FAILED(codec->DecodeBuffer(packet, record.put(), nullptr)) || !record) return E_FAIL;
  // Starts at 0 and the read isn't checked, so a record without the field is refused by the type
  // test.
  WORD type = 0;
  record->GetWord(u"GM_wType", &type);
  if (type != kTypeHomePage) return E_FAIL;
  DWORD groupUin = 0;
  // The group comes from the routing data that arrives with the packet, not from the decoded
  // record.
  RETURN_HR_IF_FAILED(E_FAIL, routeData->GetDWord(u"dwMsgFromUin", &groupUin));

  MINIPORT_LOG_INFO(u"CGroupMiniportalMgr::OnSysDataCome", u"group %lu miniportal web refresh.",
                    Util::Group::GetCodeByUin(groupUin));
  // Only a group whose chat window is open has a page to refresh. For the others the push still
  // counts as handled and returns S_OK, and the page is loaded when it is next asked for.
  if (groupUin != 0 && Util::ChatSession::IsChatSessionOpen(groupUin, kChatTypeGroup)) {
    ComPtr<IKwData> extra;
    if (Util::Data::CreateKwData(extra.put()) && extra) {
      extra->SetDWord(MiniportalRefreshData::dwFreshType, MiniportalRefreshData::kFreshHomePagePush);
      KW_CALL_EXTENSIONS(u"CGroupMiniportalMgr::OnSysDataCome", u"OnRefreshWebEvt(dwGroupUin, 1, pExtraData)",
                         CollectMiniportalEvtExtensions, nullptr,
                         [&](IGroupMiniportalEvt* ext) { ext->OnRefreshWebEvt(groupUin, 1, extra.get()); });
    }
  }
  return S_OK;
}

// ---- package and page -------------------------------------------------------------------------

HRESULT CGroupMiniportalMgr::UpdateWebFile() {
  MINIPORT_LOG_INFO(u"CGroupMiniportalMgr::UpdateWebFile", u"CGroupMiniportalMgr::UpdateWebFile");
  // Success only says that the download has started. Its outcome reaches the file center's
  // OnDownloadComplete later, which sends the refresh event itself.
  if (m_fileCenter.UpdateMiniportalFile()) {
    MINIPORT_LOG_INFO(u"CGroupMiniportalMgr::UpdateWebFile", u"UpdateMiniportalFile OK");
    return S_OK;
  }
  MINIPORT_LOG_ERROR(u"CGroupMiniportalMgr::UpdateWebFile", u"UpdateMiniportalFile failed!");
  return E_FAIL;
}

// Works in two ways. With an element the cookies go through its IVuIE browser, and TRUE means only
// that this browser was found. Without one they are set with no browser, and TRUE needs all four
// to succeed.
BOOL CGroupMiniportalMgr::SetMiniportalCookie(IUnknown* element, const CKwStringW& pageUrl) {
  CKwStringW lang, uin, version;
  lang.Format(u"%lu", NLS::GetLCID());
  uin.Format(u"%lu", Util::Contact::GetSelfUin());
  version.Format(u"%lu", MiniportalClientVersion());
  const CKwStringW sign = Util::Misc::Get32ByteValueAddedSign();
  // The sign cookie is readable by the page alone, not by every local file a browser shows.
  struct Item {
    LPCWSTR url;
    LPCWSTR name;
    LPCWSTR value;
    AddressCarries carries;
  };
  // The items hold bare pointers into the strings above and into pageUrl, so those must outlive
  // both loops.
  const Item items[] = {{kCookieUrl, u"ptlang", lang, AddressCarries::Nothing},
                        {kCookieUrl, u"clientuin", uin, AddressCarries::Nothing},
                        {pageUrl, u"clientkey", sign, AddressCarries::Sign},
                        {kCookieUrl, u"MxVer", version, AddressCarries::Nothing}};
  if (element) {
    ComPtr<IVuIE> browser;
    if (FAILED(element->QueryInterface(IVuIE::iid, browser.put_void())) || !browser) return FALSE;
    for (const Item& item : items) SetAddressCookie(browser.get(), item.url, item.name, item.value, item.carries);
    return TRUE;
  }
  try {
    // All four are tried before any result is looked at, so the log shows which of them failed.
    BOOL results[4] = {};
    for (size_t i = 0; i < 4; ++i)
      results[i] = SetAddressCookie(nullptr, items[i].url, items[i].name, items[i].value, items[i].carries);
    if (results[0] && results[1] && results[2] && results[3]) return TRUE;
    MINIPORT_LOG_ERROR(u"CGroupMiniportalMgr::SetMiniportalCookie", u"set cookie failed! r1=%d r2=%d r3=%d r4=%d",
                       results[0], results[1], results[2], results[3]);
  } catch (...) {
    MINIPORT_LOG_ERROR(u"CGroupMiniportalMgr::SetMiniportalCookie", u"InternetSetCookie function internal error!");
  }
  return FALSE;
}

// The first call of a run may unpack a whole package inside GetValidWebFilePath, so it can take
// noticeably longer than later ones. On failure base is left untouched.
BOOL CGroupMiniportalMgr::GetPageBase(CKwStringW& base) {
  CKwStringW page;
  if (!m_fileCenter.GetValidWebFilePath(page)) return FALSE;
  base = CKwStringW(kCookieUrl) + FS::ConvertToPureFile(page);
  return TRUE;
}

namespace {

// Adds the group as the query: base "X" and group 123 give "X?g=123". The cookies are set with the
// base alone, so the address they belong to is the same for every group.
CKwStringW PageUrl(LPCWSTR function, const CKwStringW& base, DWORD groupUin) {
  MINIPORT_LOG_INFO(function, u"GetValidUrl OK: %s", base);
  CFmtString fmt;
  fmt.PropertyStr(u"URL", base);
  fmt.PropertyDWord(u"GUIN", groupUin, u"%lu");
  const CKwStringW url = fmt.DoFormat(u"$URL$?g=$GUIN$");
  KW_LOG_TEXT(function, LogLevel::Info, LogTag::GroupMiniport, url);
  MINIPORT_LOG_INFO(function, u"URL length: %d", url.GetLength());
  return url;
}

}  // namespace

HRESULT CGroupMiniportalMgr::RefreshMiniportalPage(DWORD groupUin, IVuWebBrowser* web) {
  static constexpr LPCWSTR kFunction = u"CGroupMiniportalMgr::RefreshMiniportalPage";
  if (groupUin == 0 || !web) return E_INVALIDARG;
  // The page comes first: its own address scopes the sign cookie.
  CKwStringW base;
  if (!GetPageBase(base)) return E_FAIL;
  // Done before navigating so that the page finds the cookies when its script starts. The result
  // is ignored: a failed cookie doesn't keep the page from loading.
  SetMiniportalCookie(web, base);
  const CKwStringW url = PageUrl(kFunction, base, groupUin);
  if (FAILED(NavigateOwnPage(web, url, 1))) {
    MINIPORT_LOG_ERROR(kFunction, u"load page failed");
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CGroupMiniportalMgr::RefreshMiniportalPageOPIE(DWORD groupUin, IUnknown* web) {
  static constexpr LPCWSTR kFunction = u"CGroupMiniportalMgr::RefreshMiniportalPageOPIE";
  if (groupUin == 0 || !web) return E_INVALIDARG;
  CKwStringW base;
  if (!GetPageBase(base)) return E_FAIL;
  // Null selects the way without a browser object, because this kind of control is driven through
  // IVuOtherWebBrowser and not IVuIE.
  SetMiniportalCookie(nullptr, base);
  const CKwStringW url = PageUrl(kFunction, base, groupUin);
  ComPtr<IVuOtherWebBrowser> browser;
  // The interface is asked for only now, so a control without it fails after the page was unpacked
  // and the cookies were set.
  if (FAILED(web->QueryInterface(IVuOtherWebBrowser::iid, browser.put_void())) || !browser ||
      FAILED(NavigateOwnPage(browser.get(), url, 1))) {
    MINIPORT_LOG_ERROR(kFunction, u"load page failed");
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CGroupMiniportalMgr::RefreshMiniportalMemo(DWORD groupUin, IVuWebBrowser* web) {
  if (!web) return E_INVALIDARG;
  ComPtr<IKwData> info;
  if (!Util::Group::GetGroupBasicInfo(groupUin, info.put()) || !info) return E_FAIL;
  const CKwStringW memo(Util::Data::GetKwDataStr(info.get(), u"strGroupMemo"));

  ComPtr<IKwMsgPack> pack;
  if (!Util::Msg::CreateMsgPack(pack.put()) || !pack) return E_FAIL;
  ComPtr<IKwMsgTextElement> text;
  if (SUCCEEDED(pack->AppendElement(KWMSG_ELEMENT_TEXT, IKwMsgTextElement::iid, text.put_void())) && text)
    text->SetText(memo);
  // TransformMsg takes the pointer by address and may put another pack there. Detach gives up the
  // reference without releasing it and Attach takes back whatever is there, so the count stays
  // right either way. The transform marks the links that MemoHtml reads with GetLink.
  IKwMsgPack* raw = pack.Detach();
  Util::Msg::TransformMsg(&raw, 0);
  pack.Attach(raw);

  CKwStringW html = MemoHtml(pack.get(), memo);
  // Runs over the finished HTML, so it reaches the text runs and the anchors alike.
  html.Replace(u"+", u" ");
  MINIPORT_LOG_INFO(u"CGroupMiniportalMgr::RefreshMiniportalMemo", u"GourpCode:%lu GroupMemo: %s",
                    Util::Group::GetCodeByUin(groupUin), html);

  ComPtr<IVuIE> browser;
  if (FAILED(web->QueryInterface(IVuIE::iid, browser.put_void())) || !browser) return E_FAIL;
  // The array only borrows this string, which must therefore live until CallScript has returned.
  CKwBSTR argument(html);
  BSTR args[] = {argument};
  VARIANT result;
  // The variant must be initialised before the call and cleared after it, as a script may return a
  // value that owns memory. The call's own result isn't checked, so S_OK doesn't prove that the
  // page has the function.
  VariantInit(&result);
  browser->CallScript(CKwBSTR(u"SetGroupMemo"), 1, args, &result);
  VariantClear(&result);
  return S_OK;
}

// ---- settings ---------------------------------------------------------------------------------

BOOL CGroupMiniportalMgr::OpenMiniportalSettings(DWORD groupUin, IKwData** out) {
  if (!out) return FALSE;
  *out = nullptr;
  ComPtr<IKwUserStorage> storage = GetService<IKwUserStorage>();
  if (!storage) return FALSE;
  ComPtr<IKwStorageNode> node;
  if (FAILED(storage->OpenNode(u"GroupMiniportal", 0, 0, node.put())) || !node) return FALSE;
  ComPtr<IKwStorageNode> setting;
  // The child node doesn't exist until the first use for this account, so it is looked up first
  // and created when that fails.
  if (FAILED(node->GetChildNode(u"Setting", setting.put())) || !setting) {
    if (FAILED(node->CreateChildNode(u"Setting", setting.put())) || !setting) return FALSE;
  }
  ComPtr<IKwData> record;
  // The key is the group number as text, one record per group. The setters below change this
  // record and call nothing to save it, so they rely on it being the stored one.
  if (FAILED(setting->GetData(Util::Convert::DWordToStr(groupUin), record.put())) || !record) return FALSE;
  *out = record.Detach();
  return TRUE;
}

namespace {

// A missing key reads as 0, so callers can't tell it from a stored 0.
int ReadInt(IKwData* record, LPCWSTR key) {
  int value = 0;
  return SUCCEEDED(record->GetInt(key, &value)) ? value : 0;
}

// A stamp that was never stored reads as 0 as well; for a new group, an update with time 0
// therefore looks like one already taken.
DWORD ReadDWord(IKwData* record, LPCWSTR key) {
  DWORD value = 0;
  return SUCCEEDED(record->GetDWord(key, &value)) ? value : 0;
}

// Accepts -1, 0 and 1. Both status setters test this before they open the record, so a value such
// as 2 creates nothing in storage.
bool IsStatus(int status) { return status >= -1 && status <= 1; }

// A size value above 0 is stored, -1 removes the stored one, anything else leaves it.
void ApplySize(IKwData* record, LPCWSTR key, int value) {
  // With 300 the key becomes 300, with -1 it is removed and later reads as 0, and with 0 or -5 the
  // old value stays.
  if (value > 0)
    record->SetInt(key, value);
  else if (value == -1)
    record->RemoveKey(key);
}

}  // namespace

// Changes the status only when the caller's time equals the stored stamp, that is, when it acts on
// the current state; the stamp itself doesn't move. S_FALSE means nothing was written and still
// passes SUCCEEDED, so a caller who cares must compare for it.
HRESULT CGroupMiniportalMgr::SetMiniportalStatus(DWORD groupUin, int status, DWORD time) {
  if (!IsStatus(status)) return E_INVALIDARG;
  ComPtr<IKwData> record;
  if (!OpenMiniportalSettings(groupUin, record.put())) return E_FAIL;
  if (time != ReadDWord(record.get(), dwStatusTS)) return S_FALSE;
  record->SetInt(nStatus, status);
  return S_OK;
}

// The counterpart of SetMiniportalStatus: it writes only when the time differs, and then stores
// the new stamp too. With 100 stored, time 100 gives S_FALSE and 120 is taken, after which
// SetMiniportalStatus needs 120. Stamps are tested for equality, not order, so 90 would be taken
// as well.
HRESULT CGroupMiniportalMgr::UpdateMiniportalStatus(DWORD groupUin, int status, DWORD time) {
  if (!IsStatus(status)) return E_INVALIDARG;
  ComPtr<IKwData> record;
  if (!OpenMiniportalSettings(groupUin, record.put())) return E_FAIL;
  if (time == ReadDWord(record.get(), dwStatusTS)) return S_FALSE;
  record->SetInt(nStatus, status);
  record->SetDWord(dwStatusTS, time);
  return S_OK;
}

// A group with nothing stored gives status 0 and time 0 with S_OK. When the record can't be
// opened, both outputs keep their old values.
HRESULT CGroupMiniportalMgr::GetMiniportalStatus(DWORD groupUin, int* status, DWORD* time) {
  if (!status || !time) return E_INVALIDARG;
  ComPtr<IKwData> record;
  if (!OpenMiniportalSettings(groupUin, record.put())) return E_FAIL;
  *status = ReadInt(record.get(), nStatus);
  *time = ReadDWord(record.get(), dwStatusTS);
  return S_OK;
}

// The first value is the height and the second the width. Size has its own stamp, apart from the
// status one. With stamp 6 stored, the values 300 and -1 at time 7 set the height to 300, remove
// the width and store 7.
HRESULT CGroupMiniportalMgr::SetMiniportalSize(DWORD groupUin, int first, int second, DWORD time) {
  ComPtr<IKwData> record;
  if (!OpenMiniportalSettings(groupUin, record.put())) return E_FAIL;
  const DWORD oldTS = ReadDWord(record.get(), dwSizeTS);
  if (time == oldTS) return S_FALSE;
  ApplySize(record.get(), nHeight, first);
  ApplySize(record.get(), nWidth, second);
  // Stored even when both values left the sizes alone, so a second call with the same time gives
  // S_FALSE.
  record->SetDWord(dwSizeTS, time);
  MINIPORT_LOG_INFO(u"CGroupMiniportalMgr::SetMiniportalSize", u"SetMiniportalSize(%lu, %d, %d, %lu)- oldTS=%lu",
                    groupUin, first, second, time, oldTS);
  return S_OK;
}

// Returns height and width in the order SetMiniportalSize takes them; 0 means that no size is
// stored.
HRESULT CGroupMiniportalMgr::GetMiniportalSize(DWORD groupUin, int* first, int* second, DWORD* time) {
  if (!first || !second || !time) return E_INVALIDARG;
  ComPtr<IKwData> record;
  if (!OpenMiniportalSettings(groupUin, record.put())) return E_FAIL;
  *first = ReadInt(record.get(), nHeight);
  *second = ReadInt(record.get(), nWidth);
  *time = ReadDWord(record.get(), dwSizeTS);
  MINIPORT_LOG_INFO(u"CGroupMiniportalMgr::GetMiniportalSize", u"GetMiniportalSize(%lu, %d, %d, %lu)", groupUin,
                    *first, *second, *time);
  return S_OK;
}

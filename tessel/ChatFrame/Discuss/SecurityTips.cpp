#include "ChatFrame/Discuss/SecurityTips.h"

#include <string>

#include "ChatFrame/Discuss/DiscussHelpers.h"
#include "Frame/KwLog.h"
#include "Frame/PlatformCore.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwString.h"
#include "kw/services/CommonServerConfig.h"

namespace {

constexpr WORD kSecurityTipsType = 7;
constexpr DWORD kSecurityTipsSubtype = 18;
// Larger tip documents are refused before they are parsed: a tip is a line of text.
constexpr DWORD kMaxSecurityTipsBytes = 64 * 1024;

// The first record of the list under key; null when there is none.
kw::ComPtr<IKwData> FirstRecord(IKwData* data, const char16_t* key) {
  kw::ComPtr<IKwArray> list;
  kw::ComPtr<IKwData> first;
  if (data && SUCCEEDED(data->GetArray(key, list.put())) && list) list->GetData(0, first.put());
  return first;
}

// The size of the configuration item's document, 0 when there is none.
DWORD SecurityTipsSize() {
  kw::ComPtr<ICommonServerConfig> config;
  kw::ComPtr<IKwData> item;
  kw::ComPtr<IKwBuffer> buffer;
  DWORD length = 0;
  if (!GetPlatformService(ICommonServerConfig::iid, config.put()) || !config) return 0;
  if (FAILED(config->GetConfigItem(kSecurityTipsType, kSecurityTipsSubtype, item.put())) || !item) return 0;
  if (FAILED(item->GetBuf(u"CommonServerConfig_bufContent", buffer.put())) || !buffer) return 0;
  buffer->GetLength(&length);
  return length;
}

}  // namespace

HRESULT ReadSecurityTips(LPCWSTR type, BSTR* text, LPCWSTR logFunction) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (SecurityTipsSize() > kMaxSecurityTipsBytes) {
    KW_LOG_TEXT(logFunction, LogLevel::Error, LogTag::Tessel, u"[EXCEPTION] security tips document too large");
    return E_NOTIMPL;
  }
  kw::ComPtr<IKwData> tree;
  const HRESULT hr = ReadServerConfigXml(kSecurityTipsType, kSecurityTipsSubtype, tree.put());
  if (FAILED(hr) || !tree) {
    // A partly read document is never shown: no tip rather than half of one.
    if (hr == E_FAIL)
      KW_LOG_TEXT(logFunction, LogLevel::Error, LogTag::Tessel, u"[EXCEPTION] security tips document is not well-formed");
    else
      KW_LOG_TEXT(logFunction, LogLevel::Info, LogTag::Tessel, u"no security tips document");
    return E_NOTIMPL;
  }
  kw::ComPtr<IKwData> frameCfg = FirstRecord(tree.get(), u"ChatFrameCfg");
  kw::ComPtr<IKwData> tips = FirstRecord(frameCfg.get(), u"SecurityTips");
  kw::ComPtr<IKwArray> texts;
  if (!tips || FAILED(tips->GetArray(u"Text", texts.put())) || !texts) return E_NOTIMPL;
  long count = 0;
  texts->GetCount(&count);
  const std::u16string_view wanted(type ? type : u"");
  for (long i = 0; i < count; ++i) {
    kw::ComPtr<IKwData> entry;
    if (FAILED(texts->GetData(i, entry.put())) || !entry) continue;
    if (Util::Data::GetKwDataStr(entry.get(), u"type") != wanted) continue;
    const std::u16string tip = Util::Data::GetKwDataStr(entry.get(), u"text");
    return CKwBSTR(std::u16string_view(tip)).CopyTo(text);
  }
  return E_NOTIMPL;
}

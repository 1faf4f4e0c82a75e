/*
 * Answers number-to-text lookups from an in-memory map that is filled on demand. A lookup that
 * finds the map empty fetches the configuration item, converts its UTF-8 XML into a record tree
 * and copies the id and value of the nodes into the map; later lookups use the map alone. A load
 * that fails leaves the map empty, so the next lookup tries again.
 */
#include "GroupSpaceMsg/GroupSpaceI18NDictMgr.h"

#include "Frame/BufferPtr.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/plinth/XmlConvert.h"
#include "kw/services/CommonServerConfig.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupSpaceI18NDictMgr, CGroupSpaceI18NDictMgr);

namespace {

using kw::ComPtr;

void LogError(LPCWSTR function, LPCWSTR text) {
  CKwStringW line(kLogExceptionPrefix);
  line += text;
  KW_LOG_TEXT(function, LogLevel::Error, LogTag::GroupSpace, line);
}

}  // namespace

// On success the caller owns the returned BSTR and must free it. Number 0 is refused as an
// argument error, while an unknown number gives E_FAIL.
HRESULT CGroupSpaceI18NDictMgr::LookupString(DWORD dwId, BSTR* pbstrText) {
  static constexpr LPCWSTR kFunction = u"CGroupSpaceI18NDictMgr::LookupString";
  KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"LookupString id=%lu", dwId);
  if (dwId == 0 || !pbstrText) return E_INVALIDARG;
  *pbstrText = nullptr;
  // The map is tested again after a successful load because ParseXML also returns TRUE when it had
  // to skip every node; an empty dictionary counts as a failed load.
  if (m_dict.empty() && (!LoadDictConfigFile() || m_dict.empty())) {
    LogError(kFunction, u"[fatal exception]Load Dict fail or no data!");
    return E_FAIL;
  }
  const auto it = m_dict.find(dwId);
  if (it == m_dict.end()) {
    LogError(kFunction, u"string can not found");
    return E_FAIL;
  }
  *pbstrText = it->second.AllocSysString();
  return *pbstrText ? S_OK : E_OUTOFMEMORY;
}

BOOL CGroupSpaceI18NDictMgr::LoadDictConfigFile() {
  static constexpr LPCWSTR kFunction = u"CGroupSpaceI18NDictMgr::LoadDictConfigFile";
  KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"LoadDictConfigFile");
  ComPtr<ICommonServerConfig> config = GetService<ICommonServerConfig>();
  if (!config) return FALSE;
  ComPtr<IKwData> item;
  if (FAILED(config->GetConfigItem(7, 6, item.put())) || !item) {
    LogError(kFunction, u"Query CSC config(7, 6) failed!");
    return FALSE;
  }
  ComPtr<IKwBuffer> content;
  item->GetBuf(u"CommonServerConfig_bufContent", content.put());
  return ParseXML(CBufferPtr(content.get()).ToStringA());
}

BOOL CGroupSpaceI18NDictMgr::ParseXML(const CKwStringA& buffer) {
  static constexpr LPCWSTR kFunction = u"CGroupSpaceI18NDictMgr::ParseXML";
  const CKwStringW xml = Util::Convert::Utf8ToWS(buffer.View());
  KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"Dict XML buffer is:\r\n%s", xml);
  ComPtr<IKwData> doc;
  CKwStringW rootName;
  if (!Util::Data::CreateKwData(doc.put()) ||
      !Util::Convert::ConvertXMLStrToKwData(xml.GetString(), nullptr, doc.get(), &rootName)) {
    LogError(kFunction, u"can not convert xml to kwdata!");
    return FALSE;
  }
  if (rootName.View() != u"strings") {
    LogError(kFunction, u"xml root node name is not match!");
    return FALSE;
  }
  // The root's lang must equal the client's numeric locale id: with GetLCID() at 1033, "1033"
  // passes and "2052" is refused before any text is stored.
  const long lang = Util::Convert::StrToInt(Util::Data::GetKwDataStr(doc.get(), u"lang").c_str());
  if (static_cast<DWORD>(lang) != static_cast<DWORD>(NLS::GetLCID())) {
    LogError(kFunction, u"dict language does not match!");
    return FALSE;
  }
  ComPtr<IKwArray> nodes;
  long count = 0;
  if (FAILED(doc->GetArray(u"str", nodes.put())) || !nodes || FAILED(nodes->GetCount(&count)) || count <= 0) {
    LogError(kFunction, u"get node list failed!");
    return FALSE;
  }
  KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"xml has %u node(s)", static_cast<DWORD>(count));
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> node;
    if (FAILED(nodes->GetData(i, node.put())) || !node) continue;
    const DWORD id = Util::Convert::StrToDWord(Util::Data::GetKwDataStr(node.get(), u"id").c_str());
    std::u16string value;
    if (!Util::Data::GetKwDataStr(node.get(), u"value", value)) continue;
    // The last node wins when an id is repeated. A text under id 0 is stored but stays out of
    // reach, since LookupString refuses 0.
    m_dict[id] = CKwStringW(std::u16string_view(value));
  }
  return TRUE;
}

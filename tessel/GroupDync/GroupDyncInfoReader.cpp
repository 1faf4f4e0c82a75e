#include "GroupDync/GroupDyncInfoReader.h"

#include <string_view>

#include "Frame/BufferPtr.h"
#include "Frame/KwLog.h"
#include "Frame/PlatformCore.h"
#include "Include/IGroupSpaceI18NDictMgr.h"
#include "kw/basalt/Group.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/XmlConvert.h"

namespace {

using kw::ComPtr;

constexpr LPCWSTR kParseFunction = u"CGroupDyncInfoReader::ParseXmlDyncInfo";
// A count beyond this appends nothing: a pushed number never sizes a huge allocation.
constexpr DWORD kMaxRepeatCount = 1024;

void LogError(LPCWSTR text) {
  CKwStringW line(kLogExceptionPrefix);
  line += text;
  KW_LOG_TEXT(kParseFunction, LogLevel::Error, LogTag::GroupDync, line);
}

std::u16string Attr(IKwData* node, LPCWSTR key) { return Util::Data::GetKwDataStr(node, key); }

DWORD RepeatCount(IKwData* node) {
  const std::u16string n = Attr(node, u"n");
  if (n.empty()) return 1;
  const DWORD count = Util::Convert::StrToDWord(n);
  return count > kMaxRepeatCount ? 0 : count;
}

}  // namespace

CGroupDyncInfoReader::CGroupDyncInfoReader(DWORD dwGroupUin, IKwBuffer* pXml) {
  if (dwGroupUin != 0 && pXml) m_bOk = ParseXmlDyncInfo(dwGroupUin, pXml);
}

CKwStringW CGroupDyncInfoReader::GetContent() const {
  KW_LOG_FORMAT(u"CGroupDyncInfoReader::GetContent", LogLevel::Info, LogTag::GroupDync, u"GetGroupDyncInfoContent: %s",
                m_strContent);
  return m_strContent;
}

BOOL CGroupDyncInfoReader::ParseXmlDyncInfo(DWORD dwGroupUin, IKwBuffer* pXml) {
  m_strContent.Empty();
  const CBufferPtr own(pXml);
  const CKwStringA bytes = own.ToStringA();
  // The text ends at the first NUL.
  const CKwStringW xml = Util::Convert::Utf8ToWS(bytes.GetString());
  KW_LOG_FORMAT(kParseFunction, LogLevel::Info, LogTag::GroupDync, u"Info XML buffer is:\r\n%s", xml);

  ComPtr<IKwData> doc;
  CKwStringW rootName;
  if (!Util::Data::CreateKwData(doc.put()) ||
      !Util::Convert::ConvertXMLStrToKwData(xml.GetString(), nullptr, doc.get(), &rootName)) {
    LogError(u"can not convert xml to kwdata!");
    return FALSE;
  }
  if (rootName.View() != u"d") {
    LogError(u"xml root node name is not match!");
    return FALSE;
  }
  ComPtr<IKwArray> nodes;
  long count = 0;
  if (FAILED(doc->GetArray(u"n", nodes.put())) || !nodes || FAILED(nodes->GetCount(&count))) {
    LogError(u"get node list failed!");
    return FALSE;
  }
  KW_LOG_FORMAT(kParseFunction, LogLevel::Info, LogTag::GroupDync, u"xml has %u node(s)", static_cast<DWORD>(count));
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> node;
    if (FAILED(nodes->GetData(i, node.put())) || !node) continue;
    const std::u16string type = Attr(node.get(), u"t");
    if (type == u"t")
      ParseTextNode(node.get());
    else if (type == u"h")
      ParseMemberNode(dwGroupUin, node.get());
    else if (type == u"o")
      ParseDictTextNode(node.get());
    else if (type == u"r")
      ParseLineBreakNode(node.get());
    else if (type == u"b")
      ParseBlankNode(node.get());
    else
      KW_LOG_FORMAT(kParseFunction, LogLevel::Info, LogTag::GroupDync, u"unrecognized node type: %s", CKwStringW(type.c_str()));
  }
  return TRUE;
}

BOOL CGroupDyncInfoReader::ParseTextNode(IKwData* node) {
  if (!node) return FALSE;
  // A dictionary text that cannot be had leaves the node's own text, as a space message does.
  if (ParseDictTextNode(node)) return TRUE;
  const std::u16string s = Attr(node, u"s");
  if (s.empty()) return FALSE;
  m_strContent += s;
  return TRUE;
}

BOOL CGroupDyncInfoReader::ParseMemberNode(DWORD dwGroupUin, IKwData* node) {
  if (!node) return FALSE;
  const DWORD uin = Util::Convert::StrToDWord(Attr(node, u"u"));
  m_strContent += Util::Group::GetGroupMemShowName(dwGroupUin, uin);
  m_strContent += u" ";
  return TRUE;
}

BOOL CGroupDyncInfoReader::ParseDictTextNode(IKwData* node) {
  if (!node) return FALSE;
  const std::u16string i = Attr(node, u"i");
  if (i.empty()) return FALSE;
  ComPtr<IGroupSpaceI18NDictMgr> dict;
  if (!GetPlatformService(IGroupSpaceI18NDictMgr::iid, dict.put()) || !dict) return FALSE;
  CKwBSTR text;
  if (FAILED(dict->LookupString(Util::Convert::StrToDWord(i), text.put())) || text.View().empty()) return FALSE;
  m_strContent += text.View();
  return TRUE;
}

BOOL CGroupDyncInfoReader::ParseLineBreakNode(IKwData* node) {
  if (!node) return FALSE;
  return AppendLineBreaks(RepeatCount(node));
}

BOOL CGroupDyncInfoReader::AppendLineBreaks(DWORD count) {
  if (count == 0) return FALSE;
  CKwStringW breaks;
  for (DWORD n = 0; n < count; ++n) breaks += u"\r\n";
  m_strContent += breaks;
  return TRUE;
}

BOOL CGroupDyncInfoReader::ParseBlankNode(IKwData* node) {
  if (!node) return FALSE;
  const DWORD count = RepeatCount(node);
  if (count == 0) return FALSE;
  CKwStringW blanks;
  for (DWORD n = 0; n < count; ++n) blanks += u" ";
  m_strContent += blanks;
  return TRUE;
}

/*
 * Builds one display string from the XML pushed for a group. The constructor starts the parse: the
 * root must be "d", and its "n" nodes are walked in document order, each sent by its "t" attribute
 * to a small parser that appends to m_strContent. Those parsers add text through AppendCapped
 * alone, which holds the length limit and sets m_bCut, the flag that ends the walk. A node that
 * yields nothing is passed over without failing the document, so IsOk speaks for the document's
 * form and the text may still be empty.
 */
#include "GroupDync/GroupDyncInfoReader.h"

#include <string_view>

#include "Frame/BufferPtr.h"
#include "Frame/KwLog.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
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

// A missing or empty "n" means once. n="3" gives 3 and n="1024" gives 1024, but n="1025" gives 0:
// a count over the limit is dropped, not lowered to the limit.
DWORD RepeatCount(IKwData* node) {
  const std::u16string n = Attr(node, u"n");
  if (n.empty()) return 1;
  const DWORD count = Util::Convert::StrToDWord(n);
  return count > kMaxRepeatCount ? 0 : count;
}

}  // namespace

// For group 0 or a null buffer nothing is parsed, so m_bOk stays FALSE and the content stays
// empty.
CGroupDyncInfoReader::CGroupDyncInfoReader(DWORD dwGroupUin, IKwBuffer* pXml) {
  if (dwGroupUin != 0 && pXml) m_bOk = ParseXmlDyncInfo(dwGroupUin, pXml);
}

CKwStringW CGroupDyncInfoReader::GetContent() const {
  KW_LOG_FORMAT(u"CGroupDyncInfoReader::GetContent", LogLevel::Info, LogTag::GroupDync, u"GetGroupDyncInfoContent: %s",
                m_strContent);
  return m_strContent;
}

// Text and cut flag are reset first, so a second call does not add to the first one's text. The
// result is only returned: m_bOk is written by the constructor alone.
BOOL CGroupDyncInfoReader::ParseXmlDyncInfo(DWORD dwGroupUin, IKwBuffer* pXml) {
  m_strContent.Empty();
  m_bCut = false;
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
  long i = 0;
  // The index outlives the loop for the cut message below. If node 4 of 10 is cut, ++i still runs
  // before the test, so i is 5 and 5 nodes are reported unread.
  for (; i < count && !m_bCut; ++i) {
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
  if (m_bCut)
    KW_LOG_FORMAT(kParseFunction, LogLevel::Info, LogTag::GroupDync,
                  u"content cut at %u characters; %u node(s) not read", static_cast<DWORD>(kMaxContentLength),
                  static_cast<DWORD>(count - i));
  return TRUE;
}

// The dictionary id in "i" wins over the literal text in "s". The walk ignores the result, so a
// node with neither just adds nothing.
BOOL CGroupDyncInfoReader::ParseTextNode(IKwData* node) {
  if (!node) return FALSE;
  // A dictionary text that cannot be had leaves the node's own text, as a space message does.
  if (ParseDictTextNode(node)) return TRUE;
  const std::u16string s = Attr(node, u"s");
  if (s.empty()) return FALSE;
  AppendCapped(s);
  return TRUE;
}

BOOL CGroupDyncInfoReader::ParseMemberNode(DWORD dwGroupUin, IKwData* node) {
  if (!node) return FALSE;
  const DWORD uin = Util::Convert::StrToDWord(Attr(node, u"u"));
  AppendCapped(Util::Group::GetGroupMemShowName(dwGroupUin, uin).View());
  // The separating blank follows even when the name comes back empty.
  AppendCapped(u" ");
  return TRUE;
}

// Serves "o" nodes, where a failure drops the node, and "t" nodes, where it leads to the literal
// text. Nothing is appended until the lookup has succeeded, so that second attempt cannot double
// the text.
BOOL CGroupDyncInfoReader::ParseDictTextNode(IKwData* node) {
  if (!node) return FALSE;
  const std::u16string i = Attr(node, u"i");
  if (i.empty()) return FALSE;
  ComPtr<IGroupSpaceI18NDictMgr> dict = GetService<IGroupSpaceI18NDictMgr>();
  if (!dict) return FALSE;
  CKwBSTR text;
  if (FAILED(dict->LookupString(Util::Convert::StrToDWord(i), text.put())) || text.View().empty()) return FALSE;
  AppendCapped(text.View());
  return TRUE;
}

BOOL CGroupDyncInfoReader::ParseLineBreakNode(IKwData* node) {
  if (!node) return FALSE;
  return AppendLineBreaks(RepeatCount(node));
}

BOOL CGroupDyncInfoReader::AppendLineBreaks(DWORD count) {
  if (count == 0) return FALSE;
  AppendCapped(u"\r\n", count);
  return TRUE;
}

BOOL CGroupDyncInfoReader::ParseBlankNode(IKwData* node) {
  if (!node) return FALSE;
  const DWORD count = RepeatCount(node);
  if (count == 0) return FALSE;
  AppendCapped(u" ", count);
  return TRUE;
}

// Once m_bCut is set, later calls add nothing, so no shorter text can slip in after a cut.
void CGroupDyncInfoReader::AppendCapped(std::u16string_view text, DWORD count) {
  std::u16string& content = m_strContent.str();
  for (DWORD n = 0; n < count && !m_bCut; ++n) {
    // Cannot wrap below zero: the content never grows past the limit. A text that fills the room
    // exactly is no cut.
    const size_t room = kMaxContentLength - content.size();
    if (text.size() > room) {
      // Never half of a line break or of a surrogate pair.
      size_t keep = text == u"\r\n" ? 0 : room;
      // With 16380 units present and a text of 6, room is 4 and 4 units are kept, or 3 if the
      // fourth is the first half of a surrogate pair.
      if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
      content.append(text.substr(0, keep));
      m_bCut = true;
      return;
    }
    content.append(text);
  }
}

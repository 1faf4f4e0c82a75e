// The space-message XML into the reader's message pack: the document walk and one translation per
// node type. Any translation that fails refuses the whole message.
#include <string_view>

#include "Frame/BufferPtr.h"
#include "Frame/BundleString.h"
#include "Frame/KwLog.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "GroupSpaceMsg/GroupSpaceMsgReader.h"
#include "Include/IGroupSpaceI18NDictMgr.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/XmlConvert.h"

namespace {

using kw::ComPtr;

// All three bytes are equal, so the color is the same in RRGGBB and in COLORREF order.
constexpr COLORREF kDefaultNameColor = 0x505050;
constexpr int kMaxNameLength = 14;
constexpr int kCutNameLength = 12;
// A count beyond this is refused like a count of 0: a pushed number never sizes a huge allocation.
constexpr DWORD kMaxRepeatCount = 1024;

#define XML_LOG_INFO(function, ...) \
  KW_LOG_FORMAT(u"CGroupSpaceMsgReader::" function, LogLevel::Info, LogTag::GroupSpace, __VA_ARGS__)

// Puts the common exception prefix in front, so the refusals in this code share one log form.
void LogError(LPCWSTR function, LPCWSTR text) {
  CKwStringW line(kLogExceptionPrefix);
  line += text;
  KW_LOG_TEXT(function, LogLevel::Error, LogTag::GroupSpace, line);
}

CKwStringW Attr(IKwData* node, LPCWSTR key) { return CKwStringW(Util::Data::GetKwDataStr(node, key).c_str()); }

// The repeat count of a line-break or blank node: 1 when "n" is empty; 0 refuses the node.
DWORD RepeatCount(IKwData* node) {
  // Examples: an empty "n" gives 1, "3" gives 3, "1024" still passes, and "1025" gives 0, which
  // makes the calling translation fail.
  const CKwStringW n = Attr(node, u"n");
  if (n.IsEmpty()) return 1;
  const DWORD count = Util::Convert::StrToDWord(n.GetString());
  return count > kMaxRepeatCount ? 0 : count;
}

// Text and image links share this record: the target address and the group the message belongs to.
ComPtr<IKwData> LinkInfo(const CKwStringW& target, DWORD groupUin) {
  ComPtr<IKwData> info;
  Util::Data::CreateKwData(info.put());
  if (info) {
    info->SetStr(u"c_strMsgLinkUrl", target.GetString());
    info->SetDWord(u"c_strMsgGroupUin", groupUin);
  }
  return info;
}

// Each picture gets a fresh name, so two pictures from the same source don't overwrite each
// other's file.
CKwStringW NewGuidName() {
  GUID g{};
  CoCreateGuid(&g);
  CKwStringW name;
  // Gives 36 characters, only hex digits and hyphens. With an extension such as ".avif" that makes
  // 41, within what IsInImageFolder accepts.
  name.Format(u"%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1],
              g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return name;
}

}  // namespace

// The text is RRGGBB but a COLORREF is 0x00BBGGRR, so red and blue change places: "FF8000" gives
// red FF, green 80, blue 00 and the result 0x000080FF. The length is not checked here, and an
// empty text gives 0 with TRUE; the caller makes sure of six characters.
BOOL CGroupSpaceMsgReader::ParseColorText(const CKwStringW& text, COLORREF* color) {
  if (!color) return FALSE;
  const std::string bytes = Util::Convert::WSToUtf8(text.View());
  DWORD value = 0;
  for (char c : bytes) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    // One wrong character refuses the whole text and leaves *color as it was. Letters outside
    // ASCII end here too, since their UTF-8 bytes are not hex digits.
    if (digit < 0) return FALSE;
    value = (value << 4) | static_cast<DWORD>(digit);
  }
  const DWORD red = (value >> 16) & 0xFF;
  const DWORD green = (value >> 8) & 0xFF;
  const DWORD blue = value & 0xFF;
  *color = red | (green << 8) | (blue << 16);
  return TRUE;
}

// Translates the nodes in document order, each adding to the end of the pack. FALSE leaves the
// reader invalid, and such a message is not shown.
BOOL CGroupSpaceMsgReader::ParseXmlMsg(IKwBuffer* pXml) {
  static constexpr LPCWSTR kFunction = u"CGroupSpaceMsgReader::ParseXmlMsg";
  if (!pXml || !m_pMsgPack) return FALSE;
  const CBufferPtr own(pXml);
  const CKwStringA bytes = own.ToStringA();
  const CKwStringW xml = Util::Convert::Utf8ToWS(bytes.View());
  KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"XML buffer is:\r\n%s", xml);

  ComPtr<IKwData> doc;
  CKwStringW rootName;
  if (!Util::Data::CreateKwData(doc.put()) ||
      !Util::Convert::ConvertXMLStrToKwData(xml.GetString(), nullptr, doc.get(), &rootName)) {
    LogError(kFunction, u"can not convert xml to kwdata!");
    return FALSE;
  }
  if (rootName.View() != u"d") {
    LogError(kFunction, u"xml root node name is not match!");
    return FALSE;
  }
  ComPtr<IKwArray> nodes;
  long count = 0;
  if (FAILED(doc->GetArray(u"n", nodes.put())) || !nodes || FAILED(nodes->GetCount(&count)) || count <= 0) {
    LogError(kFunction, u"get node list failed!");
    return FALSE;
  }
  KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"xml has %u node(s)", static_cast<DWORD>(count));

  using Translation = BOOL (CGroupSpaceMsgReader::*)(IKwData*);
  // The types "t" and "o" share one translation. A new node type needs a row here and a method
  // with this signature.
  static constexpr std::pair<std::u16string_view, Translation> kTranslations[] = {
      {u"t", &CGroupSpaceMsgReader::AddText2MsgPack},   {u"r", &CGroupSpaceMsgReader::AddReturn2MsgPack},
      {u"i", &CGroupSpaceMsgReader::AddImage2MsgPack},  {u"h", &CGroupSpaceMsgReader::AddHeader2MsgPack},
      {u"f", &CGroupSpaceMsgReader::AddFace2MsgPack},   {u"b", &CGroupSpaceMsgReader::AddBlank2MsgPack},
      {u"o", &CGroupSpaceMsgReader::AddText2MsgPack},   {u"s", &CGroupSpaceMsgReader::AddSeparator2MsgPack},
  };
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> node;
    // A node that can't be read is skipped, while a node whose translation fails ends the parse.
    if (FAILED(nodes->GetData(i, node.put())) || !node) continue;
    const CKwStringW type = Attr(node.get(), u"t");
    Translation translate = nullptr;
    for (const auto& [name, fn] : kTranslations)
      if (type.View() == name) {
        translate = fn;
        break;
      }
    // An unknown type costs only that node: it is logged and the rest of the message goes on.
    if (!translate) {
      CKwStringW line;
      line.Format(u"unrecognized node type: %s", type.GetString());
      LogError(kFunction, line);
      continue;
    }
    // The pack may be partly filled at this point and pictures may be queued, but no download has
    // started yet.
    if (!(this->*translate)(node.get())) {
      LogError(kFunction, u"add info to MsgPack failed! return FALSE");
      return FALSE;
    }
  }
  // The header is required because it alone sets the sender, which ShowMsg2AIO needs for saving.
  if (!m_bHeaderSeen) {
    LogError(kFunction, u"No Header Info");
    return FALSE;
  }
  if (m_dwDroppedPictures > 0)
    KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupSpace,
                  u"%lu pictures not downloaded: a message downloads at most %lu", m_dwDroppedPictures,
                  kMaxSpaceMsgPictures);
  // Downloads start only once the whole document has been accepted. A message without queued
  // pictures is ready at once, and no call to the manager is made for it.
  if (!m_queue.empty())
    CheckDownloadQueue();
  else
    m_bReady = TRUE;
  return TRUE;
}

// The flag is not cleared here: after a line break each indentable element is marked, not just the
// next one, until a header resets the flag.
void CGroupSpaceMsgReader::MarkIndent(IKwMsgElement* element) {
  if (!element || !m_bIndentNext) return;
  ComPtr<IKwData> props;
  if (!Util::Data::CreateKwData(props.put()) || !props) return;
  props->SetBool(u"bTextNeedIndent", TRUE);
  element->SetProperties(props.get());
}

// The new element is handed back through added when the caller has more to set on it, as
// AddText2MsgPack does with its link.
BOOL CGroupSpaceMsgReader::AppendText(const CKwStringW& text, BOOL indentable, ComPtr<IKwMsgTextElement>* added) {
  ComPtr<IKwMsgTextElement> element;
  if (FAILED(m_pMsgPack->AppendElement(KWMSG_ELEMENT_TEXT, IKwMsgTextElement::iid, element.put_void())) || !element)
    return FALSE;
  element->SetText(text.GetString());
  if (indentable) MarkIndent(element.get());
  if (added) *added = element;
  return TRUE;
}

BOOL CGroupSpaceMsgReader::AddHeader2MsgPack(IKwData* node) {
  static constexpr LPCWSTR kFunction = u"CGroupSpaceMsgReader::AddHeader2MsgPack";
  const CKwStringW u = Attr(node, u"u");
  const CKwStringW d = Attr(node, u"d");
  const CKwStringW i = Attr(node, u"i");
  const CKwStringW s = Attr(node, u"s");
  const CKwStringW c = Attr(node, u"c");

  // An icon needs both a name and a source; with one missing the header simply has none.
  if (!s.IsEmpty() && !i.IsEmpty()) {
    const CKwStringW path = PathKeyUserDataImage() + IconFileName(i, s);
    // An icon already on disk is appended now, before the name text. Otherwise it is queued
    // without an element, and OnDownloadComplete later inserts it at the front, so it ends up in
    // the same place.
    if (FS::IsFileExist(path.GetString())) {
      KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"\ticon file is exist: %s", path);
      ComPtr<IKwMsgImageElement> icon;
      if (SUCCEEDED(m_pMsgPack->AppendElement(KWMSG_ELEMENT_IMAGE, IKwMsgImageElement::iid, icon.put_void())) && icon)
        icon->SetImagePath(path.GetString());
    } else {
      KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"\ticon file is not exist: %s", path);
      Add2DownloadQueue(s, nullptr, IconFileName(i, s), TRUE);
    }
  }
  // Must come before the name lookup, which takes the sender's number.
  m_dwSenderUin = Util::Convert::StrToDWord(u.GetString());

  CKwStringW name = Util::Group::GetGroupMemShowName(m_dwGroupUin, m_dwSenderUin);
  // A name of 14 characters stays whole; one of 20 is cut to its first 12 plus "...", 15 in all.
  if (name.GetLength() > kMaxNameLength) name = name.Left(kCutNameLength) + u"...";
  CKwStringW text = name + u" ";
  if (!d.IsEmpty()) text += d + u" ";
  if (!AppendText(text, FALSE)) return FALSE;

  COLORREF color = kDefaultNameColor;
  // ParseColorText would accept other lengths, so the six digits are checked here. A wrong length
  // or a bad digit keeps the default color.
  if (c.GetLength() == 6) {
    COLORREF parsed = 0;
    if (ParseColorText(c, &parsed)) color = parsed;
    KW_LOG_FORMAT(kFunction, LogLevel::Info, LogTag::GroupSpace, u"\tText color is 0x%06X", color);
  }
  ComPtr<IKwData> props;
  if (Util::Data::CreateKwData(props.put()) && props) {
    props->SetDWord(u"dwColor", color);
    // The color is set on the pack and not on the header's text element.
    m_pMsgPack->SetProperties(props.get());
  }
  // Elements that follow on the header's line are not indented; the next line break turns
  // indenting on.
  m_bIndentNext = FALSE;
  m_bHeaderSeen = TRUE;
  return TRUE;
}

BOOL CGroupSpaceMsgReader::AddText2MsgPack(IKwData* node) {
  CKwStringW s = Attr(node, u"s");
  const CKwStringW i = Attr(node, u"i");
  const CKwStringW l = Attr(node, u"l");
  // Text from the dictionary takes the place of "s". With no dictionary, a failed lookup or an
  // empty entry, "s" remains as the fallback.
  if (!i.IsEmpty()) {
    ComPtr<IGroupSpaceI18NDictMgr> dict = GetService<IGroupSpaceI18NDictMgr>();
    if (dict) {
      CKwBSTR text;
      if (SUCCEEDED(dict->LookupString(Util::Convert::StrToDWord(i.GetString()), text.put())) && !text.View().empty())
        s = CKwStringW(text.View());
    }
  }
  // A text node with nothing to show refuses the whole message.
  if (s.IsEmpty()) return FALSE;
  ComPtr<IKwMsgTextElement> element;
  if (!AppendText(s, TRUE, &element)) return FALSE;
  if (!l.IsEmpty()) {
    const ComPtr<IKwData> info = LinkInfo(l, m_dwGroupUin);
    element->SetLink(GUID_SpaceMsgLink, GetResourceNamespace().GetString(), info.get());
  }
  return TRUE;
}

BOOL CGroupSpaceMsgReader::AddReturn2MsgPack(IKwData* node) {
  const DWORD count = RepeatCount(node);
  if (count == 0) return FALSE;
  return AddLineBreaks2MsgPack(count);
}

// All breaks go into one text element, so a count of 3 adds a single element with three "\r\n".
BOOL CGroupSpaceMsgReader::AddLineBreaks2MsgPack(DWORD count) {
  CKwStringW text;
  for (DWORD n = 0; n < count; ++n) text += u"\r\n";
  if (!AppendText(text, FALSE)) return FALSE;
  // Set after the break is in the pack: the break itself is not indented, what follows it is.
  m_bIndentNext = TRUE;
  return TRUE;
}

// The spaces form one element and are indented like text, so blanks at the start of a line carry
// the mark as well.
BOOL CGroupSpaceMsgReader::AddBlank2MsgPack(IKwData* node) {
  const DWORD count = RepeatCount(node);
  if (count == 0) return FALSE;
  CKwStringW text;
  for (DWORD n = 0; n < count; ++n) text += u" ";
  return AppendText(text, TRUE);
}

// Reads nothing from the node, so it fails only when the element can't be added.
BOOL CGroupSpaceMsgReader::AddSeparator2MsgPack(IKwData*) { return AppendText(CKwStringW(u" | "), TRUE); }

BOOL CGroupSpaceMsgReader::AddFace2MsgPack(IKwData* node) {
  const CKwStringW i = Attr(node, u"i");
  if (i.IsEmpty()) return FALSE;
  ComPtr<IKwMsgFaceElement> face;
  if (FAILED(m_pMsgPack->AppendElement(KWMSG_ELEMENT_FACE, IKwMsgFaceElement::iid, face.put_void())) || !face)
    return FALSE;
  // Only the low byte is kept: "300" becomes 300 & 0xFF = 44.
  face->SetFaceIndex(static_cast<BYTE>(Util::Convert::StrToInt(i.GetString()) & 0xFF));
  MarkIndent(face.get());
  return TRUE;
}

BOOL CGroupSpaceMsgReader::AddImage2MsgPack(IKwData* node) {
  const CKwStringW l = Attr(node, u"l");
  const CKwStringW s = Attr(node, u"s");
  if (s.IsEmpty()) return FALSE;
  ComPtr<IKwMsgImageElement> image;
  if (FAILED(m_pMsgPack->AppendElement(KWMSG_ELEMENT_IMAGE, IKwMsgImageElement::iid, image.put_void())) || !image)
    return FALSE;
  // Stands in until the download is finished, and stays if the picture can't be fetched or saved.
  image->SetImagePath((PathKeySysresMisc() + u"errorBmp.gif").GetString());
  MarkIndent(image.get());
  if (!l.IsEmpty()) {
    const ComPtr<IKwData> info = LinkInfo(l, m_dwGroupUin);
    image->SetLinkType(GUID_SpaceMsgLink);
    image->SetLink(GUID_SpaceMsgLink, GetResourceNamespace().GetString(), info.get());
  }
  Add2DownloadQueue(s, image.get(), NewGuidName(), FALSE);
  return TRUE;
}

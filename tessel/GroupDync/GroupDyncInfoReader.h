// CGroupDyncInfoReader: the XML of a pushed group dynamic information turned into one display
// text: literal texts, dictionary texts, member names, blanks and line breaks in document order.
// Made for one push; parses in its constructor.
#pragma once

#include <cstddef>
#include <string_view>

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

class CGroupDyncInfoReader {
 public:
  // The built text stops at this many UTF-16 units (the rest of the document is not read).
  static constexpr size_t kMaxContentLength = 16384;

  CGroupDyncInfoReader(DWORD dwGroupUin, IKwBuffer* pXml);

  BOOL IsOk() const { return m_bOk; }
  CKwStringW GetContent() const;

  BOOL ParseXmlDyncInfo(DWORD dwGroupUin, IKwBuffer* pXml);

 private:
  BOOL ParseTextNode(IKwData* node);
  BOOL ParseMemberNode(DWORD dwGroupUin, IKwData* node);
  BOOL ParseDictTextNode(IKwData* node);
  BOOL ParseLineBreakNode(IKwData* node);
  BOOL AppendLineBreaks(DWORD count);
  BOOL ParseBlankNode(IKwData* node);
  // Appends what room under kMaxContentLength leaves of text (count times); notes a cut.
  void AppendCapped(std::u16string_view text, DWORD count = 1);

  BOOL m_bOk = FALSE;
  CKwStringW m_strContent;
  bool m_bCut = false;
};

// CGroupDyncInfoReader: the XML of a pushed group dynamic information turned into one display
// text: literal texts, dictionary texts, member names, blanks and line breaks in document order.
// Made for one push; parses in its constructor.
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

class CGroupDyncInfoReader {
 public:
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

  BOOL m_bOk = FALSE;
  CKwStringW m_strContent;
};

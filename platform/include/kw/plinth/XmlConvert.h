// XML text to records. The record of an element holds its attributes as text fields (key = the
// attribute name, exactly as written) and, for each name of its child elements, a list (IKwArray)
// of their records in document order, keyed by that element name. Element text, comments and
// processing instructions are not kept. A list replaces an attribute of the same name.
//
//   <dataroot v="1"><data type="btndata"><b id="7"/><b id="8"/></data></dataroot>
//   gives root name "dataroot" and {v:"1", data:[{type:"btndata", b:[{id:"7"}, {id:"8"}]}]}
//
// No DTD and no external entity is ever loaded: entities other than the five predefined ones and
// character references stay as written. Documents over 16 MiB, deeper than 256 elements or with
// more than 200,000 elements are refused, so a hostile document cannot exhaust memory or stack.
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

namespace Util::Convert {

// Fills data (which keeps the fields it had) from the document's root element. FALSE when the text
// is not well-formed XML (this includes a second root element, text beside the root and a repeated
// attribute) or passes a limit; errorText (when given) then says why, and data may hold part of the
// document. rootName (when given) receives the root's name. Text that still starts with a
// byte-order mark (U+FEFF) is refused.
BOOL ConvertXMLStrToKwData(LPCWSTR xml, CKwStringW* errorText, IKwData* data, CKwStringW* rootName = nullptr);
// The same for a file (a keyed path, read as UTF-8 or with the encoding its byte-order mark names).
BOOL ConvertXMLToKwData(LPCWSTR path, CKwStringW* errorText, IKwData* data, CKwStringW* rootName = nullptr);
// Replaces the predefined entities (&amp; &lt; &gt; &quot; &apos;) and character references
// (&#65; &#x41;) by their characters; anything else, and a reference to no valid character, stays.
CKwStringW XmlToString(LPCWSTR text);

}  // namespace Util::Convert

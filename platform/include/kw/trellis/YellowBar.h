// Group operation bars: the XML a group-operation push carries, made into a bar content record.
//
// The XML (UTF-8, or UTF-16 with a byte-order mark):
//   <YellowBar>
//     <Item text="Alice joined " />
//     <Item text="the group" link="1" url="http://example.com/?$groupuin=$" />
//   </YellowBar>
// gives {arContent:[{strTxt1Text, bTxt1Link, strTxt1Url}, ...]}, items in document order. An item
// without a link has bTxt1Link 0 and an empty strTxt1Url.
#pragma once

#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwData.h"

namespace Util::ChatSession {

// TRUE with a new record in *out; FALSE, *out null, for a null out, XML that does not parse or a
// document whose root is not <YellowBar>. Loads no DTD and no external entity.
BOOL ParseYellowBarInCF(const CKwBuffer& xml, IKwData** out);

}  // namespace Util::ChatSession

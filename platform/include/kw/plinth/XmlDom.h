// An XML file as a document tree, for readers that walk nodes in order and need element text. The
// same limits and rules as the record conversion (XmlConvert.h): no DTD or external entity, at most
// 16 MiB, 256 levels and 200,000 elements, one root element and no text beside it.
#pragma once

#include <pugixml.hpp>

#include "kw/com/Types.h"

namespace Util::FS {

// Loads the file at the keyed path into doc; root receives the document element. FALSE (root
// empty) when the file cannot be read, is not well-formed XML or passes a limit.
BOOL LoadXmlByName(LPCWSTR path, pugi::xml_document* doc, pugi::xml_node* root);

}  // namespace Util::FS

// Module configuration: read-only records by (configuration, field), for example ("platform",
// "GroupAIOCfg").
//
// Records come from resources/config/<configuration>.txt, read on first use: UTF-8, one field per
// line as "<field><TAB><record>", the record in the canonical record text (KwDataText.h), for example
//   GroupAIOCfg	{GroupMinWidthWithSidebar:560, GroupMinHeightWithSidebar:520}
// Empty lines and lines that begin with "#" are skipped; a line that does not parse is skipped too.
#pragma once

#include <string>
#include <string_view>

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"

namespace ModuleConfig {

// TRUE with a new copy of the field's record in *out; FALSE, *out null, when there is none.
BOOL GetConfigFieldData(LPCWSTR configuration, LPCWSTR field, IKwDataRead** out);

}  // namespace ModuleConfig

namespace kw {

// Tests and the host world: sets (a copy of record) or, with null, removes one field until
// ResetPlatform().
void SetModuleConfigField(std::u16string_view configuration, std::u16string_view field, IKwDataRead* record);

}  // namespace kw

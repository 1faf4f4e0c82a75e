// The main panel's group list: each group's node asks the components that hand out a sink for the
// group-node extension id for the properties of its update-flag item, raises the item's clicks on
// them, and asks again when one of them fires an event on that id (FirePlatformEvent).
#pragma once

#include <string>

#include "kw/com/Types.h"
#include "kw/vu/GroupNodeExtIds.h"

namespace kw {

// Makes the group list react to events fired on GroupNodeExtId with the update-flag item as key
// and a {"dwUin"} record: it asks the properties of the fired name again (AskGroupNodeProperties).
// Stays until kw::ResetPlatform().
void AttachMainPanelGroupList();

// Asks every GroupNodeExtId sink, in manifest order, for the properties `name` of the group's node.
// Journal, one line a sink: "grouplist.node <group uin> <name> <result> <record or none>".
// Returns the text of the last line ("" when no sink answered).
std::string AskGroupNodeProperties(DWORD groupUin, std::u16string_view name);

// Raises node event `eventId` on the update-flag item with {"dwUin": group uin} (or an empty record
// when withUin is false) on every GroupNodeExtId sink. Journal: "grouplist.event <group uin>
// <event> <result>".
void SendGroupNodeEvent(DWORD groupUin, DWORD eventId, bool withUin = true);

}  // namespace kw

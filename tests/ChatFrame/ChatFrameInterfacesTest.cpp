// The chat-frame interfaces the window parts are called through: each id, the interface it derives
// from, and the slots of the operations the module calls or decorates.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kw/chatframe/ChatFrameExt.h"
#include "kw/chatframe/ChatFramePanel.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/chatframe/ChatSession.h"
#include "kw/vu/VuElement.h"

namespace {

using Slots = std::vector<std::pair<int, std::string>>;

// Only the slot number and the name are used. The name is turned into a string, so a method
// SetOuter in slot 3 becomes {3, "SetOuter"}, and the trailing comma lets the rows follow one
// another inside one initializer list.
#define KW_TEST_SLOT_ROW(D, slot, name, params, args) {slot, #name},
// The list comes from the interface's own method declarations, so a renumbered or renamed method
// changes it without any edit here.
#define KW_TEST_SLOTS(I) Slots{KW_FOR_EACH_METHOD(I, KW_TEST_SLOT_ROW, I)}

// One interface under test. The ids taken from the type stand beside the same ids written out as
// text, so a change to either side shows up as a mismatch.
struct InterfaceRow {
  const char* name;
  GUID iid;
  GUID baseIid;
  const char* idText;
  const char* baseIdText;
  Slots slots;  // the interface's own operations as declared
  // May be a subset of slots. An empty list checks the ids only.
  Slots expected;
};

// Reads both ids from the type itself, the base one through base_interface. The slots member
// starts empty and has to be filled afterwards for every row that expects any slot, or that row
// fails.
template <class I>
InterfaceRow Row(const char* name, const char* idText, const char* baseIdText, Slots expected) {
  // The values go in by field order. The two ids share one type and so do the two texts, so
  // swapping a pair would still compile.
  return {name, I::iid, I::base_interface::iid, idText, baseIdText, {}, std::move(expected)};
}

// Every expected slot must be declared at that number under that name.
void ExpectSlots(const Slots& declared, const Slots& expected) {
  // The check runs one way: declared slots that are not expected pass unnoticed, and an empty
  // expected list passes without looking at the declared ones.
  for (const auto& slot : expected) {
    bool found = false;
    // Number and name must match in the same pair, so {6, "Init"} does not satisfy an expected {5,
    // "Init"}.
    for (const auto& d : declared) found = found || d == slot;
    // A non-fatal check, so one run reports every missing slot of the interface.
    EXPECT_TRUE(found) << slot.first << " " << slot.second;
  }
}

TEST(ChatFrameInterfaces, IdsBasesAndSlots) {
  // The standard COM ids of IUnknown and IDispatch, used as the base text of the interfaces that
  // derive directly from one of them.
  const char* kUnknown = "{00000000-0000-0000-C000-000000000046}";
  const char* kDispatch = "{00020400-0000-0000-C000-000000000046}";
  // The order of the rows matters, because the slot lists are assigned by index below. A row
  // inserted in the middle shifts all later indexes. The base texts also spell out chains: the
  // campus group type names the group type's id, which names IRbChatFrameTypeEx, then
  // IRbChatFrameType, then IAppChatFrameComponent.
  std::vector<InterfaceRow> rows = {
      Row<IAppChatFrameComponent>("IAppChatFrameComponent", "{2BACDCC6-2118-4360-8735-4CDE031E464C}", kUnknown,
                                  {{3, "SetOuter"}}),
      Row<IAppChatFrameLogic>("IAppChatFrameLogic", "{7FCE0E02-49B6-4108-8848-9F642A15223A}",
                              "{2BACDCC6-2118-4360-8735-4CDE031E464C}",
                              {{5, "Init"}, {6, "GetChatFrameType"}, {7, "SetChatView"}, {8, "GetChatView"}}),
      Row<IAppChatFramePanelLogic>("IAppChatFramePanelLogic", "{75EE565D-8C63-4E8A-B8C3-7F2D5B9EF2C2}",
                                   "{7FCE0E02-49B6-4108-8848-9F642A15223A}",
                                   {{9, "InitChatFrameItems"}, {12, "GetChatFrameItems"}, {18, "AttachLogic"},
                                    {21, "GetMinSize"}, {22, "GetDefaultSize"}, {23, "GetSidebarDefaultSize"}}),
      Row<IAppChatFramePanelCtrl>("IAppChatFramePanelCtrl", "{7C90AC24-62E6-495F-888C-3A4C76F5E196}",
                                  "{8774A114-B95C-4B0A-9A0D-AE85A618B7EF}", {{194, "GetDumlResource"}}),
      Row<IAppChatFrameCtrl>("IAppChatFrameCtrl", "{2B6C81BD-3D55-4978-B181-AD44C04E1626}",
                             "{0BFBD0C8-507B-46DC-BC8C-D68AF3BAF298}", {{190, "SetLogic"}, {191, "GetLogic"}}),
      Row<IAppChatFrameItems>("IAppChatFrameItems", "{5C7A1E93-2B4D-4F60-8E3A-1D9B0C6F7A24}", kUnknown,
                              {{3, "SetTitle"}, {4, "SetSmallIcon"}, {5, "SetLargeIcon"}}),
      Row<IAppChatView>("IAppChatView", "{E9B1C7B6-25E6-4549-9706-F16FB6D46FA6}", kDispatch, {{10, "GetFrame"}}),
      Row<IAppChatFrameEventHandler>("IAppChatFrameEventHandler", "{0D3F5C3C-F02F-44BC-ACB9-56D9DAD16C96}",
                                     kDispatch, {{7, "HandleEvent"}}),
      Row<IAppChatFrame>("IAppChatFrame", "{20A49382-0E63-481A-9E55-7C65D991A2AD}", kDispatch, {}),
      Row<IRbChatFrameType>("IRbChatFrameType", "{AF705184-31D5-4571-B457-2795DF63DF55}",
                            "{2BACDCC6-2118-4360-8735-4CDE031E464C}", {{7, "SetTypeGuid"}, {8, "GetTypeGuid"}}),
      Row<IRbChatFrameTypeEx>("IRbChatFrameTypeEx", "{4322E00D-F41C-4AAE-8A4C-4E024E861C7E}",
                              "{AF705184-31D5-4571-B457-2795DF63DF55}", {{10, "GetUin"}}),
      Row<IRbGroupChatFrameType>("IRbGroupChatFrameType", "{CA98F745-7099-433A-8965-77594013246E}",
                                 "{4322E00D-F41C-4AAE-8A4C-4E024E861C7E}", {}),
      Row<IRbDiscussChatFrameType>("IRbDiscussChatFrameType", "{AC130DE5-C7AB-4698-9638-8062F93B27C9}",
                                   "{4322E00D-F41C-4AAE-8A4C-4E024E861C7E}", {}),
      Row<IRbCampusGroupChatFrameType>("IRbCampusGroupChatFrameType", "{99AD410B-0BA6-49B8-950F-DF4605671B23}",
                                       "{CA98F745-7099-433A-8965-77594013246E}", {}),
      Row<IRbChatSession>("IRbChatSession", "{8579A315-65D7-4F99-B156-DB91FA9A8805}",
                          "{2BACDCC6-2118-4360-8735-4CDE031E464C}",
                          {{6, "GetChatFrameType"}, {8, "AttachChatView"}, {9, "GetChatView"}, {10, "CloseSession"},
                           {11, "ConfirmCanClose"}}),
      Row<IChatFrameExt>("IChatFrameExt", "{D5A768FA-E015-4C0B-967A-82A208EA765D}", kUnknown,
                         {{3, "OnEvent"}, {4, "OnComfirmCanCloseCF"}}),
  };
  // Each index must name the same interface as the row at that position, counted from 0.
  rows[0].slots = KW_TEST_SLOTS(IAppChatFrameComponent);
  rows[1].slots = KW_TEST_SLOTS(IAppChatFrameLogic);
  rows[2].slots = KW_TEST_SLOTS(IAppChatFramePanelLogic);
  rows[3].slots = KW_TEST_SLOTS(IAppChatFramePanelCtrl);
  rows[4].slots = KW_TEST_SLOTS(IAppChatFrameCtrl);
  rows[5].slots = KW_TEST_SLOTS(IAppChatFrameItems);
  rows[6].slots = KW_TEST_SLOTS(IAppChatView);
  rows[7].slots = KW_TEST_SLOTS(IAppChatFrameEventHandler);
  // Index 8, IAppChatFrame, is skipped because its expected list is empty.
  rows[9].slots = KW_TEST_SLOTS(IRbChatFrameType);
  rows[10].slots = KW_TEST_SLOTS(IRbChatFrameTypeEx);
  // Indexes 11 to 13, the group, discussion and campus types, expect no slots either and keep
  // their empty lists.
  rows[14].slots = KW_TEST_SLOTS(IRbChatSession);
  rows[15].slots = KW_TEST_SLOTS(IChatFrameExt);
  for (const InterfaceRow& row : rows) {
    // Adds the interface name to any failure in this pass, since the checks below are shared by
    // all rows.
    SCOPED_TRACE(row.name);
    // The parsed result is dereferenced directly, so every text in the table must be a well-formed
    // id in braces.
    EXPECT_EQ(row.iid, *kw::GuidFromString(std::string(row.idText)));
    EXPECT_EQ(row.baseIid, *kw::GuidFromString(std::string(row.baseIdText)));
    ExpectSlots(row.slots, row.expected);
  }
}

// Pins the numeric values, so that reordering or inserting enumerators cannot change them
// silently. The unsigned literals avoid a signed and unsigned comparison.
TEST(ChatFrameInterfaces, ChatTypesAndTheFocusEvent) {
  EXPECT_EQ(ChatFrame::CFChatType_Group, 1u);
  EXPECT_EQ(ChatFrame::CFChatType_Discuss, 3u);
  EXPECT_EQ(ChatFrame::CF_GetFocus, 4u);
}

}  // namespace

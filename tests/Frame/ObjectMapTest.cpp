// The object map's 60 rows, in order, and the entries registration writes for each of them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Frame/DllExports.h"
#include "Frame/ObjectMap.h"
#include "Frame/Registration.h"
#include "kw/com/Registry.h"
#include "kw/com/Resources.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

// Expected data for one class of the object map. Row order matters, because the first test
// compares row i with map entry i. The class name also yields the friendly name, which is the name
// followed by " Object".
struct Row {
  const char* className;
  // Braces and upper-case hex digits are part of the expected text, since it is compared as a
  // string with what GuidToString returns and with the registry values.
  const char* clsid;
  // Built as class name, dot, class name again, then cut to 37 characters. CGroupMiniportalMgr has
  // 19 characters, so 19 + 1 leaves room for 17 more and the second half ends as
  // CGroupMiniportalM. Adding ".1" brings the longest versioned form to 39, the limit COM sets for
  // a ProgID.
  const char* viProgId;  // the ProgID without ".1"
};

// In object-map order.
const Row kRows[] = {
    {"CGroupSpaceI18NDictMgr", "{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}", "CGroupSpaceI18NDictMgr.CGroupSpaceI18"},
    {"CGroupSpaceMsgMgr", "{2983DE13-18EF-42CF-B42B-F7C7CA896A1C}", "CGroupSpaceMsgMgr.CGroupSpaceMsgMgr"},
    {"CGroupMiniportalMgr", "{E6EF41A3-1A82-4C84-896C-F3BF23C163D3}", "CGroupMiniportalMgr.CGroupMiniportalM"},
    {"CGroupBtnReportCenter", "{247EFCA4-BB53-4C03-8429-512E9EF3BF5F}", "CGroupBtnReportCenter.CGroupBtnReport"},
    {"CGroupDataReportExtProvider", "{12344D8B-8049-4603-A8CF-7CA7D2D7111D}", "CGroupDataReportExtProvider.CGroupDat"},
    {"CKwGroupToolbarReport", "{7E33F383-2ECB-4BE8-9652-BA5CBE537462}", "CKwGroupToolbarReport.CKwGroupToolbar"},
    {"CAddGroupMgr", "{A461BDAF-9A5E-4354-985D-AD597D2F120C}", "CAddGroupMgr.CAddGroupMgr"},
    {"CKwCampusGroupCodec", "{28A5CD67-4CB5-4C0E-A399-2BB763CC0B17}", "CKwCampusGroupCodec.CKwCampusGroupCod"},
    {"CAppCampusGroupProfileCtrlLogic", "{7854AFD1-1625-46AE-AF3F-7A6241D871CF}", "CAppCampusGroupProfileCtrlLogic.CAppC"},
    {"CAppCampusGroupChatFramePanelLogic", "{4C0A1E9F-8941-41C7-AD9D-196C90F88298}", "CAppCampusGroupChatFramePanelLogic.CA"},
    {"CCampusGroupChatFrameType", "{75577C8B-4A19-418C-B794-E2B953B3009C}", "CCampusGroupChatFrameType.CCampusGrou"},
    {"CKwCampusGroupDynInfoCtrl", "{E8C0B72C-1F4D-432B-BFE6-1511485032B1}", "CKwCampusGroupDynInfoCtrl.CKwCampusGr"},
    {"CKwCampusGroupExtMgr", "{25BC2A47-59EE-4C41-AFED-1B16CC048B6B}", "CKwCampusGroupExtMgr.CKwCampusGroupEx"},
    {"CKwCampusGroupInfoMgr", "{88FCC89D-03BB-430E-BA6D-67D9C6699E45}", "CKwCampusGroupInfoMgr.CKwCampusGroupI"},
    {"CKwCampusGroupUserInfoMgr", "{0228B496-FFEB-4316-B022-4933E9A6CB05}", "CKwCampusGroupUserInfoMgr.CKwCampusGr"},
    {"CKwCampusGroupUserTipCtrl", "{588994D5-B71F-4361-87FA-11DB088FA48F}", "CKwCampusGroupUserTipCtrl.CKwCampusGr"},
    {"CKwCampusGroupUserTipMgr", "{BF9CDD83-C71A-465C-9C2A-937912F2FE91}", "CKwCampusGroupUserTipMgr.CKwCampusGro"},
    {"CKwCampusGroupUserTipWin", "{9D7BBCD8-485A-4F3C-A109-0C2FA19AA60E}", "CKwCampusGroupUserTipWin.CKwCampusGro"},
    {"CCustomGroupHeadContainer", "{0C215995-23EA-44A7-9BE9-F48337F45CE6}", "CCustomGroupHeadContainer.CCustomGrou"},
    {"CCustomGroupHeadWndLogic", "{484B591B-B8ED-433B-B242-B62137D73EB1}", "CCustomGroupHeadWndLogic.CCustomGroup"},
    {"CCustomGroupHeadWndMgr", "{2982C88F-F9CC-4485-BEB6-4B59A8F74D54}", "CCustomGroupHeadWndMgr.CCustomGroupHe"},
    {"CGroupAttendContentFrame", "{80407356-76F9-496F-BE8D-527AB75878FA}", "CGroupAttendContentFrame.CGroupAttend"},
    {"CGroupAttendContentFrameMgr", "{AEDF8C91-8078-4E69-96B2-A4ACF22D4F21}", "CGroupAttendContentFrameMgr.CGroupAtt"},
    {"CGroupConfigFrame", "{5BB2B06B-13AB-41D3-B0E7-1EE21501A826}", "CGroupConfigFrame.CGroupConfigFrame"},
    {"CGroupConfigFrameMgr", "{77D3171F-A689-461A-A647-FA179E5B75B3}", "CGroupConfigFrameMgr.CGroupConfigFram"},
    {"CGroupTipBasicPageLogic", "{1F450269-3C96-4843-80C6-9BBC4E426C51}", "CGroupTipBasicPageLogic.CGroupTipBasi"},
    {"CGroupTipRichPageLogic", "{DFC48751-3193-49E4-8258-4AA95ABE0E50}", "CGroupTipRichPageLogic.CGroupTipRichP"},
    {"CGroupTipsMgr", "{0A4E7078-DAF7-45A2-A816-7559F021BB89}", "CGroupTipsMgr.CGroupTipsMgr"},
    {"CGroupActivityTipCtrl", "{5E26952B-8FC7-420F-AD33-8DD24F60D632}", "CGroupActivityTipCtrl.CGroupActivityT"},
    {"CGroupAlbumTipCtrl", "{0B57DF7C-1608-4843-923C-3D1150C0F9DB}", "CGroupAlbumTipCtrl.CGroupAlbumTipCtrl"},
    {"CGroupDyncTipCtrl", "{B752D0CF-8374-4DA8-90DB-7E86336DF9E3}", "CGroupDyncTipCtrl.CGroupDyncTipCtrl"},
    {"CGroupShareTipCtrl", "{71DC73B8-3A34-4309-BA0A-B44A2A4EA5AD}", "CGroupShareTipCtrl.CGroupShareTipCtrl"},
    {"CGroupTipInternalCtrl", "{BBED33B1-8B44-455B-809B-FCF33D5ECA9B}", "CGroupTipInternalCtrl.CGroupTipIntern"},
    {"CKwGroupSysBusinessMgr", "{C5C9288A-BBD3-4479-8FEC-329891A718CB}", "CKwGroupSysBusinessMgr.CKwGroupSysBus"},
    {"CGroupToolbarExtLogic", "{EA279BD0-0227-4BA1-A601-730838F770BB}", "CGroupToolbarExtLogic.CGroupToolbarEx"},
    {"CGToolbarActionMgr", "{698289EA-B0B0-4B12-AA17-6797BEF25AA8}", "CGToolbarActionMgr.CGToolbarActionMgr"},
    {"CGToolbarInfoMgr", "{1452EB19-4053-4A12-BDFF-178AD86E01F4}", "CGToolbarInfoMgr.CGToolbarInfoMgr"},
    {"CGToolbarMgr", "{C0320921-E39C-4E0B-AC38-1815B96D02F8}", "CGToolbarMgr.CGToolbarMgr"},
    {"CGroupNodeExt", "{676725CA-4D1A-4E98-BF6A-5DEA636F9A9E}", "CGroupNodeExt.CGroupNodeExt"},
    {"CGroupChatFrameDyncExtMgr", "{220EE977-F4C6-428C-9662-CC5FEA7A4049}", "CGroupChatFrameDyncExtMgr.CGroupChatF"},
    {"CGroupDyncInfoMgr", "{AAE6B00B-DAEC-41C6-B853-A339AAC3B41B}", "CGroupDyncInfoMgr.CGroupDyncInfoMgr"},
    {"CAppDiscussChatFramePanelCtrl", "{5ED6F438-1C6C-4696-AD4B-4BB5EC6AFB7F}", "CAppDiscussChatFramePanelCtrl.CAppDis"},
    {"CAppDiscussChatFramePanelLogic", "{385022E2-593B-4440-8FFE-0501CE979B57}", "CAppDiscussChatFramePanelLogic.CAppDi"},
    {"CAppDiscussChatMsgLogic", "{946DDA46-6B5A-44B0-B999-D0110C9C68A0}", "CAppDiscussChatMsgLogic.CAppDiscussCh"},
    {"CAppDiscussSidebarLogic", "{9272BE74-060C-4C65-B8CC-868C7D835ADA}", "CAppDiscussSidebarLogic.CAppDiscussSi"},
    {"CAppDiscussProfileLogic", "{30A866AB-B5F1-4C96-92DA-2BCF181A4443}", "CAppDiscussProfileLogic.CAppDiscussPr"},
    {"CAppGroupChatFramePanelCtrl", "{02B8B66E-B532-4737-84CC-A272C05BBBE8}", "CAppGroupChatFramePanelCtrl.CAppGroup"},
    {"CAppGroupChatFramePanelLogic", "{9525122B-5E01-4F46-BAC3-A2A8CA5E96C1}", "CAppGroupChatFramePanelLogic.CAppGrou"},
    {"CAppGroupProfileCtrlLogic", "{ED04DBA4-1135-43AC-8C14-C0749D905EB3}", "CAppGroupProfileCtrlLogic.CAppGroupPr"},
    {"CAppGroupChatMsgLogic", "{5A435EE4-D69D-4C26-A34B-3AD7AFF4CBCA}", "CAppGroupChatMsgLogic.CAppGroupChatMs"},
    {"COfflineMsgTipHandler", "{B101EBD1-7ACE-4B81-95E3-0B1AE2B6B04A}", "COfflineMsgTipHandler.COfflineMsgTipH"},
    {"CDelayPicHandler", "{E47A35E5-B8A7-46AD-80B1-7F377FDA1C7A}", "CDelayPicHandler.CDelayPicHandler"},
    {"CAppGroupQuickbarLogic", "{A107ADC0-0C9C-4AA5-9842-7856435405EC}", "CAppGroupQuickbarLogic.CAppGroupQuick"},
    {"CGroupDyncFrameInCFRichEdit", "{FCDFABF3-9C5D-4CBD-88BC-F2B9FA0877F6}", "CGroupDyncFrameInCFRichEdit.CGroupDyn"},
    {"CAppGroupToolbarCtrlLogic", "{2DD56145-C4F0-46BD-91B2-B4EE85D1B456}", "CAppGroupToolbarCtrlLogic.CAppGroupTo"},
    {"CAppGroupSideBarLogic", "{3A8B9710-12D8-45DE-A8B4-A3787D495F42}", "CAppGroupSideBarLogic.CAppGroupSideBa"},
    {"CAppGroupChatFramePromptCtrlLogic", "{DD66E404-DBFB-4215-A02D-600A7EAE289E}", "CAppGroupChatFramePromptCtrlLogic.CAp"},
    {"CAppGroupChatFrameMgr", "{E332DF67-94D9-40A1-9E74-C955EB4F9ED3}", "CAppGroupChatFrameMgr.CAppGroupChatFr"},
    {"CAppDiscussChatSession", "{13D3D51F-A128-4E77-8108-D2F282AE7CF8}", "CAppDiscussChatSession.CAppDiscussCha"},
    {"CAppGroupChatSession", "{D2D4AE85-1618-4F79-B634-09A39FA91EC4}", "CAppGroupChatSession.CAppGroupChatSes"},
};

// Registrar script for the AppID entry. It accounts for two of the three keys that the key count
// adds on top of the per-class ones: "AppID" itself and the entry below it, whose default value is
// Tessel. The %APPID% placeholder is filled in during registration, and NoRemove keeps the shared
// AppID key in place when the script is run to unregister.
constexpr char kAppIdScript[] = R"(HKCR
{
  NoRemove AppID
  {
    '%APPID%' = s 'Tessel'
  }
})";

// The tables hold narrow UTF-8 text while the registry functions take UTF-16. The result is copied
// into a string of its own because the converted object is a temporary that dies at the end of the
// statement.
std::u16string W(std::string_view s) { return std::u16string(Util::Convert::Utf8ToWS(s).View()); }

// Reads one registry value as UTF-8; an empty name reads the key's default value. A failed read
// gives "<missing>" instead of an empty string, so an absent value can't pass for an empty one and
// the failure message shows which of the two happened.
std::string Value(const std::string& key, const std::string& name = "") {
  std::u16string v;
  if (FAILED(kw::Registry::QueryValue(W(key), W(name), &v))) return "<missing>";
  return Util::Convert::WSToUtf8(v);
}

// Resets the platform on both sides of a test. The registration test counts every key in the
// registry, so keys left by an earlier test would break its total.
class ObjectMapTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
  // Stores the script under the module's own resource instance, the IDR_TESSEL id and the registry
  // resource type. It has to run before DllRegisterServer, which needs the script to write the
  // AppID keys.
  static void InjectAppIdScript() {
    kw::InjectModuleResource(CTesselModule::Get().GetResourceInstance(), IDR_TESSEL, kw::RT_REGISTRY_TYPE,
                             kAppIdScript);
  }
};

// Pins both the content and the order of the map. Adding, removing or moving a class means making
// the same change in kRows.
TEST_F(ObjectMapTest, HoldsTheSixtyClassesInOrder) {
  const auto entries = CObjectMap::Entries();
  // Fatal on purpose: the loop indexes kRows with the map's positions, so a longer map would read
  // past the end of the array.
  ASSERT_EQ(entries.size(), std::size(kRows));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(kRows[i].className);
    EXPECT_EQ(Util::Convert::WSToUtf8(entries[i].className), kRows[i].className);
    EXPECT_EQ(kw::GuidToString(entries[i].clsid), kRows[i].clsid);
    // The expected description is a null pointer, not an empty string.
    EXPECT_EQ(entries[i].GetObjectDescription(), nullptr);
  }
}

// The map reports one message for each creator that disagrees with its row, and an empty list
// passes. ADD_FAILURE doesn't stop the test, so a single run shows every mismatch.
TEST_F(ObjectMapTest, EveryPluggedCreatorMatchesItsRow) {
  for (const std::string& m : CObjectMap::CreatorMismatches()) ADD_FAILURE() << m;
}

// Registers the whole module once, then checks the keys row by row. The final count catches keys
// that no row explains: 60 classes times 11 keys plus 3 shared ones makes 663. That sum holds only
// while no two classes share a ProgID.
TEST_F(ObjectMapTest, RegistrationWritesEveryRowsEntries) {
  InjectAppIdScript();
  ASSERT_EQ(DllRegisterServer(), S_OK);
  const std::string module = Util::Convert::WSToUtf8(CTesselModule::Get().GetModuleFileName());
  // An empty path would make the InprocServer32 check below meaningless, as it would match an
  // empty value.
  ASSERT_FALSE(module.empty());
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.className);
    const std::string friendly = std::string(r.className) + " Object";
    // For CAddGroupMgr this gives CAddGroupMgr.CAddGroupMgr, the versioned form
    // CAddGroupMgr.CAddGroupMgr.1, and a key that starts with CLSID\{A461BDAF.
    const std::string vi = r.viProgId;
    const std::string progId = vi + ".1";
    const std::string key = std::string("CLSID\\") + r.clsid;
    EXPECT_EQ(Value(progId), friendly);
    // Both ProgID forms must lead to the same CLSID. CurVer then links the version-independent
    // form to the versioned one, and the CLSID key below points back to both.
    EXPECT_EQ(Value(progId + "\\CLSID"), r.clsid);
    EXPECT_EQ(Value(vi), friendly);
    EXPECT_EQ(Value(vi + "\\CLSID"), r.clsid);
    EXPECT_EQ(Value(vi + "\\CurVer"), progId);
    EXPECT_EQ(Value(key), friendly);
    // AppID is a named value on the class key, not a subkey, so it plays no part in the subkey
    // count below. The same GUID is expected again as the TypeLib.
    EXPECT_EQ(Value(key, "AppID"), "{88910FA3-5B9F-4271-93CA-2A8975720766}");
    EXPECT_EQ(Value(key + "\\ProgID"), progId);
    EXPECT_EQ(Value(key + "\\VersionIndependentProgID"), vi);
    // Programmable is a bare marker: the key has to exist and hold no values at all, not even a
    // default one.
    EXPECT_TRUE(kw::Registry::KeyExists(W(key + "\\Programmable")));
    EXPECT_TRUE(kw::Registry::EnumValues(W(key + "\\Programmable")).empty());
    EXPECT_EQ(Value(key + "\\InprocServer32"), module);
    // The comparison is case-sensitive, so the value has to be written in lower case exactly as
    // here.
    EXPECT_EQ(Value(key + "\\InprocServer32", "ThreadingModel"), "apartment");
    EXPECT_EQ(Value(key + "\\TypeLib"), "{88910FA3-5B9F-4271-93CA-2A8975720766}");
    // The five are ProgID, VersionIndependentProgID, Programmable, InprocServer32 and TypeLib.
    // With the class key itself they make the 6 CLSID keys per class in the total below.
    EXPECT_EQ(kw::Registry::EnumSubKeys(W(key)).size(), 5u);
  }
  // 60 classes x (5 ProgID keys + 6 CLSID keys), the "CLSID" key, "AppID" and the AppID entry.
  EXPECT_EQ(kw::Registry::CountKeys(), 60u * 11u + 3u);
}

// The cut applies to the joined name before ".1" is added. CAppCampusGroupChatFramePanelLogic has
// 34 characters, so with the dot only "CA" of the second half fits. CAddGroupMgr needs just 12 + 1
// + 12 = 25 and stays whole.
TEST_F(ObjectMapTest, ProgIdsAreCutTo37Characters) {
  const struct {
    const char16_t* className;
    const char16_t* viProgId;
    const char16_t* progId;
  } cases[] = {
      {u"CAppCampusGroupChatFramePanelLogic", u"CAppCampusGroupChatFramePanelLogic.CA",
       u"CAppCampusGroupChatFramePanelLogic.CA.1"},
      {u"CGroupMiniportalMgr", u"CGroupMiniportalMgr.CGroupMiniportalM", u"CGroupMiniportalMgr.CGroupMiniportalM.1"},
      {u"CAddGroupMgr", u"CAddGroupMgr.CAddGroupMgr", u"CAddGroupMgr.CAddGroupMgr.1"},
      // 18 characters: exactly 37 after the dot, nothing cut.
      {u"CGroupDyncInfoMgrX", u"CGroupDyncInfoMgrX.CGroupDyncInfoMgrX", u"CGroupDyncInfoMgrX.CGroupDyncInfoMgrX.1"},
  };
  for (const auto& c : cases) {
    const ClassRegNames names = GetClassRegNames(c.className);
    EXPECT_EQ(names.viProgId, c.viProgId);
    EXPECT_EQ(names.progId, c.progId);
    // The friendly name is built from the full class name and isn't cut.
    EXPECT_EQ(names.friendlyName, std::u16string(c.className) + u" Object");
  }
}

// Guards against the cut making two names equal. Up to 36 characters, the whole class name and its
// dot survive, so different names stay different; longer names that agree in their first 37
// characters would collide. Two classes with one ProgID would write to the same registry keys,
// leaving just one CLSID there.
TEST_F(ObjectMapTest, NoTwoClassesShareAProgId) {
  std::set<std::u16string> seen;
  for (const ObjectMapEntry& e : CObjectMap::Entries())
    EXPECT_TRUE(seen.insert(GetClassRegNames(e.className).viProgId).second) << Util::Convert::WSToUtf8(e.className);
}

}  // namespace

/*
 * Checks how texts and configuration records are looked up in a resources folder. A test writes
 * files under strings/ or config/, points the platform at its temporary folder, then reads through
 * KwStringBundle or ModuleConfig; the file's name is the section or configuration name. Values set
 * from code lie over the files until ResetPlatform. Two tests leave the folder alone and read the
 * project's shipped resources instead, one of them to match them against the ids found in the
 * module's sources.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/ModuleConfig.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"

namespace {

namespace fs = std::filesystem;

// Runs with a resources folder of the test's own.
class ResourcesTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and templ
  // holds the real folder name afterwards.
  void SetUp() override {
    kw::ResetPlatform();
    std::string templ = (fs::temp_directory_path() / "tessel-res-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  // The platform is reset first, so it no longer uses the folder when that is deleted.
  void TearDown() override {
    kw::ResetPlatform();
    fs::remove_all(dir_);
  }
  // Binary mode keeps the byte order mark and the mixed \r\n and \n line ends exactly as a test
  // gives them.
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories(fs::path(dir_ + "/" + relative).parent_path());
    std::ofstream(dir_ + "/" + relative, std::ios::binary) << text;
  }
  void UseResources() { kw::SetResourceRoot(dir_); }

  std::string dir_;
};

TEST_F(ResourcesTest, BundleReadsTextsFromItsFiles) {
  Write("strings/platform.txt",
        "\xEF\xBB\xBF# comment\r\n"
        "\r\n"
        "IDS_A\tline1\\nline2\\tend\\\\x \\q\r\n"
        "IDS_URL\thttps://h.invalid/?u=$UIN$&k=$KEY$\n"
        "IDS_DUP\tfirst\n"
        "IDS_DUP\tsecond\n"
        "IDS_UTF\t\xE7\xBE\xA4\n"
        "no tab here\n"
        "IDS_EMPTY\t\n");
  Write("strings/other.txt", "IDS_A\tother section\n");
  UseResources();
  // The file holds backslash sequences, not control characters: \n and \t are turned into a line
  // break and a tab, a double backslash into one, and the unknown \q keeps its backslash. The \r
  // before the line end is not part of the text.
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:IDS_A")), u"line1\nline2\tend\\x \\q");
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:IDS_URL")), u"https://h.invalid/?u=$UIN$&k=$KEY$");
  // For a repeated key the later line wins.
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:IDS_DUP")), u"second");
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:IDS_UTF")), u"\u7FA4");
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"other:IDS_A")), u"other section");
  // An entry with no text reads the same as a missing one, so a caller cannot tell them apart from
  // this result.
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:IDS_EMPTY")), u"");
  // Keys match exactly.
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:ids_a")), u"");
  // Without a section the key finds nothing, though both files have an IDS_A.
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"IDS_A")), u"");
}

TEST_F(ResourcesTest, MissingTextIsEmptyNeverNull) {
  UseResources();
  // An unknown key, an empty key and a null key must each give a readable empty string, because
  // callers use the result without a null check.
  for (const char16_t* key : {u"platform:IDS_NOT_THERE", u"", static_cast<const char16_t*>(nullptr)}) {
    LPCWSTR text = KwStringBundle::LoadStringW(key);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], u'\0');
  }
}

TEST_F(ResourcesTest, TestsSetAndRemoveTextsUntilReset) {
  Write("strings/platform.txt", "IDS_A\tfrom file\n");
  UseResources();
  LPCWSTR before = KwStringBundle::LoadStringW(u"platform:IDS_A");
  // This compares the two pointers, not the characters.
  EXPECT_EQ(KwStringBundle::LoadStringW(u"platform:IDS_A"), before);  // the bundle keeps its text
  kw::SetBundleString(u"platform:IDS_A", u"set");
  kw::SetBundleString(u"platform:IDS_NEW", u"new");
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:IDS_A")), u"set");
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:IDS_NEW")), u"new");
  EXPECT_EQ(std::u16string(before), u"from file");  // earlier answers stay valid
  // Removing hides the file's text as well: the lookup gives an empty text, not "from file" again.
  kw::RemoveBundleString(u"platform:IDS_A");
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:IDS_A")), u"");

  // The reset drops both the set and the removed entries, so IDS_A comes from the file again and
  // IDS_NEW is gone.
  kw::ResetPlatform();
  UseResources();
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:IDS_A")), u"from file");
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:IDS_NEW")), u"");

  Write("extra.txt", "IDS_X\tx\n");
  // The section comes from the second argument, not from the file name: extra.txt answers under
  // platform.
  EXPECT_TRUE(kw::LoadBundleFile(dir_ + "/extra.txt", u"platform"));
  EXPECT_EQ(std::u16string(KwStringBundle::LoadStringW(u"platform:IDS_X")), u"x");
  EXPECT_FALSE(kw::LoadBundleFile(dir_ + "/none.txt", u"platform"));
}

TEST_F(ResourcesTest, ShippedBundleAndConfigurationLoad) {
  // The project's own resources folder.
  EXPECT_NE(std::u16string(KwStringBundle::LoadStringW(u"platform:CF_MESSAGE_TITLE")), u"");
  kw::ComPtr<IKwDataRead> cfg;
  ASSERT_TRUE(ModuleConfig::GetConfigFieldData(u"platform", u"GroupAIOCfg", cfg.put()));
  for (const char16_t* key : {u"GroupMinWidthWithSidebar", u"GroupMinHeightWithSidebar", u"GroupMinWidthWithHiddenSidebar",
                              u"GroupMinHeightWithHiddenSidebar", u"GroupDefaultWidthWithSidebar",
                              u"GroupDefaultHeightWithSidebar", u"SidebarDefaultWidth", u"SidebarDefaultHeight"}) {
    DWORD v = 0;
    EXPECT_EQ(cfg->GetDWord(key, &v), S_OK) << Util::Convert::WSToUtf8(key);
    EXPECT_GT(v, 0u);
  }
  EXPECT_TRUE(ModuleConfig::GetConfigFieldData(u"platform", u"DiscussAIOCfg", cfg.put()));
  EXPECT_TRUE(ModuleConfig::GetConfigFieldData(u"platform", u"CampusGroupAIOCfg", cfg.put()));
}

// A text the module loads and the bundle lacks shows as an empty tool tip or message.
TEST_F(ResourcesTest, EveryTextTheModuleLoadsIsShipped) {
  // Only ids written as a plain literal right after the bracket are found; an id built at run time
  // passes unchecked.
  static const std::regex call(R"re(LoadBundleString\(u"([^"\\]+)"\))re");
  std::set<std::string> ids;
  for (const auto& entry : fs::recursive_directory_iterator(TESSEL_SOURCE_DIR "/tessel")) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    // The iterator points into source, so that string has to outlive the loop. The set drops
    // repeated ids.
    for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) ids.insert((*it)[1]);
  }
  // Without this floor a wrong source path or a renamed function would leave the set empty, and
  // the loop below would pass without checking a thing.
  EXPECT_GT(ids.size(), 50u);  // the scan finds the module's calls
  for (const auto& id : ids)
    EXPECT_NE(std::u16string(KwStringBundle::LoadStringW(Util::Convert::Utf8ToWS("platform:" + id))), u"")
        << id;
}

TEST_F(ResourcesTest, ModuleConfigReadsRecordsAndHandsOutCopies) {
  // The Broken record lacks its closing brace; it must fail alone and leave GroupAIOCfg readable.
  Write("config/platform.txt",
        "# sizes\n"
        "GroupAIOCfg\t{GroupMinWidthWithSidebar:560, strName:\"x\"}\n"
        "Broken\t{GroupMinWidthWithSidebar:\n");
  UseResources();
  kw::ComPtr<IKwDataRead> cfg;
  ASSERT_TRUE(ModuleConfig::GetConfigFieldData(u"platform", u"GroupAIOCfg", cfg.put()));
  EXPECT_EQ(kw::DumpKwData(cfg.get()), "{GroupMinWidthWithSidebar:560, strName:\"x\"}");

  // A caller that changes its copy changes nothing for the next one.
  kw::ComPtr<IKwData> writable = cfg.query<IKwData>();
  ASSERT_TRUE(writable);
  // The record handed out can be written to through IKwData, so only a separate copy for each call
  // protects the stored one: again must still read 560.
  writable->SetDWord(u"GroupMinWidthWithSidebar", 1);
  kw::ComPtr<IKwDataRead> again;
  ASSERT_TRUE(ModuleConfig::GetConfigFieldData(u"platform", u"GroupAIOCfg", again.put()));
  EXPECT_NE(again.get(), cfg.get());
  DWORD v = 0;
  EXPECT_EQ(again->GetDWord(u"GroupMinWidthWithSidebar", &v), S_OK);
  EXPECT_EQ(v, 560u);

  // In turn: a record that does not parse, a field that is not there, a configuration without a
  // file, and a null configuration name. Each returns false and leaves the pointer empty.
  for (const auto& [configuration, field] : std::vector<std::pair<const char16_t*, const char16_t*>>{
           {u"platform", u"Broken"}, {u"platform", u"Missing"}, {u"other", u"GroupAIOCfg"}, {nullptr, u"x"}}) {
    kw::ComPtr<IKwDataRead> none;
    EXPECT_FALSE(ModuleConfig::GetConfigFieldData(configuration, field, none.put()));
    EXPECT_FALSE(none);
  }
  EXPECT_FALSE(ModuleConfig::GetConfigFieldData(u"platform", u"GroupAIOCfg", nullptr));
}

TEST_F(ResourcesTest, ModuleConfigSetterOverridesUntilReset) {
  Write("config/platform.txt", "GroupAIOCfg\t{GroupMinWidthWithSidebar:560}\n");
  UseResources();
  auto record = kw::MakeRecord({{u"SidebarDefaultWidth", DWORD(200)}});
  kw::SetModuleConfigField(u"platform", u"GroupAIOCfg", record.get());
  record->SetDWord(u"SidebarDefaultWidth", 1);  // the setter kept a copy
  kw::ComPtr<IKwDataRead> cfg;
  ASSERT_TRUE(ModuleConfig::GetConfigFieldData(u"platform", u"GroupAIOCfg", cfg.put()));
  // The set record replaces the file's record whole; the two are not merged, so the width of 560
  // is missing here.
  EXPECT_EQ(kw::DumpKwData(cfg.get()), "{SidebarDefaultWidth:200}");

  // Null marks the field as absent. It does not bring the file's record back; only the reset below
  // does that.
  kw::SetModuleConfigField(u"platform", u"GroupAIOCfg", nullptr);
  EXPECT_FALSE(ModuleConfig::GetConfigFieldData(u"platform", u"GroupAIOCfg", cfg.put()));

  kw::ResetPlatform();
  UseResources();
  ASSERT_TRUE(ModuleConfig::GetConfigFieldData(u"platform", u"GroupAIOCfg", cfg.put()));
  EXPECT_EQ(kw::DumpKwData(cfg.get()), "{GroupMinWidthWithSidebar:560}");
}

}  // namespace

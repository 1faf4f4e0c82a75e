// What the tool bar tests share: a world with an ordinary and a campus group, the module as the
// class provider, a one-pixel PNG, files under the resource and file roots, the tool bar document,
// and readers of the log and journal.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/ComUtil.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/CommonServerConfig.h"
#include "kw/services/UserStores.h"

namespace gtb {

constexpr DWORD kSelf = 10001;
constexpr DWORD kGroup = 1001;   // code 5001
constexpr DWORD kCampus = 1002;  // code 5002

inline const std::string& OnePixelPng() {
  static const std::string bytes(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06"
      "\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x00\x05\x00"
      "\x01\xff\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      70);
  return bytes;
}

inline std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// Texts of the log lines with the tool bar's tag, oldest first.
inline std::vector<std::string> ToolbarLog() {
  std::vector<std::string> out;
  for (const auto& e : kw::Logs().Entries())
    if (e.tag.View() == u"GToolbar") out.push_back(Utf8(e.text.View()));
  return out;
}
inline bool Logged(const std::string& text) {
  for (const auto& line : ToolbarLog())
    if (line == text) return true;
  return false;
}

// A plain file at a resource path ("res/ChatFrame/...") or under the file root.
inline void WriteResource(const std::string& relative, const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::path(kw::ResourceRoot()) / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}
inline std::string BuiltinIcon(const std::string& name) { return "res/ChatFrame/Group/Icons/TopToolbar/" + name; }

inline std::string FileAt(std::u16string_view keyed) {
  std::string bytes;
  if (!kw::ReadFileBytes(keyed, &bytes)) return "<missing>";
  return bytes;
}

inline std::string Text(IKwDataRead* record, const char16_t* key) {
  return Utf8(Util::Data::GetKwDataStr(record, key));
}

// The tool bar document: buttons 3 (plain, an icon at version 2), 5 (drop-down with three menu
// items), 7 (plain), 9 (extension) and 11 (combo with a 38-character guid), inert ids, and both
// default lists.
inline const char* kDocument = R"(<dataroot>
 <data type="btndata">
  <b id="3" style="0" text="Album" tip="Album tip" cmd="2" param="http://127.0.0.1/album" reportId="12" iconver="2" icon="http://127.0.0.1/b3.png"/>
  <b id="5" style="1" text="More" tip="More tip"><m id="51" text="One" cmd="2" param="http://127.0.0.1/one" icon="http://127.0.0.1/m51.png"/><m id="52" style="1"/><m id="0" text="inert"/></b>
  <b id="7" style="7" text="Seven"/>
  <b id="0" text="zero"/><b id="abc" text="letters"/><b id="65536" text="wide"/><b id="65537" text="alias"/>
  <b id="9" style="3" param="{11111111-2222-3333-4444-555555555555}" icon="http://127.0.0.1/b9.png"><m id="91"/></b>
  <b id="11" style="2" guid="{this text has exactly thirty-eight c}"/>
 </data>
 <data type="default_gtb"><b id="3" visible="1"/><b id="5" visible="1"/><b id="7" visible="0"/></data>
 <data type="camp_default_gtb"><b id="7" visible="1"/></data>
</dataroot>)";

class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::SetResourceRoot(kw::FileRoot() + "/resources");
    std::filesystem::create_directories(kw::FileRoot() + "/resources");
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Group(kGroup, 5001, u"Hikers")
                    .Member(kSelf)
                    .Group(kCampus, 5002, u"Campus")
                    .Campus()
                    .Member(kSelf)
                    .Install());
    kw::MapUserStoreServices(kSelf);
    DWORD next = 0;
    kw::SetGuidGenerator([next]() mutable {
      GUID g{};
      g.Data1 = 0xA0000000u + ++next;
      return g;
    });
    net = std::make_shared<kw::http::ScriptedTransport>();
    kw::http::SetTransport(net);
  }
  void TearDown() override { kw::ResetPlatform(); }

  static void SetDocument(const char* xml) { kw::SetCommonServerConfigItem(7, 5, xml); }
  static void Run() { kw::Scheduler::RunUntilQuiet(); }

  std::shared_ptr<kw::http::ScriptedTransport> net;
};

}  // namespace gtb

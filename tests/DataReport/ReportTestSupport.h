// What the usage report tests share: the module as the class provider, a report extension that
// records the ids it is handed, and readers of the log lines and journal lines of the reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "kw/com/ComObject.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "support/ReportRecorder.h"

namespace reports {

using fakes::RecordingReportExt;

inline kw::ComPtr<RecordingReportExt> RegisterReportExt() {
  auto ext = kw::MakeObject<RecordingReportExt>();
  kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, ext.get());
  return ext;
}

// Texts of the log lines of one tag, oldest first.
inline std::vector<std::string> LogTexts(std::u16string_view tag) {
  std::vector<std::string> out;
  for (const auto& e : kw::Logs().Entries())
    if (e.tag.View() == tag) out.push_back(Util::Convert::WSToUtf8(e.text.View()));
  return out;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  }
  void TearDown() override { kw::ResetPlatform(); }
};

}  // namespace reports

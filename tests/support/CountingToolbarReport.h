// A tool bar usage report that records each button click it is told as "CODE:TYPE", for tests of
// the menus that count their clicks.
#pragma once

#include <string>
#include <vector>

#include "Include/IGroupToolbarReport.h"
#include "kw/com/ComObject.h"

namespace fakes {

class CountingToolbarReport : public kw::HostObject<IGroupToolbarReport> {
 public:
  HRESULT UpdateGroupsStatusData() override { return S_OK; }
  HRESULT AddGroupButtonCount(DWORD code, BYTE type) override {
    counts.push_back(std::to_string(code) + ":" + std::to_string(type));
    return S_OK;
  }
  HRESULT SetGroupButtonStatus(DWORD, BYTE, DWORD) override { return S_OK; }
  std::vector<std::string> counts;
};

}  // namespace fakes

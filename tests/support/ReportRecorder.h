// A usage-report extension that records the report ids it is handed, for tests that check which
// reports a click or an event sends.
#pragma once

#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/core/DataReportExt.h"
#include "kw/plinth/TextConvert.h"

namespace fakes {

class RecordingReportExt : public kw::HostObject<IKwDataReportExt> {
 public:
  HRESULT OnReport(BSTR reportId) override {
    ids.push_back(Util::Convert::WSToUtf8(kw::BstrView(reportId)));
    return S_OK;
  }
  std::vector<std::string> ids;
};

}  // namespace fakes

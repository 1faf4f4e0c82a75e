// The codec of the group statistics reports: message counts (dwRId_Msg) and chat-frame times
// (dwRId_ChatFrame, converted from seconds to whole minutes on the way). The data report service
// fetches it through GetSink and has it write a report's fields.
#pragma once

#include "Frame/PlatformComponentStub.h"
#include "kw/basalt/DataReportCodec.h"

inline constexpr CLSID CLSID_GroupDataReportExtProvider = "{12344D8B-8049-4603-A8CF-7CA7D2D7111D}"_guid;

class CGroupDataReportExtProvider
    : public CPlatformComponentStub<IPlatformComponentEx, CKwDataReportCodecBase, IProvideClassInfo> {
 public:
  // IPlatformComponentEx
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

 protected:
  void Code(DWORD reportId) override;

 private:
  void CodeSecondToMin(BYTE subType);
};

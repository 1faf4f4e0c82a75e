// The campus-group usage report (report 0x20007004): before each report the number of campus groups
// and of those still showing the default system head are left in the report store; coding writes
// them with the head-change count as three tagged words.
#pragma once

#include "Frame/PlatformComponentStub.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "kw/basalt/DataReportCodec.h"

inline constexpr CLSID CLSID_KwCampusGroupCodec = "{28A5CD67-4CB5-4C0E-A399-2BB763CC0B17}"_guid;
inline constexpr DWORD kCampusReportId = 0x20007004;
inline constexpr DWORD kCampusDefaultHeadIndex = 4;

class CKwCampusGroupCodec
    : public CPlatformComponentStub<IPlatformComponentEx, CKwDataReportCodecBase, IProvideClassInfo> {
 public:
  CKwCampusGroupCodec();
  ~CKwCampusGroupCodec() override;

  // IPlatformComponentEx
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  HRESULT OnPreReport(DWORD value);

 protected:
  void Code(DWORD reportId) override;

 private:
  CSinkHolder<CKwDataReportEventExt<CKwCampusGroupCodec>> m_reportEvent{this};
};

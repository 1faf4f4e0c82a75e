// Per-group counters of tool-bar and setting-menu clicks and group status values, sent as report
// type 13 through the data report service when the report timer fires, when the service announces
// a report, and after the status of a group was collected. The list lives in memory only: a
// successful report empties it, a failed one keeps it for the next.
#pragma once

#include <vector>

#include "Include/IGroupToolbarReport.h"
#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "kw/core/PlatformComponent.h"

inline constexpr CLSID CLSID_KwGroupToolbarReport = "{7E33F383-2ECB-4BE8-9652-BA5CBE537462}"_guid;

struct ButtonCount {
  BYTE cButtonType = 0;
  DWORD dwCount = 0;
};

struct GroupToolbarCounts {
  DWORD dwGroupCode = 0;
  std::vector<ButtonCount> buttons;  // in order of first use, one per type
};

class CKwGroupToolbarReport : public CModuleObject<IGroupToolbarReport, IPlatformComponentEx, IProvideClassInfo> {
 public:
  // The report timer's id and its interval when the service gives no strategy.
  static constexpr DWORD kReportTimerId = 1;
  static constexpr DWORD kDefaultInterval = 3600000;
  static constexpr DWORD kReportType = 13;

  CKwGroupToolbarReport() = default;

  // IGroupToolbarReport
  HRESULT UpdateGroupsStatusData() override;
  HRESULT AddGroupButtonCount(DWORD dwGroupCode, BYTE cType) override;
  HRESULT SetGroupButtonStatus(DWORD dwGroupCode, BYTE cType, DWORD dwStatus) override;

  // IPlatformComponentEx
  HRESULT Connect() override;
  HRESULT Disconnect() override;
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  // Sends the whole list as one report. S_OK with nothing done for an empty list; E_FAIL, the list
  // kept, when the service is missing or refuses the report.
  HRESULT Report();

  // Handlers.
  HRESULT OnTimer(DWORD id);
  HRESULT OnPreReport(DWORD value);
  HRESULT OnDownloadStrategyFinish(BOOL success, IKwData* strategy);

 private:
  ButtonCount& Entry(DWORD dwGroupCode, BYTE cType, bool* created);
  HRESULT BuildReportRecord(IKwData** out) const;

  CSinkHolder<CKwDataReportEventExt<CKwGroupToolbarReport>> m_reportEvent{this};
  CSinkHolder<CKwTimerCallback<CKwGroupToolbarReport>> m_timer{this};
  std::vector<GroupToolbarCounts> m_groups;
};

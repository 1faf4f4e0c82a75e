// Collecting and calling the extensions of an extension point.
//
// CollectExtensions<I>(riid, filter) gives the extensions registered for the point riid that answer
// I, in the platform's list order, each held by the vector. A missing point or list gives an empty
// vector; an item the list fails to hand out ends the walk there (the extensions before it stay);
// an item that does not answer I is skipped.
//
// CallExtensions is the one way an extension-point method is called: inside the perf scope
// "*.ExtPt-CallExten<call text>" (level 2, the caller's file, line and function) the extensions
// are collected, each is called in vector order whatever the others answered, and the vector is
// released before the scope's ".End" record.
#pragma once

#include <utility>
#include <vector>

#include "Frame/PerfScope.h"
#include "Frame/PlatformCore.h"
#include "Include/IGroupMiniportalEvt.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/com/ComPtr.h"
#include "kw/core/Core.h"
#include "kw/core/DataReportExt.h"

template <class I>
std::vector<kw::ComPtr<I>> CollectExtensions(REFIID riid, IUnknown* filter) {
  std::vector<kw::ComPtr<I>> extensions;
  kw::ComPtr<IKwExtPoint> point;
  if (!GetPlatformExtPoint(riid, point.put_void()) || !point) return extensions;
  kw::ComPtr<IKwExtensionList> list;
  point->GetExtensionList(filter, list.put());
  if (!list) return extensions;
  long count = 0;
  list->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    kw::ComPtr<IKwExtension> item;
    if (FAILED(list->GetItem(i, IKwExtension::iid, item.put_void()))) break;
    if (!item) continue;
    kw::ComPtr<I> extension;
    if (SUCCEEDED(item->QueryExtension(riid, extension.put_void())) && extension)
      extensions.push_back(std::move(extension));
  }
  return extensions;
}

inline std::vector<kw::ComPtr<IGroupMiniportalEvt>> CollectMiniportalEvtExtensions(IUnknown* filter = nullptr) {
  return CollectExtensions<IGroupMiniportalEvt>(IGroupMiniportalEvt::iid, filter);
}
inline std::vector<kw::ComPtr<IKwGroupEvent>> CollectGroupEventExtensions(IUnknown* filter = nullptr) {
  return CollectExtensions<IKwGroupEvent>(IKwGroupEvent::iid, filter);
}
inline std::vector<kw::ComPtr<IKwDataReportExt>> CollectReportExtensions(IUnknown* filter = nullptr) {
  return CollectExtensions<IKwDataReportExt>(IKwDataReportExt::iid, filter);
}

// The perf record name of an extension-point call: "*.ExtPt-CallExten<callText>".
inline CKwStringW ExtPtCallName(LPCWSTR callText) {
  return CKwStringW(u"*.ExtPt-CallExten") + WrapInAngleBrackets(callText);
}

// callText is the call as written at the call site, for example u"OnRefreshWebEvt(dwGroupUin, 1,
// pExtraData)". collect is an instance such as CollectReportExtensions; call gets each I*.
//   CallExtensions(file, line, u"CGroupSpaceMsgMgr::OnSysDataCome", u"OnRefreshWebEvt(dwGroupUin, 1, pExtraData)",
//                  CollectMiniportalEvtExtensions, nullptr,
//                  [&](IGroupMiniportalEvt* ext) { ext->OnRefreshWebEvt(dwGroupUin, 1, pExtraData); });
template <class I, class Call>
void CallExtensions(LPCWSTR file, int line, LPCWSTR function, LPCWSTR callText,
                    std::vector<kw::ComPtr<I>> (*collect)(IUnknown*), IUnknown* filter, Call&& call) {
  CPerfRecordScope scope(file, line, 2, function, ExtPtCallName(callText));
  std::vector<kw::ComPtr<I>> extensions = collect(filter);
  for (const auto& extension : extensions) call(extension.get());
  extensions.clear();
}

// CallExtensions at the call site's file and line:
//   KW_CALL_EXTENSIONS(u"CGroupMiniportalMgr::RefreshMiniportalPage", u"OnRefreshWebEvt(0, 0, 0)",
//                      CollectMiniportalEvtExtensions, nullptr,
//                      [&](IGroupMiniportalEvt* ext) { ext->OnRefreshWebEvt(0, 0, nullptr); });
#define KW_CALL_EXTENSIONS(function, callText, collect, filter, ...) \
  CallExtensions(u"" __FILE__, __LINE__, function, callText, collect, filter, __VA_ARGS__)

// Fakes of the group space, feeds and tips services the chat windows and the frame call. Each
// answers as the component that will offer the service does, and records its calls:
//
//   auto dict = fakes::InstallService<fakes::FakeGroupSpaceI18NDictMgr, IGroupSpaceI18NDictMgr>();
//   dict->texts[9] = u"uploaded a photo";
#pragma once

#include <map>
#include <optional>
#include <string>

#include "Frame/KwLog.h"
#include "Include/IGroupChatFrameDyncExtMgr.h"
#include "Include/IGroupMiniportalMgr.h"
#include "kw/vu/VuIE.h"
#include "Include/IGroupSpaceI18NDictMgr.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/TextConvert.h"
#include "support/ServiceFakes.h"

namespace fakes {

// The text dictionary. With no texts there is "no dictionary": every lookup fails to load.
class FakeGroupSpaceI18NDictMgr : public kw::HostObject<IGroupSpaceI18NDictMgr>, public CallLog {
 public:
  std::map<DWORD, std::u16string> texts;

  HRESULT Reserved() override { return E_NOTIMPL; }

  HRESULT LookupString(DWORD id, BSTR* text) override {
    Add("LookupString(" + std::to_string(id) + ")");
    if (text) *text = nullptr;
    if (id == 0 || !text) return E_INVALIDARG;
    if (texts.empty()) return Fail(u"[fatal exception]Load Dict fail or no data!");
    auto it = texts.find(id);
    if (it == texts.end()) return Fail(u"string can not found");
    *text = kw::AllocBstr(it->second);
    return *text ? S_OK : E_OUTOFMEMORY;
  }

 private:
  static HRESULT Fail(const char16_t* reason) {
    CKwStringW line(kLogExceptionPrefix);
    line += reason;
    KW_LOG_TEXT(u"CGroupSpaceI18NDictMgr::LookupString", LogLevel::Error, LogTag::GroupSpace, line);
    return E_FAIL;
  }
};

// The chat-frame feed extension manager: read times per group, and one pending display check per
// group until the own account goes offline. ReplyFeeds plays the feeds reply that has news.
class FakeGroupChatFrameDyncExtMgr : public kw::HostObject<IGroupChatFrameDyncExtMgr>, public CallLog {
 public:
  bool storeAvailable = true;

  HRESULT SetTextReadTS(DWORD groupUin, DWORD time) override { return Set(groupUin, time, &Times::text, "SetTextReadTS"); }
  HRESULT GetTextReadTS(DWORD groupUin, DWORD* time) override { return Get(groupUin, time, &Times::text, "GetTextReadTS"); }
  HRESULT SetAlbumReadTS(DWORD groupUin, DWORD time) override { return Set(groupUin, time, &Times::album, "SetAlbumReadTS"); }
  HRESULT GetAlbumReadTS(DWORD groupUin, DWORD* time) override { return Get(groupUin, time, &Times::album, "GetAlbumReadTS"); }

  HRESULT CheckDyncDisplay(DWORD groupUin, IDyncDisplayCheckSink* sink) override {
    Add("CheckDyncDisplay(" + std::to_string(groupUin) + (sink ? ", sink)" : ", null)"));
    if (groupUin == 0) return E_INVALIDARG;
    if (m_pending.count(groupUin)) return S_FALSE;
    m_pending[groupUin] = kw::ComPtr<IDyncDisplayCheckSink>(sink);
    return S_OK;
  }

  // The feeds reply of a group with something new: the pending check's sink hears TRUE (the entry
  // stays). false when the group has no pending check.
  bool ReplyFeeds(DWORD groupUin) {
    auto it = m_pending.find(groupUin);
    if (it == m_pending.end()) return false;
    kw::ComPtr<IDyncDisplayCheckSink> sink = it->second;
    if (sink) sink->OnCheckDyncDisplayResult(groupUin, TRUE);
    return true;
  }
  // The own account went offline: every group may be checked again.
  void OwnAccountOffline() { m_pending.clear(); }
  bool HasPendingCheck(DWORD groupUin) const { return m_pending.count(groupUin) != 0; }

 private:
  struct Times {
    std::optional<DWORD> text;
    std::optional<DWORD> album;
  };

  HRESULT Set(DWORD groupUin, DWORD time, std::optional<DWORD> Times::*field, const char* name) {
    Add(std::string(name) + "(" + std::to_string(groupUin) + ", " + std::to_string(time) + ")");
    if (groupUin == 0 || time == 0 || !storeAvailable) return E_FAIL;
    m_times[groupUin].*field = time;
    return S_OK;
  }
  HRESULT Get(DWORD groupUin, DWORD* time, std::optional<DWORD> Times::*field, const char* name) {
    Add(std::string(name) + "(" + std::to_string(groupUin) + ")");
    if (groupUin == 0 || !time || !storeAvailable) return E_FAIL;
    auto it = m_times.find(groupUin);
    if (it == m_times.end() || !(it->second.*field)) return E_FAIL;
    *time = *(it->second.*field);
    return S_OK;
  }

  std::map<DWORD, Times> m_times;
  std::map<DWORD, kw::ComPtr<IDyncDisplayCheckSink>> m_pending;
};

// The home page's file in the platform's folders, as "file:///..." (no query).
inline std::u16string FakeHomePage() {
  return u"file://" + std::u16string(FS::ConvertToPureFile(u"GlobalSysTemp:gm\\2052\\index.html").View());
}

// The home-page service: the per-group status and size records with their time-stamp rules.
// storeAvailable false: no group's record can be had. pageValid false: no home page is valid.
class FakeGroupMiniportalMgr : public kw::HostObject<IGroupMiniportalMgr>, public CallLog {
 public:
  bool storeAvailable = true;
  bool pageValid = true;
  std::u16string pageShown;  // not empty: the address the page opens at instead of the home page's file

  HRESULT UpdateWebFile() override {
    Add("UpdateWebFile()");
    return S_OK;
  }

  HRESULT RefreshMiniportalMemo(DWORD groupUin, IVuWebBrowser* web) override {
    kw::ComPtr<IKwData> info;
    Util::Group::GetGroupBasicInfo(groupUin, info.put());
    const std::u16string memo = info ? Util::Data::GetKwDataStr(info.get(), u"strGroupMemo") : std::u16string();
    Add("RefreshMiniportalMemo(" + std::to_string(groupUin) + ", \"" + Util::Convert::WSToUtf8(memo) + "\")");
    if (!info) return E_FAIL;
    if (!web) return E_INVALIDARG;
    return S_OK;
  }

  HRESULT RefreshMiniportalPage(DWORD groupUin, IVuWebBrowser* web) override {
    Add("RefreshMiniportalPage(" + std::to_string(groupUin) + (web ? ", web)" : ", null)"));
    if (groupUin == 0 || !web) return E_INVALIDARG;
    if (!pageValid) return E_FAIL;
    // The page opens as the real service opens it: the package's file with the group's uin.
    const std::u16string url =
        pageShown.empty() ? FakeHomePage() + u"?g=" + Util::Convert::DWordToStr(groupUin).str() : pageShown;
    return web->Navigate(CKwBSTR(url.c_str()), 1);
  }

  HRESULT RefreshMiniportalPageOPIE(DWORD groupUin, IUnknown* web) override {
    Add("RefreshMiniportalPageOPIE(" + std::to_string(groupUin) + (web ? ", web)" : ", null)"));
    if (groupUin == 0 || !web) return E_INVALIDARG;
    return pageValid ? S_OK : E_FAIL;
  }

  HRESULT SetMiniportalStatus(DWORD groupUin, int status, DWORD time) override {
    Add("SetMiniportalStatus(" + Args(groupUin, status, time) + ")");
    if (status < -1 || status > 1) return E_INVALIDARG;
    Settings* s = Record(groupUin);
    if (!s) return E_FAIL;
    if (time != s->statusTS) return S_FALSE;
    s->status = status;
    return S_OK;
  }

  HRESULT UpdateMiniportalStatus(DWORD groupUin, int status, DWORD time) override {
    Add("UpdateMiniportalStatus(" + Args(groupUin, status, time) + ")");
    if (status < -1 || status > 1) return E_INVALIDARG;
    Settings* s = Record(groupUin);
    if (!s) return E_FAIL;
    if (time == s->statusTS) return S_FALSE;
    s->status = status;
    s->statusTS = time;
    return S_OK;
  }

  HRESULT GetMiniportalStatus(DWORD groupUin, int* status, DWORD* time) override {
    Add("GetMiniportalStatus(" + std::to_string(groupUin) + ")");
    if (!status || !time) return E_INVALIDARG;
    Settings* s = Record(groupUin);
    if (!s) return E_FAIL;
    *status = s->status;
    *time = s->statusTS;
    return S_OK;
  }

  HRESULT SetMiniportalSize(DWORD groupUin, int first, int second, DWORD time) override {
    Add("SetMiniportalSize(" + Args(groupUin, first, second) + ", " + std::to_string(time) + ")");
    Settings* s = Record(groupUin);
    if (!s) return E_FAIL;
    const DWORD oldTS = s->sizeTS;
    if (time == oldTS) return S_FALSE;
    Apply(first, &s->height);
    Apply(second, &s->width);
    s->sizeTS = time;
    KW_LOG_FORMAT(u"CGroupMiniportalMgr::SetMiniportalSize", LogLevel::Info, LogTag::GroupMiniport,
                  u"SetMiniportalSize(%lu, %d, %d, %lu)- oldTS=%lu", groupUin, first, second, time, oldTS);
    return S_OK;
  }

  HRESULT GetMiniportalSize(DWORD groupUin, int* first, int* second, DWORD* time) override {
    Add("GetMiniportalSize(" + std::to_string(groupUin) + ")");
    if (!first || !second || !time) return E_INVALIDARG;
    Settings* s = Record(groupUin);
    if (!s) return E_FAIL;
    *first = s->height.value_or(0);
    *second = s->width.value_or(0);
    *time = s->sizeTS;
    return S_OK;
  }

 private:
  struct Settings {
    int status = 0;
    DWORD statusTS = 0;
    std::optional<int> height;
    std::optional<int> width;
    DWORD sizeTS = 0;
  };

  static std::string Args(DWORD uin, int a, long long b) {
    return std::to_string(uin) + ", " + std::to_string(a) + ", " + std::to_string(b);
  }
  static void Apply(int value, std::optional<int>* stored) {
    if (value > 0)
      *stored = value;
    else if (value == -1)
      stored->reset();
  }
  Settings* Record(DWORD groupUin) { return storeAvailable ? &m_settings[groupUin] : nullptr; }

  std::map<DWORD, Settings> m_settings;
};

}  // namespace fakes

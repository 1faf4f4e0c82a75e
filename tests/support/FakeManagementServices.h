// Fakes of the group management windows' services: they keep one "window" per group and record
// what they were asked to show.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Include/ICustomGroupHeadWndMgr.h"
#include "Include/IGroupConfigFrameMgr.h"
#include "support/ServiceFakes.h"

namespace fakes {

class FakeGroupConfigFrameMgr : public kw::HostObject<IGroupConfigFrameMgr>, public CallLog {
 public:
  struct Request {
    DWORD groupUin = 0;
    int page = 0;
    int mode = 0;
    bool newWindow = false;
  };

  // "ShowGroupConfigFrame({dwGroupSvrID:5001, nPage:1, nMode:1}) new window" or "... open window".
  HRESULT ShowGroupConfigFrame(IKwData* request) override {
    if (!request) {
      Add("ShowGroupConfigFrame(null)");
      return E_FAIL;
    }
    Request r;
    request->GetDWord(GroupConfigFrameRequest::dwGroupSvrID, &r.groupUin);
    request->GetInt(GroupConfigFrameRequest::nPage, &r.page);
    request->GetInt(GroupConfigFrameRequest::nMode, &r.mode);
    r.newWindow = m_windows.insert(r.groupUin).second;
    m_requests.push_back(r);
    Add("ShowGroupConfigFrame(" + Dump(request) + (r.newWindow ? ") new window" : ") open window"));
    return S_OK;
  }

  HRESULT OnWndClosed(DWORD groupUin) override {
    m_windows.erase(groupUin);
    return S_OK;
  }

  const std::vector<Request>& Requests() const { return m_requests; }
  size_t WindowCount() const { return m_windows.size(); }

 private:
  std::set<DWORD> m_windows;
  std::vector<Request> m_requests;
};

class FakeCustomGroupHeadWndMgr : public kw::HostObject<ICustomGroupHeadWndMgr>, public CallLog {
 public:
  // "ShowWnd(5001, parent) new window shown with parent", "ShowWnd(5001, none) open window shown
  // with none": an open window is shown without its parent.
  HRESULT ShowWnd(DWORD groupUin, IVuFrame* parent) override {
    const bool created = m_shown.insert(groupUin).second;
    const char* given = parent ? "parent" : "none";
    Add("ShowWnd(" + std::to_string(groupUin) + ", " + given + ") " + (created ? "new window" : "open window") +
        " shown with " + (created ? given : "none"));
    return S_OK;
  }
  HRESULT OnWndClosed(DWORD groupUin) override {
    m_shown.erase(groupUin);
    return S_OK;
  }
  HRESULT ChangeHead(DWORD groupUin, IKwData*) override {
    Add("ChangeHead(" + std::to_string(groupUin) + ")");
    return S_OK;
  }

  size_t WindowCount() const { return m_shown.size(); }

 private:
  std::set<DWORD> m_shown;
};

}  // namespace fakes

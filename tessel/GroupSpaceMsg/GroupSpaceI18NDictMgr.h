// CGroupSpaceI18NDictMgr: short user texts by number in the client's language, from the server
// configuration item (7, 6). Loaded on the first lookup that finds a dictionary of the client's
// language, and kept for the component's lifetime.
#pragma once

#include <map>

#include "Frame/Module.h"
#include "Include/IGroupSpaceI18NDictMgr.h"
#include "kw/core/PlatformComponent.h"
#include "kw/plinth/KwString.h"

inline constexpr CLSID CLSID_GroupSpaceI18NDictMgr = "{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}"_guid;

class CGroupSpaceI18NDictMgr
    : public CModuleObject<IGroupSpaceI18NDictMgr, IPlatformComponent, IProvideClassInfo> {
 public:
  // IGroupSpaceI18NDictMgr
  HRESULT Reserved() override { return E_NOTIMPL; }
  HRESULT LookupString(DWORD dwId, BSTR* pbstrText) override;

  // IPlatformComponent
  HRESULT Connect() override { return S_OK; }
  HRESULT Disconnect() override { return S_OK; }

  BOOL LoadDictConfigFile();
  BOOL ParseXML(const CKwStringA& buffer);

 private:
  std::map<DWORD, CKwStringW> m_dict;
};

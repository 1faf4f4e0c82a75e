// The contact search box's sink: it asks its owner for results and reports what the user picked.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct ISearchDataSink : IUnknown {
  KW_INTERFACE(IUnknown, "{50331415-3A5B-402F-B9B0-4EF98A58594E}");
  virtual HRESULT QuerySearchResult(LPCWSTR keyword, IKwArray** results, DWORD param) = 0;  // slot 3
  virtual HRESULT OpenContactChatFrame(DWORD uin, DWORD param) = 0;                        // slot 4
  virtual HRESULT OpenGroupChatFrame(DWORD groupUin, DWORD param) = 0;                     // slot 5
  virtual HRESULT OpenDiscussChatFrame(IKwArray* uins, DWORD param) = 0;                   // slot 6
  virtual HRESULT OnActiveContactPage(DWORD param) = 0;                                    // slot 7
  virtual HRESULT OnActiveGroupPage(DWORD param) = 0;                                      // slot 8
  virtual HRESULT OnSortContactList(DWORD param) = 0;                                      // slot 9
  virtual HRESULT OnSortGroupList(DWORD param) = 0;                                        // slot 10
  virtual HRESULT OnDefaultAction() = 0;                                                   // slot 11
  virtual HRESULT CreatContactItem(IKwData* item, IUnknown** element) = 0;                 // slot 12
};

// The group file center: fetches a group file (a picture) to a path and tells the sink by the
// request's cookie. Here the outcomes are scripted: each fetch takes the next scripted result (0
// success, else the error code OnFail gets; success when the script is empty) and ends from the
// loop (kw::PostTask). A successful fetch writes a small file at the save path.
//
// Journal lines: "filecenter.fetch #1 group 5001 \"UserDataImage:...\"", "filecenter.done #1",
// "filecenter.fail #1 600", "filecenter.refused 0x80004005 group 5001 \"UserDataImage:...\"".
#pragma once

#include <vector>

#include "kw/com/Bstr.h"
#include "kw/services/GroupFileSink.h"

struct IGroupFileCenter : IUnknown {
  KW_INTERFACE(IUnknown, "{74BE9028-1691-4010-AE9A-AA1DBB9EDFB9}");
  // Stand-in slot 3. *cookie receives the request's cookie (from 1). E_INVALIDARG for a null sink,
  // path or cookie.
  virtual HRESULT FetchGroupFile(DWORD first, DWORD second, DWORD third, DWORD groupUin, BSTR savePath,
                                 DWORD word1, DWORD word2, DWORD word3, const BYTE* block16,
                                 IKwGroupGetFileSink* sink, DWORD* cookie) = 0;
};

namespace kw {

void ScriptGroupFileFetches(std::vector<DWORD> outcomes);
// The next fetch cannot be sent (a repeat of a file the center is still busy with, for example):
// FetchGroupFile answers code at once, takes no cookie and nothing of the script, and no sink call
// follows.
void RefuseNextGroupFileFetch(HRESULT code);
// Maps the center in the core's manifest (done when the library loads and after each reset).
void RegisterGroupFileCenter();

}  // namespace kw

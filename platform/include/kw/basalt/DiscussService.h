// The host's discussion service: one discussion object per discussion of the current world, with
// its members and name, asked for refreshes and renamed. A rename goes to the server and its answer
// comes later through the caller's sink; here it waits until a test or a scenario answers it.
//
// Journal lines:
//   "discuss.refresh 7001 0", "discuss.update 7001"          the window asked for fresh data
//   "discuss.rename #1 7001 \"name\""                         a rename is waiting (numbered from 1)
//   "discuss.rename-reply #1 -2 <result>"                     the waiting rename #1 is answered
#pragma once

#include <string>
#include <vector>

#include "kw/basalt/DiscussEvent.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"

struct IKwDiscuss : IUnknown {
  KW_INTERFACE(IUnknown, "{5B0D7C2E-8E7A-4C0B-9E43-6F0A2C1D9B51}");
  virtual HRESULT GetId(DWORD* id) = 0;                                  // slot 3
  virtual HRESULT GetName(BSTR* name) = 0;                               // slot 4
  // The member uins as DWORD entries of a new array.
  virtual HRESULT GetMembers(IKwArray** members) = 0;                    // slot 5
  virtual HRESULT IsMember(DWORD uin, BOOL* member) = 0;                 // slot 6
  // Sends the rename; S_OK: exactly one answer comes later through sink->OnCallback(code, id,
  // result): -2 success (the name is changed), any other code a failure whose result may hold
  // "strFailPrompt". E_INVALIDARG for a null name or sink.
  virtual HRESULT ModifyName(BSTR name, IKwDiscussSink* sink) = 0;       // slot 7
  virtual HRESULT Refresh(DWORD flags) = 0;                              // slot 8
  virtual HRESULT Update() = 0;                                          // slot 9
};

struct IKwDiscussService : IUnknown {
  KW_INTERFACE(IUnknown, "{8D7AE3CD-DF6E-48FA-97DA-B5F88610E243}");
  // The discussion id's object; E_FAIL and null for a discussion the world does not hold.
  virtual HRESULT GetDiscuss(DWORD discussId, IKwDiscuss** discuss) = 0;  // slot 3
};

namespace kw {

struct DiscussRename {
  DWORD number = 0;  // 1, 2, ... since the last reset
  DWORD discussId = 0;
  std::u16string name;
};

// The renames that wait for their answer, oldest first.
std::vector<DiscussRename> PendingDiscussRenames();

// Answers the waiting rename number (0: the oldest) with code and, when prompt is given, a result
// {"strFailPrompt": prompt} (null otherwise): it leaves the queue first, then code -2 renames the
// discussion in the world, then the sink is called once. false when there is no such rename.
bool CompleteDiscussRename(LONG code, const std::u16string* prompt = nullptr, DWORD number = 0);

// Test seam: until reset or set back, the service cannot be made (GetPlatformService fails) and a
// service already made answers no discussion object.
void SetDiscussServiceAvailable(bool available);

}  // namespace kw

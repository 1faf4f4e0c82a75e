// CAppDiscussProfileLogic: the logic of a discussion chat window's profile area, the discussion's
// name. It decorates the host's discussion profile logic: a rename goes to the host's discussion
// service, a successful one is reported, and a failed one puts the stored name back into the
// window's title and shows the server's failure text.
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/DiscussLogics.h"

inline constexpr CLSID CLSID_AppDiscussProfileLogic = "{30A866AB-B5F1-4C96-92DA-2BCF181A4443}"_guid;

// The logic's own id, the one the discussion panel logic creates it by.
struct IDiscussProfileLogic : IAppDiscussProfileCtrlLogic {
  KW_INTERFACE(IAppDiscussProfileCtrlLogic, "{A36B9100-63F5-4C8E-8995-DD2F3A56B406}");
};

// What ModifyDiscussName writes into its result.
namespace DiscussRenameResult {
inline constexpr LONG kSent = 0;         // the rename went to the server; its answer comes later
inline constexpr LONG kUnchanged = 1;    // the name is the stored one: nothing was sent
inline constexpr LONG kNotSent = -1;     // refused or impossible: nothing was sent, the title is restored
}  // namespace DiscussRenameResult

// The longest discussion name sent, in UTF-16 units.
inline constexpr size_t kMaxDiscussNameLength = 48;

class CAppDiscussProfileLogic : public CVuDelegatingBase<IAppDiscussProfileCtrlLogic, IDiscussProfileLogic,
                                                         IAppChatFrameEventHandler, IProvideClassInfo> {
 public:
  CAppDiscussProfileLogic();

  // IAppDiscussProfileCtrlLogic
  HRESULT ModifyDiscussName(BSTR name, LONG* result) override;

  HRESULT OnModifyNameCallback(LONG code, DWORD discussId, IKwData* result);

 private:
  // Puts the stored name (or the default text) back into the window's title.
  void RestoreTitle(DWORD discussId);

  CSinkHolder<CKwDiscussSink<CAppDiscussProfileLogic>> m_discussSink{this};
};

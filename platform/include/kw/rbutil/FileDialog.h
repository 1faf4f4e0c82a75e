// The client's file dialog. Here nobody picks a file: the answer of the next dialog is scripted
// (kw::QueueFileDialogAnswer); a dialog with no answer queued is cancelled. Each DoModal is
// journaled as "filedialog open|save flags 0xXXXXXXXX filter \"...\" -> PATH" or "-> cancel".
#pragma once

#include <string>

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

class CKwFileDialog {
 public:
  // The arguments as the Windows dialog takes them; only open, flags and filter are kept (for the
  // journal).
  CKwFileDialog(BOOL open, LPCWSTR defaultExt, LPCWSTR fileName, LPCWSTR title, DWORD flags, LPCWSTR filter,
                HWND parent, DWORD version, void* hook);
  // 1 (OK) with a file, 2 (cancel) without.
  int DoModal();
  // The chosen file as a plain file-system path; empty before an OK.
  CKwStringW GetFileFullName() const;

 private:
  BOOL m_open;
  DWORD m_flags;
  std::u16string m_filter;
  std::u16string m_chosen;
};

namespace kw {

// The answer of the next dialog: a plain path (OK), or std::nullopt-like empty text for cancel.
// Answers are used in order; emptied by a reset.
void QueueFileDialogAnswer(std::u16string plainPath);
void QueueFileDialogCancel();

}  // namespace kw

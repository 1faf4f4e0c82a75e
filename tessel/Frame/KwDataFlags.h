// Flags and small numbers that the host may store in a record as a BOOL, a DWORD or an INT. They
// are read in each of the three kinds and written back in the kind they were found in, so the host
// reads its own field back the way it wrote it.
#pragma once

#include "kw/plinth/KwData.h"

enum class KwFlagKind { None, Bool, DWord, Int };

// The kind key is stored in (BOOL first, then DWORD, then INT) and its value in *value; None and
// *value untouched when the key is missing or of another kind.
KwFlagKind ReadKwFlag(IKwDataRead* data, LPCWSTR key, DWORD* value);

// Writes value under key in kind; None writes a DWORD.
HRESULT WriteKwFlag(IKwData* data, LPCWSTR key, KwFlagKind kind, DWORD value);

// The server-corrected clock as the 32-bit time the module stores and sends.
#pragma once

#include "kw/com/Types.h"

// The low 32 bits of the regulated time (seconds since 1970 UTC).
DWORD GetRegulatedTime32();

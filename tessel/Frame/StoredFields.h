// Writing several fields of a stored record as one logical update.
#pragma once

#include "kw/plinth/KwData.h"

// Sets every field of fields on record in one store write, so that a crash part-way leaves the
// record with all of them or none. A record that is not a stored one takes them one by one.
HRESULT WriteFieldsAtOnce(IKwData* record, IKwDataRead* fields);

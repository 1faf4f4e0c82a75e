// Records to bytes and back, for the store database (the format is given in UserStores.h).
#pragma once

#include <string>
#include <string_view>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"

namespace kw::stores {

// The record's bytes. Interface values are left out, and so are the keys beginning with "@" of the
// record (sessionLevels 1) and of the records in its fields (sessionLevels 2), and so on. false when
// the record cannot be read whole (or nests deeper than 64 levels, as a record holding itself
// would).
bool EncodeRecord(IKwDataRead* record, std::string* bytes, int sessionLevels = 1);
// A new record from bytes; null when the bytes are not a whole record of this format.
ComPtr<IKwData> DecodeRecord(std::string_view bytes);

// One top-level field on its own: its value's bytes (the kind byte and its payload, as inside a
// record). *stored is false when the field is not kept: absent, an interface, or a "@" key.
bool EncodeField(IKwDataRead* record, LPCWSTR key, std::string* bytes, bool* stored);
// Sets key in record from the bytes EncodeField made; false when they are not one whole value.
bool DecodeField(std::string_view bytes, LPCWSTR key, IKwData* record);

}  // namespace kw::stores

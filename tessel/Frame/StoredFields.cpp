/*
 * Asks the record for a bulk update and returns its result, even a failure; otherwise copies the
 * fields over.
 */
#include "Frame/StoredFields.h"

#include "kw/com/ComPtr.h"
#include "kw/services/KwStoredRecordUpdate.h"

HRESULT WriteFieldsAtOnce(IKwData* record, IKwDataRead* fields) {
  if (!record || !fields) return E_INVALIDARG;
  kw::ComPtr<IKwStoredRecordUpdate> update;
  if (SUCCEEDED(record->QueryInterface(update.put())) && update) return update->SetFields(fields);
  return fields->CopyTo(record);
}

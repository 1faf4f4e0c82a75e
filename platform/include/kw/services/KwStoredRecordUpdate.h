// Answered by every record the per-account stores hand out (a store's record, a node's values and
// the records and lists inside them): several fields changed as one write.
//
//   ComPtr<IKwStoredRecordUpdate> update;
//   record->QueryInterface(update.put());
//   update->SetFields(changes);   // every field of changes, in one transaction
//
// A single setter is one transaction of its own, so a logical update of several fields made with
// setters can be cut part-way by a crash; through SetFields a reader, or the next run, finds every
// change or none.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwStoredRecordUpdate : IUnknown {
  KW_INTERFACE(IUnknown, "{878EC264-C5EE-457F-A337-1A3386ACA926}");  // stand-in id
  // Sets every field of values on the record in values' order, as the setters would (a field already
  // there keeps its place; records and lists are held by reference), and stores them all in one
  // transaction. E_INVALIDARG for null values. On failure the record is as it was, in memory and in
  // the file.
  virtual HRESULT SetFields(IKwDataRead* values) = 0;
};

// The per-account module store service: named stores of records keyed by a 32-bit number (a group
// or member uin), reached with GetPlatformService.
//
//   ComPtr<IKwDataStore> store;
//   service->OpenStore(u"platform", u"GroupDync", store.put());
//   ComPtr<IKwData> record;
//   store->GetOrCreateRecord(groupUin, record.put());
//   record->SetDWord(u"dwTime", 5);                    // stored at once, in its own transaction
//
// The records handed out are the stored records themselves: every change through them (and
// through the records and lists read from them) is written at once; two openers of a store get the
// same records; several fields written together go through IKwStoredRecordUpdate. Everything
// written stays for the account across runs, except the fields of a stored record whose key begins
// with "@": those live for the session only and are gone when a new session starts. Interface
// values are not stored either (they last while the record is held).
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"
#include "kw/services/KwStoredRecordUpdate.h"

struct IKwDataStore;

struct IKwUserDataStore : IUnknown {
  KW_INTERFACE(IUnknown, "{253DF367-686F-4E92-845D-407C1FD70689}");
  // The store name of the module moduleName, made when missing. E_INVALIDARG for a null or empty
  // name, E_POINTER for a null out.
  virtual HRESULT OpenStore(LPCWSTR moduleName, LPCWSTR storeName, IKwDataStore** store) = 0;  // slot 4
};

struct IKwDataStore : IUnknown {
  KW_INTERFACE(IUnknown, "{AC32B0A8-8A4B-4251-A8F3-B0061808BCA8}");  // stand-in id
  // The record of key; E_FAIL and a null *record when there is none.
  virtual HRESULT GetRecord(DWORD key, IKwData** record) = 0;  // slot 7
  // The record of key, made (empty) and stored when missing.
  virtual HRESULT GetOrCreateRecord(DWORD key, IKwData** record) = 0;  // slot 8
};

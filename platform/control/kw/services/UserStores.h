// The host side of the per-account stores (KwUserDataStore.h, KwUserStorage.h): how the host makes
// the two services for its account.
//
// Both services of one account share one SQLite database, "UserDataRoot:\Stores\<uin>.db", and one
// set of live records: while any object of an account's stores is held, every opener sees the same
// records. A session starts when the first object of an account is made (the first service after
// all earlier ones were released) or when StartNewStoreSession is called; it drops the "@" keys.
//
// A store record is a row of the records table whose value is "KWF1", and one row of the fields table
// per top-level field (key, position, value bytes), so that a write costs one field whatever the record
// holds; a record an older store wrote whole (value "KWR1"...) is read as it is and turns into field
// rows at its first write. A node's values are one value, written whole.
// Record bytes in the database: a record is "KWR1" followed by its fields; numbers are
// little-endian. A field is its key (u32 count of UTF-16 units, the units) and a value: one byte of
// KW_DATA_TYPE and its payload (BOOL and int i32, BYTE u8, WORD u16, DWORD u32, INT64 i64, text as a
// key, bytes as u32 count and the bytes, GUID 16 bytes, a record or list as one byte 0 for null or
// 1 followed by the record's field count and fields or the list's item count and items, each item a
// kind byte and its payload). A field row's value is one value as inside a record. Interface values
// are left out.
#pragma once

#include <string>

#include "kw/com/Guid.h"
#include "kw/com/Unknown.h"
#include "kw/services/KwUserDataStore.h"
#include "kw/services/KwUserStorage.h"

namespace kw {

// Make a service of the account uin and query it for riid: the forms the core's manifest takes
// (MapService(IKwUserDataStore::iid, [uin](REFIID r, void** p) { return ...(uin, r, p); })).
HRESULT CreateUserDataStoreService(DWORD accountUin, REFIID riid, void** ppv);
HRESULT CreateUserStorageService(DWORD accountUin, REFIID riid, void** ppv);

// Maps both service GUIDs in the core's manifest to the services of the account.
void MapUserStoreServices(DWORD accountUin);

// Drops the "@" keys of every live record of the account, as a new login does.
void StartNewStoreSession(DWORD accountUin);

// The database file of the account (a path for the FS functions).
std::u16string UserStoreDatabasePath(DWORD accountUin);

namespace test {
// Limits the account's open database to pages pages (SQLite's max_page_count), so that a write that
// needs more fails part-way; 0 lifts the limit. false when no database of the account is open.
bool LimitStoreDatabasePages(DWORD accountUin, long pages);
}  // namespace test

}  // namespace kw

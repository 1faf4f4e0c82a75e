// Writing one field of a stored record (one transaction per write, as durable as the store is)
// in records of 1 and of 10,000 fields, against one raw SQLite INSERT of a field's bytes in its own
// transaction in a database beside it. Prints the ratios after the usual table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <sqlite3.h>

#include <string>

#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/Platform.h"
#include "kw/services/KwUserDataStore.h"
#include "kw/services/UserStores.h"

namespace {

constexpr DWORD kAccount = 10001;

void BM_RawSqliteInsert(benchmark::State& state) {
  kw::ResetPlatform();
  const std::string path = kw::FileRoot() + "/bench-raw.db";
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS t(k INTEGER PRIMARY KEY, v BLOB NOT NULL)", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t(k, v) VALUES(?, ?)", -1, &insert, nullptr);
  // The bytes of one DWORD field as the store writes it: key count, key, type, value.
  const std::string field(4 + 2 * 7 + 1 + 4, 'x');
  DWORD n = 0;
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_int64(insert, 1, 1);
    sqlite3_bind_blob(insert, 2, field.data(), static_cast<int>(field.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
    sqlite3_reset(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    ++n;
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  kw::ResetPlatform();
}
BENCHMARK(BM_RawSqliteInsert)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_StoreFieldWrite(benchmark::State& state) {
  const long fields = static_cast<long>(state.range(0));
  kw::ResetPlatform();
  kw::ComPtr<IKwUserDataStore> service;
  kw::ComPtr<IKwDataStore> store;
  kw::ComPtr<IKwData> record;
  if (FAILED(kw::CreateUserDataStoreService(kAccount, IKwUserDataStore::iid, service.put_void())) ||
      FAILED(service->OpenStore(u"Bench", u"Fields", store.put())) ||
      FAILED(store->GetOrCreateRecord(1, record.put()))) {
    state.SkipWithError("no store");
    return;
  }
  // The other fields arrive in one write, as one nested record.
  if (fields > 1) {
    kw::ComPtr<IKwData> bulk;
    Util::Data::CreateKwData(bulk.put());
    for (long i = 1; i < fields; ++i) bulk->SetDWord((u"f" + std::u16string(std::to_string(i).begin(), std::to_string(i).end())).c_str(), DWORD(i));
    record->SetData(u"bulk", bulk.get());
  }
  DWORD n = 0;
  for (auto _ : state) {
    if (FAILED(record->SetDWord(u"counter", ++n))) {
      state.SkipWithError("write failed");
      break;
    }
  }
  record.reset();
  store.reset();
  service.reset();
  kw::ResetPlatform();
}
BENCHMARK(BM_StoreFieldWrite)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.Ratio("field write / raw SQLite insert, 1 field", "BM_StoreFieldWrite/1", "BM_RawSqliteInsert/1", 1.5);
    r.Ratio("field write / raw SQLite insert, 10000 fields", "BM_StoreFieldWrite/10000", "BM_RawSqliteInsert/10000",
            1.5);
  });
}

// Writing one field of a stored record (one transaction per write, as durable as the store is),
// against one raw SQLite INSERT of the same bytes in its own transaction in a database beside it,
// in two shapes: a top-level DWORD field of a record whose other 10,000 fields are one nested
// record, and a DWORD inside that nested record (the store writes the nested record's row again:
// its floor inserts that row's bytes). Each on the disk (/tmp) and on tmpfs (/dev/shm). Prints the
// ratios after the usual table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "RatioReporter.h"
#include "RecordCodec.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/Platform.h"
#include "kw/services/KwUserDataStore.h"
#include "kw/services/UserStores.h"

namespace {

constexpr DWORD kAccount = 10001;
constexpr long kNestedFields = 10000;

// Where the store lives: 0 the disk (a fresh private folder under /tmp), 1 tmpfs.
class Root {
 public:
  explicit Root(int64_t where) {
    kw::ResetPlatform();
    if (where == 1) {
      char templ[] = "/dev/shm/tessel-bench-XXXXXX";
      if (::mkdtemp(templ)) {
        m_made = templ;
        kw::SetFileRoot(m_made);
      }
    }
  }
  ~Root() {
    kw::ResetPlatform();
    std::error_code ec;
    if (!m_made.empty()) std::filesystem::remove_all(m_made, ec);
  }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;

 private:
  std::string m_made;
};

const char* WhereName(int64_t where) { return where == 1 ? "tmpfs" : "disk"; }

// The nested record of the other fields, f1 .. f<n-1>.
kw::ComPtr<IKwData> Nested(long fields) {
  kw::ComPtr<IKwData> bulk;
  Util::Data::CreateKwData(bulk.put());
  for (long i = 1; i < fields; ++i) {
    const std::string key = "f" + std::to_string(i);
    bulk->SetDWord(std::u16string(key.begin(), key.end()).c_str(), DWORD(i));
  }
  return bulk;
}

// The bytes the store writes for one field: a DWORD alone, or the whole nested record.
std::string FieldBytes(bool nested) {
  kw::ComPtr<IKwData> record;
  Util::Data::CreateKwData(record.put());
  if (nested)
    record->SetData(u"bulk", Nested(kNestedFields).get());
  else
    record->SetDWord(u"counter", 1);
  std::string bytes;
  bool stored = false;
  kw::stores::EncodeField(record.get(), nested ? u"bulk" : u"counter", &bytes, &stored);
  return bytes;
}

// args: where (0 disk, 1 tmpfs), shape (0 a top-level field, 1 a field inside the nested record).
void BM_RawSqliteInsert(benchmark::State& state) {
  Root root(state.range(0));
  const std::string field = FieldBytes(state.range(1) == 1);
  const std::string path = kw::FileRoot() + "/bench-raw.db";
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS t(k INTEGER PRIMARY KEY, v BLOB NOT NULL)", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t(k, v) VALUES(?, ?)", -1, &insert, nullptr);
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_int64(insert, 1, 1);
    sqlite3_bind_blob(insert, 2, field.data(), static_cast<int>(field.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
    sqlite3_reset(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  state.SetLabel(std::string(WhereName(state.range(0))) + ", " + std::to_string(field.size()) + " bytes");
}
BENCHMARK(BM_RawSqliteInsert)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_StoreFieldWrite(benchmark::State& state) {
  Root root(state.range(0));
  const bool inside = state.range(1) == 1;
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
  record->SetData(u"bulk", Nested(kNestedFields).get());
  kw::ComPtr<IKwData> target = record;
  if (inside) {
    target = nullptr;
    if (FAILED(record->GetData(u"bulk", target.put())) || !target) {
      state.SkipWithError("no nested record");
      return;
    }
  }
  const LPCWSTR key = inside ? u"f1" : u"counter";
  DWORD n = 0;
  for (auto _ : state) {
    if (FAILED(target->SetDWord(key, ++n))) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetLabel(std::string(WhereName(state.range(0))) + (inside ? ", inside the nested record" : ", top level"));
  target.reset();
  record.reset();
  store.reset();
  service.reset();
}
BENCHMARK(BM_StoreFieldWrite)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.Ratio("top-level field write / raw SQLite insert, disk", "BM_StoreFieldWrite/0/0", "BM_RawSqliteInsert/0/0",
            1.5);
    r.Ratio("top-level field write / raw SQLite insert, tmpfs", "BM_StoreFieldWrite/1/0", "BM_RawSqliteInsert/1/0",
            1.5);
    r.Ratio("field inside the nested record / raw insert of its row, disk", "BM_StoreFieldWrite/0/1",
            "BM_RawSqliteInsert/0/1");
    r.Ratio("field inside the nested record / raw insert of its row, tmpfs", "BM_StoreFieldWrite/1/1",
            "BM_RawSqliteInsert/1/1");
  });
}

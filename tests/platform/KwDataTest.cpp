/*
 * Exercises the keyed record, the indexed list and the byte buffer through their COM-style
 * interfaces, together with the Util::Data helpers that create, read and copy them. A typical test
 * builds its objects with the small factories here or with kw::MakeRecord and kw::MakeList,
 * changes them, and compares a text dump of the whole object, so order, kind and value are checked
 * in one step. Getters() holds a table of typed reads that two tests run over several keys.
 * Whatever a getter hands out belongs to the caller, so raw results go into a ComPtr, kw::Adopt or
 * TakeBstr; without that the fixture's leak check would fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"

#include "support/NoLeakTest.h"

namespace {

using kw::ComPtr;

// An interface that Thing implements and a record does not, so asking for it separates "holds an
// object of this type" from "holds some object": a record item in a list answers this iid with
// E_NOINTERFACE.
struct ITestThing : IUnknown {
  KW_INTERFACE(IUnknown, "{0E3A3C6A-5D7B-4C45-9B1B-6E8D3A2F1C01}");
  virtual int Id() = 0;
};

// The fixed Id lets a test prove that a pointer which came back as void* really works as an
// ITestThing, by calling through it and expecting 42.
class Thing : public kw::HostObject<ITestThing> {
 public:
  int Id() override { return 42; }
};

// Uses EXPECT because a gtest ASSERT returns from the function without a value and so does not
// compile in one that returns a ComPtr. If creation fails, the caller still gets the pointer back
// and the test is marked as failed.
ComPtr<IKwData> NewRecord() {
  ComPtr<IKwData> r;
  EXPECT_TRUE(Util::Data::CreateKwData(r.put()));
  return r;
}

ComPtr<IKwArray> NewList() {
  ComPtr<IKwArray> l;
  EXPECT_TRUE(Util::Data::CreateKwArray(l.put()));
  return l;
}

// With no argument the view has a null pointer and length 0, so SetData is also expected to accept
// null with no bytes. The bytes may contain NULs, since the length comes from the view.
ComPtr<IKwBuffer> NewBuffer(std::string_view bytes = {}) {
  ComPtr<IKwBuffer> b;
  EXPECT_TRUE(Util::Data::CreateKwBuffer(b.put()));
  EXPECT_EQ(b->SetData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())), S_OK);
  return b;
}

// The pointer from GetData belongs to the buffer and is not freed here; the bytes are copied into
// the string before the caller can change or release the buffer.
std::string BufferText(IKwBuffer* b) {
  BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_EQ(b->GetData(&data), S_OK);
  EXPECT_EQ(b->GetLength(&size), S_OK);
  // An empty buffer reports a null data pointer, so the size decides whether the pointer is used
  // at all.
  return size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

// Takes ownership of the BSTR: the text is copied first and the BSTR freed after, so the argument
// must not be used again. The copy keeps embedded NULs, which the "text with NUL" row relies on.
std::u16string TakeBstr(BSTR b) {
  std::u16string s(kw::BstrView(b));
  SysFreeString(b);
  return s;
}

// Every test leaves no BSTR and no record, list or buffer behind.
class KwDataTest : public testsupport::NoLeakTest {};

// One typed getter: reads key into a sentinel-initialised out and gives the value as text. On
// failure it checks that the out still holds the sentinel.
struct Getter {
  // Also the key that tests match against, as in Row::getter or the "GetData" filter. If the two
  // spellings drift apart, the getter meant to succeed is checked as one that must fail.
  const char* name;
  std::function<HRESULT(IKwDataRead*, LPCWSTR, std::string*)> read;
};

// Takes the getter as a member pointer so that one body serves each scalar type. T is given
// explicitly by the callers, which lets the literal 77 convert to BYTE, WORD or INT64 instead of
// taking part in deduction.
template <class T>
HRESULT ReadScalar(HRESULT (IKwDataRead::*get)(LPCWSTR, T*), IKwDataRead* r, LPCWSTR key, std::string* text,
                   T sentinel) {
  T v = sentinel;
  const HRESULT hr = (r->*get)(key, &v);
  if (SUCCEEDED(hr)) {
    *text = kw::DumpKwValue(kw::KwValue(v));
  } else {
    // Compares raw bytes, so the same check works for the integers and for GUID without needing an
    // equality operator.
    EXPECT_TRUE(std::memcmp(&v, &sentinel, sizeof v) == 0) << "failed getter changed its out";
  }
  return hr;
}

// The table is built on the first call and kept for the whole run, so the returned reference stays
// valid. The lambdas capture nothing and work only on the record, key and text passed to them.
const std::vector<Getter>& Getters() {
  static const std::vector<Getter> getters = {
      {"GetBool",
       [](IKwDataRead* r, LPCWSTR k, std::string* t) {
         // BOOL is an alias of int in the Windows types, so a KwValue made from it could not be
         // told from an int. This entry therefore writes its own "BOOL 1" text and does not go
         // through ReadScalar.
         BOOL v = 77;
         const HRESULT hr = r->GetBool(k, &v);
         if (SUCCEEDED(hr)) {
           *t = "BOOL " + std::to_string(v);
         } else {
           EXPECT_EQ(v, 77);
         }
         return hr;
       }},
      {"GetByte", [](IKwDataRead* r, LPCWSTR k, std::string* t) { return ReadScalar<BYTE>(&IKwDataRead::GetByte, r, k, t, 77); }},
      {"GetWord", [](IKwDataRead* r, LPCWSTR k, std::string* t) { return ReadScalar<WORD>(&IKwDataRead::GetWord, r, k, t, 77); }},
      {"GetDWord", [](IKwDataRead* r, LPCWSTR k, std::string* t) { return ReadScalar<DWORD>(&IKwDataRead::GetDWord, r, k, t, 77); }},
      {"GetInt", [](IKwDataRead* r, LPCWSTR k, std::string* t) { return ReadScalar<int>(&IKwDataRead::GetInt, r, k, t, 77); }},
      {"GetInt64", [](IKwDataRead* r, LPCWSTR k, std::string* t) { return ReadScalar<INT64>(&IKwDataRead::GetInt64, r, k, t, 77); }},
      {"GetGuid", [](IKwDataRead* r, LPCWSTR k, std::string* t) {
         return ReadScalar<GUID>(&IKwDataRead::GetGuid, r, k, t, "{77777777-7777-7777-7777-777777777777}"_guid);
       }},
      {"GetStr",
       [](IKwDataRead* r, LPCWSTR k, std::string* t) {
         // The sentinel is an address that is only compared, never dereferenced. It is not null so
         // that a getter which clears its out on failure is caught too; starting from nullptr
         // would hide that.
         BSTR sentinel = reinterpret_cast<BSTR>(uintptr_t(0x77));
         BSTR v = sentinel;
         const HRESULT hr = r->GetStr(k, &v);
         if (SUCCEEDED(hr)) {
           *t = kw::DumpKwValue(kw::KwValue(TakeBstr(v)));
         } else {
           EXPECT_EQ(v, sentinel);
         }
         return hr;
       }},
      {"GetBuf",
       [](IKwDataRead* r, LPCWSTR k, std::string* t) {
         IKwBuffer* sentinel = reinterpret_cast<IKwBuffer*>(uintptr_t(0x77));
         IKwBuffer* v = sentinel;
         const HRESULT hr = r->GetBuf(k, &v);
         // On success the caller owns one reference. Adopt takes it over without adding another,
         // and the temporary releases it at the end of the statement, after BufferText has copied
         // the bytes.
         if (SUCCEEDED(hr)) {
           *t = "<" + BufferText(kw::Adopt(v).get()) + ">";
         } else {
           EXPECT_EQ(v, sentinel);
         }
         return hr;
       }},
      {"GetData",
       [](IKwDataRead* r, LPCWSTR k, std::string* t) {
         IKwData* sentinel = reinterpret_cast<IKwData*>(uintptr_t(0x77));
         IKwData* v = sentinel;
         const HRESULT hr = r->GetData(k, &v);
         if (SUCCEEDED(hr)) {
           *t = kw::DumpKwData(kw::Adopt(v).get());
         } else {
           EXPECT_EQ(v, sentinel);
         }
         return hr;
       }},
      {"GetArray",
       [](IKwDataRead* r, LPCWSTR k, std::string* t) {
         IKwArray* sentinel = reinterpret_cast<IKwArray*>(uintptr_t(0x77));
         IKwArray* v = sentinel;
         const HRESULT hr = r->GetArray(k, &v);
         if (SUCCEEDED(hr)) {
           *t = kw::DumpKwArray(kw::Adopt(v).get());
         } else {
           EXPECT_EQ(v, sentinel);
         }
         return hr;
       }},
      {"GetInterface",
       [](IKwDataRead* r, LPCWSTR k, std::string* t) {
         void* sentinel = reinterpret_cast<void*>(uintptr_t(0x77));
         void* v = sentinel;
         // Success needs both a field of the interface kind and an object that answers ITestThing.
         // The cast from void* below is valid because it names the same interface as the iid
         // passed here.
         const HRESULT hr = r->GetInterface(k, ITestThing::iid, &v);
         if (SUCCEEDED(hr)) {
           *t = "Thing " + std::to_string(kw::Adopt(static_cast<ITestThing*>(v))->Id());
         } else {
           EXPECT_EQ(v, sentinel);
         }
         return hr;
       }},
  };
  return getters;
}

// Runs each row against the full getter table: the one matching getter must succeed and the rest
// must give E_FAIL. This pins down that the record never converts between kinds; a BYTE of 0xAB,
// for example, cannot be read with GetDWord even though it would fit.
TEST_F(KwDataTest, EachKindReadsBackOnlyThroughItsOwnGetter) {
  const GUID guid = "{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}"_guid;
  struct Row {
    const char* kind;
    // Stores one value. Several rows pass a temporary object that is released as soon as the
    // setter returns, so the later read works only if the record took its own reference or its own
    // copy of the bytes.
    std::function<HRESULT(IKwData*, LPCWSTR)> set;
    const char* getter;  // the one getter that answers
    std::string value;   // what it reads
    // The kind GetValueType must report. Null text and empty bytes still have their ordinary
    // kinds, and they read back as empty values, not as failures.
    DWORD type;
  };
  // The values are chosen to expose narrowing and sign errors. 0xAB is 171 and 0xBEEF is 48879;
  // 0xDEADBEEF is above the int range and would show as negative if treated as signed; minus 2 to
  // the 40th is -1099511627776 and does not fit in 32 bits. The NUL row passes length 3, so text
  // cut at the terminator would read back as "a". In the bytes row the outer angle brackets come
  // from the GetBuf entry, not from the data.
  const std::vector<Row> rows = {
      {"BOOL", [](IKwData* r, LPCWSTR k) { return r->SetBool(k, TRUE); }, "GetBool", "BOOL 1", KW_DATA_TYPE_BOOL},
      {"BYTE", [](IKwData* r, LPCWSTR k) { return r->SetByte(k, 0xAB); }, "GetByte", "BYTE(171)", KW_DATA_TYPE_BYTE},
      {"WORD", [](IKwData* r, LPCWSTR k) { return r->SetWord(k, 0xBEEF); }, "GetWord", "WORD(48879)", KW_DATA_TYPE_WORD},
      {"DWORD", [](IKwData* r, LPCWSTR k) { return r->SetDWord(k, 0xDEADBEEF); }, "GetDWord", "3735928559", KW_DATA_TYPE_DWORD},
      {"int", [](IKwData* r, LPCWSTR k) { return r->SetInt(k, -7); }, "GetInt", "-7", KW_DATA_TYPE_INT},
      {"INT64", [](IKwData* r, LPCWSTR k) { return r->SetInt64(k, -(INT64(1) << 40)); }, "GetInt64", "-1099511627776",
       KW_DATA_TYPE_INT64},
      {"GUID", [&](IKwData* r, LPCWSTR k) { return r->SetGuid(k, guid); }, "GetGuid",
       "{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}", KW_DATA_TYPE_GUID},
      {"text", [](IKwData* r, LPCWSTR k) { return r->SetStr(k, u"h\u00e9llo"); }, "GetStr", "\"h\xc3\xa9llo\"", KW_DATA_TYPE_STR},
      {"null text", [](IKwData* r, LPCWSTR k) { return r->SetStr(k, nullptr); }, "GetStr", "\"\"", KW_DATA_TYPE_STR},
      {"text with NUL", [](IKwData* r, LPCWSTR k) { return r->SetStrLen(k, u"a\0b", 3); }, "GetStr", "\"a\\x00b\"",
       KW_DATA_TYPE_STR},
      {"bytes", [](IKwData* r, LPCWSTR k) { return r->SetBuf(k, reinterpret_cast<const BYTE*>("<m/>"), 4); }, "GetBuf",
       "<<m/>>", KW_DATA_TYPE_BUF},
      {"empty bytes", [](IKwData* r, LPCWSTR k) { return r->SetBuf(k, nullptr, 0); }, "GetBuf", "<>", KW_DATA_TYPE_BUF},
      {"buffer", [](IKwData* r, LPCWSTR k) { return r->SetBuffer(k, NewBuffer("xyz").get()); }, "GetBuf", "<xyz>",
       KW_DATA_TYPE_BUF},
      {"record", [](IKwData* r, LPCWSTR k) { return r->SetData(k, kw::MakeRecord({{u"dwA", DWORD(1)}}).get()); },
       "GetData", "{dwA:1}", KW_DATA_TYPE_DATA},
      {"list", [](IKwData* r, LPCWSTR k) { return r->SetArray(k, kw::MakeList({DWORD(1), u"a"}).get()); }, "GetArray",
       "[1, \"a\"]", KW_DATA_TYPE_ARRAY},
      {"interface", [](IKwData* r, LPCWSTR k) { return r->SetInterface(k, kw::MakeObject<Thing>().get()); },
       "GetInterface", "Thing 42", KW_DATA_TYPE_INTERFACE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    // A new record for each row keeps one row's field from answering for the next, as they all use
    // the same key.
    auto rec = NewRecord();
    ASSERT_EQ(row.set(rec.get(), u"key"), S_OK);
    for (const Getter& g : Getters()) {
      SCOPED_TRACE(g.name);
      std::string got;
      const HRESULT hr = g.read(rec.get(), u"key", &got);
      // The name is turned into a std::string so that the text is compared; two const char
      // pointers would compare addresses.
      if (std::string(g.name) == row.getter) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(got, row.value);
      } else {
        EXPECT_EQ(hr, E_FAIL);
      }
      // A missing key, and a key that differs only in case, fail every getter.
      EXPECT_EQ(g.read(rec.get(), u"missing", &got), E_FAIL);
      EXPECT_EQ(g.read(rec.get(), u"KEY", &got), E_FAIL);
    }
    ComPtr<IKwDataReadEx> typed;
    ASSERT_EQ(rec->QueryInterface(typed.put()), S_OK);
    DWORD type = 0;
    EXPECT_EQ(typed->GetValueType(u"key", &type), S_OK);
    EXPECT_EQ(type, row.type);
    // Reset to a value the successful call did not leave, so the next check can show that a failed
    // GetValueType does not write its out.
    type = 99;
    EXPECT_EQ(typed->GetValueType(u"missing", &type), E_FAIL);
    EXPECT_EQ(type, 99u);
  }
}

// Fixes the order of argument checks as well as the codes. The record's only field is a DWORD, yet
// GetStr, GetBuf or GetArray on it with a null out must give E_POINTER, so the out is checked
// before the kind. The last row makes the same kind of mismatch with a valid out and gets E_FAIL.
TEST_F(KwDataTest, NullKeyIsInvalidAndNullOutIsAPointerError) {
  auto rec = kw::MakeRecord({{u"k", DWORD(1)}});
  // These only give the calls a non-null address to receive a result. No check reads them, which
  // is why they have no starting value.
  BOOL b;
  DWORD dw;
  BSTR s;
  IKwData* d;
  IKwArray* a;
  IKwBuffer* buf;
  void* p;
  GUID g;
  ComPtr<IKwDataReadEx> typed;
  ASSERT_EQ(rec->QueryInterface(typed.put()), S_OK);
  struct Row {
    const char* call;
    // Deferred in a lambda so that each call runs in the loop below, in table order, and not while
    // the table is being built. The captures are references to the locals above.
    std::function<HRESULT()> run;
    HRESULT expected;
  };
  // With one field present, GetKeyAt(1) is the first index past the end. A null pointer is refused
  // by SetBuf and SetStrLen here because the length is 3; SetBuf with null and length 0 is valid
  // and stores empty bytes. SetData takes a null record under a real key, so in its row the key is
  // what is refused.
  const std::vector<Row> rows = {
      {"GetBool null key", [&] { return rec->GetBool(nullptr, &b); }, E_INVALIDARG},
      {"GetDWord null key", [&] { return rec->GetDWord(nullptr, &dw); }, E_INVALIDARG},
      {"GetStr null key", [&] { return rec->GetStr(nullptr, &s); }, E_INVALIDARG},
      {"GetData null key", [&] { return rec->GetData(nullptr, &d); }, E_INVALIDARG},
      {"GetGuid null key", [&] { return rec->GetGuid(nullptr, &g); }, E_INVALIDARG},
      {"GetInterface null key", [&] { return rec->GetInterface(nullptr, IUnknown::iid, &p); }, E_INVALIDARG},
      {"HasKey null key", [&] { return rec->HasKey(nullptr, &b); }, E_INVALIDARG},
      {"GetValueType null key", [&] { return typed->GetValueType(nullptr, &dw); }, E_INVALIDARG},
      {"SetDWord null key", [&] { return rec->SetDWord(nullptr, 1); }, E_INVALIDARG},
      {"SetStr null key", [&] { return rec->SetStr(nullptr, u"x"); }, E_INVALIDARG},
      {"SetData null key", [&] { return rec->SetData(nullptr, nullptr); }, E_INVALIDARG},
      {"SetGuid null key", [&] { return rec->SetGuid(nullptr, GUID_NULL); }, E_INVALIDARG},
      {"RemoveKey null key", [&] { return rec->RemoveKey(nullptr); }, E_INVALIDARG},
      {"GetOrCreateArray null key", [&] { return rec->GetOrCreateArray(nullptr, &a); }, E_INVALIDARG},
      {"GetBool null out", [&] { return rec->GetBool(u"k", nullptr); }, E_POINTER},
      {"GetDWord null out", [&] { return rec->GetDWord(u"k", nullptr); }, E_POINTER},
      {"GetStr null out", [&] { return rec->GetStr(u"k", nullptr); }, E_POINTER},
      {"GetBuf null out", [&] { return rec->GetBuf(u"k", nullptr); }, E_POINTER},
      {"GetData null out", [&] { return rec->GetData(u"k", nullptr); }, E_POINTER},
      {"GetArray null out", [&] { return rec->GetArray(u"k", nullptr); }, E_POINTER},
      {"GetGuid null out", [&] { return rec->GetGuid(u"k", nullptr); }, E_POINTER},
      {"GetInterface null out", [&] { return rec->GetInterface(u"k", IUnknown::iid, nullptr); }, E_POINTER},
      {"GetCount null out", [&] { return rec->GetCount(nullptr); }, E_POINTER},
      {"GetKeyAt null out", [&] { return rec->GetKeyAt(0, nullptr); }, E_POINTER},
      {"GetOrCreateArray null out", [&] { return rec->GetOrCreateArray(u"k", nullptr); }, E_POINTER},
      {"GetKeyAt bad index", [&] { return rec->GetKeyAt(1, &s); }, E_INVALIDARG},
      {"SetBuf null bytes with a length", [&] { return rec->SetBuf(u"k", nullptr, 3); }, E_INVALIDARG},
      {"SetStrLen null text with a length", [&] { return rec->SetStrLen(u"k", nullptr, 3); }, E_INVALIDARG},
      {"SetBuffer null buffer", [&] { return rec->SetBuffer(u"k", nullptr); }, E_INVALIDARG},
      {"CopyTo null target", [&] { return rec->CopyTo(nullptr); }, E_INVALIDARG},
      {"GetBuf wrong kind", [&] { return rec->GetBuf(u"k", &buf); }, E_FAIL},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the call text names the row that
  // failed.
  for (const Row& row : rows) EXPECT_EQ(row.run(), row.expected) << row.call;
  // Failed calls changed nothing.
  EXPECT_EQ(kw::DumpKwData(rec.get()), "{k:1}");
}

TEST_F(KwDataTest, FieldsKeepInsertionOrderAndSettersReplaceInPlace) {
  auto rec = NewRecord();
  ASSERT_EQ(rec->SetDWord(u"dwA", 1), S_OK);
  ASSERT_EQ(rec->SetStr(u"strB", u"b"), S_OK);
  ASSERT_EQ(rec->SetInt(u"nC", 3), S_OK);
  ASSERT_EQ(rec->SetDWord(u"dwa", 9), S_OK);       // keys are case-sensitive
  ASSERT_EQ(rec->SetInt(u"strB", -2), S_OK);       // another kind replaces too, in place
  ASSERT_EQ(rec->SetDWord(u"dwA", 10), S_OK);
  ASSERT_EQ(rec->SetDWord(u"12345", 5), S_OK);     // keys need no type prefix
  // Seven sets leave five fields, because the second writes to strB and dwA reuse their existing
  // places. dwA stays first although it was written again near the end, and strB now holds an int
  // where it held text.
  EXPECT_EQ(kw::DumpKwData(rec.get()), "{dwA:10, strB:-2, nC:3, dwa:9, 12345:5}");
  long count = 0;
  ASSERT_EQ(rec->GetCount(&count), S_OK);
  ASSERT_EQ(count, 5);
  std::vector<std::u16string> keys;
  // Valid positions run from 0 to count - 1 and follow the order of the dump. Each key comes back
  // as a BSTR the caller must free, which TakeBstr does.
  for (long i = 0; i < count; ++i) {
    BSTR k = nullptr;
    ASSERT_EQ(rec->GetKeyAt(i, &k), S_OK);
    keys.push_back(TakeBstr(k));
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"dwA", u"strB", u"nC", u"dwa", u"12345"}));

  EXPECT_EQ(rec->RemoveKey(u"strB"), S_OK);
  // S_FALSE is a success code, so SUCCEEDED cannot tell "removed" from "was not there"; a caller
  // that cares has to compare with S_OK.
  EXPECT_EQ(rec->RemoveKey(u"strB"), S_FALSE);
  ASSERT_EQ(rec->SetBool(u"bD", TRUE), S_OK);
  EXPECT_EQ(kw::DumpKwData(rec.get()), "{dwA:10, nC:3, dwa:9, 12345:5, bD:1}");
  // Removing strB moved this key from position 4 to position 3. A lookup that still used the old
  // position would find bD there or nothing at all.
  DWORD v = 0;
  EXPECT_EQ(rec->GetDWord(u"12345", &v), S_OK);  // the index follows the removal
  EXPECT_EQ(v, 5u);
  BOOL has = FALSE;
  EXPECT_EQ(rec->HasKey(u"nC", &has), S_OK);
  EXPECT_TRUE(has);
  // HasKey reports a missing key through its out and still returns S_OK, unlike the typed getters,
  // which return E_FAIL.
  EXPECT_EQ(rec->HasKey(u"strB", &has), S_OK);
  EXPECT_FALSE(has);

  EXPECT_EQ(rec->Clear(), S_OK);
  EXPECT_EQ(kw::DumpKwData(rec.get()), "{}");
}

// Runs one script on records from 5 to 60 fields, with 15, 16 and 17 next to each other, so that
// order, lookup and removal must not depend on the size. It is a plain TEST, so the fixture's leak
// check does not apply to it.
TEST(KwData, SmallAndLargeRecordsKeepOrderLookupsAndRemovals) {
  for (const int size : {5, 15, 16, 17, 60}) {
    SCOPED_TRACE(size);
    ComPtr<IKwData> rec;
    ASSERT_TRUE(Util::Data::CreateKwData(rec.put()));
    // Builds a distinct key for each index from i % 26 and i / 26: 0 gives keyAa, 27 gives keyBb
    // and 59 gives keyHc. The largest size is 60, so keyZz, which would be index 675, is never set
    // and can serve as the missing key below.
    auto key = [](int i) { return u"key" + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(1, char16_t(u'a' + i / 26)); };
    for (int i = 0; i < size; ++i) ASSERT_EQ(rec->SetDWord(key(i).c_str(), DWORD(i)), S_OK);
    ASSERT_EQ(rec->SetDWord(key(2).c_str(), 200), S_OK);  // replaced in place
    ASSERT_EQ(rec->RemoveKey(key(0).c_str()), S_OK);
    ASSERT_EQ(rec->RemoveKey(key(0).c_str()), S_FALSE);
    ASSERT_EQ(rec->SetDWord(key(0).c_str(), 1000), S_OK);  // back at the end
    long count = 0;
    ASSERT_EQ(rec->GetCount(&count), S_OK);
    // One removal and one new insertion cancel out, and replacing key 2 adds nothing, so the count
    // is back at the original size.
    ASSERT_EQ(count, size);
    for (int i = 0; i < size; ++i) {
      DWORD v = 0;
      ASSERT_EQ(rec->GetDWord(key(i).c_str(), &v), S_OK) << i;
      EXPECT_EQ(v, i == 0 ? 1000u : i == 2 ? 200u : DWORD(i));
    }
    // Once key 0 has been removed and added again, key 1 is first and key 0 is last, at size - 1.
    BSTR first = nullptr, last = nullptr;
    ASSERT_EQ(rec->GetKeyAt(0, &first), S_OK);
    ASSERT_EQ(rec->GetKeyAt(size - 1, &last), S_OK);
    EXPECT_EQ(TakeBstr(first), key(1));
    EXPECT_EQ(TakeBstr(last), key(0));
    // Starts as TRUE so that the FALSE expected below can only come from the call.
    BOOL has = TRUE;
    EXPECT_EQ(rec->HasKey(u"keyZz", &has), S_OK);
    EXPECT_FALSE(has);
  }
}

// Checks that the record keeps the very objects it was given, not snapshots of them. The identity
// checks show it for each getter, and the later edits through inner and list show that the record
// sees changes made from outside.
TEST_F(KwDataTest, RecordsListsAndInterfacesAreHeldByReference) {
  auto inner = kw::MakeRecord({{u"dwA", DWORD(1)}});
  auto list = kw::MakeList({DWORD(1)});
  auto thing = kw::MakeObject<Thing>();
  // kw::Object marks the pointer as a value of the interface kind; the record and the list beside
  // it are stored under their own kinds.
  auto rec = kw::MakeRecord({{u"dataInner", inner}, {u"arList", list}, {u"pThing", kw::Object{thing.get()}}});

  ComPtr<IKwData> gotInner;
  ASSERT_EQ(rec->GetData(u"dataInner", gotInner.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(gotInner.get(), inner.get()));
  ComPtr<IKwArray> gotList, gotListRead;
  ASSERT_EQ(rec->GetArray(u"arList", gotList.put()), S_OK);
  ASSERT_EQ(rec->GetArrayRead(u"arList", gotListRead.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(gotList.get(), list.get()));
  EXPECT_TRUE(kw::SameObject(gotListRead.get(), list.get()));
  ComPtr<IUnknown> gotThing;
  ASSERT_EQ(rec->GetInterface(u"pThing", IUnknown::iid, gotThing.put_void()), S_OK);
  EXPECT_TRUE(kw::SameObject(gotThing.get(), thing.get()));

  // A change through the held object shows in the record.
  ASSERT_EQ(inner->SetDWord(u"dwB", 2), S_OK);
  ASSERT_EQ(list->AppendDWord(2), S_OK);
  EXPECT_EQ(kw::DumpKwData(rec.get()), "{dataInner:{dwA:1, dwB:2}, arList:[1, 2], pThing:<object>}");

  // An interface is asked for the interface requested; one it lacks leaves the out as it was.
  void* p = reinterpret_cast<void*>(uintptr_t(0x77));
  // The code tells the two failures apart: the field is an interface, so the kind matches and
  // E_FAIL does not apply, but the object behind it does not offer IKwData.
  EXPECT_EQ(rec->GetInterface(u"pThing", IKwData::iid, &p), E_NOINTERFACE);
  EXPECT_EQ(p, reinterpret_cast<void*>(uintptr_t(0x77)));
  // A record stored as an interface is an interface: its record getter fails, the query works.
  ASSERT_EQ(rec->SetInterface(u"pRecord", inner.get()), S_OK);
  IKwData* d = reinterpret_cast<IKwData*>(uintptr_t(0x77));
  // The setter used decides the kind, not what the object can do. inner is a real record, yet only
  // GetInterface reaches it here.
  EXPECT_EQ(rec->GetData(u"pRecord", &d), E_FAIL);
  EXPECT_EQ(d, reinterpret_cast<IKwData*>(uintptr_t(0x77)));
  ComPtr<IKwDataRead> asRead;
  EXPECT_EQ(rec->GetInterface(u"pRecord", IKwDataRead::iid, asRead.put_void()), S_OK);
  EXPECT_TRUE(kw::SameObject(asRead.get(), inner.get()));
}

// Setting a null record, list or object succeeds and creates a field of that kind. The getters
// then fail with the same E_FAIL as for a missing key, so HasKey is the way to tell the two cases
// apart.
TEST_F(KwDataTest, AStoredNullReadsAsAbsentButKeepsItsPlace) {
  auto rec = NewRecord();
  ASSERT_EQ(rec->SetDWord(u"dwLastModifyTS", 1), S_OK);
  ASSERT_EQ(rec->SetData(u"LatestTextFeed", nullptr), S_OK);
  ASSERT_EQ(rec->SetArray(u"arFeedsList", nullptr), S_OK);
  ASSERT_EQ(rec->SetInterface(u"pObj", nullptr), S_OK);
  EXPECT_EQ(kw::DumpKwData(rec.get()),
            "{dwLastModifyTS:1, LatestTextFeed:<null record>, arFeedsList:<null list>, pObj:<null object>}");
  std::string got;
  for (const Getter& g : Getters()) {
    const std::string name = g.name;
    // Only the three getters for object kinds matter here. Each is tried on all three keys, so the
    // getter that matches the field's kind has to fail as well as the two that do not.
    if (name != "GetData" && name != "GetArray" && name != "GetInterface") continue;
    for (LPCWSTR key : {u"LatestTextFeed", u"arFeedsList", u"pObj"}) EXPECT_EQ(g.read(rec.get(), key, &got), E_FAIL);
  }
  BOOL has = FALSE;
  EXPECT_EQ(rec->HasKey(u"LatestTextFeed", &has), S_OK);
  EXPECT_TRUE(has);
}

// Covers the four states of the key. An absent key gets a new empty list, an existing list is
// returned as it is, a stored null is replaced by an empty list in the same place, and a field of
// another kind gives E_FAIL and stays unchanged.
TEST_F(KwDataTest, GetOrCreateArraySuppliesTheStoredList) {
  auto rec = NewRecord();
  ComPtr<IKwArray> first, second, stored;
  ASSERT_EQ(rec->GetOrCreateArray(u"info", first.put()), S_OK);
  ComPtr<IKwData> item = kw::MakeRecord({{u"type", u"buf32ByteValueAddedSignature"}});
  // The item is added through the returned pointer and nothing is stored again, so its appearance
  // in the dump shows that the record already holds this list.
  ASSERT_EQ(first->AppendData(item.get()), S_OK);
  ASSERT_EQ(rec->GetOrCreateArray(u"info", second.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(first.get(), second.get()));
  EXPECT_EQ(kw::DumpKwData(rec.get()), "{info:[{type:\"buf32ByteValueAddedSignature\"}]}");

  ASSERT_EQ(rec->SetArray(u"arNull", nullptr), S_OK);
  ASSERT_EQ(rec->GetOrCreateArray(u"arNull", stored.put()), S_OK);
  EXPECT_NE(stored, nullptr);
  ASSERT_EQ(rec->SetDWord(u"dwX", 1), S_OK);
  IKwArray* untouched = reinterpret_cast<IKwArray*>(uintptr_t(0x77));
  EXPECT_EQ(rec->GetOrCreateArray(u"dwX", &untouched), E_FAIL);
  EXPECT_EQ(untouched, reinterpret_cast<IKwArray*>(uintptr_t(0x77)));
  EXPECT_EQ(kw::DumpKwData(rec.get()), "{info:[{type:\"buf32ByteValueAddedSignature\"}], arNull:[], dwX:1}");
}

TEST_F(KwDataTest, CopyToOverwritesSameNamedFieldsSharesObjectsAndCopiesBytes) {
  auto inner = kw::MakeRecord({{u"dwA", DWORD(1)}});
  auto list = kw::MakeList({u"x"});
  auto source = kw::MakeRecord({{u"dwSame", DWORD(2)}, {u"dataInner", inner}, {u"arList", list},
                                {u"bufBytes", kw::Bytes("ab")}, {u"strNew", u"n"}});
  auto target = kw::MakeRecord({{u"strKeep", u"k"}, {u"dwSame", u"old text"}});
  // Fields are set on the target one by one under the setters' rules: dwSame keeps its second
  // place but turns from text into a DWORD, new keys follow in source order, and strKeep stays
  // because the source does not have it.
  ASSERT_EQ(source->CopyTo(target.get()), S_OK);
  EXPECT_EQ(kw::DumpKwData(target.get()),
            "{strKeep:\"k\", dwSame:2, dataInner:{dwA:1}, arList:[\"x\"], bufBytes:<6162>, strNew:\"n\"}");

  ComPtr<IKwData> copiedInner;
  ASSERT_EQ(target->GetData(u"dataInner", copiedInner.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(copiedInner.get(), inner.get()));
  ComPtr<IKwArray> copiedList;
  ASSERT_EQ(target->GetArray(u"arList", copiedList.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(copiedList.get(), list.get()));

  // Bytes are copies: changing the source's field, or a buffer handed out, leaves the target alone.
  ASSERT_EQ(source->SetBuf(u"bufBytes", reinterpret_cast<const BYTE*>("zz"), 2), S_OK);
  // The handed-out buffer is overwritten with "qq" and the field is then read again. Getting "ab"
  // back shows that GetBuf returns a separate buffer, so editing it is no way to change the field;
  // SetBuf or SetBuffer is needed for that.
  ComPtr<IKwBuffer> handedOut;
  ASSERT_EQ(target->GetBuf(u"bufBytes", handedOut.put()), S_OK);
  ASSERT_EQ(handedOut->SetData(reinterpret_cast<const BYTE*>("qq"), 2), S_OK);
  EXPECT_EQ(Util::Data::GetKwDataBuf(target.get(), u"bufBytes", handedOut.put()), TRUE);
  EXPECT_EQ(BufferText(handedOut.get()), "ab");

  // Copying into itself changes nothing.
  const std::string before = kw::DumpKwData(source.get());
  EXPECT_EQ(source->CopyTo(source.get()), S_OK);
  EXPECT_EQ(kw::DumpKwData(source.get()), before);
}

// Checks each list getter at each kind of item and at indexes outside the range, with sentinels
// for the failing reads. A list is stricter than a record about null: null records and interfaces
// are refused, while null text is accepted and stored as empty text.
TEST_F(KwDataTest, ListItemsReadOnlyAsTheirKindAndBadIndexesFail) {
  auto rec = kw::MakeRecord({{u"dwA", DWORD(1)}});
  auto thing = kw::MakeObject<Thing>();
  auto list = NewList();
  ASSERT_EQ(list->AppendDWord(7), S_OK);
  ASSERT_EQ(list->AppendStr(u"text"), S_OK);
  ASSERT_EQ(list->AppendData(rec.get()), S_OK);
  ASSERT_EQ(list->AppendInterface(thing.get()), S_OK);
  ASSERT_EQ(list->AppendStr(nullptr), S_OK);
  EXPECT_EQ(list->AppendData(nullptr), E_INVALIDARG);
  EXPECT_EQ(list->AppendInterface(nullptr), E_INVALIDARG);
  EXPECT_EQ(kw::DumpKwArray(list.get()), "[7, \"text\", {dwA:1}, <object>, \"\"]");

  // For each index: which of DWord, Str, Data and Interface(ITestThing) answer.
  struct Row {
    long index;
    // Expected result of each getter at this index. An index outside the range gives E_INVALIDARG
    // whichever getter is used, and a wrong kind at a valid index gives E_FAIL.
    HRESULT dword, str, data, itf;
  };
  // Index 2 gives E_NOINTERFACE where the other mismatches give E_FAIL, because GetInterface does
  // accept a record item and queries it, and the record does not offer ITestThing. The list has
  // five items, so 5 is the first index past the end.
  const Row rows[] = {
      {0, S_OK, E_FAIL, E_FAIL, E_FAIL},
      {1, E_FAIL, S_OK, E_FAIL, E_FAIL},
      {2, E_FAIL, E_FAIL, S_OK, E_NOINTERFACE},
      {3, E_FAIL, E_FAIL, E_FAIL, S_OK},
      {-1, E_INVALIDARG, E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
      {5, E_INVALIDARG, E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    DWORD dw = 77;
    EXPECT_EQ(list->GetDWord(row.index, &dw), row.dword);
    // 7 is the value at index 0, the one row where this read succeeds; in the other rows 77 must
    // still be there.
    EXPECT_EQ(dw, SUCCEEDED(row.dword) ? 7u : 77u);
    BSTR s = reinterpret_cast<BSTR>(uintptr_t(0x77));
    const HRESULT hs = list->GetStr(row.index, &s);
    EXPECT_EQ(hs, row.str);
    if (SUCCEEDED(hs)) {
      EXPECT_EQ(TakeBstr(s), u"text");
    } else {
      EXPECT_EQ(s, reinterpret_cast<BSTR>(uintptr_t(0x77)));
    }
    IKwData* d = reinterpret_cast<IKwData*>(uintptr_t(0x77));
    const HRESULT hd = list->GetData(row.index, &d);
    EXPECT_EQ(hd, row.data);
    if (SUCCEEDED(hd)) {
      // Adopt takes the reference that GetData returned, so the temporary releases it once the
      // identity check is done.
      EXPECT_TRUE(kw::SameObject(kw::Adopt(d).get(), rec.get()));
    } else {
      EXPECT_EQ(d, reinterpret_cast<IKwData*>(uintptr_t(0x77)));
    }
    void* p = reinterpret_cast<void*>(uintptr_t(0x77));
    const HRESULT hi = list->GetInterface(row.index, ITestThing::iid, &p);
    EXPECT_EQ(hi, row.itf);
    if (SUCCEEDED(hi)) {
      EXPECT_EQ(kw::Adopt(static_cast<ITestThing*>(p))->Id(), 42);
    } else {
      EXPECT_EQ(p, reinterpret_cast<void*>(uintptr_t(0x77)));
    }
  }
  // A record item answers the record interfaces through GetInterface.
  ComPtr<IKwDataRead> asRead;
  EXPECT_EQ(list->GetInterface(2, IKwDataRead::iid, asRead.put_void()), S_OK);
  EXPECT_TRUE(kw::SameObject(asRead.get(), rec.get()));

  EXPECT_EQ(list->RemoveAt(5), E_INVALIDARG);
  EXPECT_EQ(list->RemoveAt(1), S_OK);
  EXPECT_EQ(kw::DumpKwArray(list.get()), "[7, {dwA:1}, <object>, \"\"]");
  EXPECT_EQ(list->Clear(), S_OK);
  // Starts at -1 so that the zero has to come from GetCount.
  long count = -1;
  EXPECT_EQ(list->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0);
}

// Follows the list as it grows: [1, 3] becomes [1, 2, 3], then [0, 1, 2, 3], and index 4 equals
// the count, so the last record goes to the end.
TEST_F(KwDataTest, InsertDataPlacesARecordBeforeTheIndex) {
  auto list = kw::MakeList({kw::MakeRecord({{u"n", 1}}), kw::MakeRecord({{u"n", 3}})});
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->InsertData(1, kw::MakeRecord({{u"n", 2}}).get()), S_OK);
  EXPECT_EQ(list->InsertData(0, kw::MakeRecord({{u"n", 0}}).get()), S_OK);
  EXPECT_EQ(list->InsertData(4, kw::MakeRecord({{u"n", 4}}).get()), S_OK);  // at the count: appends
  // The list now has five items, so 5 would still append and 6 is the first index refused. The
  // records passed here are valid, which leaves the index as the only reason to fail.
  EXPECT_EQ(list->InsertData(6, kw::MakeRecord({}).get()), E_INVALIDARG);
  EXPECT_EQ(list->InsertData(-1, kw::MakeRecord({}).get()), E_INVALIDARG);
  EXPECT_EQ(list->InsertData(0, nullptr), E_INVALIDARG);
  // The plain int literals are stored as the int kind, which the dump writes as INT(0) for this
  // key, so the text also confirms the kind.
  EXPECT_EQ(kw::DumpKwArray(list.get()), "[{n:INT(0)}, {n:INT(1)}, {n:INT(2)}, {n:INT(3)}, {n:INT(4)}]");
}

// Unlike a record, a list has no keys to match, so CopyTo leaves the target's items alone and adds
// the source's items after them. Records are shared, not cloned: an edit through either list shows
// in both.
TEST_F(KwDataTest, ListCopyToAppendsEveryItemSharingRecords) {
  auto rec = kw::MakeRecord({{u"dwA", DWORD(1)}});
  auto source = kw::MakeList({DWORD(1), u"a", rec});
  auto target = kw::MakeList({u"kept"});
  ASSERT_EQ(source->CopyTo(target.get()), S_OK);
  EXPECT_EQ(kw::DumpKwArray(target.get()), "[\"kept\", 1, \"a\", {dwA:1}]");
  ComPtr<IKwData> shared;
  ASSERT_EQ(target->GetData(3, shared.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(shared.get(), rec.get()));
  // Into itself: the items it held when called, once more.
  ASSERT_EQ(source->CopyTo(source.get()), S_OK);
  // Three items become six. The number to copy has to be fixed before the first append, as a loop
  // that checked the growing count would never end.
  EXPECT_EQ(kw::DumpKwArray(source.get()), "[1, \"a\", {dwA:1}, 1, \"a\", {dwA:1}]");
  EXPECT_EQ(source->CopyTo(nullptr), E_INVALIDARG);
}

// The record handed out is the stored one, so edits show in the list with no call to put it back,
// and a later GetData returns the same object.
TEST_F(KwDataTest, GetDataForChangeHandsOutTheStoredRecord) {
  auto list = kw::MakeList({kw::MakeRecord({{u"dwA", DWORD(1)}})});
  ComPtr<IKwData> forChange, read;
  ASSERT_EQ(list->GetDataForChange(0, forChange.put()), S_OK);
  ASSERT_EQ(forChange->SetDWord(u"dwA", 2), S_OK);
  ASSERT_EQ(forChange->SetStr(u"strB", u"b"), S_OK);
  ASSERT_EQ(list->GetData(0, read.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(read.get(), forChange.get()));
  EXPECT_EQ(kw::DumpKwArray(list.get()), "[{dwA:2, strB:\"b\"}]");
  IKwData* untouched = reinterpret_cast<IKwData*>(uintptr_t(0x77));
  EXPECT_EQ(list->GetDataForChange(1, &untouched), E_INVALIDARG);
  EXPECT_EQ(untouched, reinterpret_cast<IKwData*>(uintptr_t(0x77)));
}

TEST_F(KwDataTest, BufferCopiesItsBytesInAndOut) {
  auto buffer = NewBuffer();
  // Starts from a non-null address so that the null expected for an empty buffer must have been
  // written by GetData.
  BYTE* data = reinterpret_cast<BYTE*>(uintptr_t(0x77));
  ASSERT_EQ(buffer->GetData(&data), S_OK);
  EXPECT_EQ(data, nullptr);  // empty: no bytes
  DWORD size = 7;
  ASSERT_EQ(buffer->GetSize(&size), S_OK);
  EXPECT_EQ(size, 0u);

  char bytes[] = "abcd";
  ASSERT_EQ(buffer->SetData(reinterpret_cast<BYTE*>(bytes), 4), S_OK);
  bytes[0] = 'X';  // the buffer holds its own copy
  EXPECT_EQ(BufferText(buffer.get()), "abcd");
  ASSERT_EQ(buffer->Append(reinterpret_cast<const BYTE*>("ef"), 2), S_OK);
  EXPECT_EQ(BufferText(buffer.get()), "abcdef");
  // Its own bytes as the source, for SetData and Append.
  ASSERT_EQ(buffer->GetData(&data), S_OK);
  // The source points into the buffer's own storage, which may move while it grows, so Append has
  // to keep those bytes readable until they are copied. The first three bytes of "abcdef" are
  // added, giving "abcdefabc".
  ASSERT_EQ(buffer->Append(data, 3), S_OK);
  EXPECT_EQ(BufferText(buffer.get()), "abcdefabc");
  // Fetched again because the append may have moved the storage and left the earlier pointer
  // dangling.
  ASSERT_EQ(buffer->GetData(&data), S_OK);
  // Offset 6 is the "abc" just appended. The source overlaps the bytes being replaced, so clearing
  // the buffer before copying would lose them.
  ASSERT_EQ(buffer->SetData(data + 6, 3), S_OK);
  EXPECT_EQ(BufferText(buffer.get()), "abc");
  // A null pointer with a length gives zero bytes (a buffer sized for a digest).
  ASSERT_EQ(buffer->SetData(nullptr, 4), S_OK);
  // The expected text is built from a count, since a literal of NULs passed as a C string would be
  // empty.
  EXPECT_EQ(BufferText(buffer.get()), std::string(4, '\0'));
  // The size stays within a DWORD.
  EXPECT_EQ(buffer->Append(reinterpret_cast<const BYTE*>("x"), 0xFFFFFFFFu), E_INVALIDARG);
  // The refused Append asked for 0xFFFFFFFF bytes on top of 4, which is 0x100000003 and would wrap
  // to 3 in a DWORD. The source held only a few bytes, so the refusal has to come before any are
  // read, and the size is still 4.
  ASSERT_EQ(buffer->GetLength(&size), S_OK);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buffer->GetData(nullptr), E_POINTER);
  EXPECT_EQ(buffer->GetSize(nullptr), E_POINTER);
}

TEST_F(KwDataTest, BufferCopyFromNeverShares) {
  auto source = NewBuffer("source");
  auto copy = NewBuffer("old contents");
  ASSERT_EQ(copy->CopyFrom(source.get()), S_OK);
  EXPECT_EQ(BufferText(copy.get()), "source");
  ASSERT_EQ(source->SetData(reinterpret_cast<const BYTE*>("changed"), 7), S_OK);
  EXPECT_EQ(BufferText(copy.get()), "source");
  BYTE* a = nullptr;
  BYTE* b = nullptr;
  ASSERT_EQ(source->GetData(&a), S_OK);
  ASSERT_EQ(copy->GetData(&b), S_OK);
  // Different addresses show that the two buffers have separate storage, and not one block shared
  // until somebody writes.
  EXPECT_NE(a, b);

  EXPECT_EQ(copy->CopyFrom(copy.get()), S_OK);  // itself: no change
  EXPECT_EQ(BufferText(copy.get()), "source");
  // A null source is refused and the old contents survive. An empty source is different: it is
  // copied, and leaves the buffer empty.
  EXPECT_EQ(copy->CopyFrom(nullptr), E_INVALIDARG);
  EXPECT_EQ(BufferText(copy.get()), "source");
  ASSERT_EQ(copy->CopyFrom(NewBuffer().get()), S_OK);
  EXPECT_EQ(BufferText(copy.get()), "");

  // A record keeps its own bytes of a buffer it was given.
  auto rec = NewRecord();
  ASSERT_EQ(rec->SetBuffer(u"bufX", source.get()), S_OK);
  ASSERT_EQ(source->SetData(reinterpret_cast<const BYTE*>("again"), 5), S_OK);
  ComPtr<IKwBuffer> got;
  ASSERT_TRUE(Util::Data::GetKwDataBuf(rec.get(), u"bufX", got.put()));
  // The record took its bytes when SetBuffer ran, at which point the source held "changed"; the
  // later "again" does not reach it.
  EXPECT_EQ(BufferText(got.get()), "changed");
  EXPECT_FALSE(kw::SameObject(got.get(), source.get()));
}

TEST_F(KwDataTest, GetStrHandsOutANewBstrEachTime) {
  auto rec = kw::MakeRecord({{u"strText", u"x"}});
  // Counted after the record is built, so any BSTR already alive is part of the base and only the
  // two handed out below make a difference.
  const long before = kw::LiveBstrCount();
  BSTR a = nullptr;
  BSTR b = nullptr;
  ASSERT_EQ(rec->GetStr(u"strText", &a), S_OK);
  ASSERT_EQ(rec->GetStr(u"strText", &b), S_OK);
  // Two reads give two separate allocations, so each must be freed once and freeing one leaves the
  // other valid.
  EXPECT_NE(a, b);
  EXPECT_EQ(kw::LiveBstrCount(), before + 2);
  SysFreeString(a);
  SysFreeString(b);
  EXPECT_EQ(kw::LiveBstrCount(), before);
}

TEST_F(KwDataTest, RecordAnswersItsReadInterfacesWithOneIdentity) {
  auto rec = kw::MakeRecord({{u"nBlueBarID", 3}});
  ComPtr<IKwDataRead> read;
  ComPtr<IKwDataReadEx> typed;
  ComPtr<IKwArray> notAList;
  ASSERT_EQ(rec->QueryInterface(read.put()), S_OK);
  ASSERT_EQ(rec->QueryInterface(typed.put()), S_OK);
  EXPECT_EQ(rec->QueryInterface(notAList.put()), E_NOINTERFACE);
  // The pointers have different interface types, so the test compares the identity of the objects
  // behind them and not the pointer values.
  EXPECT_TRUE(kw::SameObject(read.get(), typed.get()));
  DWORD type = 0;
  ASSERT_EQ(typed->GetValueType(u"nBlueBarID", &type), S_OK);
  // Written as a number, so the test fails if the value behind the kind changes, which a
  // comparison with the named constant would not notice.
  EXPECT_EQ(type, 7u);  // the 32-bit signed kind
  int id = 0;
  EXPECT_EQ(typed->GetInt(u"nBlueBarID", &id), S_OK);
  EXPECT_EQ(id, 3);
}

// Contrasts the two forms of GetKwDataStr. The one that returns the text gives an empty string for
// a missing key, another kind or a null record, so it cannot tell these from text that is really
// empty. The one with an out returns false and keeps the caller's value, which lets a default be
// set beforehand.
TEST_F(KwDataTest, StrHelpersReadTextOnly) {
  auto rec = kw::MakeRecord({{u"id", u"12"}, {u"dwNum", DWORD(5)}, {u"bsType", u"strGroupLatestDync"}});
  EXPECT_EQ(Util::Data::GetKwDataStr(rec.get(), u"id"), u"12");
  EXPECT_EQ(Util::Data::GetKwDataStr(rec.get(), u"missing"), u"");
  EXPECT_EQ(Util::Data::GetKwDataStr(rec.get(), u"dwNum"), u"");
  EXPECT_EQ(Util::Data::GetKwDataStr(nullptr, u"id"), u"");
  std::u16string path = u"kept";
  EXPECT_FALSE(Util::Data::GetKwDataStr(rec.get(), u"missing", path));
  EXPECT_EQ(path, u"kept");
  EXPECT_TRUE(Util::Data::GetKwDataStr(rec.get(), u"id", path));
  EXPECT_EQ(path, u"12");

  EXPECT_TRUE(Util::Data::EqualStr(rec.get(), u"bsType", u"strGroupLatestDync"));
  EXPECT_FALSE(Util::Data::EqualStr(rec.get(), u"bsType", u"strgrouplatestdync"));
  // One character shorter than the stored text: a shared prefix is not enough, the whole length
  // must match.
  EXPECT_FALSE(Util::Data::EqualStr(rec.get(), u"bsType", u"strGroupLatestDyn"));
  // A missing field is not equal to empty text, although GetKwDataStr would return empty text for
  // it.
  EXPECT_FALSE(Util::Data::EqualStr(rec.get(), u"missing", u""));
  EXPECT_FALSE(Util::Data::EqualStr(rec.get(), u"dwNum", u"5"));
  EXPECT_FALSE(Util::Data::EqualStr(nullptr, u"bsType", u"strGroupLatestDync"));
  ASSERT_EQ(rec->SetStr(u"strEmpty", u""), S_OK);
  // A null comparand counts as empty text, so it matches a field that exists and is empty.
  EXPECT_TRUE(Util::Data::EqualStr(rec.get(), u"strEmpty", nullptr));

  IKwBuffer* untouched = reinterpret_cast<IKwBuffer*>(uintptr_t(0x77));
  EXPECT_FALSE(Util::Data::GetKwDataBuf(rec.get(), u"id", &untouched));
  EXPECT_EQ(untouched, reinterpret_cast<IKwBuffer*>(uintptr_t(0x77)));
  EXPECT_FALSE(Util::Data::GetKwDataBuf(rec.get(), u"id", nullptr));
}

TEST_F(KwDataTest, CopyKwDataFieldCopiesOneFieldOfAnyKind) {
  // Has one field of each kind plus a null record. The Thing is a temporary that lives until the
  // end of this statement; after that, the record's own reference keeps it alive.
  auto source = kw::MakeRecord({{u"bA", true},
                                {u"cB", BYTE(2)},
                                {u"wC", WORD(3)},
                                {u"groupuin", DWORD(4)},
                                {u"nE", -5},
                                {u"llF", INT64(6)},
                                {u"strG", u"g"},
                                {u"bufH", kw::Bytes{0x01, 0xFF}},
                                {u"dataI", kw::MakeRecord({{u"k", DWORD(1)}})},
                                {u"arJ", kw::MakeList({DWORD(1)})},
                                {u"guidK", "{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}"_guid},
                                {u"pL", kw::Object{kw::MakeObject<Thing>().get()}},
                                {u"dataNull", ComPtr<IKwData>()}});
  auto target = kw::MakeRecord({{u"strFirst", u"f"}});
  long count = 0;
  ASSERT_EQ(source->GetCount(&count), S_OK);
  // Copies field by field, using the keys the source lists. The null record must also report TRUE,
  // even though GetData on that field would fail, so the copy cannot be built on the typed
  // getter's result alone.
  for (long i = 0; i < count; ++i) {
    BSTR key = nullptr;
    ASSERT_EQ(source->GetKeyAt(i, &key), S_OK);
    const std::u16string k = TakeBstr(key);
    EXPECT_TRUE(Util::Data::CopyKwDataField(source.get(), k.c_str(), target.get()));
  }
  // The expected text is the source's dump without its opening brace, placed after the field the
  // target already had. The comparison therefore covers the order, kind and value of each copied
  // field.
  EXPECT_EQ(kw::DumpKwData(target.get()), "{strFirst:\"f\", " + kw::DumpKwData(source.get()).substr(1));

  // The calls below fail on a missing key or a null argument, and the dump taken here shows that
  // none of them leaves a partial change in the target.
  const std::string before = kw::DumpKwData(target.get());
  EXPECT_FALSE(Util::Data::CopyKwDataField(source.get(), u"missing", target.get()));
  EXPECT_FALSE(Util::Data::CopyKwDataField(nullptr, u"groupuin", target.get()));
  EXPECT_FALSE(Util::Data::CopyKwDataField(source.get(), u"groupuin", nullptr));
  EXPECT_FALSE(Util::Data::CopyKwDataField(source.get(), nullptr, target.get()));
  EXPECT_EQ(kw::DumpKwData(target.get()), before);
}

// Each create function must report failure when it has nowhere to put the object, and must not
// write through the null pointer. The fixture also checks that no object created on the way is
// left behind.
TEST_F(KwDataTest, CreateFunctionsRefuseANullOut) {
  EXPECT_FALSE(Util::Data::CreateKwData(nullptr));
  EXPECT_FALSE(Util::Data::CreateKwArray(nullptr));
  EXPECT_FALSE(Util::Data::CreateKwBuffer(nullptr));
}

}  // namespace

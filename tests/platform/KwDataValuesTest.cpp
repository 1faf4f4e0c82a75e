// Records keep every key and value exactly, whatever its characters and size, through replacements,
// removals and growth; values are released once the record no longer holds them.
#include <gtest/gtest.h>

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

// Returns an empty pointer when creation fails. A failure is only reported here, since gtest's
// ASSERT macros need a function that returns void, so the test goes on with whatever came back.
ComPtr<IKwData> NewRecord() {
  ComPtr<IKwData> r;
  EXPECT_TRUE(Util::Data::CreateKwData(r.put()));
  return r;
}

// GetStr hands over a BSTR that the caller must free. The copy goes through BstrView and so takes
// the BSTR's own length, which keeps a text such as a, zero, b at three characters instead of
// ending it at the zero. A failure message shows at most 20 characters of the key, because some
// keys here are 70000 characters long.
std::u16string Str(IKwData* rec, const std::u16string& key) {
  BSTR b = nullptr;
  EXPECT_EQ(rec->GetStr(key.c_str(), &b), S_OK) << std::string(key.begin(), key.begin() + std::min<size_t>(key.size(), 20));
  std::u16string s(kw::BstrView(b));
  SysFreeString(b);
  return s;
}

// A missing buffer and a buffer of no bytes both come back as an empty string. Only the check on
// GetBuf's result tells them apart.
std::string Bytes(IKwData* rec, LPCWSTR key) {
  ComPtr<IKwBuffer> buffer;
  EXPECT_EQ(rec->GetBuf(key, buffer.put()), S_OK);
  if (!buffer) return {};
  BYTE* data = nullptr;
  DWORD size = 0;
  buffer->GetData(&data);
  buffer->GetLength(&size);
  // With a size of 0 the data pointer is not touched, so it may be null.
  return size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

// Reads the keys by index from 0 to count - 1, so the result shows the record's own order. Tests
// compare it with the order in which the fields were first set.
std::vector<std::u16string> Keys(IKwData* rec) {
  long count = 0;
  EXPECT_EQ(rec->GetCount(&count), S_OK);
  std::vector<std::u16string> keys;
  for (long i = 0; i < count; ++i) {
    BSTR k = nullptr;
    EXPECT_EQ(rec->GetKeyAt(i, &k), S_OK);
    keys.emplace_back(kw::BstrView(k));
    SysFreeString(k);
  }
  return keys;
}

class KwDataValuesTest : public testsupport::NoLeakTest {};

// Texts of each shape: empty, short, long, with characters past one byte, past Latin-1, with a
// zero inside, and a surrogate pair.
const std::vector<std::u16string>& Texts() {
  // Built once and kept until the program ends, so the returned reference stays valid. Tests index
  // it by position: 10 texts, with the empty one at 0. The text with a zero inside is given its
  // length of 3, as the literal alone would end at the zero. The last text has 5000 characters
  // that fit in one byte and then one that does not, so its width can't be judged from its start.
  static const std::vector<std::u16string> texts = {
      u"",
      u"a",
      u"seven c",
      u"Caf\u00e9 \u00ff",
      u"\u7fa4\u516c\u544a",
      std::u16string(u"a\0b", 3),
      u"\U0001F600 smile",
      std::u16string(300, u'x'),
      std::u16string(200, u'\u4e2d'),
      std::u16string(5000, u'\u00e9') + u"\u0100",
  };
  return texts;
}

TEST_F(KwDataValuesTest, EveryTextReadsBackExactlyUnderEveryKindOfKey) {
  // Six key stems, narrow and wide. 70000 is more than 65535, so a key length held in 16 bits
  // would come out wrong.
  const std::vector<std::u16string> keys = {
      u"k", u"strText", u"cl\u00e9", u"\u540d\u5b57", std::u16string(70000, u'k'), std::u16string(70000, u'\u540d'),
  };
  auto rec = NewRecord();
  for (size_t k = 0; k < keys.size(); ++k)
    for (size_t t = 0; t < Texts().size(); ++t) {
      // Adds one letter from A to J, which gives 6 x 10 = 60 keys. Keys with the same stem differ
      // only in their last character, so the long ones have to be compared to the very end.
      const std::u16string key = keys[k] + char16_t(u'A' + t);
      // The length is passed explicitly, so a zero inside the text counts as a character and not
      // as its end.
      ASSERT_EQ(rec->SetStrLen(key.c_str(), Texts()[t].data(), static_cast<DWORD>(Texts()[t].size())), S_OK);
    }
  // Reading starts only after all 60 fields are set, so a field damaged by a later one shows up.
  // The loops run in the same order as above, which makes this list the insertion order too.
  std::vector<std::u16string> expectedKeys;
  for (size_t k = 0; k < keys.size(); ++k)
    for (size_t t = 0; t < Texts().size(); ++t) {
      const std::u16string key = keys[k] + char16_t(u'A' + t);
      expectedKeys.push_back(key);
      EXPECT_EQ(Str(rec.get(), key), Texts()[t]) << k << " " << t;
      DWORD type = 0;
      ComPtr<IKwDataReadEx> typed;
      // The type query belongs to a second interface of the same record, reached through
      // QueryInterface.
      ASSERT_EQ(rec->QueryInterface(typed.put()), S_OK);
      EXPECT_EQ(typed->GetValueType(key.c_str(), &type), S_OK);
      EXPECT_EQ(type, DWORD(KW_DATA_TYPE_STR));
    }
  EXPECT_EQ(Keys(rec.get()), expectedKeys);
  // A copy holds the same.
  auto copy = NewRecord();
  ASSERT_EQ(rec->CopyTo(copy.get()), S_OK);
  EXPECT_EQ(kw::DumpKwData(copy.get()), kw::DumpKwData(rec.get()));
}

// U+0001 and U+0101 have the same low byte, so a key cut down to bytes would make these two fields
// one. The pair kAx and KAx shows that case counts.
TEST_F(KwDataValuesTest, KeysMatchOnlyTheSameCharacters) {
  auto rec = NewRecord();
  // The same length and ends, one character apart; one that differs only past the first byte.
  ASSERT_EQ(rec->SetDWord(u"k\u0001x", 1), S_OK);
  ASSERT_EQ(rec->SetDWord(u"k\u0101x", 2), S_OK);
  ASSERT_EQ(rec->SetDWord(u"k\u00e9x", 3), S_OK);
  ASSERT_EQ(rec->SetDWord(u"kAx", 4), S_OK);
  ASSERT_EQ(rec->SetDWord(u"KAx", 5), S_OK);
  ASSERT_EQ(rec->SetDWord(u"", 6), S_OK);  // the empty key is a key
  const std::pair<LPCWSTR, DWORD> expected[] = {{u"k\u0001x", 1}, {u"k\u0101x", 2}, {u"k\u00e9x", 3},
                                                {u"kAx", 4},      {u"KAx", 5},      {u"", 6}};
  for (const auto& [key, value] : expected) {
    DWORD v = 0;
    EXPECT_EQ(rec->GetDWord(key, &v), S_OK);
    EXPECT_EQ(v, value);
  }
  // Starts as TRUE, so the first lookup passes only if HasKey really writes its answer. A missing
  // key is still S_OK; the answer is in the flag.
  BOOL has = TRUE;
  // Near misses of stored keys: the same low byte in another wide character, a different middle
  // character, a key cut short and a key with one character more.
  for (LPCWSTR other : {u"k\u0201x", u"kBx", u"kA", u"kAxx", u"k"}) {
    EXPECT_EQ(rec->HasKey(other, &has), S_OK);
    EXPECT_FALSE(has);
  }
  // Still the six fields that were set, so looking up absent keys has not added them.
  long count = 0;
  ASSERT_EQ(rec->GetCount(&count), S_OK);
  EXPECT_EQ(count, 6);
}

// A character past one byte at every place of keys that start at every alignment.
TEST_F(KwDataValuesTest, AKeyWithOneWideCharacterAnywhereIsItsOwnKey) {
  // 8 starts times 40 places make 320 rounds on one record.
  auto rec = NewRecord();
  std::u16string buffer(64, u'k');
  for (size_t from = 0; from < 8; ++from)
    for (size_t at = 0; at < 40; ++at) {
      SCOPED_TRACE(std::to_string(from) + " " + std::to_string(at));
      // The string has from + 40 characters and the key is its last 40. Each step of from moves
      // the key's start by one char16_t, that is two bytes. With from = 3 and at = 5 the changed
      // character is at index 8 of the string and index 5 of the key.
      std::u16string narrow(buffer.substr(0, from) + std::u16string(40, u'k'));
      narrow[from + at] = u'\u0001';
      std::u16string wide = narrow;
      // The same place and the same low byte as in the narrow key, so only the high byte tells the
      // two keys apart.
      wide[from + at] = u'\u0101';
      // Leaves exactly this round's two keys in the record, which the key list at the end of the
      // round relies on.
      ASSERT_EQ(rec->Clear(), S_OK);
      ASSERT_EQ(rec->SetDWord(narrow.c_str() + from, 1), S_OK);
      ASSERT_EQ(rec->SetDWord(wide.c_str() + from, 2), S_OK);
      DWORD a = 0, b = 0;
      EXPECT_EQ(rec->GetDWord(narrow.c_str() + from, &a), S_OK);
      EXPECT_EQ(rec->GetDWord(wide.c_str() + from, &b), S_OK);
      EXPECT_EQ(a, 1u);
      EXPECT_EQ(b, 2u);
      EXPECT_EQ(Keys(rec.get()), (std::vector<std::u16string>{narrow.substr(from), wide.substr(from)}));
    }
}

TEST_F(KwDataValuesTest, BytesOfEverySizeReadBackExactly) {
  auto rec = NewRecord();
  // The second value has its length given because it starts with a zero byte. The sizes 256 and
  // 257 are one byte apart, and the last value is far larger than both.
  const std::vector<std::string> values = {"", std::string("\0\x01\xff", 3), std::string(256, 'b'),
                                           std::string(257, 'c'), std::string(100000, '\x80')};
  for (size_t i = 0; i < values.size(); ++i) {
    const std::u16string key = u"buf" + std::u16string(1, char16_t(u'0' + i));
    ASSERT_EQ(rec->SetBuf(key.c_str(), reinterpret_cast<const BYTE*>(values[i].data()), DWORD(values[i].size())), S_OK);
  }
  // Read back in a loop of its own, after every buffer is written, so a buffer overwritten by a
  // later one is noticed.
  for (size_t i = 0; i < values.size(); ++i) {
    const std::u16string key = u"buf" + std::u16string(1, char16_t(u'0' + i));
    EXPECT_EQ(Bytes(rec.get(), key.c_str()), values[i]) << i;
  }
  const GUID id = "{0E3A3C6A-5D7B-4C45-9B1B-6E8D3A2F1C01}"_guid;
  ASSERT_EQ(rec->SetGuid(u"guid", id), S_OK);
  // The number is negative and its magnitude needs 33 bits, so losing either the sign or the upper
  // half would change it.
  ASSERT_EQ(rec->SetInt64(u"n64", -0x123456789ALL), S_OK);
  GUID got{};
  INT64 n = 0;
  EXPECT_EQ(rec->GetGuid(u"guid", &got), S_OK);
  EXPECT_EQ(got, id);
  EXPECT_EQ(rec->GetInt64(u"n64", &n), S_OK);
  EXPECT_EQ(n, -0x123456789ALL);
}

// Each field replaced many times by values of other sizes, kinds and widths, with removals and new
// fields between, against a plain model of the record.
TEST_F(KwDataValuesTest, ReplacementsAndRemovalsKeepEveryOtherFieldAndTheOrder) {
  for (const int size : {3, 40}) {
    SCOPED_TRACE(size);
    auto rec = NewRecord();
    // Kept in insertion order. A replaced field stays where it is, while a field removed and set
    // again goes to the end; the record has to follow the same rule.
    std::vector<std::pair<std::u16string, std::u16string>> model;  // text fields; the rest DWORDs
    // Writes to the record first and then to the model. A failed ASSERT leaves only this lambda,
    // not the test.
    auto set = [&](const std::u16string& key, const std::u16string& text) {
      ASSERT_EQ(rec->SetStrLen(key.c_str(), text.data(), DWORD(text.size())), S_OK);
      for (auto& [k, v] : model)
        if (k == key) return void(v = text);
      model.emplace_back(key, text);
    };
    for (int round = 0; round < 300; ++round) {
      // 7 has no common factor with 3 or 40, so the steps reach every field: with 40 fields the
      // order is 0, 7, 14, 21, 28, 35, 2 and so on.
      const int i = (round * 7) % size;
      // The letter and the digit together keep names apart beyond 26 fields: i = 30 gives fielde1.
      const std::u16string key = u"field" + std::u16string(1, char16_t(u'a' + i % 26)) + char16_t(u'0' + i / 26);
      // The text is then cut to round % (size + 1) characters, anything from none to all of it.
      // Round 12 takes the text of 7 characters and keeps 12 % 8 = 4 of them.
      const std::u16string& text = Texts()[static_cast<size_t>(round) % Texts().size()];
      set(key, text.substr(0, static_cast<size_t>(round) % (text.size() + 1)));
      // Rounds 10, 21, 32 and so on remove the oldest field. The model can't be empty here, since
      // a field was set just before. The key is copied because the erase destroys the model's own.
      if (round % 11 == 10) {
        const std::u16string gone = model.front().first;
        ASSERT_EQ(rec->RemoveKey(gone.c_str()), S_OK);
        model.erase(model.begin());
      }
      // Rounds 12, 25, 38 and so on set one of five keys with a wide character, so narrow and wide
      // keys mix in one record.
      if (round % 13 == 12) set(u"wide\u540d" + std::u16string(1, char16_t(u'a' + round % 5)), u"\u540d");
    }
    std::vector<std::u16string> keys;
    for (const auto& [k, v] : model) {
      keys.push_back(k);
      EXPECT_EQ(Str(rec.get(), k), v);
    }
    EXPECT_EQ(Keys(rec.get()), keys);
    // A replaced value of another kind stays in its place.
    ASSERT_EQ(rec->SetDWord(model.front().first.c_str(), 9), S_OK);
    // Writing a DWORD over the first text field changes its kind but not its place.
    EXPECT_EQ(Keys(rec.get()), keys);
    DWORD v = 0;
    EXPECT_EQ(rec->GetDWord(model.front().first.c_str(), &v), S_OK);
    EXPECT_EQ(v, 9u);
  }
}

// A record built from a list of fields holds each of them, whatever their kinds, widths and sizes,
// and keeps them all through every later growth: a text of each length from 0 past the size of a
// value kept in the block, then fields added one at a time.
TEST_F(KwDataValuesTest, BuiltRecordsKeepEveryFieldThroughEachLaterGrowth) {
  // The same list and inner record go into many of the records below.
  auto list = kw::MakeList({DWORD(7)});
  auto inner = kw::MakeRecord({{u"n", DWORD(1)}});
  const GUID id = "{0E3A3C6A-5D7B-4C45-9B1B-6E8D3A2F1C03}"_guid;
  for (size_t length = 0; length <= 300; ++length) {
    SCOPED_TRACE(length);
    // Three fields are in every record. The different divisors below vary the rest: length 0 meets
    // all six conditions and gives nine fields, while length 105 adds only the wide text, the
    // bytes and the GUID.
    std::vector<kw::KwField> fields = {
        {u"strText", std::u16string(length, u'a')},
        {u"dwUin", DWORD(length)},
        {u"nRaw", INT64(-1) - INT64(length)},
    };
    if (length % 3 == 0) fields.push_back({u"strWide", std::u16string(length / 3, u'\u540d')});
    if (length % 5 == 0) fields.push_back({u"\u540d\u5b57", kw::Bytes(std::string(length, 'b'))});
    if (length % 7 == 0) fields.push_back({u"guid", id});
    if (length % 50 == 0) fields.push_back({std::u16string(70000, u'k'), std::u16string(length, u'\u00e9')});
    if (length % 11 == 0) fields.push_back({u"record", inner});
    if (length % 13 == 0) fields.push_back({u"list", list});
    ComPtr<IKwData> rec = kw::MakeRecord(fields);
    ASSERT_NE(rec, nullptr);
    // Captures the field list by reference, so each call compares the record with the list as it
    // has grown by then, both the values and the order of the keys.
    auto check = [&] {
      std::vector<std::u16string> keys;
      for (const kw::KwField& f : fields) {
        keys.push_back(f.key);
        kw::KwValue value;
        ASSERT_EQ(kw::ReadKwField(rec.get(), f.key.c_str(), &value), S_OK);
        EXPECT_TRUE(value == f.value) << std::string(f.key.begin(), f.key.begin() + std::min<size_t>(f.key.size(), 9));
      }
      EXPECT_EQ(Keys(rec.get()), keys);
    };
    check();
    // Adds texts of 0, 1, 4, 9 up to 121 characters, wide for even steps and narrow for odd ones.
    // Everything is checked again after each, so the step that damaged a field is the one that
    // fails.
    for (size_t more = 0; more < 12; ++more) {
      const std::u16string key = u"more" + std::u16string(1, char16_t(u'a' + more));
      const std::u16string text(more * more, more % 2 ? u'x' : u'\u4e2d');
      ASSERT_EQ(rec->SetStr(key.c_str(), text.c_str()), S_OK);
      fields.push_back({key, text});
      check();
    }
  }
}

TEST_F(KwDataValuesTest, LargeRecordsFindEveryKeyAfterRemovals) {
  auto rec = NewRecord();
  // Puts the digits in reverse order and adds a wide character to every third key: 123 gives
  // key321 followed by U+540D. Three digits are enough for the numbers below 1000.
  auto key = [](int i) {
    std::u16string k = u"key" + std::u16string(1, char16_t(u'0' + i % 10)) + char16_t(u'0' + i / 10 % 10) +
                       char16_t(u'0' + i / 100);
    if (i % 3 == 0) k += u'\u540d';
    return k;
  };
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(rec->SetDWord(key(i).c_str(), DWORD(i)), S_OK);
  // Removes the 500 even numbers, so every second field goes, from the first one on.
  for (int i = 0; i < 1000; i += 2) ASSERT_EQ(rec->RemoveKey(key(i).c_str()), S_OK);
  for (int i = 0; i < 1000; ++i) {
    // A failed lookup must leave the output alone, so 77 is still there for the removed keys.
    DWORD v = 77;
    EXPECT_EQ(rec->GetDWord(key(i).c_str(), &v), i % 2 ? S_OK : E_FAIL) << i;
    EXPECT_EQ(v, i % 2 ? DWORD(i) : 77u);
  }
  const std::vector<std::u16string> keys = Keys(rec.get());
  ASSERT_EQ(keys.size(), 500u);
  // Removals close the gaps without changing the order: position 0 now holds key 1, position 1
  // holds key 3.
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], key(int(2 * i + 1)));
}

// An object that, when released for the last time, writes into the record that held it.
struct ITestProbe : IUnknown {
  KW_INTERFACE(IUnknown, "{0E3A3C6A-5D7B-4C45-9B1B-6E8D3A2F1C02}");
};
// The object is owned by the record through its reference count, so its destructor runs inside the
// record's own call that drops it.
class WritesBackWhenGone : public kw::HostObject<ITestProbe> {
 public:
  WritesBackWhenGone(IKwData* rec, std::vector<std::string>* log) : rec_(rec), log_(log) {}
  ~WritesBackWhenGone() override {
    long count = 0;
    rec_->GetCount(&count);
    // The dump is taken before the write below, so the log shows the state the record was in at
    // the moment of release.
    log_->push_back("gone, record has " + std::to_string(count) + ": " + kw::DumpKwData(rec_));
    rec_->SetStr(u"strAfter", u"written while released");
  }

 private:
  // A plain pointer on purpose of ownership: a counted one would form a cycle between record and
  // object, and neither would be freed. The record has to outlive the object.
  IKwData* rec_;
  std::vector<std::string>* log_;
};

TEST_F(KwDataValuesTest, AValueIsReleasedOnlyOnceTheRecordIsWhole) {
  // Declared before the record, so it is destroyed after it and is still there for any object the
  // record releases at the end.
  std::vector<std::string> log;
  auto rec = NewRecord();
  // The pointer returned here is a temporary. Once the SetInterface statement ends, the record's
  // reference is the only one left, so dropping the value destroys the object.
  auto probe = [&] { return kw::MakeObject<WritesBackWhenGone>(rec.get(), &log); };

  ASSERT_EQ(rec->SetInterface(u"pObj", probe().get()), S_OK);
  // The new text has to be in place before the old object is released, which is why the log shows
  // one field that already reads replaced.
  ASSERT_EQ(rec->SetStr(u"pObj", u"replaced"), S_OK);
  ASSERT_EQ(rec->SetInterface(u"pGone", probe().get()), S_OK);
  // The log shows two fields here: pObj and the strAfter written by the first object. The removed
  // key is already gone.
  ASSERT_EQ(rec->RemoveKey(u"pGone"), S_OK);
  ASSERT_EQ(rec->SetInterface(u"pLast", probe().get()), S_OK);
  // The record is empty when the last object goes, and what that object then writes stays in it,
  // as the final dump shows.
  ASSERT_EQ(rec->Clear(), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "gone, record has 1: {pObj:\"replaced\"}",
                     "gone, record has 2: {pObj:\"replaced\", strAfter:\"written while released\"}",
                     "gone, record has 0: {}",
                 }));
  EXPECT_EQ(kw::DumpKwData(rec.get()), "{strAfter:\"written while released\"}");
}

TEST_F(KwDataValuesTest, ListsHoldEachKindAndReleaseWhatTheyDrop) {
  auto inner = kw::MakeRecord({{u"dwA", DWORD(1)}});
  ComPtr<IKwArray> list;
  ASSERT_TRUE(Util::Data::CreateKwArray(list.put()));
  // Each round adds four items, a number, a text, a record and the same record as an interface,
  // which makes 400.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(list->AppendDWord(DWORD(i)), S_OK);
    ASSERT_EQ(list->AppendStr(i % 2 ? u"\u540d" : std::u16string(300, u'a' + i % 26).c_str()), S_OK);
    ASSERT_EQ(list->AppendData(inner.get()), S_OK);
    ASSERT_EQ(list->AppendInterface(inner.get()), S_OK);
  }
  // Goes in at the front and moves the rest up by one. The removal at 1 then drops the number 0,
  // so the count is back at 400 and the order is: record, text, record, interface, number 1.
  ASSERT_EQ(list->InsertData(0, inner.get()), S_OK);
  ASSERT_EQ(list->RemoveAt(1), S_OK);
  long count = 0;
  ASSERT_EQ(list->GetCount(&count), S_OK);
  EXPECT_EQ(count, 400);
  ComPtr<IKwData> first;
  ASSERT_EQ(list->GetData(0, first.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(first.get(), inner.get()));
  BSTR text = nullptr;
  ASSERT_EQ(list->GetStr(1, &text), S_OK);
  EXPECT_EQ(kw::BstrView(text), std::u16string(300, u'a'));
  SysFreeString(text);
  DWORD number = 0;
  // Asking for a number where a text is stored fails; the value isn't converted.
  EXPECT_EQ(list->GetDWord(1, &number), E_FAIL);
  ASSERT_EQ(list->GetDWord(4, &number), S_OK);
  EXPECT_EQ(number, 1u);
  ComPtr<IUnknown> asObject;
  IKwData* notARecord = nullptr;
  EXPECT_EQ(list->GetData(3, &notARecord), E_FAIL);  // an interface item
  EXPECT_EQ(list->GetInterface(3, IUnknown::iid, asObject.put_void()), S_OK);
  EXPECT_TRUE(kw::SameObject(asObject.get(), inner.get()));

  ComPtr<IKwArray> copy;
  ASSERT_TRUE(Util::Data::CreateKwArray(copy.put()));
  ASSERT_EQ(list->CopyTo(copy.get()), S_OK);
  EXPECT_EQ(kw::DumpKwArray(copy.get()), kw::DumpKwArray(list.get()));
  // From here every other holder of the inner record lets go: both lists, then the two pointers
  // read from the list.
  ASSERT_EQ(list->Clear(), S_OK);
  ASSERT_EQ(copy->Clear(), S_OK);
  first = nullptr;
  asObject = nullptr;
  // Only the test's own reference is left.
  EXPECT_EQ(inner->AddRef(), 2u);
  EXPECT_EQ(inner->Release(), 1u);
}

}  // namespace

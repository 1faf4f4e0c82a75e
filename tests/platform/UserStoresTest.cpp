/*
 * Exercises the per-account data stores and node storage through their COM interfaces, against
 * real SQLite files. The usual path is to write through one set of references, release them, open
 * the same names again and compare what comes back. The release matters: openers of one account
 * share live records, so a reference kept by mistake would let the second half read memory instead
 * of the database. Other tests stop the database from growing or damage its file, then check that
 * memory and disk still agree. The helpers at the top open services and stores and read single
 * values, and the fixture resets the platform around each test.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Platform.h"
#include "kw/services/UserStores.h"

namespace {

using kw::ComPtr;

// The default for both service helpers, so a test that names no account works on one database. The
// page limit and the database path must be asked for with the same number to reach that database.
constexpr DWORD kAccount = 10001;

// Uses EXPECT because a gtest ASSERT returns without a value and so cannot stand in a function
// that returns one. A failed creation is reported here, but the test goes on with whatever pointer
// was filled in. Calling it twice for one account gives two openers of the same records.
ComPtr<IKwUserDataStore> DataStoreService(DWORD account = kAccount) {
  ComPtr<IKwUserDataStore> s;
  EXPECT_EQ(kw::CreateUserDataStoreService(account, IKwUserDataStore::iid, s.put_void()), S_OK);
  return s;
}

ComPtr<IKwUserStorage> StorageService(DWORD account = kAccount) {
  ComPtr<IKwUserStorage> s;
  EXPECT_EQ(kw::CreateUserStorageService(account, IKwUserStorage::iid, s.put_void()), S_OK);
  return s;
}

// The service pointer is only borrowed for the call. Many tests pass a temporary service that is
// released at the end of the statement, and go on using the returned store.
ComPtr<IKwDataStore> OpenStore(IKwUserDataStore* service, const char16_t* module, const char16_t* name) {
  ComPtr<IKwDataStore> store;
  EXPECT_EQ(service->OpenStore(module, name, store.put()), S_OK);
  return store;
}

std::u16string Str(IKwDataRead* r, LPCWSTR key) { return Util::Data::GetKwDataStr(r, key); }

// The result code is ignored, so a key that cannot be read shows up as the fallback. Pick a
// fallback that differs from the expected value: with 0, an expected 77 proves the key exists,
// while an expected 0 is used for keys that held something else before.
DWORD DWordOr(IKwDataRead* r, LPCWSTR key, DWORD fallback) {
  DWORD v = fallback;
  r->GetDWord(key, &v);
  return v;
}

// The tests share account 10001 and some record numbers, such as 42, so they rely on this reset to
// keep one test's state out of the next.
class UserStoresTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

// The inner block holds the references of the first run. Its closing brace releases them, and that
// is the restart in this test, so nothing declared outside it may refer to the store.
TEST_F(UserStoresTest, RecordsKeepEveryKindAcrossARestart) {
  {
    auto service = DataStoreService();
    auto store = OpenStore(service.get(), u"platform", u"GroupDync");
    ComPtr<IKwData> rec;
    ASSERT_EQ(store->GetOrCreateRecord(5, rec.put()), S_OK);
    auto feeds = kw::MakeList({kw::MakeRecord({{u"type", u"a"}, {u"timestamp", DWORD(3)}}),
                               kw::MakeRecord({{u"type", u"cb"}, {u"content", u""}}),
                               kw::MakeRecord({{u"type", u"ba"}, {u"nested", kw::MakeRecord({{u"n", 7}})}})});
    ASSERT_TRUE(feeds);
    const GUID g = "{36E6FF01-0B47-460C-83F8-D7FE4628D3EE}"_guid;
    // The numbers lie where a wrong width or sign would show: 4000000000 is above the signed
    // 32-bit maximum of 2147483647, -5000000000 needs 64 bits, 200 does not fit a signed byte and
    // 65000 does not fit a signed 16-bit value.
    EXPECT_EQ(rec->SetDWord(u"dwTextReadTS", 4000000000u), S_OK);
    EXPECT_EQ(rec->SetStr(u"strText", u"\u4e2d\u6587 text"), S_OK);
    // The length is given because the text has a zero unit in the middle. Code that looked for the
    // terminator would keep just "a".
    EXPECT_EQ(rec->SetStrLen(u"strNul", u"a\0b", 3), S_OK);
    EXPECT_EQ(rec->SetInt64(u"llSize", -5000000000LL), S_OK);
    EXPECT_EQ(rec->SetInt(u"nMode", -3), S_OK);
    EXPECT_EQ(rec->SetBool(u"bFlag", TRUE), S_OK);
    EXPECT_EQ(rec->SetByte(u"cKind", 200), S_OK);
    EXPECT_EQ(rec->SetWord(u"wId", 65000), S_OK);
    EXPECT_EQ(rec->SetGuid(u"guidType", g), S_OK);
    // Three bytes with a zero in the middle, passed with their length. The literal itself has a
    // fourth byte, its terminator, which is not part of the value.
    EXPECT_EQ(rec->SetBuf(u"bufSig", reinterpret_cast<const BYTE*>("\x01\x00\x02"), 3), S_OK);
    EXPECT_EQ(rec->SetArray(u"arFeeds", feeds.get()), S_OK);
    // A null record is still a field: after the restart the key must exist although no record can
    // be read from it.
    EXPECT_EQ(rec->SetData(u"LatestTextFeed", nullptr), S_OK);
    EXPECT_EQ(rec->SetData(u"dataInfo", kw::MakeRecord({{u"strName", u"x"}, {u"arIds", kw::MakeList({DWORD(1), u"two"})}}).get()), S_OK);
    EXPECT_EQ(rec->SetInterface(u"pLive", kw::MakeRecord({}).get()), S_OK);  // not stored
  }
  // Everything was released: the service starts again from the database.
  auto service = DataStoreService();
  auto store = OpenStore(service.get(), u"platform", u"GroupDync");
  ComPtr<IKwData> rec;
  ASSERT_EQ(store->GetRecord(5, rec.put()), S_OK);
  EXPECT_EQ(DWordOr(rec.get(), u"dwTextReadTS", 0), 4000000000u);
  EXPECT_EQ(Str(rec.get(), u"strText"), u"\u4e2d\u6587 text");
  EXPECT_EQ(Str(rec.get(), u"strNul"), std::u16string(u"a\0b", 3));
  INT64 size = 0;
  EXPECT_EQ(rec->GetInt64(u"llSize", &size), S_OK);
  EXPECT_EQ(size, -5000000000LL);
  int mode = 0;
  EXPECT_EQ(rec->GetInt(u"nMode", &mode), S_OK);
  EXPECT_EQ(mode, -3);
  BOOL flag = FALSE;
  EXPECT_EQ(rec->GetBool(u"bFlag", &flag), S_OK);
  EXPECT_EQ(flag, TRUE);
  BYTE kind = 0;
  EXPECT_EQ(rec->GetByte(u"cKind", &kind), S_OK);
  EXPECT_EQ(kind, 200);
  WORD id = 0;
  EXPECT_EQ(rec->GetWord(u"wId", &id), S_OK);
  EXPECT_EQ(id, 65000);
  GUID g{};
  EXPECT_EQ(rec->GetGuid(u"guidType", &g), S_OK);
  EXPECT_EQ(g, "{36E6FF01-0B47-460C-83F8-D7FE4628D3EE}"_guid);
  ComPtr<IKwBuffer> buf;
  ASSERT_EQ(rec->GetBuf(u"bufSig", buf.put()), S_OK);
  // Both strings are built with their length in view, since a comparison of C strings would end at
  // the zero in second place.
  EXPECT_EQ(std::string(CKwBuffer(buf.get()).View()), std::string("\x01\x00\x02", 3));
  ComPtr<IKwData> none;
  // Either answer is accepted here, a failure code or success with a null pointer. What is fixed
  // is that no record comes out.
  EXPECT_TRUE(FAILED(rec->GetData(u"LatestTextFeed", none.put())) || !none);
  BOOL has = FALSE;
  EXPECT_EQ(rec->HasKey(u"LatestTextFeed", &has), S_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(rec->HasKey(u"pLive", &has), S_OK);
  EXPECT_FALSE(has);

  // Lists come back whole and in order, records inside records too.
  ComPtr<IKwArray> feeds;
  ASSERT_EQ(rec->GetArray(u"arFeeds", feeds.put()), S_OK);
  long count = 0;
  ASSERT_EQ(feeds->GetCount(&count), S_OK);
  ASSERT_EQ(count, 3);
  const char16_t* types[] = {u"a", u"cb", u"ba"};
  for (long i = 0; i < 3; ++i) {
    ComPtr<IKwData> feed;
    ASSERT_EQ(feeds->GetData(i, feed.put()), S_OK);
    EXPECT_EQ(Str(feed.get(), u"type"), types[i]);
  }
  ComPtr<IKwData> third, nested;
  ASSERT_EQ(feeds->GetData(2, third.put()), S_OK);
  ASSERT_EQ(third->GetData(u"nested", nested.put()), S_OK);
  int n = 0;
  EXPECT_EQ(nested->GetInt(u"n", &n), S_OK);
  EXPECT_EQ(n, 7);
  ComPtr<IKwData> info;
  ComPtr<IKwArray> ids;
  ASSERT_EQ(rec->GetData(u"dataInfo", info.put()), S_OK);
  ASSERT_EQ(info->GetArray(u"arIds", ids.put()), S_OK);
  DWORD first = 0;
  EXPECT_EQ(ids->GetDWord(0, &first), S_OK);
  EXPECT_EQ(first, 1u);
  // The text is handed over as a BSTR that the caller owns, so it is compared first and then
  // freed.
  BSTR second = nullptr;
  ASSERT_EQ(ids->GetStr(1, &second), S_OK);
  EXPECT_EQ(kw::BstrView(second), u"two");
  SysFreeString(second);
}

// Two services opened separately for one account must lead to the same live objects, so that a
// change made through one opener is seen at once by the other.
TEST_F(UserStoresTest, TwoOpenersShareTheRecords) {
  auto one = DataStoreService();
  auto two = DataStoreService();
  auto a = OpenStore(one.get(), u"platform", u"GroupDync");
  auto b = OpenStore(two.get(), u"platform", u"GroupDync");
  ComPtr<IKwData> ra, rb;
  ASSERT_EQ(a->GetOrCreateRecord(7, ra.put()), S_OK);
  ASSERT_EQ(b->GetRecord(7, rb.put()), S_OK);
  // Compares object identity rather than contents: equal copies would pass a value check now and
  // drift apart at the next write.
  EXPECT_TRUE(kw::SameObject(ra.get(), rb.get()));
  ASSERT_EQ(ra->SetDWord(u"dwAlbumReadTS", 9), S_OK);
  EXPECT_EQ(DWordOr(rb.get(), u"dwAlbumReadTS", 0), 9u);

  // A list read from the record is the stored list: an item appended through it is stored.
  ComPtr<IKwArray> list;
  ASSERT_EQ(rb->GetOrCreateArray(u"arFeeds", list.put()), S_OK);
  ASSERT_EQ(list->AppendData(kw::MakeRecord({{u"type", u"up"}}).get()), S_OK);
  ComPtr<IKwData> item;
  // The item is fetched back from the list instead of reusing the record that was appended, so the
  // change below is made to the stored item. It must reach the database without the list or the
  // record being set again.
  ASSERT_EQ(list->GetData(0, item.put()), S_OK);
  ASSERT_EQ(item->SetStr(u"content", u"changed in place"), S_OK);

  // Other stores, modules and keys are separate.
  ComPtr<IKwData> other;
  // Record 7 exists in the store of the same name under another module, so success here would mean
  // the module is left out of the lookup. GetRecord does not create what is missing, unlike
  // GetOrCreateRecord, and leaves the pointer null.
  EXPECT_EQ(OpenStore(one.get(), u"CampusGroup", u"GroupDync")->GetRecord(7, other.put()), E_FAIL);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(a->GetRecord(8, other.put()), E_FAIL);

  // Restart: nothing of the account is held any more.
  for (auto* p : {&ra, &rb, &item}) *p = nullptr;
  list = nullptr;
  a = nullptr;
  b = nullptr;
  one = nullptr;
  two = nullptr;
  auto again = OpenStore(DataStoreService().get(), u"platform", u"GroupDync");
  ComPtr<IKwData> rec, stored;
  ComPtr<IKwArray> feeds;
  ASSERT_EQ(again->GetRecord(7, rec.put()), S_OK);
  ASSERT_EQ(rec->GetArray(u"arFeeds", feeds.put()), S_OK);
  ASSERT_EQ(feeds->GetData(0, stored.put()), S_OK);
  EXPECT_EQ(Str(stored.get(), u"content"), u"changed in place");
}

// A key that starts with "@" lasts for one session. The block plays the first session, the
// reopening after it starts the second, and the last part starts a third while a record is still
// held.
TEST_F(UserStoresTest, SessionKeysAreDroppedWhenANewSessionStarts) {
  {
    auto store = OpenStore(DataStoreService().get(), u"CampusGroup", u"CampusInfo");
    ComPtr<IKwData> rec;
    ASSERT_EQ(store->GetOrCreateRecord(300, rec.put()), S_OK);
    ASSERT_EQ(rec->SetBool(u"@bHaveFetchedCampusInfo", TRUE), S_OK);
    ASSERT_EQ(rec->SetDWord(u"@dwMaxValidTime", 86400), S_OK);
    ASSERT_EQ(rec->SetStr(u"cstCampusName", u"U"), S_OK);
    // The same prefix one level down, inside a record that is itself a value, to find out how deep
    // the rule reaches.
    ASSERT_EQ(rec->SetData(u"pInfo", kw::MakeRecord({{u"@keep", DWORD(1)}}).get()), S_OK);

    // Still there for another opener of the same session.
    auto store2 = OpenStore(DataStoreService().get(), u"CampusGroup", u"CampusInfo");
    ComPtr<IKwData> same;
    ASSERT_EQ(store2->GetRecord(300, same.put()), S_OK);
    EXPECT_EQ(DWordOr(same.get(), u"@dwMaxValidTime", 0), 86400u);

    auto node = StorageService();
    ComPtr<IKwStorageNode> head;
    ASSERT_EQ(node->OpenNode(u"GroupHead", 0, 1, head.put()), S_OK);
    ComPtr<IKwData> xml;
    // The record does not exist yet: asking a node for a record makes one, so there is no separate
    // creation step.
    ASSERT_EQ(head->GetData(u"CustomHeadXml", xml.put()), S_OK);
    ASSERT_EQ(xml->SetDWord(u"@bFetched", 1), S_OK);
    ASSERT_EQ(xml->SetDWord(u"dwXmlModifyTime", 5), S_OK);
    ASSERT_EQ(head->SetDWord(u"@dwCount", 2), S_OK);
  }
  auto store = OpenStore(DataStoreService().get(), u"CampusGroup", u"CampusInfo");
  ComPtr<IKwData> rec;
  ASSERT_EQ(store->GetRecord(300, rec.put()), S_OK);
  // Starts as TRUE so that a call which leaves the variable untouched fails the check below.
  BOOL has = TRUE;
  rec->HasKey(u"@bHaveFetchedCampusInfo", &has);
  EXPECT_FALSE(has);
  EXPECT_EQ(DWordOr(rec.get(), u"@dwMaxValidTime", 0), 0u);
  EXPECT_EQ(Str(rec.get(), u"cstCampusName"), u"U");
  ComPtr<IKwData> info;
  ASSERT_EQ(rec->GetData(u"pInfo", info.put()), S_OK);
  EXPECT_EQ(DWordOr(info.get(), u"@keep", 0), 1u);  // only the record's own keys are session keys

  ComPtr<IKwStorageNode> head;
  ASSERT_EQ(StorageService()->OpenNode(u"GroupHead", 0, 1, head.put()), S_OK);
  ComPtr<IKwData> xml;
  ASSERT_EQ(head->GetData(u"CustomHeadXml", xml.put()), S_OK);
  // A record directly under a node loses its own "@" keys, just as a store's record does, while
  // "pInfo" above, a record inside a record, kept its "@keep". The ordinary field next to it
  // stays.
  EXPECT_EQ(DWordOr(xml.get(), u"@bFetched", 0), 0u);
  EXPECT_EQ(DWordOr(xml.get(), u"dwXmlModifyTime", 0), 5u);
  DWORD count = 0;
  EXPECT_EQ(head->GetDWord(u"@dwCount", &count), E_FAIL);

  // A new login while the records are held drops them too.
  ASSERT_EQ(rec->SetDWord(u"@dwMaxValidTime", 10), S_OK);
  // The session changes under a reference that is still held, so the keys must vanish from the
  // live object itself and not just at the next load. The campus name shows that the record is not
  // emptied as a whole.
  kw::StartNewStoreSession(kAccount);
  EXPECT_EQ(DWordOr(rec.get(), u"@dwMaxValidTime", 0), 0u);
  EXPECT_EQ(Str(rec.get(), u"cstCampusName"), u"U");
}

// Nodes are opened with 0 and with 1 as the third argument, and both must succeed on names that do
// not exist yet. Which reads create something depends on the kind: nodes, child nodes and a node's
// records are made on request, while texts, numbers and lists fail when absent.
TEST_F(UserStoresTest, NodesAndRecordsAreMadeWhenAskedForWhateverTheFlag) {
  {
    auto storage = StorageService();
    ComPtr<IKwStorageNode> tessel, miniportal, setting;
    ASSERT_EQ(storage->OpenNode(u"Tessel", 0, 1, tessel.put()), S_OK);
    BSTR hash = nullptr;
    EXPECT_EQ(tessel->GetStr(u"RegGMHash_2052", &hash), E_FAIL);  // never written: a failure
    EXPECT_EQ(hash, nullptr);
    ASSERT_EQ(tessel->SetStr(u"RegGMHash_2052", u"ABCDEF"), S_OK);

    ASSERT_EQ(storage->OpenNode(u"GroupMiniportal", 0, 0, miniportal.put()), S_OK);
    // GetChildNode makes the child here on first use, and CreateChildNode after the restart must
    // return the existing one. Either call therefore works whether or not the child exists.
    ASSERT_EQ(miniportal->GetChildNode(u"Setting", setting.put()), S_OK);
    ComPtr<IKwData> group;
    ASSERT_EQ(setting->GetData(u"12345", group.put()), S_OK);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->SetInt(u"nMiniportalStatusVal", -1), S_OK);
    ASSERT_EQ(group->SetDWord(u"dwMiniportalStatusTS", 77), S_OK);

    ComPtr<IKwStorageNode> toolbar;
    ASSERT_EQ(storage->OpenNode(u"GroupToolbar", 0, 1, toolbar.put()), S_OK);
    ComPtr<IKwArray> list;
    // A plain read of a missing list fails and creates nothing, so the first writer has to use
    // GetOrCreateArray.
    EXPECT_EQ(toolbar->GetArray(u"cfg_2052_5", list.put()), E_FAIL);
    ASSERT_EQ(toolbar->GetOrCreateArray(u"cfg_2052_5", list.put()), S_OK);
    ASSERT_EQ(list->AppendData(kw::MakeRecord({{u"wBtnId", WORD(3)}}).get()), S_OK);
    ASSERT_EQ(toolbar->SetDWord(u"ts_2052_5", 1234), S_OK);
    ASSERT_EQ(toolbar->SetDWord(u"ts_2052_6", 1), S_OK);
    EXPECT_EQ(toolbar->RemoveKey(u"ts_2052_6"), S_OK);
    // Removing a key that is already gone gives S_FALSE, which also counts as success under
    // SUCCEEDED. A caller who needs to know whether something was removed must compare the exact
    // code.
    EXPECT_EQ(toolbar->RemoveKey(u"ts_2052_6"), S_FALSE);
  }
  auto storage = StorageService();
  ComPtr<IKwStorageNode> tessel, miniportal, setting, created;
  ASSERT_EQ(storage->OpenNode(u"Tessel", 0, 0, tessel.put()), S_OK);
  BSTR hash = nullptr;
  ASSERT_EQ(tessel->GetStr(u"RegGMHash_2052", &hash), S_OK);
  EXPECT_EQ(kw::BstrView(hash), u"ABCDEF");
  SysFreeString(hash);
  ASSERT_EQ(storage->OpenNode(u"GroupMiniportal", 0, 0, miniportal.put()), S_OK);
  ASSERT_EQ(miniportal->CreateChildNode(u"Setting", setting.put()), S_OK);  // the same node
  ComPtr<IKwData> group;
  ASSERT_EQ(setting->GetData(u"12345", group.put()), S_OK);
  int status = 0;
  EXPECT_EQ(group->GetInt(u"nMiniportalStatusVal", &status), S_OK);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(DWordOr(group.get(), u"dwMiniportalStatusTS", 0), 77u);
  // A text stored under a key is not handed out as a record.
  ComPtr<IKwData> notRecord;
  // For a missing key this call would make a record. The key is taken by a text, so it must fail
  // rather than replace the text.
  EXPECT_EQ(tessel->GetData(u"RegGMHash_2052", notRecord.put()), E_FAIL);

  ComPtr<IKwStorageNode> toolbar;
  ASSERT_EQ(storage->OpenNode(u"GroupToolbar", 0, 0, toolbar.put()), S_OK);
  ComPtr<IKwArray> list;
  ASSERT_EQ(toolbar->GetArray(u"cfg_2052_5", list.put()), S_OK);
  long count = 0;
  list->GetCount(&count);
  EXPECT_EQ(count, 1);
  DWORD ts = 0;
  EXPECT_EQ(toolbar->GetDWord(u"ts_2052_5", &ts), S_OK);
  EXPECT_EQ(ts, 1234u);
  // The removal has to be stored as well: the key was written before it was removed, so a deletion
  // kept in memory alone would bring the value 1 back.
  EXPECT_EQ(toolbar->GetDWord(u"ts_2052_6", &ts), E_FAIL);

  // Bad names are refused.
  ComPtr<IKwStorageNode> bad;
  // An empty and a null name give the same code, and a missing output pointer has a code of its
  // own, tested with a valid name so that the name cannot be the cause.
  EXPECT_EQ(storage->OpenNode(u"", 0, 1, bad.put()), E_INVALIDARG);
  EXPECT_EQ(storage->OpenNode(nullptr, 0, 1, bad.put()), E_INVALIDARG);
  EXPECT_EQ(storage->OpenNode(u"x", 0, 1, nullptr), E_POINTER);
  ComPtr<IKwDataStore> badStore;
  EXPECT_EQ(DataStoreService()->OpenStore(u"platform", u"", badStore.put()), E_INVALIDARG);
}

// A child node belongs to its parent: nodes of one name under other parents, or at the top, are
// other nodes, and a child found again is the same node.
TEST_F(UserStoresTest, ChildNodesBelongToTheirParent) {
  // Three nodes called "Setting" are open at once, one at the top and one under each of two
  // parents. Each gets a different text under the same key "k", so any mix-up overwrites a value
  // that is read later.
  auto storage = StorageService();
  ComPtr<IKwStorageNode> tessel, miniportal, top, underTessel, underMiniportal, again;
  ASSERT_EQ(storage->OpenNode(u"Tessel", 0, 1, tessel.put()), S_OK);
  ASSERT_EQ(storage->OpenNode(u"GroupMiniportal", 0, 0, miniportal.put()), S_OK);
  ASSERT_EQ(storage->OpenNode(u"Setting", 0, 0, top.put()), S_OK);
  ASSERT_EQ(tessel->CreateChildNode(u"Setting", underTessel.put()), S_OK);
  ASSERT_EQ(miniportal->CreateChildNode(u"Setting", underMiniportal.put()), S_OK);
  ASSERT_EQ(top->SetStr(u"k", u"top"), S_OK);
  ASSERT_EQ(underTessel->SetStr(u"k", u"tessel"), S_OK);
  ASSERT_EQ(underMiniportal->SetStr(u"k", u"miniportal"), S_OK);
  ASSERT_EQ(miniportal->GetChildNode(u"Setting", again.put()), S_OK);
  // The last entry was fetched again after the writes and must show the text written through the
  // earlier reference to the same child.
  const std::pair<IKwStorageNode*, const char16_t*> expected[] = {
      {top.get(), u"top"}, {underTessel.get(), u"tessel"}, {underMiniportal.get(), u"miniportal"}, {again.get(), u"miniportal"}};
  for (const auto& [node, text] : expected) {
    BSTR value = nullptr;
    ASSERT_EQ(node->GetStr(u"k", &value), S_OK);
    EXPECT_EQ(kw::BstrView(value), text);
    SysFreeString(value);
  }
  // A parent's own values are not its child's.
  BSTR value = nullptr;
  EXPECT_EQ(miniportal->GetStr(u"k", &value), E_FAIL);
  EXPECT_EQ(value, nullptr);
}

// Returns the keys in index order, which is how the tests observe the order of fields. Each key is
// copied into the vector before its BSTR is freed, and freeing is harmless when the read failed
// because SysFreeString accepts null.
std::vector<std::u16string> Keys(IKwDataRead* r) {
  std::vector<std::u16string> keys;
  long count = 0;
  r->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    BSTR key = nullptr;
    if (SUCCEEDED(r->GetKeyAt(i, &key))) keys.emplace_back(kw::BstrView(key));
    SysFreeString(key);
  }
  return keys;
}

TEST_F(UserStoresTest, FieldsWrittenOneAtATimeComeBackInTheirOrder) {
  // Traced through the writes below: a, b, c are added; setting a again leaves it first; removing
  // b gives a, c; one and two follow; b returns as a new field at the end.
  const std::vector<std::u16string> expected = {u"a", u"c", u"one", u"two", u"b"};
  {
    auto store = OpenStore(DataStoreService().get(), u"platform", u"GroupDync");
    ComPtr<IKwData> rec;
    ASSERT_EQ(store->GetOrCreateRecord(9, rec.put()), S_OK);
    ASSERT_EQ(rec->SetDWord(u"a", 1), S_OK);
    ASSERT_EQ(rec->SetDWord(u"b", 2), S_OK);
    ASSERT_EQ(rec->SetDWord(u"c", 3), S_OK);
    ASSERT_EQ(rec->SetDWord(u"a", 10), S_OK);  // keeps its place
    ASSERT_EQ(rec->RemoveKey(u"b"), S_OK);
    // One record held under two keys: a change inside it reaches both.
    auto shared = kw::MakeRecord({{u"n", 1}});
    ASSERT_EQ(rec->SetData(u"one", shared.get()), S_OK);
    ASSERT_EQ(rec->SetData(u"two", shared.get()), S_OK);
    ASSERT_EQ(rec->SetDWord(u"b", 20), S_OK);  // back, at the end
    ComPtr<IKwData> inside;
    ASSERT_EQ(rec->GetData(u"one", inside.put()), S_OK);
    ASSERT_EQ(inside->SetInt(u"n", 5), S_OK);
    // The order is checked in memory first and again after the restart, so a failure tells whether
    // the live record or the stored form lost it.
    EXPECT_EQ(Keys(rec.get()), expected);
  }
  auto store = OpenStore(DataStoreService().get(), u"platform", u"GroupDync");
  ComPtr<IKwData> rec;
  ASSERT_EQ(store->GetRecord(9, rec.put()), S_OK);
  EXPECT_EQ(Keys(rec.get()), expected);
  EXPECT_EQ(DWordOr(rec.get(), u"a", 0), 10u);
  EXPECT_EQ(DWordOr(rec.get(), u"b", 0), 20u);
  // The value was changed through "one" alone, so reading 5 under "two" shows that the shared
  // record was saved for both places.
  for (const char16_t* key : {u"one", u"two"}) {
    ComPtr<IKwData> inside;
    ASSERT_EQ(rec->GetData(key, inside.put()), S_OK);
    int n = 0;
    EXPECT_EQ(inside->GetInt(u"n", &n), S_OK);
    // Names the key in the failure text. Both keys are three units long, so key + 3 is the end of
    // each; a key of another length would need its own end.
    EXPECT_EQ(n, 5) << std::string(key, key + 3);
  }
  // Clearing the record clears what is stored.
  ASSERT_EQ(rec->Clear(), S_OK);
  // One field is written after the clearing so that the expected result is exactly "z". Any older
  // field left in the database would appear beside it.
  ASSERT_EQ(rec->SetDWord(u"z", 1), S_OK);
  rec.reset();
  store.reset();
  ASSERT_EQ(OpenStore(DataStoreService().get(), u"platform", u"GroupDync")->GetRecord(9, rec.put()), S_OK);
  EXPECT_EQ(Keys(rec.get()), std::vector<std::u16string>{u"z"});
}

// Several fields set together are one write: all of them are stored, or (when the write fails)
// none, in memory as on disk; in a store's record, a node's values and a record inside them.
TEST_F(UserStoresTest, FieldsSetTogetherAreStoredTogetherOrNotAtAll) {
  auto store = OpenStore(DataStoreService().get(), u"platform", u"GroupDync");
  auto storage = StorageService();
  ComPtr<IKwData> rec, values, inner;
  ASSERT_EQ(store->GetOrCreateRecord(8, rec.put()), S_OK);
  ComPtr<IKwStorageNode> node;
  ASSERT_EQ(storage->OpenNode(u"Tessel", 0, 1, node.put()), S_OK);
  ASSERT_EQ(node->GetValues(values.put()), S_OK);
  ASSERT_EQ(node->GetData(u"Inner", inner.put()), S_OK);
  ComPtr<IKwArray> oldList;
  // This list makes "arList" the first key of the record, as fetching "Inner" made that the first
  // key of the node's values. The expected orders further down start with these two for that
  // reason.
  ASSERT_EQ(rec->GetOrCreateArray(u"arList", oldList.put()), S_OK);
  // Borrowed pointers to the three places a group of fields can be written to. They are valid
  // while rec, values and inner hold their objects and must not be used after those are reset.
  const std::vector<IKwData*> targets = {rec.get(), values.get(), inner.get()};
  for (IKwData* target : targets) {
    ASSERT_EQ(target->SetDWord(u"dwStamp", 1), S_OK);
    ASSERT_EQ(target->SetStr(u"strText", u"old"), S_OK);
  }
  // The grouped write is an interface of its own, asked for on the record. All three kinds of
  // target must offer it, and a target without it yields E_NOINTERFACE as well as a failed
  // expectation.
  auto update = [](IKwData* target, IKwDataRead* fields) {
    ComPtr<IKwStoredRecordUpdate> u;
    EXPECT_EQ(target->QueryInterface(u.put()), S_OK);
    return u ? u->SetFields(fields) : E_NOINTERFACE;
  };
  EXPECT_EQ(update(rec.get(), nullptr), E_INVALIDARG);

  // Refused: the database cannot grow, and the big text needs new pages.
  ASSERT_TRUE(kw::test::LimitStoreDatabasePages(kAccount, 1));
  const std::u16string big(300 * 1024, u'x');
  // In the order of the targets above, since the loop pairs the two lists by index.
  const std::vector<std::vector<std::u16string>> before = {
      {u"arList", u"dwStamp", u"strText"}, {u"Inner", u"dwStamp", u"strText"}, {u"dwStamp", u"strText"}};
  for (size_t i = 0; i < targets.size(); ++i) {
    IKwData* target = targets[i];
    // The oversized text stands between two small fields on purpose. A write that stopped halfway
    // would leave the stamp at 2, and one that skipped the big field would also leave the text as
    // "new".
    auto fields = kw::MakeRecord({{u"dwStamp", DWORD(2)}, {u"strNew", big}, {u"strText", u"new"}});
    EXPECT_EQ(update(target, fields.get()), E_FAIL);
    EXPECT_EQ(Keys(target), before[i]);
    EXPECT_EQ(DWordOr(target, u"dwStamp", 0), 1u);
    EXPECT_EQ(Str(target, u"strText"), u"old");
  }
  ASSERT_TRUE(kw::test::LimitStoreDatabasePages(kAccount, 0));

  // Taken: fields already there keep their place, new ones follow in the given order, and a stored
  // list given as a value is stored as the list it is.
  for (IKwData* target : targets) {
    auto fields = kw::MakeRecord({{u"strNew", u"n"}, {u"dwStamp", DWORD(3)}, {u"arItems", kw::MakeList({DWORD(7)})}});
    // This list already belongs to the record under "arList". Giving it as a value must store its
    // contents in another field, and for two of the targets in another owner, without taking it
    // away from the first.
    ASSERT_EQ(fields->SetArray(u"arCopy", oldList.get()), S_OK);
    EXPECT_EQ(update(target, fields.get()), S_OK);
  }
  rec.reset();
  values.reset();
  inner.reset();
  node.reset();
  oldList.reset();
  store.reset();
  storage.reset();

  ASSERT_EQ(OpenStore(DataStoreService().get(), u"platform", u"GroupDync")->GetRecord(8, rec.put()), S_OK);
  ASSERT_EQ(StorageService()->OpenNode(u"Tessel", 0, 0, node.put()), S_OK);
  ASSERT_EQ(node->GetValues(values.put()), S_OK);
  ASSERT_EQ(node->GetData(u"Inner", inner.put()), S_OK);
  // The stamp was given second but stays in its old place, because it already existed. The new
  // keys follow in the order they were given: strNew, arItems, arCopy.
  EXPECT_EQ(Keys(rec.get()),
            (std::vector<std::u16string>{u"arList", u"dwStamp", u"strText", u"strNew", u"arItems", u"arCopy"}));
  EXPECT_EQ(Keys(values.get()),
            (std::vector<std::u16string>{u"Inner", u"dwStamp", u"strText", u"strNew", u"arItems", u"arCopy"}));
  EXPECT_EQ(Keys(inner.get()), (std::vector<std::u16string>{u"dwStamp", u"strText", u"strNew", u"arItems", u"arCopy"}));
  for (IKwData* target : {rec.get(), values.get(), inner.get()}) {
    EXPECT_EQ(DWordOr(target, u"dwStamp", 0), 3u);
    // The accepted update does not name this field, so it keeps its first value. A grouped write
    // changes the fields it is given and leaves the others alone.
    EXPECT_EQ(Str(target, u"strText"), u"old");
    EXPECT_EQ(Str(target, u"strNew"), u"n");
    ComPtr<IKwArray> items;
    ASSERT_EQ(target->GetArray(u"arItems", items.put()), S_OK);
    long count = 0;
    items->GetCount(&count);
    EXPECT_EQ(count, 1);
  }
}

// A record can be stored as one blob in the records table as well as field by field in the fields
// table. The test builds such a blob by hand, puts it in place of the fields and checks that
// reading and then extending the record loses nothing.
TEST_F(UserStoresTest, ARecordWrittenWholeByAnOlderStoreIsReadAndKept) {
  std::string native;
  {
    auto store = OpenStore(DataStoreService().get(), u"platform", u"GroupDync");
    ComPtr<IKwData> rec;
    // Creates the row that the UPDATE below changes. The block then ends so that the store lets go
    // of the database before it is opened directly.
    ASSERT_EQ(store->GetOrCreateRecord(3, rec.put()), S_OK);
  }
  ASSERT_TRUE(kw::ResolvePath(kw::UserStoreDatabasePath(kAccount), &native, kw::PathUse::Write));
  // "KWR1", one field: key "dwOld" (5 units), DWORD 77.
  std::string whole = "KWR1";
  // Appends four bytes, lowest first: 77 becomes 4D 00 00 00. Shifting byte by byte gives the same
  // blob whatever the byte order of the machine.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) whole.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
  u32(1);
  u32(5);
  // A zero after each ASCII letter makes UTF-16 in little-endian order. The length written before
  // it counts units, so 5 stands for ten bytes.
  for (char c : std::string("dwOld")) whole += std::string{c, '\0'};
  whole.push_back(static_cast<char>(KW_DATA_TYPE_DWORD));
  u32(77);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(native.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE records SET v = ? WHERE k = 3", -1, &st, nullptr), SQLITE_OK);
  // The size is passed because the blob is full of zero bytes. SQLITE_TRANSIENT makes SQLite take
  // its own copy.
  sqlite3_bind_blob(st, 1, whole.data(), static_cast<int>(whole.size()), SQLITE_TRANSIENT);
  // SQLITE_DONE is returned even when no row matches, so this does not prove that the record was
  // found. Reading "dwOld" back later does.
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
  // With the field rows gone, the blob is the one place left that the record can be read from.
  sqlite3_exec(db, "DELETE FROM fields", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  {
    auto store = OpenStore(DataStoreService().get(), u"platform", u"GroupDync");
    ComPtr<IKwData> rec;
    ASSERT_EQ(store->GetRecord(3, rec.put()), S_OK);
    EXPECT_EQ(DWordOr(rec.get(), u"dwOld", 0), 77u);
    // A single-field write to a record that was loaded from a blob: the old field has to survive
    // beside the new one, and stay before it.
    ASSERT_EQ(rec->SetDWord(u"dwNew", 1), S_OK);
  }
  auto store = OpenStore(DataStoreService().get(), u"platform", u"GroupDync");
  ComPtr<IKwData> rec;
  ASSERT_EQ(store->GetRecord(3, rec.put()), S_OK);
  EXPECT_EQ(Keys(rec.get()), (std::vector<std::u16string>{u"dwOld", u"dwNew"}));
  EXPECT_EQ(DWordOr(rec.get(), u"dwOld", 0), 77u);
}

// Looks at the disk side of a failed write, by reading the record after a reopen. The memory side
// is covered by the next test.
TEST_F(UserStoresTest, AWriteThatFailsPartWayLeavesThePreviousRecord) {
  {
    auto store = OpenStore(DataStoreService().get(), u"platform", u"GroupDync");
    ComPtr<IKwData> rec;
    ASSERT_EQ(store->GetOrCreateRecord(42, rec.put()), S_OK);
    ASSERT_EQ(rec->SetStr(u"strText", u"before"), S_OK);
    ASSERT_EQ(rec->SetDWord(u"dwTime", 1), S_OK);
    // The database cannot grow any more: a write that needs new pages fails inside its transaction.
    ASSERT_TRUE(kw::test::LimitStoreDatabasePages(kAccount, 1));
    // 262144 bytes are 64 pages of 4096 bytes, far more than the small database could take in
    // without growing.
    std::vector<BYTE> big(256 * 1024, 0xAB);
    EXPECT_EQ(rec->SetBuf(u"bufImage", big.data(), static_cast<DWORD>(big.size())), E_FAIL);
  }
  auto store = OpenStore(DataStoreService().get(), u"platform", u"GroupDync");
  ComPtr<IKwData> rec;
  ASSERT_EQ(store->GetRecord(42, rec.put()), S_OK);
  EXPECT_EQ(Str(rec.get(), u"strText"), u"before");
  EXPECT_EQ(DWordOr(rec.get(), u"dwTime", 0), 1u);
  BOOL has = TRUE;
  rec->HasKey(u"bufImage", &has);
  EXPECT_FALSE(has);
}

// After a refused write, the live objects must show the old values as well. Otherwise callers
// would see data that is not stored, and a later successful write might save it.
TEST_F(UserStoresTest, AFailedWriteIsUndoneInMemoryToo) {
  auto store = OpenStore(DataStoreService().get(), u"platform", u"GroupDync");
  auto storage = StorageService();
  ComPtr<IKwData> rec;
  ASSERT_EQ(store->GetOrCreateRecord(42, rec.put()), S_OK);
  ASSERT_EQ(rec->SetStr(u"strText", u"before"), S_OK);
  ASSERT_EQ(rec->SetDWord(u"dwTime", 1), S_OK);
  ComPtr<IKwArray> list;
  ASSERT_EQ(rec->GetOrCreateArray(u"arrFeeds", list.put()), S_OK);
  ASSERT_EQ(list->AppendStr(u"one"), S_OK);
  ComPtr<IKwStorageNode> node;
  ASSERT_EQ(storage->OpenNode(u"Tessel", 0, 1, node.put()), S_OK);
  ASSERT_EQ(node->SetStr(u"RegGMHash_2052", u"ABCDEF"), S_OK);

  // The database cannot grow any more: every change below needs new pages and fails.
  ASSERT_TRUE(kw::test::LimitStoreDatabasePages(kAccount, 1));
  const std::u16string big(300 * 1024, u'x');
  // The changes capture the pointers and the big text by reference and run in the loop below, so
  // those must stay alive and set until the loop ends.
  struct Row {
    const char* name;
    std::function<HRESULT()> change;
  };
  // The rows cover different kinds of undo: taking away a new field, restoring a value, restoring
  // a value together with its kind (a number overwritten by a text), removing a list item at
  // either end, and restoring a node's value.
  const std::vector<Row> rows = {
      {"new field", [&] { return rec->SetStr(u"strNew", big.c_str()); }},
      {"field replaced", [&] { return rec->SetStr(u"strText", big.c_str()); }},
      {"field of another kind", [&] { return rec->SetStr(u"dwTime", big.c_str()); }},
      {"item appended", [&] { return list->AppendStr(big.c_str()); }},
      {"item inserted", [&] { return list->InsertData(0, kw::MakeRecord({{u"strText", big.c_str()}}).get()); }},
      {"node text replaced", [&] { return node->SetStr(u"RegGMHash_2052", big.c_str()); }},
  };
  // The whole state is checked after each change, not just the part that was touched, so a
  // leftover is reported under the name of the change that caused it.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.change(), E_FAIL);
    EXPECT_EQ(Str(rec.get(), u"strText"), u"before");
    EXPECT_EQ(DWordOr(rec.get(), u"dwTime", 0), 1u);
    BOOL has = TRUE;
    rec->HasKey(u"strNew", &has);
    EXPECT_FALSE(has);
    long count = 0;
    list->GetCount(&count);
    EXPECT_EQ(count, 1);
    BSTR hash = nullptr;
    ASSERT_EQ(node->GetStr(u"RegGMHash_2052", &hash), S_OK);
    EXPECT_EQ(kw::BstrView(hash), u"ABCDEF");
    SysFreeString(hash);
  }
  // The next write that works saves only what was accepted.
  ASSERT_TRUE(kw::test::LimitStoreDatabasePages(kAccount, 0));
  // Small writes to the same record and node. If a refused value were still waiting in memory,
  // these are the writes that could carry it to disk, which the reopening below would reveal.
  ASSERT_EQ(rec->SetDWord(u"dwTime", 2), S_OK);
  ASSERT_EQ(node->SetDWord(u"dwSeen", 1), S_OK);
  rec.reset();
  list.reset();
  node.reset();
  store.reset();
  storage.reset();

  // A new run reads the file.
  ASSERT_EQ(OpenStore(DataStoreService().get(), u"platform", u"GroupDync")->GetRecord(42, rec.put()), S_OK);
  EXPECT_EQ(Str(rec.get(), u"strText"), u"before");
  EXPECT_EQ(DWordOr(rec.get(), u"dwTime", 0), 2u);
  BOOL has = TRUE;
  rec->HasKey(u"strNew", &has);
  EXPECT_FALSE(has);
  ASSERT_EQ(rec->GetArray(u"arrFeeds", list.put()), S_OK);
  long count = 0;
  list->GetCount(&count);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(StorageService()->OpenNode(u"Tessel", 0, 0, node.put()), S_OK);
  BSTR hash = nullptr;
  ASSERT_EQ(node->GetStr(u"RegGMHash_2052", &hash), S_OK);
  EXPECT_EQ(kw::BstrView(hash), u"ABCDEF");
  SysFreeString(hash);
}

// Each row damages the database in its own way before the store opens it. Opening must then
// succeed with an empty database, keep the damaged file under a dated name and log that name.
TEST_F(UserStoresTest, ADamagedDatabaseIsSetAsideAndANewOneStarted) {
  // Declared before the rows because the damage functions capture both paths by reference. They
  // are filled in for each row, just before its function runs.
  std::filesystem::path db, outside;
  struct Row {
    const char* name;
    std::function<void()> damage;
    const char* asideSuffix;  // of the name the damaged file is set aside under
  };
  const std::vector<Row> rows = {
      {"not a database", [&] { std::ofstream(db, std::ios::binary) << std::string(8192, 'Z'); }, ""},
      {"a database whose first page is garbage",
       [&] {
         {
           // Makes a real database first. The block releases the store so that the file is
           // complete and closed when it is overwritten.
           ComPtr<IKwData> rec;
           ASSERT_EQ(OpenStore(DataStoreService().get(), u"platform", u"GroupDync")->GetOrCreateRecord(1, rec.put()),
                     S_OK);
         }
         std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
         // The first 100 bytes are SQLite's file header and stay intact, so the file still looks
         // like a database. The garbage covers bytes 100 to 3099, inside the first 4096-byte page.
         f.seekp(100);
         f << std::string(3000, '\xff');
       },
       ""},
      {"a database whose data pages hold garbage past their headers",
       [&] {
         {
           ComPtr<IKwData> rec;
           ASSERT_EQ(OpenStore(DataStoreService().get(), u"platform", u"GroupDync")->GetOrCreateRecord(1, rec.put()),
                     S_OK);
           ASSERT_EQ(rec->SetStr(u"strText", std::u16string(500, u'x').c_str()), S_OK);
         }
         // The first page (the schema) and every page's header and cell pointers stay: only the rows do not.
         const auto size = std::filesystem::file_size(db);
         // At least 12288 bytes, the first page and two more, so that the loop has data pages to
         // spoil. On a smaller file the row might pass without testing much.
         ASSERT_GE(size, 3 * 4096u);
         std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
         for (std::uintmax_t page = 4096; page + 4096 <= size; page += 4096) {
           // Keeps 64 bytes of each page and overwrites the other 4032. In a table leaf the header
           // takes 8 bytes and each cell pointer 2, so 64 bytes leave room for 28 pointers, which
           // then lead into garbage.
           f.seekp(static_cast<std::streamoff>(page + 64));
           f << std::string(4096 - 64, '\xff');
         }
       },
       ""},
      {"a planted journal link",
       [&] {
         // The link stands where SQLite would put its rollback journal and leads to a file
         // elsewhere. The contents of that file are compared at the end to show that nothing was
         // written through the link.
         std::ofstream(outside) << "outside";
         std::filesystem::create_symlink(outside, db.string() + "-journal");
       },
       "-journal"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    kw::ResetPlatform();
    // Set after the reset and before the store opens, because the name of the set-aside file is
    // made from this time.
    kw::Clock::SetUtcSeconds(1704164645);  // 2024-01-02 03:04:05 UTC
    std::string native;
    ASSERT_TRUE(kw::ResolvePath(kw::UserStoreDatabasePath(kAccount), &native, kw::PathUse::Write));
    db = native;
    outside = std::filesystem::path(kw::FileRoot()) / "outside.txt";
    // The damage functions write straight to the path, and some do so before any store has been
    // opened, so the folder has to exist already.
    std::filesystem::create_directories(db.parent_path());
    r.damage();
    // Some rows open the store while preparing the damage. Clearing the log here leaves just the
    // messages of the opening under test.
    kw::Logs().Clear();
    {
      ComPtr<IKwData> rec;
      ASSERT_EQ(OpenStore(DataStoreService().get(), u"platform", u"GroupDync")->GetOrCreateRecord(7, rec.put()), S_OK);
      ASSERT_EQ(rec->SetDWord(u"dwTime", 9), S_OK);
    }
    // For the link row this ends in "-journal" after the date, so the journal is moved beside the
    // database under the same dated name.
    const std::string aside = db.string() + ".damaged-20240102-030405" + r.asideSuffix;
    // symlink_status looks at the entry itself, so the moved link is found as a link and its
    // target plays no part.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(aside))) << aside;
    EXPECT_TRUE(kw::Logs().Contains(u".damaged-20240102-030405"));
    EXPECT_TRUE(kw::Logs().Contains(u"is damaged: set aside as"));
    if (std::filesystem::exists(outside)) {
      std::ifstream in(outside);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
    }
    // The new database keeps what is written in it.
    ComPtr<IKwData> rec;
    ASSERT_EQ(OpenStore(DataStoreService().get(), u"platform", u"GroupDync")->GetRecord(7, rec.put()), S_OK);
    EXPECT_EQ(DWordOr(rec.get(), u"dwTime", 0), 9u);
  }
}

// The same module, store and record number are used for accounts 1 and 2, so the account is the
// one thing that keeps them apart.
TEST_F(UserStoresTest, AccountsHaveTheirOwnDatabases) {
  {
    ComPtr<IKwData> rec;
    ASSERT_EQ(OpenStore(DataStoreService(1).get(), u"platform", u"GroupUE")->GetOrCreateRecord(5, rec.put()), S_OK);
    ASSERT_EQ(rec->SetDWord(u"dwShowSearchEditTimes", 3), S_OK);
  }
  EXPECT_TRUE(FS::IsFileExist(kw::UserStoreDatabasePath(1).c_str()));
  ComPtr<IKwData> rec;
  EXPECT_EQ(OpenStore(DataStoreService(2).get(), u"platform", u"GroupUE")->GetRecord(5, rec.put()), E_FAIL);
  ASSERT_EQ(OpenStore(DataStoreService(1).get(), u"platform", u"GroupUE")->GetRecord(5, rec.put()), S_OK);
  EXPECT_EQ(DWordOr(rec.get(), u"dwShowSearchEditTimes", 0), 3u);
}

// Here the services come from the host core instead of the creation functions, as they would in a
// running client. Two starts over one folder stand for two runs.
TEST_F(UserStoresTest, TheCoreHandsOutTheServicesAndTheyKeepDataAcrossARestart) {
  // A writable array, because mkdtemp replaces the six X characters in place with a unique ending.
  char pattern[] = "/tmp/tessel-stores-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  // The order matters: the reset comes first and drops the services of the previous run, then the
  // file root and the service mapping are set up for the new one. Both runs use the same root,
  // which is how the second finds the files of the first.
  auto startClient = [&] {
    kw::ResetPlatform();  // the core lets go of every service
    kw::SetFileRoot(root);
    kw::MapUserStoreServices(kAccount);
  };
  auto service = [] {
    ComPtr<IKwUserDataStore> s;
    EXPECT_EQ(kw::GetHostCore()->QueryService(IKwUserDataStore::iid, s.put_void()), S_OK);
    return s;
  };

  startClient();
  {
    ComPtr<IKwData> rec;
    ASSERT_EQ(OpenStore(service().get(), u"platform", u"GroupUE")->GetOrCreateRecord(9, rec.put()), S_OK);
    ASSERT_EQ(rec->SetDWord(u"dwShowSearchEditTimes", 2), S_OK);
    ASSERT_EQ(rec->SetDWord(u"@dwSeen", 1), S_OK);
    ComPtr<IKwUserStorage> storage;
    ASSERT_EQ(kw::GetHostCore()->QueryService(IKwUserStorage::iid, storage.put_void()), S_OK);
    ComPtr<IKwStorageNode> node;
    ASSERT_EQ(storage->OpenNode(u"Tessel", 0, 1, node.put()), S_OK);
    ASSERT_EQ(node->SetStr(u"RegGMHash_1033", u"0"), S_OK);
  }
  startClient();
  ComPtr<IKwData> rec;
  ASSERT_EQ(OpenStore(service().get(), u"platform", u"GroupUE")->GetRecord(9, rec.put()), S_OK);
  EXPECT_EQ(DWordOr(rec.get(), u"dwShowSearchEditTimes", 0), 2u);
  // The session rule holds on this path too: the "@" key written in the first run is gone, while
  // the plain field beside it is kept.
  EXPECT_EQ(DWordOr(rec.get(), u"@dwSeen", 0), 0u);
  ComPtr<IKwUserStorage> storage;
  ASSERT_EQ(kw::GetHostCore()->QueryService(IKwUserStorage::iid, storage.put_void()), S_OK);
  ComPtr<IKwStorageNode> node;
  ASSERT_EQ(storage->OpenNode(u"Tessel", 0, 1, node.put()), S_OK);
  BSTR hash = nullptr;
  ASSERT_EQ(node->GetStr(u"RegGMHash_1033", &hash), S_OK);
  EXPECT_EQ(kw::BstrView(hash), u"0");
  SysFreeString(hash);

  // The references and then the services are let go before the folder is removed, so the database
  // is no longer in use when its files are deleted.
  rec = nullptr;
  node = nullptr;
  storage = nullptr;
  kw::ResetPlatform();
  std::filesystem::remove_all(root);
}

}  // namespace

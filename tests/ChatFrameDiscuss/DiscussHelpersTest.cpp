// The helpers the discussion logics share: a part's discussion id and the server-configuration
// document reader.
#include <functional>

#include "ChatFrame/Discuss/DiscussHelpers.h"
#include "DiscussTestSupport.h"
#include "kw/plinth/KwDataText.h"
#include "kw/services/CommonServerConfig.h"

namespace discuss {
namespace {

using kw::ComPtr;

class DiscussHelpersTest : public DiscussTest {};

// A default logic (the host's panel logic) initialised with type, or none.
ComPtr<IAppChatFrameLogic> Part(IUnknown* type) {
  ComPtr<IAppChatFrameLogic> logic;
  kw::GetHostCore()->CreateObject(IAppChatFramePanelLogic::iid, IAppChatFrameLogic::iid, logic.put_void());
  // Init is skipped without a type, which gives the row for a part that was never initialised.
  if (logic && type) logic->Init(type, 0);
  return logic;
}

TEST_F(DiscussHelpersTest, TheDiscussionIdOfAPart) {
  struct Row {
    const char* what;
    ComPtr<IUnknown> part;
    DWORD id;
  };
  auto items = [] {
    ComPtr<IAppChatFrameItems> made;
    kw::chatframe::CreateChatFrameItems(made.put());
    return ComPtr<IUnknown>(made);
  }();
  // Just the first row yields an id. The group window has a number too, but it is not a
  // discussion, so it must give 0 and not kGroup.
  const Row rows[] = {
      {"a part of a discussion window", ComPtr<IUnknown>(Part(ChatType(ChatFrame::CFChatType_Discuss, kDiscuss).get())),
       kDiscuss},
      {"a part of a group window", ComPtr<IUnknown>(Part(ChatType(ChatFrame::CFChatType_Group, kGroup).get())), 0},
      {"a part without a type", ComPtr<IUnknown>(Part(nullptr)), 0},
      {"not a chat-frame part", items, 0},
      {"no part", nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(GetChatFrameDiscussId(row.part.get()), row.id);
  }
}

constexpr WORD kTipsType = 7;
// 0x12 is 18 in decimal, the form in which the journal shows it in "7 18 found".
constexpr DWORD kTipsSubtype = 0x12;
const char kTips[] = "<Tips><Tip id=\"1\" text=\"Never share your password\"/><Tip id=\"2\" text=\"\xE5\xAE\x89\"/></Tips>";

// Keeps a missing record ("null") apart from an empty one ("{}"), a difference the failure table
// relies on.
std::string Read(IKwData* out) { return out ? kw::DumpKwData(out) : std::string("null"); }

TEST_F(DiscussHelpersTest, ReadsAServerConfigDocumentAsARecordTree) {
  kw::SetCommonServerConfigItem(kTipsType, kTipsSubtype, kTips);
  ComPtr<IKwData> plain;
  ASSERT_EQ(ReadServerConfigXml(kTipsType, kTipsSubtype, plain.put()), S_OK);
  const std::string text = Read(plain.get());
  EXPECT_NE(text.find("Never share your password"), std::string::npos) << text;
  EXPECT_NE(text.find("Tip"), std::string::npos) << text;

  // The same document behind a byte-order mark gives the same record.
  kw::SetCommonServerConfigItem(kTipsType, kTipsSubtype, std::string("\xEF\xBB\xBF") + kTips);
  ComPtr<IKwData> marked;
  ASSERT_EQ(ReadServerConfigXml(kTipsType, kTipsSubtype, marked.put()), S_OK);
  EXPECT_EQ(Read(marked.get()), text);
}

TEST_F(DiscussHelpersTest, ServerConfigFailures) {
  struct Row {
    const char* what;
    std::function<void()> setUp;
    HRESULT result;
    bool recordOut;  // the new record is left for the caller
    std::string record = "null";
  };
  // The first three rows fail before there is a document to read, so no record comes out. Once
  // there is a document, the caller gets a record even when reading it fails, and must release it.
  // In the second row the item is stored under 0x13, so asking for 0x12 finds nothing. The last
  // document is given with length 7 (4 + 1 + 2) to keep its zero byte and the text after it.
  const Row rows[] = {
      {"no service", [] { kw::SetCommonServerConfigAvailable(false); }, E_INVALIDARG, false},
      {"no such item", [] { kw::SetCommonServerConfigItem(kTipsType, 0x13, kTips); }, E_INVALIDARG, false},
      {"an item without its document",
       [] { kw::SetCommonServerConfigItemWithoutBuffer(kTipsType, kTipsSubtype); }, E_POINTER, false},
      {"an empty document", [] { kw::SetCommonServerConfigItem(kTipsType, kTipsSubtype, ""); }, E_FAIL, true, "{}"},
      {"a document that is not XML",
       [] { kw::SetCommonServerConfigItem(kTipsType, kTipsSubtype, "<Tips><Tip></Tips>"); }, E_FAIL, true, "{}"},
      {"only a byte-order mark",
       [] { kw::SetCommonServerConfigItem(kTipsType, kTipsSubtype, "\xEF\xBB\xBF"); }, E_FAIL, true, "{}"},
      // Bad sequences become U+FFFD; a zero byte ends the text.
      {"bytes that are not UTF-8",
       [] { kw::SetCommonServerConfigItem(kTipsType, kTipsSubtype, std::string("<a b=\"\xFF\xFE\"/>")); }, S_OK,
       true, "{b:\"\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
      {"a zero byte inside the document",
       [] { kw::SetCommonServerConfigItem(kTipsType, kTipsSubtype, std::string("<a/>\0<b", 7)); }, S_OK, true, "{}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Removes the previous row's item and makes the service available again after the first row.
    kw::ResetPlatform();
    row.setUp();
    // Starts as a non-null dummy, so a failure that left the pointer untouched would not pass for
    // null; the function has to clear it itself.
    IKwData* out = reinterpret_cast<IKwData*>(0x1);
    const HRESULT hr = ReadServerConfigXml(kTipsType, kTipsSubtype, &out);
    EXPECT_EQ(hr, row.result) << std::hex << hr;
    EXPECT_EQ(Read(out), row.record);
    EXPECT_EQ(out != nullptr, row.recordOut);
    // A raw pointer is used here, so the record is released by hand, in the failing rows as well.
    if (out) out->Release();
  }
}

TEST_F(DiscussHelpersTest, ANullOutIsRefusedWithoutAskingTheService) {
  kw::SetCommonServerConfigItem(kTipsType, kTipsSubtype, kTips);
  kw::JournalClear();
  EXPECT_EQ(ReadServerConfigXml(kTipsType, kTipsSubtype, nullptr), E_INVALIDARG);
  EXPECT_TRUE(kw::JournalLines("serverconfig.get").empty());
  // The same call with a real pointer succeeds, which shows that the service was available and
  // that the null pointer alone stopped the first call.
  ComPtr<IKwData> out;
  EXPECT_EQ(ReadServerConfigXml(kTipsType, kTipsSubtype, out.put()), S_OK);
  EXPECT_EQ(kw::JournalLines("serverconfig.get"), std::vector<std::string>{"7 18 found"});
}

}  // namespace
}  // namespace discuss

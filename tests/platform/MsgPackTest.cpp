// Message packs, the account check, new GUIDs and held downloads of the stand-in.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kw/basalt/AccountCheck.h"
#include "kw/basalt/MsgPack.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/HttpHold.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"

namespace {

using kw::ComPtr;

// Saved messages, the GUID sequence and the installed transport live in process-wide state, so
// each test starts and ends with a reset.
class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(StandInTest, PackKeepsElementsInOrderAndRefusesBadRequests) {
  ComPtr<IKwMsgPack> pack;
  ASSERT_TRUE(Util::Msg::CreateMsgPack(pack.put()));
  ComPtr<IKwMsgTextElement> text;
  ASSERT_EQ(pack->AppendElement(KWMSG_ELEMENT_TEXT, IKwMsgTextElement::iid, text.put_void()), S_OK);
  text->SetText(u"hi");
  ComPtr<IKwMsgImageElement> image;
  // Inserting at index 0 moves the text to second place. The dump therefore reads image, text,
  // face although the text was created first.
  ASSERT_EQ(pack->InsertElement(0, KWMSG_ELEMENT_IMAGE, IKwMsgImageElement::iid, image.put_void()), S_OK);
  image->SetImagePath(u"UserDataImage:a.png");
  ComPtr<IKwMsgFaceElement> face;
  ASSERT_EQ(pack->AppendElement(KWMSG_ELEMENT_FACE, IKwMsgFaceElement::iid, face.put_void()), S_OK);
  face->SetFaceIndex(44);
  EXPECT_EQ(kw::DumpMsgPack(pack.get()), R"({} image("UserDataImage:a.png") text("hi") face(44))");

  // Starts out non-null, so the later check can tell that a refused request cleared the caller's
  // pointer.
  void* out = reinterpret_cast<void*>(0x1);
  // Three ways to be refused: an element type that is not accepted, an index beyond the three
  // elements present, and a valid type asked for through the wrong interface. The last one must
  // not leave a half-made face behind, which the count of 3 confirms.
  EXPECT_EQ(pack->AppendElement(9, IKwMsgTextElement::iid, &out), E_INVALIDARG);
  EXPECT_EQ(pack->InsertElement(5, KWMSG_ELEMENT_TEXT, IKwMsgTextElement::iid, &out), E_INVALIDARG);
  EXPECT_EQ(pack->AppendElement(KWMSG_ELEMENT_FACE, IKwMsgTextElement::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  long count = 0;
  pack->GetElementCount(&count);
  EXPECT_EQ(count, 3) << "a refused request adds nothing";

  EXPECT_EQ(Util::Msg::SaveMsg(u"group", 5, 6, 5, pack.get(), nullptr), S_OK);
  ASSERT_EQ(kw::SavedMsgs().size(), 1u);
  // The journal line has the call's arguments in order, with "null" for the last one, followed by
  // the same text that DumpMsgPack gives for the pack.
  EXPECT_EQ(kw::JournalLines("msg.save").at(0), std::string("group 5 6 5 null ") + kw::DumpMsgPack(pack.get()));
  EXPECT_EQ(Util::Msg::SaveMsg(u"group", 5, 6, 5, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(StandInTest, AccountCheck) {
  struct {
    const char16_t* text;
    // The valid range is 10000 to 4294967295, the largest 32-bit value, and both neighbours just
    // outside it are tried. The whole string must be digits, so a sign, a leading space or a
    // trailing letter makes it invalid.
    BOOL valid;
  } const cases[] = {{u"10000", TRUE}, {u"4294967295", TRUE}, {u"9999", FALSE}, {u"4294967296", FALSE},
                     {u"", FALSE},     {u"-10000", FALSE},    {u" 10000", FALSE}, {u"10000x", FALSE}};
  for (const auto& c : cases) EXPECT_EQ(Util::Misc::IsValidAccount(c.text), c.valid);
  EXPECT_FALSE(Util::Misc::IsValidAccount(nullptr));
}

TEST_F(StandInTest, GuidSequenceAndRandomGuids) {
  // From here on GUIDs are predictable. The first field counts up from the given start, 0x10 and
  // then 0x11, and the tail counts the calls from 0.
  kw::SetGuidSequence(0x10);
  GUID a{}, b{};
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_EQ(kw::GuidToString(a), "{00000010-0000-4000-8000-000000000000}");
  EXPECT_EQ(kw::GuidToString(b), "{00000011-0000-4000-8000-000000000001}");
  // The reset ends the fixed sequence. The values are then unpredictable, so the test can only ask
  // that two of them differ.
  kw::ResetPlatform();
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_NE(a, b);
  EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

class HoldSink : public CKwHttpDownloadSink {
 public:
  void OnDownloadComplete(CKwHttpDownload* d, DWORD) override { status = d->GetStatusCode(); }
  // Zero until the completion callback copies the download's status in, so 204 shows that the
  // callback really ran.
  DWORD status = 0;
};

TEST_F(StandInTest, HeldDownloadEndsOnlyWhenReleased) {
  auto net = std::make_shared<kw::http::ScriptedTransport>();
  // The scripted transport is set before the holding one is installed. The 204 seen at the end is
  // its default answer, so a released request still reaches it.
  net->SetDefaultAnswer(kw::http::ScriptedTransport::Answer::Status(204));
  kw::http::SetTransport(net);
  auto hold = kw::http::HoldingTransport::Install();
  EXPECT_EQ(kw::http::HoldingTransport::Install(), hold) << "installed once";
  hold->Hold("http://h.test/slow");
  HoldSink sink;
  CKwHttpDownload download;
  download.SetUIInterface(&sink);
  ASSERT_TRUE(download.Download(u"http://h.test/slow"));
  // The loop gets quiet even though the download is still open: a held request does not count as
  // pending work.
  kw::Scheduler::RunUntilQuiet();
  EXPECT_TRUE(download.IsRunning());
  // Release returns how many held downloads it let go, so an address nobody is waiting on gives 0.
  EXPECT_EQ(hold->Release("http://h.test/other"), 0u);
  EXPECT_EQ(hold->Release("http://h.test/slow"), 1u);
  kw::Scheduler::RunUntilQuiet();
  EXPECT_FALSE(download.IsRunning());
  EXPECT_EQ(sink.status, 204u);
  // Hold is not called again, so this request must run straight through. The sink still has 204
  // from the first run, which makes the IsRunning check the one that shows this download ended.
  ASSERT_TRUE(download.Download(u"http://h.test/slow"));
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(sink.status, 204u) << "a released URL is no longer held";
  EXPECT_FALSE(download.IsRunning());
}

}  // namespace

// The space-message reader on its own: one download at a time in node order, the lines each step
// writes, the showing's perf scope, and a reader dropped while it downloads.
#include <string>
#include <vector>

#include "GroupSpaceMsg/GroupSpaceMsgReader.h"
#include "SpaceMsgTestSupport.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/TextConvert.h"

namespace spacemsg {
namespace {

using Answer = kw::http::ScriptedTransport::Answer;
using State = kw::http::ScriptedTransport::RequestState;

// Eight signature bytes and 24 filler bytes, 32 in all: it begins like a PNG but holds no picture
// data.
const std::string kPngBytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(24, 'p');

// Keeps only level 3 GroupSpace lines that begin with the given text, in the order the log returns
// them. The views are copied into strings, so the result outlives a later clearing of the log.
std::vector<std::u16string> InfoLines(std::u16string_view starting) {
  std::vector<std::u16string> out;
  for (const auto& e : kw::Logs().FindAll(3, u"GroupSpace", starting))
    if (e.text.View().starts_with(starting)) out.emplace_back(e.text.View());
  return out;
}

TEST_F(SpaceMsgTest, PicturesDownloadOneAtATimeInNodeOrderAndEachStepIsLogged) {
  // The constructor walks the XML and sends the first request itself, so a URL is there before the
  // first step.
  CGroupSpaceMsgReader reader(
      kGroup, 0,
      Bytes(R"(<d><n t="h" u="10001" i="hd.png" s="h.test/icon"/><n t="i" s="http://h.test/p/1"/><n t="i" s="http://h.test/p/2"/></d>)")
          .get());
  ASSERT_TRUE(reader.IsValid());
  // Starts TRUE so that the FALSE expected after two answers proves the call wrote it.
  BOOL ready = TRUE;
  // Answers the pending request, then runs the loop so that the reader handles the end and sends
  // its next request before the checks. A failed ASSERT here leaves only the lambda, not the test.
  const auto step = [&](Answer answer) {
    ASSERT_TRUE(net->Respond(answer));
    kw::Scheduler::RunUntilQuiet();
  };
  EXPECT_EQ(net->Urls(), std::vector<std::string>{"http://h.test/icon"});
  step(Answer::Ok(kPngBytes));
  EXPECT_EQ(net->Urls().back(), "http://h.test/p/1");
  EXPECT_EQ(net->PendingCount(), 1u);
  // A failed download still counts as an end and lets the queue move on.
  step(Answer::Status(404));
  ASSERT_TRUE(reader.GetReadyState(&ready));
  EXPECT_FALSE(ready) << "two ends of three";
  EXPECT_EQ(net->Urls().back(), "http://h.test/p/2");
  step(Answer::Ok(kPngBytes));
  ASSERT_TRUE(reader.GetReadyState(&ready));
  EXPECT_TRUE(ready);
  EXPECT_EQ(net->Urls(), (std::vector<std::string>{"http://h.test/icon", "http://h.test/p/1", "http://h.test/p/2"}));

  // The icon keeps its own name, hd.png, so the first GUID of the fixture's sequence goes to the
  // second download.
  const std::u16string second = u"A0000001-0000-4000-8000-000000000000";
  const std::u16string third = u"A0000002-0000-4000-8000-000000000001";
  EXPECT_EQ(InfoLines(u"\tStart download image."),
            (std::vector<std::u16string>{
                u"\tStart download image.(file name:hd.png; src url:http://h.test/icon; is icon:1)",
                u"\tStart download image.(file name:" + second + u"; src url:http://h.test/p/1; is icon:0)",
                u"\tStart download image.(file name:" + third + u"; src url:http://h.test/p/2; is icon:0)"}));
  const auto ends = InfoLines(u"\tGroupSpaceMsg image download complete. status=");
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_TRUE(ends[0].starts_with(u"\tGroupSpaceMsg image download complete. status=200 ; errcode=")) << Util::Convert::WSToUtf8(ends[0]);
  EXPECT_TRUE(ends[1].starts_with(u"\tGroupSpaceMsg image download complete. status=404 ; errcode=")) << Util::Convert::WSToUtf8(ends[1]);
  // The 404 leaves no save line, so three ends give two saved files.
  EXPECT_EQ(InfoLines(u"image file save at: "),
            (std::vector<std::u16string>{u"image file save at: UserDataImage:hd.png",
                                         u"image file save at: UserDataImage:" + third + u".png"}));
  EXPECT_EQ(InfoLines(u"\tDownload queue is empty").size(), 1u);
  // Downloaded files stand in the pack in node order, and the failed picture keeps the error
  // bitmap.
  EXPECT_EQ(kw::DumpMsgPack(reader.GetMsgPack()),
            "{dwColor:5263440} image(\"UserDataImage:hd.png\") text(\"Alice \") image(\"sysres:Misc\\\\errorBmp.gif\") "
            "image(\"UserDataImage:" + Util::Convert::WSToUtf8(third) + ".png\")");
}

TEST_F(SpaceMsgTest, ShowingCallsEveryGroupEventExtensionInsideOnePerfScope) {
  CGroupSpaceMsgReader reader(kGroup, 0, Bytes(R"(<d><n t="h" u="10001"/></d>)").get());
  // Drops what construction recorded, so the counts below belong to the showing alone.
  kw::Perfs().Clear();
  kw::Logs().Clear();
  ASSERT_TRUE(reader.ShowMsg2AIO(TRUE));
  std::vector<std::u16string> perfs;
  for (const auto& e : kw::Perfs().Entries())
    if (e.name.View().starts_with(u"*.ExtPt-CallExten")) {
      perfs.emplace_back(e.name.View());
      EXPECT_EQ(e.level, 2);
    }
  EXPECT_EQ(perfs, (std::vector<std::u16string>{u"*.ExtPt-CallExten<OnGroupMsg(m_dwGroupUin, pMsgArray)>.Begin",
                                                u"*.ExtPt-CallExten<OnGroupMsg(m_dwGroupUin, pMsgArray)>.End"}));
  EXPECT_EQ(InfoLines(u"CGroupSpaceMsgReader::ShowMsg2AIO").size(), 1u);
  EXPECT_EQ(Printed().size(), 1u);
}

TEST_F(SpaceMsgTest, ReaderDroppedWhileDownloadingStopsItsDownload) {
  {
    CGroupSpaceMsgReader reader(kGroup, 0,
                                Bytes(R"(<d><n t="h" u="10001"/><n t="i" s="http://h.test/p/1"/><n t="i" s="http://h.test/p/2"/></d>)").get());
    // The block's end destroys the reader while this request is unanswered.
    ASSERT_EQ(net->Requests().size(), 1u);
  }
  EXPECT_EQ(net->Requests().at(0).state, State::Cancelled);
  EXPECT_EQ(net->Requests().size(), 1u) << "the queued picture is dropped, not started";
  // A late end would be delivered here, after the reader is gone; nothing may be shown.
  kw::Scheduler::RunUntilQuiet();
  EXPECT_TRUE(Printed().empty());
}

}  // namespace
}  // namespace spacemsg

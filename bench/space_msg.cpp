// A group space message with five pictures, from the push to its display in the chat window: the
// push decoded, the XML translated, the five pictures fetched one after the other (answered at once
// by a scripted network) and moved into the image folder, the message saved and shown. Printed after
// the table as a ratio to a floor doing the same file work (the XML parsed, each picture's bytes
// written to a download file and renamed into an image folder under a fresh name), and to the bare
// pugixml parse of the same XML.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "GroupSpaceMsg/GroupSpaceMsgMgr.h"
#include "kw/basalt/MsgPack.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/services/SysReceiver.h"

namespace {

using Answer = kw::http::ScriptedTransport::Answer;

// The five elements with t="i" are the pictures. BM_ParseAndFileWork selects them by that value,
// so adding or removing one changes the file work on both sides of the ratio.
const std::string kXml =
    R"(<d><n t="h" u="10001" d="shared five photos" c="FF0000"/><n t="t" s="Summer trip" l="http://space.test.invalid/a/7"/>)"
    R"(<n t="r"/><n t="i" s="http://pics.test/1.png" l="http://space.test.invalid/p/1"/>)"
    R"(<n t="i" s="http://pics.test/2.png"/><n t="b" n="2"/><n t="i" s="http://pics.test/3.png"/>)"
    R"(<n t="r"/><n t="i" s="http://pics.test/4.png"/><n t="s"/><n t="i" s="http://pics.test/5.png"/>)"
    R"(<n t="f" i="14"/><n t="t" s="See you next weekend"/></d>)";

// Builds the push with its numbers in big-endian order: u32 writes the high half first and u16 the
// high byte first, so 880001 (0x000D6D81) becomes 00 0D 6D 81. The fixed fields take 26 bytes, and
// the XML follows them directly.
kw::ComPtr<IKwBuffer> Packet() {
  std::string p;
  auto u8 = [&](uint8_t v) { p.push_back(static_cast<char>(v)); };
  auto u16 = [&](uint16_t v) { u8(v >> 8); u8(v & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v >> 16); u16(v & 0xFFFF); };
  u32(880001); u8(1); u32(77); u32(1700000000); u32(3); u8(1); u32(10001);
  // The length covers the two-byte type that follows as well as the XML, hence the 2. The field
  // has 16 bits, so XML longer than 65533 bytes would wrap it.
  u16(static_cast<uint16_t>(kXml.size() + 2));
  u16(14);
  p += kXml;
  kw::ComPtr<IKwBuffer> buffer;
  Util::Data::CreateKwBuffer(buffer.put());
  buffer->SetData(reinterpret_cast<const BYTE*>(p.data()), static_cast<DWORD>(p.size()));
  return buffer;
}

void BM_SpaceMsgPushToDisplay(benchmark::State& state) {
  kw::ResetPlatform();
  // These numbers have to agree with the push: 880001 is the group number and 10001 the sender in
  // Packet, while 20001 is the value the route carries in dwMsgFromUin.
  kw::WorldBuilder().Account(10000, u"Me").Group(20001, 880001, u"Trips").Member(10001, kw::GroupRole::Member, u"Alice").Install();
  kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  auto net = std::make_shared<kw::http::ScriptedTransport>();
  // One default answer serves all five picture addresses: the 8-byte PNG signature and 1024 filler
  // bytes, 1032 in total. BM_ParseAndFileWork writes the same body, so both sides handle equal
  // amounts of data.
  net->SetDefaultAnswer(Answer::Ok(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1024, 'p'), {{"Content-Type", "image/png"}}));
  kw::http::SetTransport(net);
  // The manager is added with its receiver interface before the components start; the receiver the
  // loop calls is then taken from the sinks registered for that interface.
  kw::AddComponent(CLSID_GroupSpaceMsgMgr, {IKwSYSReceiver::iid});
  kw::MapService(IGroupSpaceMsgMgr::iid, CLSID_GroupSpaceMsgMgr);
  kw::StartComponents();
  kw::ComPtr<IKwGroupEvent> window = kw::MakeGroupMsgPrinter("chat");
  RegisterPlatformSink(IKwGroupEvent::iid, GUID_NULL, nullptr, window.get());
  kw::ComPtr<IKwSYSReceiver> receiver = kw::GetComponentSinks(IKwSYSReceiver::iid).at(0).query<IKwSYSReceiver>();
  kw::ComPtr<IKwData> route;
  Util::Data::CreateKwData(route.put());
  route->SetDWord(u"dwMsgFromUin", 20001);
  const kw::ComPtr<IKwBuffer> packet = Packet();

  size_t shown = 0;
  for (auto _ : state) {
    if (FAILED(receiver->OnSysDataCome(0x2D, route.get(), packet.get()))) {
      state.SkipWithError("the push was refused");
      break;
    }
    // Runs the work queued by the push to its end inside the timed loop. Without it an iteration
    // would measure only the acceptance of the push and leave the rest to pile up.
    kw::Scheduler::RunUntilQuiet();
    ++shown;
  }
  // Each accepted push must have produced exactly one printed message. This catches a run that
  // looks fast because messages were dropped on the way.
  if (kw::PrintedPacks(window.get()).size() != shown) state.SkipWithError("a message was not shown");
  // The references to the receiver and the window are given up before the reset, so these two do
  // not hold the objects past it.
  receiver = nullptr;
  window = nullptr;
  kw::ResetPlatform();
}
BENCHMARK(BM_SpaceMsgPushToDisplay)->Unit(benchmark::kMicrosecond);

void BM_BarePugixmlParse(benchmark::State& state) {
  for (auto _ : state) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(kXml.data(), kXml.size());
    benchmark::DoNotOptimize(result.status);
  }
}
BENCHMARK(BM_BarePugixmlParse)->Unit(benchmark::kMicrosecond);

// The floor for the file work. The folders and the picture body are prepared before the loop, so
// only parsing, writing and renaming are timed.
void BM_ParseAndFileWork(benchmark::State& state) {
  kw::ResetPlatform();
  const std::string root = kw::FileRoot() + "/bench-floor";
  std::filesystem::create_directories(root + "/download");
  std::filesystem::create_directories(root + "/image");
  const std::string body = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1024, 'p');
  size_t n = 0;
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(kXml.data(), kXml.size());
    // The first first_child is the d element and the second its first n element; the loop then
    // goes through the siblings.
    for (pugi::xml_node node = doc.first_child().first_child(); node; node = node.next_sibling()) {
      if (std::string_view(node.attribute("t").value()) != "i") continue;
      const std::string temp = root + "/download/picture.tmp";
      // The temporary name is the same for every picture. The rename below takes the file away, so
      // the next open creates a new one.
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || ::write(fd, body.data(), body.size()) != static_cast<ssize_t>(body.size())) {
        state.SkipWithError("cannot write a picture");
        break;
      }
      ::close(fd);
      // The counter lives outside the timed loop, so names do not repeat within a run: the first
      // message makes 1.png to 5.png, the second 6.png to 10.png. Otherwise a rename would replace
      // an existing file, which is different work.
      const std::string name = root + "/image/" + std::to_string(++n) + ".png";
      if (::rename(temp.c_str(), name.c_str()) != 0) state.SkipWithError("cannot move a picture");
    }
  }
  kw::ResetPlatform();
}
BENCHMARK(BM_ParseAndFileWork)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.Ratio("space message push to display / parse and the same file work", "BM_SpaceMsgPushToDisplay",
            "BM_ParseAndFileWork");
    r.Ratio("space message push to display / bare pugixml parse", "BM_SpaceMsgPushToDisplay", "BM_BarePugixmlParse");
  });
}

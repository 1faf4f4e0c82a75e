// Arbitrary bytes as the XML of a group space message: translated into a message pack, its
// pictures answered (well or badly) from the loop, and the message shown when it becomes ready.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "GroupSpaceMsg/GroupSpaceMsgReader.h"
#include "kw/basalt/World.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwTimer.h"

namespace {

using Answer = kw::http::ScriptedTransport::Answer;

bool Setup() {
  kw::WorldBuilder()
      .Account(10000, u"Me")
      .Group(20001, 880001, u"Trips")
      .Member(10001, kw::GroupRole::Member, u"Alice")
      .Install();
  auto net = std::make_shared<kw::http::ScriptedTransport>();
  net->RouteHandler([](const kw::http::Request& req) {
    // Alternate good and bad ends by the URL's length.
    if (req.url.size() % 3 == 0) return Answer::Status(404);
    if (req.url.size() % 3 == 1) return Answer::Error(KWHTTP_ERR_CONNECT);
    return Answer::Ok(std::string("\x89PNG\r\n\x1a\n", 8), {{"Content-Type", req.url.substr(req.url.size() / 2)}});
  });
  kw::http::SetTransport(net);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  kw::ComPtr<IKwBuffer> xml;
  if (!Util::Data::CreateKwBuffer(xml.put())) return 0;
  xml->SetData(size ? data : nullptr, static_cast<DWORD>(size));
  auto* reader = new CGroupSpaceMsgReader(20001, 1700000000, xml.get());
  kw::Scheduler::RunUntilQuiet();
  BOOL isReady = FALSE;
  if (reader->GetReadyState(&isReady) && isReady) reader->ShowMsg2AIO(FALSE);
  CGroupSpaceMsgReader::Destroy(reader);
  return 0;
}

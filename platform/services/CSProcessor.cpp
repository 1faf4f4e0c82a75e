/*
 * Accepts encoded requests, keeps them in a queue in memory and lets the host decide how each is
 * answered. SendCSRequest journals a request and puts it into the pending queue; DeliverCsReply or
 * DeliverCsTimeOut later takes it out and calls its sink. Answers can also be scripted per
 * command, and are then posted to the loop when a matching request is sent. The service objects
 * hold no data of their own and share one State(), which a reset replaces.
 */
#include "kw/services/CSProcessor.h"

#include <cstdio>
#include <deque>
#include <string>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"

namespace kw {
namespace {

// A request waiting for its answer. The references keep request, codec and sink alive after the
// send has returned.
struct Pending {
  DWORD seq = 0;
  WORD command = 0;
  std::string body;
  ComPtr<IKwData> request;
  ComPtr<ICmdCodec> codec;
  ComPtr<IKwNetSendSink> sink;
};

struct Scripted {
  WORD command = 0;
  bool timeOut = false;
  std::string reply;
};

struct ProcessorState {
  std::deque<Pending> pending;
  std::deque<Scripted> scripted;
  // Starts at 1, which leaves 0 free to mean the oldest waiting request in the deliver calls.
  DWORD nextSeq = 1;
  HRESULT sendResult = S_OK;
  HRESULT failNext = S_OK;
  bool available = true;
};

ProcessorState& State() {
  static ProcessorState state;
  return state;
}

std::string Code(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

std::string BufferBytes(IKwBuffer* buffer) {
  BYTE* data = nullptr;
  DWORD length = 0;
  if (!buffer || FAILED(buffer->GetData(&data)) || FAILED(buffer->GetLength(&length)) || !data) return {};
  return std::string(reinterpret_cast<const char*>(data), length);
}

class CCSProcessor : public HostObject<ICSProcessor> {
 public:
  HRESULT SendCSRequest(IKwData* request, ICmdCodec* codec, IKwNetSendSink* sink) override {
    if (!request || !codec) return E_INVALIDARG;
    WORD command = 0;
    if (FAILED(request->GetWord(u"wCsCmdNo:", &command))) return E_INVALIDARG;
    ComPtr<IKwBuffer> body;
    const HRESULT coded = codec->CodeKwData(request, body.put());
    if (FAILED(coded)) return coded;
    ProcessorState& state = State();
    // Taken before the refusal checks, so a refused request uses up a number too: when 4 is
    // refused, the next one is 5.
    const DWORD seq = state.nextSeq++;
    const std::string bytes = BufferBytes(body.get());
    // The one-time failure goes before the standing sendResult and is cleared as it is used. A
    // success code in failNext has no effect.
    if (FAILED(state.failNext)) {
      const HRESULT code = state.failNext;
      state.failNext = S_OK;
      JournalAppend("cs.refused", std::to_string(seq) + " cmd " + std::to_string(command) + " " + Code(code));
      return code;
    }
    if (FAILED(state.sendResult)) {
      JournalAppend("cs.refused", std::to_string(seq) + " cmd " + std::to_string(command) + " " + Code(state.sendResult));
      return state.sendResult;
    }
    JournalAppend("cs.send", std::to_string(seq) + " cmd " + std::to_string(command) + " " + CsHex(bytes));
    state.pending.push_back(Pending{seq, command, bytes, request, codec, sink});
    // The oldest script for this command is used up. With a reply and then a time-out scripted for
    // one command, its first request gets the reply and its second the time-out.
    for (auto it = state.scripted.begin(); it != state.scripted.end(); ++it) {
      if (it->command != command) continue;
      Scripted answer = std::move(*it);
      state.scripted.erase(it);
      // Answered from the loop, never inside the send; a reset drops the posted answer with the request.
      PostTask([seq, answer] {
        if (answer.timeOut)
          DeliverCsTimeOut(seq);
        else
          DeliverCsReply(seq, answer.reply);
      });
      break;
    }
    return state.sendResult;
  }
};

// Takes the waiting request out before its sink is called, so a sink that sends again is queued
// behind, not answered with this reply.
bool Take(DWORD seq, Pending* out) {
  auto& pending = State().pending;
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    // A seq of 0 skips nothing, so the front of the queue, the oldest request, is taken.
    if (seq != 0 && it->seq != seq) continue;
    *out = std::move(*it);
    pending.erase(it);
    return true;
  }
  return false;
}

void Register() {
  MapService(ICSProcessor::iid, [](REFIID riid, void** ppv) -> HRESULT {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Asked at each lookup, so a change affects later lookups only; an object handed out before
    // still accepts requests.
    if (!State().available) return E_FAIL;
    auto service = MakeObject<CCSProcessor>();
    if (!service) return E_OUTOFMEMORY;
    return service->QueryInterface(riid, ppv);
  });
}

void Reset() {
  // Waiting requests are dropped without a call to their sinks, and numbering starts at 1 again.
  State() = ProcessorState{};
  Register();
}

const bool registered = [] {
  Register();
  RegisterResetHook(Reset);
  return true;
}();

}  // namespace

std::string CsHex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  // 0xA5 gives "A" from the high four bits and then "5". The byte is unsigned so that values from
  // 0x80 up do not turn into negative indexes.
  for (unsigned char c : bytes) {
    text.push_back(digits[c >> 4]);
    text.push_back(digits[c & 0x0F]);
  }
  return text;
}

std::vector<CsRequest> PendingCsRequests() {
  std::vector<CsRequest> out;
  for (const auto& p : State().pending) out.push_back(CsRequest{p.seq, p.command, p.body});
  return out;
}

bool DeliverCsReply(DWORD seq, std::string_view replyBytes) {
  auto& pending = State().pending;
  Pending* found = nullptr;
  for (auto& p : pending)
    if (seq == 0 || p.seq == seq) {
      found = &p;
      break;
    }
  if (!found) return false;
  ComPtr<IKwBuffer> packet;
  if (!Util::Data::CreateKwBuffer(packet.put())) return false;
  packet->SetData(reinterpret_cast<const BYTE*>(replyBytes.data()), static_cast<DWORD>(replyBytes.size()));
  ComPtr<IKwData> reply;
  // Decoded while the request is still queued: if the codec cannot read the bytes, it stays there
  // and can still be answered or timed out. The result is true all the same, as a waiting request
  // was found.
  if (FAILED(found->codec->DecodeBuffer(packet.get(), reply.put(), nullptr)) || !reply) {
    JournalAppend("cs.reply", std::to_string(found->seq) + " undecodable");
    return true;
  }
  Pending taken;
  Take(found->seq, &taken);
  JournalAppend("cs.reply", std::to_string(taken.seq) + " " + CsHex(replyBytes));
  if (taken.sink) taken.sink->OnRecvReply(reply.get(), taken.request.get());
  return true;
}

bool DeliverCsTimeOut(DWORD seq) {
  Pending taken;
  if (!Take(seq, &taken)) return false;
  JournalAppend("cs.timeout", std::to_string(taken.seq));
  if (taken.sink) taken.sink->OnTimeOut(taken.request.get());
  return true;
}

void ScriptCsReply(WORD command, std::string replyBytes) {
  State().scripted.push_back(Scripted{command, false, std::move(replyBytes)});
}
void ScriptCsTimeOut(WORD command) { State().scripted.push_back(Scripted{command, true, {}}); }

void SetCsSendResult(HRESULT result) { State().sendResult = result; }
void FailNextCsRequest(HRESULT result) { State().failNext = result; }
void SetCsProcessorAvailable(bool available) { State().available = available; }

}  // namespace kw

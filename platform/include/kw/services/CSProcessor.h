// The client-server command processor: components hand it a request record, a codec and a reply
// sink; it encodes the request with the codec (ICmdCodec::CodeKwData) and sends it. Later the reply
// bytes are decoded with the same codec and given to the sink's OnRecvReply, or the sink hears
// OnTimeOut. Exactly one of the two comes for each request that went out.
//
// Here nothing goes to a network: each request waits, with its codec and sink held, until a test
// or scenario answers it (kw::DeliverCsReply, kw::DeliverCsTimeOut), or until an answer scripted
// for its command (kw::ScriptCsReply, kw::ScriptCsTimeOut) is delivered from the host loop. The
// command number is the request's 16-bit "wCsCmdNo:" (the processor's own field; the codec
// encodes only the body).
//
// Journal lines:
//   "cs.send <seq> cmd <command> <body bytes in upper-case hex>"   a request that went out
//   "cs.refused <seq> cmd <command> 0x<result>"                   a request the processor was set to refuse
//   "cs.reply <seq> <reply bytes>" / "cs.reply <seq> undecodable"  a reply delivered to the sink
//   "cs.timeout <seq>"                                            a time-out delivered to the sink
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kw/com/Unknown.h"
#include "kw/plinth/CmdCodec.h"
#include "kw/plinth/KwData.h"
#include "kw/services/NetSendSink.h"

struct ICSProcessor : IUnknown {
  KW_INTERFACE(IUnknown, "{1711D8B8-C363-48B9-9F66-C34047861954}");
  // E_INVALIDARG for a null request or codec, or a request without a 16-bit "wCsCmdNo:"; the
  // codec's failure when it cannot encode the request (nothing is sent); else the result the
  // processor is set to give (S_OK by default: the request waits for its answer).
  virtual HRESULT SendCSRequest(IKwData* request, ICmdCodec* codec, IKwNetSendSink* sink) = 0;  // slot 3
};

namespace kw {

struct CsRequest {
  DWORD seq = 0;       // 1, 2, ... in sending order (counted from the last reset)
  WORD command = 0;
  std::string body;    // the encoded body bytes
};

// Requests sent and not yet answered, oldest first.
std::vector<CsRequest> PendingCsRequests();
// Upper-case hexadecimal of bytes, as the journal writes them.
std::string CsHex(std::string_view bytes);

// Answers request seq (0: the oldest waiting) with reply bytes: the codec decodes them and the sink
// gets OnRecvReply(reply record, request record), or no call at all when the bytes cannot be
// decoded (the request then stays unanswered until a time-out). false when no such request waits.
bool DeliverCsReply(DWORD seq, std::string_view replyBytes);
// Gives request seq (0: the oldest) OnTimeOut(request record). false when no such request waits.
bool DeliverCsTimeOut(DWORD seq);

// The next request with this command number is answered from the loop (kw::PostTask) with these
// reply bytes, or with a time-out; scripted answers of one command are used in order, once each.
void ScriptCsReply(WORD command, std::string replyBytes);
void ScriptCsTimeOut(WORD command);

// The result SendCSRequest gives from now on (S_OK again after a reset). A failure code makes the
// processor refuse each request after encoding it.
void SetCsSendResult(HRESULT result);
// Only the next request is refused with result (a failure code), journaled "cs.refused" as above;
// the ones after it go out again.
void FailNextCsRequest(HRESULT result);
// false: the service is not there (GetPlatformService fails) until reset or true.
void SetCsProcessorAvailable(bool available);

}  // namespace kw

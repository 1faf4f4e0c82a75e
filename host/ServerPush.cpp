/*
 * Hands one system-data packet to the receivers in turn and collects their answers, and separately
 * turns hexadecimal text into bytes.
 */
#include "ServerPush.h"

#include "kw/core/HostCore.h"
#include "kw/services/SysReceiver.h"

namespace host {

std::vector<PushDelivery> DeliverServerPush(WORD command, IKwData* routeData, IKwBuffer* packet,
                                            const std::function<void(const PushDelivery&)>& after) {
  std::vector<PushDelivery> out;
  // Taken before the first call: a receiver that changes the manifest does not change this round.
  const auto sinks = kw::GetComponentSinks(IKwSYSReceiver::iid);
  size_t n = 0;
  for (const auto& sink : sinks) {
    ++n;
    kw::ComPtr<IKwSYSReceiver> receiver = sink.query<IKwSYSReceiver>();
    // A sink without the interface still takes a number and is recorded as E_NOINTERFACE, so the
    // numbers follow the sink list.
    out.push_back({n, receiver ? receiver->OnSysDataCome(command, routeData, packet) : E_NOINTERFACE});
    if (after) after(out.back());
  }
  return out;
}

bool ParseHexBytes(const std::string& text, std::vector<BYTE>* bytes) {
  bytes->clear();
  // Holds the first digit of an open pair and is -1 between pairs: "1F" gives 1 * 16 + 15 = 31.
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '|') {
      if (high >= 0) return false;  // a digit pair is never split
      continue;
    }
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) return false;
    if (high < 0) {
      high = v;
    } else {
      bytes->push_back(BYTE(high * 16 + v));
      high = -1;
    }
  }
  // A digit left without its partner fails, though the bytes before it stay in the vector; empty
  // text succeeds with no bytes.
  return high < 0;
}

}  // namespace host

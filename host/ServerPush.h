// Server pushes: the host hands a system-data packet to every IKwSYSReceiver that its manifest's
// components handed out through GetSink, in manifest order. A receiver that answers a failure
// ("not mine") does not stop delivery to the ones after it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"

namespace host {

struct PushDelivery {
  size_t receiver = 0;  // 1-based, in manifest order
  HRESULT result = S_OK;
};

// after (optional) is called right after each receiver has answered.
std::vector<PushDelivery> DeliverServerPush(WORD command, IKwData* routeData, IKwBuffer* packet,
                                            const std::function<void(const PushDelivery&)>& after = {});

// Bytes from hexadecimal text: whole pairs of digits, with blanks and "|" allowed between pairs.
// False for anything else.
bool ParseHexBytes(const std::string& text, std::vector<BYTE>* bytes);

}  // namespace host

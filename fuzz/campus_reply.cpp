// Arbitrary bytes as the reply to the campus info command: decoded by its codec, and every field
// the decode gives is read back.
#include <cstddef>
#include <cstdint>

#include "CampusGroup/CampusGroupCodecs.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwDataText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  kw::ComPtr<ICmdCodec> codec;
  kw::ComPtr<IKwBuffer> packet;
  if (FAILED(CreateCampusGroupInfoCodec(codec.put())) || !Util::Data::CreateKwBuffer(packet.put())) return 0;
  packet->SetData(size ? data : nullptr, static_cast<DWORD>(size));
  kw::ComPtr<IKwData> reply;
  if (FAILED(codec->DecodeBuffer(packet.get(), reply.put(), nullptr)) || !reply) return 0;
  (void)kw::DumpKwData(reply.get());
  return 0;
}

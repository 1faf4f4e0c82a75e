// Arbitrary bytes as a campus server push: decoded by its codec, and the web-to-client pack it
// carries read as both managers read it.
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
  if (FAILED(CreateCampusGroupSysDataCodec(codec.put())) || !Util::Data::CreateKwBuffer(packet.put())) return 0;
  packet->SetData(size ? data : nullptr, static_cast<DWORD>(size));
  kw::ComPtr<IKwData> push;
  if (FAILED(codec->DecodeBuffer(packet.get(), push.put(), nullptr)) || !push) return 0;
  (void)kw::DumpKwData(push.get());
  kw::ComPtr<IKwBuffer> pack;
  if (SUCCEEDED(push->GetBuf(u"bufWebToClient", pack.put())) && pack) {
    CampusWebToClientPack read;
    ReadCampusWebToClientPack(pack.get(), &read);
  }
  return 0;
}

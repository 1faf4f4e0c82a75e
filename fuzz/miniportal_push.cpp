// Arbitrary bytes as a group home-page push: decoded by its codec and every field read back.
#include <cstddef>
#include <cstdint>

#include "GroupMiniportal/GroupMiniportalSysDataCodec.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwDataText.h"

// Decodes the input with a fresh codec and, if that gives a record, dumps it and reads three
// fields by name; no value is compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  kw::ComPtr<ICmdCodec> codec;
  kw::ComPtr<IKwBuffer> packet;
  if (FAILED(CreateMiniportalSysDataCodec(codec.put())) || !Util::Data::CreateKwBuffer(packet.put())) return 0;
  // An empty input goes in as null with length 0, whatever pointer the caller passed.
  packet->SetData(size ? data : nullptr, static_cast<DWORD>(size));
  kw::ComPtr<IKwData> push;
  if (FAILED(codec->DecodeBuffer(packet.get(), push.put(), nullptr)) || !push) return 0;
  (void)kw::DumpKwData(push.get());
  DWORD value = 0;
  push->GetDWord(u"GM_dwGroupUin", &value);
  push->GetDWord(u"GM_dwDelayTime", &value);
  kw::ComPtr<IKwBuffer> hash;
  // The length is read only when the call succeeded and gave a buffer.
  if (SUCCEEDED(push->GetBuf(u"GM_bufHash", hash.put())) && hash) hash->GetLength(&value);
  return 0;
}

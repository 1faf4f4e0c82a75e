// Arbitrary bytes as a group operation push: decoded by the operation decoder and, when the decode
// gives a bar type, its XML made into bar content. Nothing may read past the end of the packet.
#include <cstddef>
#include <cstdint>

#include "GroupSysBusiness/GroupOperationMsgCodec.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwData.h"
#include "kw/trellis/YellowBar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFF) return 0;
  kw::ComPtr<CGroupOperationMsgCodec> codec = kw::MakeObject<CGroupOperationMsgCodec>();
  kw::ComPtr<IKwBuffer> packet;
  if (!codec || !Util::Data::CreateKwBuffer(packet.put())) return 0;
  packet->SetData(size ? data : nullptr, static_cast<DWORD>(size));
  kw::ComPtr<IKwData> record;
  if (FAILED(codec->DecodeBuffer(packet.get(), record.put(), nullptr)) || !record) return 0;
  kw::ComPtr<IKwBuffer> xml;
  if (FAILED(record->GetBuf(GroupOperationKeys::kContentXml, xml.put())) || !xml) return 0;
  kw::ComPtr<IKwData> content;
  Util::ChatSession::ParseYellowBarInCF(CKwBuffer(xml.get()), content.put());
  return 0;
}

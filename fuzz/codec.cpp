// Arbitrary bytes against the packet codec base and the group push decoder.
//
// The whole input is decoded as a group push. It is also read as a small program for the codec base:
// byte 0 gives the number of steps (low 4 bits), the next bytes pick each step's reader and its
// width, and the rest is the packet. A successful decode is coded back with the matching writers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Frame/GroupSysDataCodec.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/CmdCodec.h"
#include "kw/plinth/KwData.h"

namespace {

const int kNumberTypes[] = {KW_DATA_TYPE_BYTE, KW_DATA_TYPE_WORD, KW_DATA_TYPE_DWORD, KW_DATA_TYPE_INT, 3, 0};
const int kHeadTypes[] = {CFT_BYTE, CFT_WORD, CFT_DWORD, 3};

class ScriptCodec : public kw::HostObject<CCmdCodecBase> {
 public:
  std::vector<uint8_t> steps;

 protected:
  void Decode() override { Run(false); }
  void Encode() override { Run(true); }

 private:
  void Run(bool encode) {
    int n = 0;
    for (uint8_t op : steps) {
      const char16_t key[] = {u'k', char16_t(u'a' + n++ % 26), 0};
      const int number = kNumberTypes[(op >> 4) % 6];
      const int head = kHeadTypes[(op >> 4) % 4];
      switch (op & 0x0F) {
        case 0:
        case 1:
          encode ? CodeNumber(key, number) : DecodeNumber(key, number);
          break;
        case 2:
          if (!encode) DecodeBuffer(key, op >> 4);
          else CodeBuffer(key);
          break;
        case 3:
          encode ? CodeBufferLenHead(key, head) : DecodeBufferLenHead(key, head);
          break;
        case 4:
          EnableUnicodeString((op >> 4) & 1);
          break;
        case 5:
          encode ? CodeStringLenHead(key, head) : DecodeStringLenHead(key, head);
          break;
        case 6:
          if (encode) {
            CodeArrayLenHead(key, head);
            CodeArrayKwDataNumber(u"dwItem", number);
            CodeEndArray();
          } else {
            DecodeArrayLenHead(key, head);
            DecodeArrayKwDataNumber(u"dwItem", number);
            DecodeEndArray();
          }
          break;
        case 7:
          if (encode) {
            CodeArrayLenHead(key, head, FALSE);
            CodeArrayNumber(number);
            CodeEndArray();
          } else {
            DecodeArrayLenHead(key, head, FALSE);
            DecodeArrayNumber(number);
            DecodeEndArray();
          }
          break;
        case 8:
          if (!encode) DecodeBufferToEnd(key);
          else CodeBuffer(key);
          break;
        case 9:
          if (!encode) GetDecodeNumberUnsigned(key);
          break;
        case 10:
          if (!encode) DecodeArrayLenHead(key, head);  // never ended: must fail cleanly
          break;
        case 11:
          BrokenCodec(u"");
          break;
        default:
          if (!encode) DecodeString(key, op >> 4);
          break;
      }
    }
  }
};

kw::ComPtr<IKwBuffer> Buffer(const uint8_t* data, size_t size) {
  kw::ComPtr<IKwBuffer> buffer;
  if (!Util::Data::CreateKwBuffer(buffer.put())) return nullptr;
  buffer->SetData(data, static_cast<DWORD>(size));
  return buffer;
}

void DecodeGroupPush(const uint8_t* data, size_t size) {
  kw::ComPtr<ICmdCodec> codec;
  if (FAILED(CreateGroupSysDataCodec(codec.put()))) return;
  kw::ComPtr<IKwData> record;
  if (FAILED(codec->DecodeBuffer(Buffer(data, size).get(), record.put(), nullptr))) {
    if (record) std::abort();  // a failed decode hands out nothing
    return;
  }
  kw::ComPtr<IKwBuffer> body;
  DWORD length = 0;
  BYTE version = 0;
  // The body is everything after the 26 bytes of head, length and type.
  if (FAILED(record->GetByte(u"CS_GROUP_cVer", &version)) || version != 1 ||
      FAILED(record->GetBuf(u"GM_bufXml", body.put())) || FAILED(body->GetLength(&length)) || size < 26 ||
      length != size - 26)
    std::abort();
}

void RunScript(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const size_t count = std::min<size_t>(data[0] & 0x0F, size - 1);
  auto codec = kw::MakeObject<ScriptCodec>();
  if (!codec) return;
  codec->steps.assign(data + 1, data + 1 + count);
  const size_t offset = 1 + count;
  kw::ComPtr<IKwData> record;
  if (FAILED(codec->DecodeBuffer(Buffer(data + offset, size - offset).get(), record.put(), nullptr))) return;
  kw::ComPtr<IKwBuffer> coded;
  codec->CodeKwData(record.get(), coded.put());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodeGroupPush(data, size);
  RunScript(data, size);
  return 0;
}

// Arbitrary bytes as the reply to the per-group tool bar command: decoded by its codec and, when
// the decode gives a record, handled by the tool bar configuration for the group it names (asked
// for first, so the reply is taken). No per-account store is mapped: the store writes fail at once,
// which keeps each input fast while every field of the reply is still read.
#include <cstddef>
#include <cstdint>

#include "GToolbar/GToolbarInfoCodec.h"
#include "GToolbar/GToolbarInfoMgr.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwData.h"
#include "kw/services/CSProcessor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    kw::WorldBuilder().Account(10001).Group(1001, 5001).Install();
    return true;
  }();
  (void)ready;
  if (size > 0xFFFF) return 0;
  kw::ComPtr<ICmdCodec> codec;
  kw::ComPtr<IKwBuffer> packet;
  if (FAILED(CreateGToolbarInfoCodec(codec.put())) || !Util::Data::CreateKwBuffer(packet.put())) return 0;
  packet->SetData(size ? data : nullptr, static_cast<DWORD>(size));
  kw::ComPtr<IKwData> reply;
  if (FAILED(codec->DecodeBuffer(packet.get(), reply.put(), nullptr)) || !reply) return 0;
  kw::ComPtr<CGToolbarInfoMgr> mgr = kw::MakeObject<CGToolbarInfoMgr>();
  if (!mgr) return 0;
  DWORD uin = 0;
  reply->GetDWord(u"dwGroupUin", &uin);
  mgr->UpdateToolbarInfo(uin);
  while (kw::DeliverCsTimeOut(0)) {
  }
  mgr->OnRecvReply(reply.get(), nullptr);
  return 0;
}

// Arbitrary bytes as the XML of a pushed group dynamic information, turned into its display text.
#include <cstddef>
#include <cstdint>

#include "GroupDync/GroupDyncInfoReader.h"
#include "kw/basalt/World.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool world = kw::WorldBuilder()
                                .Account(10000, u"Me")
                                .Group(20001, 880001, u"Trips")
                                .Member(10001, kw::GroupRole::Member, u"Alice")
                                .Install();
  (void)world;
  kw::ComPtr<IKwBuffer> xml;
  if (!Util::Data::CreateKwBuffer(xml.put())) return 0;
  xml->SetData(size ? data : nullptr, static_cast<DWORD>(size));
  CGroupDyncInfoReader reader(20001, xml.get());
  if (reader.IsOk()) reader.GetContent();
  return 0;
}

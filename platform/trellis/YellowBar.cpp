/*
 * Turns the XML of a yellow bar into a record whose arContent array has one entry per Item
 * element, in document order. The out pointer is null until the whole record is built, so a
 * failure never hands out half a result.
 */
#include "kw/trellis/YellowBar.h"

#include <pugixml.hpp>

#include "kw/com/ComPtr.h"
#include "kw/plinth/TextConvert.h"

namespace Util::ChatSession {

BOOL ParseYellowBarInCF(const CKwBuffer& xml, IKwData** out) {
  if (!out) return FALSE;
  *out = nullptr;
  if (xml.IsEmpty()) return FALSE;
  pugi::xml_document doc;
  // parse_default loads no DTD; pugixml never resolves external entities.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(xml.GetData(), xml.GetSize(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed) return FALSE;
  const pugi::xml_node root = doc.child("YellowBar");
  if (!root) return FALSE;

  kw::ComPtr<IKwData> record;
  kw::ComPtr<IKwArray> items;
  if (!Util::Data::CreateKwData(record.put()) || !Util::Data::CreateKwArray(items.put())) return FALSE;
  // A YellowBar without Item elements still succeeds, with an empty array.
  for (const pugi::xml_node item : root.children("Item")) {
    kw::ComPtr<IKwData> entry;
    if (!Util::Data::CreateKwData(entry.put())) return FALSE;
    entry->SetStr(u"strTxt1Text", Util::Convert::Utf8ToWS(item.attribute("text").value()).GetString());
    // Brought down to 0 or 1: link="5" gives 1, while a missing or non-numeric link gives 0.
    entry->SetDWord(u"bTxt1Link", item.attribute("link").as_uint(0) != 0 ? 1 : 0);
    entry->SetStr(u"strTxt1Url", Util::Convert::Utf8ToWS(item.attribute("url").value()).GetString());
    items->AppendData(entry.get());
  }
  record->SetArray(u"arContent", items.get());
  *out = record.Detach();
  return TRUE;
}

}  // namespace Util::ChatSession

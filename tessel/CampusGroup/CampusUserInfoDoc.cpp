/*
 * Turns a downloaded member document into fields of a record in one pass over the children of the
 * root element. Each cdata element becomes an item of its own, gathered in one of two ItemLists,
 * which are sorted only after the pass. The record is written last, once both lists are built, so
 * a refused document leaves it as it was. The prefetch callback is the exception to this order: it
 * runs during the pass, before the outcome is known.
 */
#include "CampusGroup/CampusUserInfoDoc.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Frame/RegulatedTime.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/XmlConvert.h"
#include "kw/plinth/XmlDom.h"

namespace {

using kw::ComPtr;

// Used when max-age is missing or reads as 0.
constexpr DWORD kDefaultMaxAge = 86400;
constexpr int kPhotoType = 6;
constexpr int kPictureTitleType = 11;

// Lets element names match in any letter case. Only A to Z are changed, and attribute names do not
// pass through here, so "type" and "timeseq" must be written exactly so.
std::string LowerName(const pugi::xml_node& node) {
  std::string name = node.name();
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// All text below the node, as a DOM node's text gives it, then decoded once more.
CKwStringW NodeText(const pugi::xml_node& node) {
  std::string text;
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
    text = node.value();
  } else {
    // Walks the tree below the node without recursion: down to the first child, else on to the
    // next sibling, else up until a parent has one. Coming back to the node itself ends the walk.
    // For a tips element holding "a", a nested element with "b", then "c", the text is "abc".
    for (pugi::xml_node n = node.first_child(); n;) {
      if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
      if (n.first_child()) {
        n = n.first_child();
        continue;
      }
      while (n && n != node && !n.next_sibling()) n = n.parent();
      if (!n || n == node) break;
      n = n.next_sibling();
    }
  }
  const CKwStringW wide = Util::Convert::Utf8ToWS(text);
  // The XML parser has already decoded the entities once, so text that was escaped twice becomes
  // plain only here.
  return Util::Convert::XmlToString(wide.GetString());
}

CKwStringW AttrText(const pugi::xml_attribute& a) {
  const CKwStringW wide = Util::Convert::Utf8ToWS(a.value());
  return Util::Convert::XmlToString(wide.GetString());
}

// A number attribute as AttrText reads it. A short plain ASCII value (the usual one) reads the
// same widened on the stack, without the two texts.
template <class Parse>
auto AttrNumber(const pugi::xml_attribute& a, Parse parse) {
  const char* value = a.value();
  // Holds values of up to 32 characters. A longer one, or one with a non-ASCII byte or an '&' that
  // may need decoding, stops the loop early and takes the way through AttrText. The view passed to
  // parse points into this array, so parse must return a number and not keep the view.
  char16_t wide[32];
  size_t n = 0;
  for (; value[n] && n < std::size(wide); ++n) {
    const auto c = static_cast<unsigned char>(value[n]);
    if (c >= 0x80 || c == '&') break;
    wide[n] = c;
  }
  if (value[n] == '\0') return parse(std::u16string_view(wide, n));
  return parse(AttrText(a).View());
}

// The texts of the first count children named in names (lower-cased) into out, empty for missing ones.
void ChildTexts(const pugi::xml_node& item, const char* const* names, size_t count, CKwStringW* out) {
  for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string name = LowerName(child);
    // When a child name occurs twice, the later one overwrites the earlier.
    for (size_t i = 0; i < count; ++i)
      if (name == names[i]) out[i] = NodeText(child);
  }
}

// Items gathered in document order, handed out newest first; items of the same time stamp keep
// their document order. Sorted once at the end, so a long document costs no more per item.
struct ItemList {
  // The first member is the time stamp used for sorting; the ComPtr keeps the item alive until the
  // list has it.
  std::vector<std::pair<DWORD, ComPtr<IKwData>>> items;
  void Insert(IKwData* item, DWORD seq) { items.emplace_back(seq, ComPtr<IKwData>(item)); }
  bool Build(ComPtr<IKwArray>& list) {
    if (!Util::Data::CreateKwArray(list.put())) return false;
    const auto newer = [](const auto& a, const auto& b) { return a.first > b.first; };
    const auto older = [](const auto& a, const auto& b) { return a.first < b.first; };
    // A document comes newest first or oldest first: one pass then, and for oldest first the
    // list turned round with each run of one stamp turned back to document order.
    if (std::is_sorted(items.begin(), items.end(), older)) {
      // Stamps 1, 2a, 2b, 3 become 3, 2b, 2a, 1 when turned round; turning the run of 2s back
      // gives 3, 2a, 2b, 1. If all stamps are equal, the whole list is one run and ends in
      // document order.
      std::reverse(items.begin(), items.end());
      for (auto run = items.begin(); run != items.end();) {
        const auto end = std::find_if(run, items.end(), [&](const auto& i) { return i.first != run->first; });
        std::reverse(run, end);
        run = end;
      }
    } else if (!std::is_sorted(items.begin(), items.end(), newer)) {
      // The sort must be stable, or items of one stamp would lose their document order.
      std::stable_sort(items.begin(), items.end(), newer);
    }
    for (const auto& [seq, item] : items)
      if (FAILED(list->AppendData(item.get()))) return false;
    return true;
  }
};

}  // namespace

CKwStringW CampusPhotoSaveName(const CKwStringW& url) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(url.GetLength()) * 2);
  for (char16_t c : url.View()) {
    // The low byte goes first whatever the machine's own byte order, so 'A' gives 41 00. The name
    // is a cache key: another byte order would give other names, and photos already saved would
    // not be found.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  const kw::Md5Digest digest = kw::Md5(bytes);
  return Util::Encode::Encode16(digest.data(), static_cast<DWORD>(digest.size()));
}

bool ReadCampusUserInfoFile(LPCWSTR path, const CampusUserRequest& request, IKwData* record,
                            const CampusAlbumPrefetch& prefetch) {
  if (!path || !record || !FS::IsFileExist(path)) return false;
  pugi::xml_document doc;
  pugi::xml_node root;
  if (!Util::FS::LoadXmlByName(path, &doc, &root)) return false;
  ItemList titles, photos;
  CKwStringW lastTime, maxAge;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string name = LowerName(child);
    if (name == "response") {
      // A response element must carry a result of "ok", in any letter case; anything else refuses
      // the document.
      const pugi::xml_attribute result = child.attribute("result");
      if (!result) return false;
      CKwBSTR text(AttrText(result).GetString());
      if (FAILED(text.ToLower()) || text.View() != u"ok") return false;
    } else if (name == "mx") {
      // Keeps a document about another member out of this record.
      if (Util::Convert::StrToDWord(NodeText(child).View()) != request.dwUin) return false;
    } else if (name == "lasttime") {
      lastTime = NodeText(child);
    } else if (name == "max-age") {
      maxAge = NodeText(child);
    } else if (name == "cdata") {
      const pugi::xml_attribute typeAttr = child.attribute("type");
      const pugi::xml_attribute seqAttr = child.attribute("timeseq");
      // One cdata element without its type or time stamp fails the whole document, not just that
      // item.
      if (!typeAttr || !seqAttr) return false;
      const int type = AttrNumber(typeAttr, [](std::u16string_view t) { return Util::Convert::StrToInt(t); });
      const DWORD seq = AttrNumber(seqAttr, [](std::u16string_view t) { return Util::Convert::StrToDWord(t); });
      ComPtr<IKwData> item;
      if (!Util::Data::CreateKwData(item.put())) return false;
      item->SetInt(u"nType", type);
      item->SetDWord(u"dwTimeSeq", seq);
      // Type 6 goes to the photos; any other number, known or not, is read as a title.
      if (type == kPhotoType) {
        // The two tables are matched by position, so a new entry must go into both at the same
        // place. The address must stay at index 6, which the save name and the prefetch below
        // read.
        static const char* const kNames[] = {"albumid", "albumname", "photoid", "photoname", "sloc",
                                             "size",    "url",       "tips",    "clickurl"};
        static const char16_t* const kKeys[] = {u"strAlbumid", u"strAlbumname", u"strPhotoid",
                                                u"strPhotoname", u"strSloc",   u"strSize",
                                                u"strUrl",       u"strTips",   u"strClickurl"};
        CKwStringW texts[std::size(kNames)];
        ChildTexts(child, kNames, std::size(kNames), texts);
        for (size_t i = 0; i < std::size(kNames); ++i) item->SetStr(kKeys[i], texts[i].GetString());
        const CKwStringW saveName = CampusPhotoSaveName(texts[6]);
        item->SetStr(u"strPhotoSaveName", saveName.GetString());
        photos.Insert(item.get(), seq);
        if (prefetch) prefetch(texts[6], saveName);
      } else {
        // A picture title has three more texts after the three of every title.
        static const char* const kNames[] = {"content", "tips", "url", "photoinfo", "photoinfotips", "photoinfourl"};
        static const char16_t* const kKeys[] = {u"strContent",   u"strTips",          u"strUrl",
                                                u"strPhotoInfo", u"strPhotoInfoTips", u"strPhotoInfoUrl"};
        // For type 11 all six texts are read and set; for other titles the last three keys are not
        // set at all.
        const size_t count = type == kPictureTitleType ? std::size(kNames) : 3;
        CKwStringW texts[std::size(kNames)];
        ChildTexts(child, kNames, count, texts);
        for (size_t i = 0; i < count; ++i) item->SetStr(kKeys[i], texts[i].GetString());
        titles.Insert(item.get(), seq);
      }
    }
  }
  // An absent element leaves an empty text, which counts as 0 here and so takes the default. A
  // missing lasttime is handled alike, with the current regulated time in its place.
  DWORD span = Util::Convert::StrToDWord(maxAge.View());
  if (span == 0) span = kDefaultMaxAge;
  DWORD stamp = Util::Convert::StrToDWord(lastTime.View());
  if (stamp == 0) stamp = GetRegulatedTime32();
  // The lists first: a reading that fails writes nothing.
  ComPtr<IKwArray> photoList, titleList;
  if (!photos.Build(photoList) || !titles.Build(titleList)) return false;
  record->SetDWord(u"@dwMaxValidTime", span);
  record->SetDWord(u"dwUserInfoLastUpdateTime", stamp);
  // Both arrays are set even when they are empty, so a document without photos or titles still
  // replaces the earlier lists.
  record->SetArray(u"KwArrayPhotoInfo", photoList.get());
  record->SetArray(u"KwArrayTitleInfo", titleList.get());
  return true;
}

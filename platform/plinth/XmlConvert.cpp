/*
 * Turns XML into nested records with pugixml, loads XML files for callers that want the nodes
 * themselves, and decodes character references in plain text. Both conversions to records parse
 * into a local document and share one path: find the single root, check depth and element count,
 * then fill the caller's record recursively. An element's attributes become strings, and its
 * children become one array of records per child name. The limit check must come before the
 * recursive step, which has no depth test of its own.
 */
#include "kw/plinth/XmlConvert.h"
#include "kw/plinth/XmlDom.h"

#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/TextConvert.h"
#include "TextScan.h"

namespace {

// 16 MiB, measured on the UTF-8 form of a text and on the raw bytes of a file.
constexpr size_t kMaxBytes = size_t{16} << 20;
// The root counts as depth 1, so 256 levels pass and the 257th is refused.
constexpr int kMaxDepth = 256;
constexpr size_t kMaxElements = 200000;

// Entities and DOCTYPE declarations are never expanded or loaded: pugixml has no DTD support, and
// without parse_doctype it skips the declaration.
constexpr unsigned kParseOptions = pugi::parse_default;

// State shared by all levels of one Fill run. name and value are separate buffers because a single
// SetStr call needs both texts at once.
struct Walk {
  std::u16string error;
  std::u16string name, value;  // scratch for the texts handed to the records, reused throughout
};

// Checks the limits before any record is made, without recursion.
bool WithinLimits(const pugi::xml_node& root, std::u16string* error) {
  // Both counters start at 1 for the root. Depth follows the current path down and up, while
  // elements only grows: a root with children a and b, and one child in a, ends at 4 elements
  // after a greatest depth of 3.
  size_t elements = 1;
  int depth = 1;
  pugi::xml_node n = root;
  for (;;) {
    pugi::xml_node child = n.first_child();
    while (child && child.type() != pugi::node_element) child = child.next_sibling();
    if (child) {
      n = child;
      if (++depth > kMaxDepth) {
        *error = u"the document is nested too deeply";
        return false;
      }
      if (++elements > kMaxElements) {
        *error = u"the document has too many elements";
        return false;
      }
      continue;
    }
    for (;;) {
      // Tested before looking for a sibling, so the walk ends at the root and does not stray to
      // nodes beside it.
      if (n == root) return true;
      pugi::xml_node next = n.next_sibling();
      while (next && next.type() != pugi::node_element) next = next.next_sibling();
      if (next) {
        n = next;
        if (++elements > kMaxElements) {
          *error = u"the document has too many elements";
          return false;
        }
        break;
      }
      n = n.parent();
      --depth;
    }
  }
}

// text as UTF-16 in scratch, which is reused from attribute to attribute; ASCII text (the common
// case) is widened in place, anything else goes through the checked conversion.
const char16_t* Widen(std::string_view text, std::u16string& scratch) {
  // The returned pointer is good until the next call with the same scratch, which may overwrite or
  // reallocate the text.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (kw::text::AsciiPrefix(bytes, text.size()) != text.size()) {
    scratch = Util::Convert::Utf8ToWS(text).str();
    return scratch.c_str();
  }
  scratch.resize(text.size());
  char16_t* out = scratch.data();
  for (size_t i = 0; i < text.size(); ++i) out[i] = bytes[i];
  return scratch.c_str();
}

// Recursion is bounded by WithinLimits.
bool Fill(const pugi::xml_node& element, IKwData* data, Walk& walk) {
  // Names seen so far are searched in order while there are few of them (elements have a handful of
  // attributes and child names), the first ones kept on the stack; past that a hash set or map
  // takes over.
  constexpr size_t kFew = 16;
  constexpr size_t kFewAttributes = 8;
  // These views point into the pugixml document, which has to outlive the call.
  std::string_view names[kFewAttributes];
  size_t nameCount = 0;
  std::unordered_set<std::string_view> seen;
  for (const pugi::xml_attribute& a : element.attributes()) {
    const std::string_view name = a.name();
    bool repeated = false;
    if (seen.empty() && nameCount < kFewAttributes) {
      repeated = std::find(names, names + nameCount, name) != names + nameCount;
      names[nameCount++] = name;
    } else {
      // Reached with seen still empty only at the ninth attribute: the eight names kept so far
      // move into the set first, so a repeat of one of them is still noticed.
      if (seen.empty()) seen.insert(names, names + nameCount);
      repeated = !seen.insert(name).second;
    }
    if (repeated) {
      walk.error = u"an element has the same attribute twice";
      return false;
    }
    if (FAILED(data->SetStr(Widen(name, walk.name), Widen(a.value(), walk.value)))) {
      walk.error = u"cannot store an attribute";
      return false;
    }
  }
  // The lists of child elements by name, in the order of their first element.
  struct List {
    std::string_view name;
    kw::ComPtr<IKwArray> list;
  };
  constexpr size_t kFirstLists = 4;
  List first[kFirstLists];
  std::vector<List> more;
  size_t listCount = 0;
  // One index over both stores: 0 to 3 lie in first, and 4 is more[0]. Callers keep the index
  // rather than a reference, because more can reallocate as it grows.
  auto listAt = [&](size_t i) -> List& { return i < kFirstLists ? first[i] : more[i - kFirstLists]; };
  std::unordered_map<std::string_view, size_t> byName;  // used once there are many names
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    // Text and other non-element nodes are passed over, so the text inside an element does not
    // reach the record.
    if (child.type() != pugi::node_element) continue;
    const std::string_view childName = child.name();
    // listCount stands for "no list with this name yet" and is also the index a new list will get.
    size_t at = listCount;
    if (byName.empty()) {
      for (size_t i = 0; i < listCount; ++i)
        if (listAt(i).name == childName) {
          at = i;
          break;
        }
    } else if (auto it = byName.find(childName); it != byName.end()) {
      at = it->second;
    }
    if (at == listCount) {
      kw::ComPtr<IKwArray> list;
      if (!Util::Data::CreateKwArray(list.put())) {
        walk.error = u"out of memory";
        return false;
      }
      if (listCount < kFirstLists)
        first[listCount] = List{childName, std::move(list)};
      else
        more.push_back(List{childName, std::move(list)});
      ++listCount;
      if (!byName.empty()) {
        byName.emplace(childName, at);
      } else if (listCount > kFew) {
        // The 17th distinct name brings listCount above kFew, and all 17 are indexed at once. From
        // then on byName is not empty, which switches the lookup over and makes later names
        // register themselves.
        for (size_t i = 0; i < listCount; ++i) byName.emplace(listAt(i).name, i);
      }
    }
    kw::ComPtr<IKwData> record;
    if (!Util::Data::CreateKwData(record.put())) {
      walk.error = u"out of memory";
      return false;
    }
    // The nested call overwrites both scratch texts, so no widened pointer may be held across it.
    if (!Fill(child, record.get(), walk)) return false;
    if (FAILED(listAt(at).list->AppendData(record.get()))) {
      walk.error = u"cannot store an element";
      return false;
    }
  }
  // Lists are attached after the loop, so each name is set once, with its list already complete.
  for (size_t i = 0; i < listCount; ++i) {
    if (FAILED(data->SetArray(Widen(listAt(i).name, walk.name), listAt(i).list.get()))) {
      walk.error = u"cannot store an element list";
      return false;
    }
  }
  return true;
}

BOOL Fail(CKwStringW* errorText, std::u16string_view why) {
  if (errorText) *errorText = why;
  return FALSE;
}

BOOL ConvertDocument(const pugi::xml_parse_result& parsed, const pugi::xml_document& doc, CKwStringW* errorText,
                     IKwData* data, CKwStringW* rootName) {
  if (!parsed) {
    CKwStringW why;
    why.Format(u"XML error: %S at offset %I64d", parsed.description(), static_cast<INT64>(parsed.offset));
    return Fail(errorText, why.View());
  }
  // pugixml takes a fragment; a document has exactly one element and no text beside it.
  pugi::xml_node root;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
      return Fail(errorText, u"the document has text outside its root element");
    if (n.type() != pugi::node_element) continue;
    // One root is required because the result is a single record with a single root name.
    if (root) return Fail(errorText, u"the document has more than one root element");
    root = n;
  }
  if (!root) return Fail(errorText, u"the document has no root element");
  // Set before the limits are checked, so rootName can hold a name even when the call returns
  // FALSE.
  if (rootName) *rootName = Util::Convert::Utf8ToWS(root.name());
  Walk walk;
  // A document over the limits leaves data untouched, but a failure inside Fill can leave it
  // partly filled.
  if (!WithinLimits(root, &walk.error) || !Fill(root, data, walk)) return Fail(errorText, walk.error);
  if (errorText) errorText->Empty();
  return TRUE;
}

}  // namespace

namespace Util::Convert {

BOOL ConvertXMLStrToKwData(LPCWSTR xml, CKwStringW* errorText, IKwData* data, CKwStringW* rootName) {
  if (!xml || !data) return Fail(errorText, u"no text or no record");
  // Text is already decoded: a byte-order mark left in it is not markup, as the platform's parser
  // of strings sees it (a file's mark is read by ConvertXMLToKwData).
  if (xml[0] == u'\xFEFF') return Fail(errorText, u"the text starts with a byte-order mark");
  const std::string utf8 = WSToUtf8(xml);
  // Checked after the conversion, since one UTF-16 unit can take up to three bytes in UTF-8.
  if (utf8.size() > kMaxBytes) return Fail(errorText, u"the document is too large");
  pugi::xml_document doc;
  // The encoding is fixed because these bytes come from WSToUtf8, whatever the XML declaration
  // names.
  const pugi::xml_parse_result parsed = doc.load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8);
  return ConvertDocument(parsed, doc, errorText, data, rootName);
}

BOOL ConvertXMLToKwData(LPCWSTR path, CKwStringW* errorText, IKwData* data, CKwStringW* rootName) {
  if (!path || !data) return Fail(errorText, u"no path or no record");
  std::string bytes;
  if (!kw::ReadFileBytes(path, &bytes, kMaxBytes)) return Fail(errorText, u"cannot read the file");
  pugi::xml_document doc;
  // A file can come in several encodings, so pugixml works out which from the bytes.
  const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
  return ConvertDocument(parsed, doc, errorText, data, rootName);
}

}  // namespace Util::Convert

namespace Util::FS {

// root is cleared first and set only on success. It is a handle into doc, so it is valid only as
// long as doc lives and is not loaded again.
BOOL LoadXmlByName(LPCWSTR path, pugi::xml_document* doc, pugi::xml_node* root) {
  if (!root) return FALSE;
  *root = pugi::xml_node();
  if (!path || !doc) return FALSE;
  std::string bytes;
  if (!kw::ReadFileBytes(path, &bytes, kMaxBytes)) return FALSE;
  if (!doc->load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto)) return FALSE;
  pugi::xml_node found;
  for (pugi::xml_node n = doc->first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return FALSE;
    if (n.type() != pugi::node_element) continue;
    if (found) return FALSE;
    found = n;
  }
  std::u16string error;
  if (!found || !WithinLimits(found, &error)) return FALSE;
  *root = found;
  return TRUE;
}

}  // namespace Util::FS

namespace Util::Convert {

// Decodes the five named references and numeric ones in a single pass, copying anything it does
// not recognize unchanged. Output is not scanned again: "&amp;lt;" becomes "&lt;", not "<".
CKwStringW XmlToString(LPCWSTR text) {
  const std::u16string_view t = CKwStringW::ViewOf(text);
  std::u16string out;
  out.reserve(t.size());
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] != u'&') {
      out.push_back(t[i++]);
      continue;
    }
    const size_t semi = t.find(u';', i + 1);
    // The longest plain numeric form, "&#x10FFFF;", has its semicolon 9 units after the ampersand,
    // so 12 leaves room for a few leading zeros.
    if (semi == std::u16string_view::npos || semi - i > 12) {
      out.push_back(t[i++]);
      continue;
    }
    const std::u16string_view name = t.substr(i + 1, semi - i - 1);
    char32_t cp = 0;
    bool known = true;
    if (name == u"amp") cp = u'&';
    else if (name == u"lt") cp = u'<';
    else if (name == u"gt") cp = u'>';
    else if (name == u"quot") cp = u'"';
    else if (name == u"apos") cp = u'\'';
    else if (name.size() >= 2 && name[0] == u'#') {
      const bool hex = name[1] == u'x' || name[1] == u'X';
      const std::u16string_view digits = name.substr(hex ? 2 : 1);
      known = !digits.empty();
      for (char16_t c : digits) {
        unsigned v;
        if (c >= u'0' && c <= u'9') v = c - u'0';
        else if (hex && c >= u'a' && c <= u'f') v = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') v = c - u'A' + 10;
        else { known = false; break; }
        cp = cp * (hex ? 16 : 10) + v;
        // Tested after each digit, so cp stays small enough that the next multiplication cannot
        // overflow 32 bits.
        if (cp > 0x10FFFF) { known = false; break; }
      }
      // Zero and lone surrogate values are not characters that may be written out, so such
      // references stay as text.
      if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) known = false;
    } else {
      known = false;
    }
    if (!known) {
      // Copies just the ampersand and goes on right after it, so in "&&lt;" the second one still
      // decodes, giving "&<".
      out.push_back(t[i++]);
      continue;
    }
    // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i = semi + 1;
  }
  return CKwStringW(std::move(out));
}

}  // namespace Util::Convert

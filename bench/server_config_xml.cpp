// Reading a server configuration item (an XML document) into its record tree, at 1 KB, 100 KB and
// 4 MB, against pugixml parsing the same bytes and building the same nested record (each element's
// attributes as UTF-16 key and value, each name of its children as a list of their records, in
// document order) in standard containers; and against the bare parse and walk. Prints the ratios
// after the usual table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ChatFrame/Discuss/DiscussHelpers.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/Platform.h"
#include "kw/services/CommonServerConfig.h"

namespace {

// BM_ReadServerConfigXml stores its document under this pair and reads it back under the same
// pair, so both calls have to use these constants.
constexpr WORD kType = 0x52;
constexpr DWORD kSubtype = 0x11;

// Whole Tip elements are appended until the text reaches the asked size, so the result is a little
// longer than asked: the check runs before each element, and the closing tag comes on top. The
// opening tag is 14 characters, so a request of 14 bytes or fewer gives a document without a Tip.
std::string Document(size_t bytes) {
  std::string doc = "<Tips ver=\"3\">";
  for (size_t i = 0; doc.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    doc += "<Tip id=\"" + n + "\" text=\"Group tip number " + n + " &amp; more\" url=\"https://qun.example/t?id=" + n +
           "\"><Show from=\"1700000000\" to=\"1800000000\"/></Tip>";
  }
  return doc + "</Tips>";
}

// Adds up the lengths of the element names, attribute names and values, which forces each of those
// strings to be read to its end. The recursion goes as deep as the elements nest, three levels for
// Document's text.
size_t Walk(const pugi::xml_node& node) {
  size_t sum = std::strlen(node.name());
  for (const pugi::xml_attribute& a : node.attributes()) sum += std::strlen(a.name()) + std::strlen(a.value());
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) sum += Walk(c);
  return sum;
}

// The same record in standard containers.
struct FloorRecord {
  std::vector<std::pair<std::u16string, std::u16string>> fields;
  // One entry for each distinct child name, placed where that name first appears; children of the
  // same name share its list.
  std::vector<std::pair<std::u16string, std::vector<FloorRecord>>> lists;
};

// Turns each byte into one UTF-16 unit, which is right only for ASCII, and Document writes nothing
// else. The unsigned cast stops sign extension: on a platform with signed char, byte 0xE9 would
// otherwise become 0xFFE9.
std::u16string Wide(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

void Build(const pugi::xml_node& node, FloorRecord& record) {
  for (const pugi::xml_attribute& a : node.attributes()) record.fields.emplace_back(Wide(a.name()), Wide(a.value()));
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const std::u16string name = Wide(c.name());
    // A linear search is enough here, because in Document's text the children of any one element
    // share a single name, so at most one entry is compared.
    auto list = std::find_if(record.lists.begin(), record.lists.end(), [&](const auto& l) { return l.first == name; });
    if (list == record.lists.end()) list = record.lists.insert(record.lists.end(), {name, {}});
    // The new record is filled in place. The recursion adds only to the child's own lists, so this
    // reference stays valid until the call returns.
    Build(c, list->second.emplace_back());
  }
}

void BM_PugixmlParseAndBuild(benchmark::State& state) {
  const std::string doc = Document(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    pugi::xml_document d;
    // load_buffer parses a private copy of the const input, so every iteration starts from the
    // same unmodified text. That copy is part of the measured time.
    d.load_buffer(doc.data(), doc.size(), pugi::parse_default, pugi::encoding_utf8);
    FloorRecord record;
    Build(d.document_element(), record);
    benchmark::DoNotOptimize(record.lists.data());
  }
  // Counts the real document length, not the requested size, since Document overshoots it.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_PugixmlParseAndBuild)->Arg(1 << 10)->Arg(100 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

void BM_PugixmlParseAndWalk(benchmark::State& state) {
  const std::string doc = Document(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    pugi::xml_document d;
    d.load_buffer(doc.data(), doc.size(), pugi::parse_default, pugi::encoding_utf8);
    benchmark::DoNotOptimize(Walk(d.document_element()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_PugixmlParseAndWalk)->Arg(1 << 10)->Arg(100 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

void BM_ReadServerConfigXml(benchmark::State& state) {
  kw::ResetPlatform();
  const std::string doc = Document(static_cast<size_t>(state.range(0)));
  kw::SetCommonServerConfigItem(kType, kSubtype, doc);
  for (auto _ : state) {
    // The pointer lives for one iteration, so its release is timed, just as the destruction of the
    // record is in BM_PugixmlParseAndBuild.
    kw::ComPtr<IKwData> record;
    if (FAILED(ReadServerConfigXml(kType, kSubtype, record.put()))) {
      state.SkipWithError("the document was not read");
      break;
    }
    benchmark::DoNotOptimize(record.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  kw::ResetPlatform();
}
BENCHMARK(BM_ReadServerConfigXml)->Arg(1 << 10)->Arg(100 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    // These are the registered arguments written out: 1 << 10 is 1024, 100 << 10 is 102400 and 4
    // << 20 is 4194304. They form part of the run names, so a changed Arg has to be changed here
    // too.
    for (const char* size : {"1024", "102400", "4194304"}) {
      const std::string what = std::string("XML to record / parse and build the same record, ") + size + " bytes";
      r.Ratio(what.c_str(), std::string("BM_ReadServerConfigXml/") + size,
              std::string("BM_PugixmlParseAndBuild/") + size, 2);
    }
    for (const char* size : {"1024", "102400", "4194304"}) {
      const std::string what = std::string("XML to record / pugixml parse and walk, ") + size + " bytes";
      r.Ratio(what.c_str(), std::string("BM_ReadServerConfigXml/") + size, std::string("BM_PugixmlParseAndWalk/") + size);
    }
  });
}

// Arbitrary bytes as a campus member info document, read into a member record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "CampusGroup/CampusUserInfoDoc.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwData.h"

// Hands the input to the reader through a fixed temp file, since the reader takes a path; no
// result is checked, so only a crash or sanitizer report marks a bad input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr const char16_t* kPath = u"GlobalSysTemp:Temp\\fuzz_member.xml";
  // A failed write ends the run before the reader opens the path.
  if (!kw::WriteFileBytes(kPath, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  kw::ComPtr<IKwData> record;
  if (!Util::Data::CreateKwData(record.put())) return 0;
  CampusUserRequest request;
  request.dwUin = 10001;
  size_t photos = 0;
  ReadCampusUserInfoFile(kPath, request, record.get(), [&](const CKwStringW&, const CKwStringW&) { ++photos; });
  return 0;
}

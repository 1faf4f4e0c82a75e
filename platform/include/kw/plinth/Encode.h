// Hashes, hexadecimal and URL encodings, and the GBK code page.
//
//   Encode16(GetStringHash(u"http://a/b.png")).Left(31)   // a download cache name
//
// GetStringHash is MD5 over the text's UTF-16LE bytes (two bytes per character, no terminator);
// Encode16 writes two upper-case hexadecimal digits per byte, in byte order.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "kw/com/Types.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

namespace Util::Encode {

// The 16-byte MD5 digest of the text's UTF-16LE bytes; null counts as empty.
CKwBuffer GetStringHash(LPCWSTR text);
CKwStringW Encode16(const CKwBuffer& buffer);
CKwStringW Encode16(const BYTE* data, DWORD size);
CKwStringW Encode16(IKwBuffer* buffer);  // empty for null
// Percent-encodes the text's bytes (UTF-8 when bUtf8, else GBK) with upper-case digits. Letters,
// digits and "-", "_", ".", "~" stay; a blank becomes "+" unless bBlankAsPercent, then "%20";
// everything else (quotes, "<", ">", "&", "%", "#", "+", ...) is encoded.
CKwStringW EncodeUrl(LPCWSTR text, BOOL bUtf8 = TRUE, BOOL bBlankAsPercent = FALSE);

}  // namespace Util::Encode

namespace Util::Convert {

// The text's bytes in GBK (code page 936); length in characters, -1 up to the terminator. A
// character GBK cannot hold becomes "?". FALSE, out empty, only when the converter is missing.
BOOL UnicodeToGBK(CKwStringA& out, LPCWSTR text, int length = -1);
// GBK bytes to wide text; length in bytes, -1 up to the terminator. Bytes that are not GBK become
// U+FFFD.
BOOL GBKToUnicode(CKwStringW& out, const char* bytes, int length = -1);

}  // namespace Util::Convert

namespace kw {

using Md5Digest = std::array<BYTE, 16>;
Md5Digest Md5(const void* data, size_t size);
inline Md5Digest Md5(std::string_view bytes) { return Md5(bytes.data(), bytes.size()); }

}  // namespace kw

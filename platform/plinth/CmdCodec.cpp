/*
 * Turns a keyed record into packet bytes and back, with multi-byte numbers in network order.
 * CKwCommPack holds the bytes and the read position; CCmdCodecBase runs a packet description,
 * Encode or Decode, as a sequence of field steps over it. The first step that fails marks the
 * codec broken and later steps then do nothing, so a description need not test each result. An
 * array takes several steps: a length head opens it, item steps only describe the fields, and the
 * end step moves all the items.
 */
#include "kw/plinth/CmdCodec.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include <utf8.h>

namespace {

// Zero means an unknown type; the callers test for it before they touch the packet or accept an
// array field.
int NumberWidth(int type) {
  switch (type) {
    case KW_DATA_TYPE_BYTE:
      return 1;
    case KW_DATA_TYPE_WORD:
      return 2;
    case KW_DATA_TYPE_DWORD:
    case KW_DATA_TYPE_INT:
      return 4;
    default:
      return 0;
  }
}

// Decides sign extension on reading: four FF bytes become -1 as KW_DATA_TYPE_INT but 4294967295 as
// KW_DATA_TYPE_DWORD.
bool IsSigned(int type) { return type == KW_DATA_TYPE_INT; }

// The head type's value is itself used as the byte count, so the CFT_ constants must stay equal to
// their widths.
int HeadWidth(int headType) {
  return headType == CFT_BYTE || headType == CFT_WORD || headType == CFT_DWORD ? headType : 0;
}

// Width 4 is handled apart because shifting a 32-bit value by 32 is undefined; width 2 gives (1 <<
// 16) - 1 = 65535.
DWORD MaxForWidth(int width) { return width >= 4 ? 0xFFFFFFFFu : (DWORD(1) << (8 * width)) - 1; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CKwCommPack

void CKwCommPack::AddByte(BYTE value) { out_.push_back(value); }

void CKwCommPack::AddWord(WORD value, BOOL bNetOrder) {
  if (bNetOrder) {
    out_.push_back(BYTE(value >> 8));
    out_.push_back(BYTE(value));
  } else {
    out_.push_back(BYTE(value));
    out_.push_back(BYTE(value >> 8));
  }
}

void CKwCommPack::AddDWord(DWORD value, BOOL bNetOrder) {
  for (int i = 0; i < 4; ++i) {
    // For 0x01020304 the shifts run 24, 16, 8, 0 in network order and append 01 02 03 04;
    // otherwise they run upward and append 04 03 02 01.
    const int shift = bNetOrder ? 8 * (3 - i) : 8 * i;
    out_.push_back(BYTE(value >> shift));
  }
}

void CKwCommPack::AddBuffer(const BYTE* data, DWORD length) {
  if (data && length) out_.insert(out_.end(), data, data + length);
}

HRESULT CKwCommPack::GetBufferOut(IKwBuffer** out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  kw::ComPtr<IKwBuffer> buffer;
  if (!Util::Data::CreateKwBuffer(buffer.put()) || !buffer) return E_OUTOFMEMORY;
  KW_RETURN_IF_FAILED(buffer->SetData(out_.data(), GetOutLength()));
  *out = buffer.Detach();
  return S_OK;
}

// Short input goes into the inline array and longer input into the vector, with inData_ pointing
// at whichever is in use. The source may lie inside either of them, so the bytes are copied before
// the old storage is cleared or swapped away.
void CKwCommPack::CopyIn(const BYTE* data, size_t length) {
  if (!data || !length) {
    inCopy_.clear();
    inData_ = nullptr;
    inSize_ = 0;
    return;
  }
  if (length <= sizeof inSmall_) {
    // memmove rather than memcpy, since the source can overlap inSmall_ itself.
    std::memmove(inSmall_, data, length);
    inCopy_.clear();
    inData_ = inSmall_;
  } else {
    std::vector<BYTE> copy(data, data + length);
    inCopy_.swap(copy);
    inData_ = inCopy_.data();
  }
  inSize_ = length;
}

// With bCopy the bytes are taken now; without it the buffer is only referenced, and its pointer
// and length are asked for again on later reads. The old input is dropped first, so a failed call
// leaves an empty input at position 0.
BOOL CKwCommPack::SetBufferIn(IKwBuffer* buffer, BOOL bCopy) {
  CopyIn(nullptr, 0);
  inBuffer_ = nullptr;
  pos_ = 0;
  if (!buffer) return FALSE;
  if (!bCopy) {
    inBuffer_ = buffer;
    return TRUE;
  }
  BYTE* data = nullptr;
  DWORD length = 0;
  if (FAILED(buffer->GetData(&data)) || FAILED(buffer->GetLength(&length))) return FALSE;
  CopyIn(data, length);
  return TRUE;
}

BOOL CKwCommPack::SetBufferIn(const BYTE* data, DWORD length) {
  inBuffer_ = nullptr;
  pos_ = 0;
  CopyIn(data, length);
  return TRUE;
}

DWORD CKwCommPack::GetInLength() const {
  if (!inBuffer_) return static_cast<DWORD>(inSize_);
  DWORD length = 0;
  BYTE* data = nullptr;
  // A buffer that reports a length but has no data counts as empty, so the remaining length never
  // promises bytes that cannot be read.
  if (FAILED(inBuffer_->GetLength(&length)) || FAILED(inBuffer_->GetData(&data)) || !data) return 0;
  return length;
}

DWORD CKwCommPack::GetInRemain() const {
  const DWORD length = GetInLength();
  // A referenced buffer can shrink after part of it was read. With position 8 and length 5 a plain
  // subtraction would wrap to a huge remainder.
  return pos_ < length ? length - pos_ : 0;
}

const BYTE* CKwCommPack::PeekIn() const {
  if (GetInRemain() == 0) return nullptr;
  if (!inBuffer_) return inData_ + pos_;
  BYTE* data = nullptr;
  if (FAILED(inBuffer_->GetData(&data)) || !data) return nullptr;
  return data + pos_;
}

// The bounds check behind the Get methods. It leaves the position alone, so a caller with bMove
// FALSE only peeks, and a failed read can be repeated. The count is compared with what is left
// instead of being added to the position, which cannot overflow. Zero bytes succeed even at the
// end, with a null pointer.
bool CKwCommPack::Take(DWORD n, const BYTE** at) {
  if (!inBuffer_) {
    // The private copy: its length is known without asking the buffer.
    if (pos_ > inSize_ || n > inSize_ - pos_) return false;
    *at = n ? inData_ + pos_ : nullptr;
    return true;
  }
  if (n > GetInRemain()) return false;
  *at = n ? PeekIn() : nullptr;
  return n == 0 || *at != nullptr;
}

BOOL CKwCommPack::GetByte(BYTE& value, BOOL bMove) {
  const BYTE* p = nullptr;
  if (!Take(1, &p)) return FALSE;
  value = p[0];
  if (bMove) pos_ += 1;
  return TRUE;
}

BOOL CKwCommPack::GetWord(WORD& value, BOOL bNetOrder, BOOL bMove) {
  const BYTE* p = nullptr;
  if (!Take(2, &p)) return FALSE;
  value = bNetOrder ? WORD((p[0] << 8) | p[1]) : WORD((p[1] << 8) | p[0]);
  if (bMove) pos_ += 2;
  return TRUE;
}

BOOL CKwCommPack::GetDWord(DWORD& value, BOOL bNetOrder, BOOL bMove) {
  const BYTE* p = nullptr;
  if (!Take(4, &p)) return FALSE;
  DWORD v = 0;
  // The bytes 00 00 01 02 give 258 in network order and 0x02010000 otherwise.
  for (int i = 0; i < 4; ++i) v |= DWORD(p[i]) << (bNetOrder ? 8 * (3 - i) : 8 * i);
  value = v;
  if (bMove) pos_ += 4;
  return TRUE;
}

BOOL CKwCommPack::GetBuffer(BYTE* target, DWORD length, BOOL bMove) {
  const BYTE* p = nullptr;
  if (!Take(length, &p)) return FALSE;
  // A null target is accepted only for length 0; the refusal comes before the position moves.
  if (length && !target) return FALSE;
  if (length) std::memcpy(target, p, length);
  if (bMove) pos_ += length;
  return TRUE;
}

BOOL CKwCommPack::Skip(DWORD length) {
  if (length > GetInRemain()) return FALSE;
  pos_ += length;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------
// CCmdCodecBase

CCmdCodecBase::CCmdCodecBase() = default;
CCmdCodecBase::~CCmdCodecBase() = default;

// Clears what an earlier run left, so that one codec object can serve many packets.
void CCmdCodecBase::ResetState() {
  array_ = ArrayState{};
  broken_ = false;
  brokenReason_.clear();
}

// Null data is not refused here: the first step that needs a field breaks the codec instead. The
// broken flag and its reason outlive the call, until the next run resets them, while the record
// reference and the written bytes are dropped on success and failure alike.
HRESULT CCmdCodecBase::CodeKwData(IKwData* data, IKwBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ResetState();
  pack_.ClearOut();
  codeData_ = data;
  HRESULT hr = S_OK;
  try {
    Encode();
    // The count head is already written at this point, so an array left open would announce items
    // that never follow.
    if (!broken_ && array_.open) BrokenCodec(u"array not ended");
    hr = broken_ ? E_FAIL : pack_.GetBufferOut(out);
  } catch (...) {
    hr = E_FAIL;
  }
  codeData_ = nullptr;
  pack_.ClearOut();
  array_ = ArrayState{};
  return hr;
}

// Fills a private record and hands it out only when the whole description succeeded, so a caller
// never receives a half-decoded one. The packet's bytes are copied first, and the context is held
// only while Decode runs.
HRESULT CCmdCodecBase::DecodeBuffer(IKwBuffer* packet, IKwData** out, IKwData* context) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!packet) return E_INVALIDARG;
  ResetState();
  kw::ComPtr<IKwData> record;
  if (!Util::Data::CreateKwData(record.put()) || !record) return E_OUTOFMEMORY;
  if (!pack_.SetBufferIn(packet, TRUE)) return E_FAIL;
  decodeData_ = record;
  // The typed interface is cached per record, so a new record has to be asked again.
  decodeTypedAsked_ = false;
  decodeContext_ = context;
  HRESULT hr = S_OK;
  try {
    Decode();
    if (!broken_ && array_.open) BrokenCodec(u"array not ended");
    hr = broken_ ? E_FAIL : S_OK;
  } catch (...) {
    hr = E_FAIL;
  }
  decodeData_ = nullptr;
  decodeTyped_ = nullptr;
  decodeTypedAsked_ = false;
  decodeContext_ = nullptr;
  array_ = ArrayState{};
  pack_.SetBufferIn(nullptr, 0);
  if (SUCCEEDED(hr)) *out = record.Detach();
  return hr;
}

void CCmdCodecBase::BrokenCodec(LPCWSTR reason) {
  if (broken_) return;  // the first reason is the one that tells what went wrong
  broken_ = true;
  brokenReason_ = reason ? reason : u"";
}

void CCmdCodecBase::BrokenCodec(const char* reason) {
  std::u16string text;
  // The cast keeps bytes above 0x7F from being sign-extended where char is signed: E9 becomes
  // U+00E9, not U+FFE9.
  for (const char* p = reason; p && *p; ++p) text += char16_t(static_cast<unsigned char>(*p));
  BrokenCodec(text.c_str());
}

// Array items are read or written only by the end step. A plain field step in between would take
// the items' bytes when decoding, or put its own between head and items when encoding.
bool CCmdCodecBase::CanStep() {
  if (broken_) return false;
  if (array_.open) {
    BrokenCodec(u"field step inside an array description");
    return false;
  }
  return true;
}

DWORD CCmdCodecBase::GetDecodeRemainLength() const { return pack_.GetInRemain(); }

// Returns INT64 because that holds the full range of both the signed and the unsigned 32-bit
// types.
bool CCmdCodecBase::ReadNumber(int type, INT64* value) {
  const int width = NumberWidth(type);
  if (!width) {
    BrokenCodec(u"unknown number type");
    return false;
  }
  bool ok = false;
  INT64 v = 0;
  if (width == 1) {
    BYTE b = 0;
    ok = pack_.GetByte(b);
    v = IsSigned(type) ? INT64(int8_t(b)) : INT64(b);
  } else if (width == 2) {
    WORD w = 0;
    ok = pack_.GetWord(w, TRUE, TRUE);
    v = IsSigned(type) ? INT64(int16_t(w)) : INT64(w);
  } else {
    DWORD d = 0;
    ok = pack_.GetDWord(d, TRUE, TRUE);
    v = IsSigned(type) ? INT64(int32_t(d)) : INT64(d);
  }
  if (!ok) {
    BrokenCodec(u"short packet");
    return false;
  }
  *value = v;
  return true;
}

// The record keeps the kind the packet description named, which is what GetDecodeNumberUnsigned
// later looks at.
bool CCmdCodecBase::StoreNumber(IKwData* target, LPCWSTR key, int type, INT64 value) {
  HRESULT hr = E_FAIL;
  switch (NumberWidth(type)) {
    case 1:
      hr = target->SetByte(key, BYTE(value));
      break;
    case 2:
      hr = target->SetWord(key, WORD(value));
      break;
    case 4:
      hr = type == KW_DATA_TYPE_INT ? target->SetInt(key, int32_t(value)) : target->SetDWord(key, DWORD(value));
      break;
    default:
      break;
  }
  if (FAILED(hr)) {
    BrokenCodec(u"record refused a field");
    return false;
  }
  return true;
}

// Length heads are unsigned and in network order: a CFT_WORD head of 01 00 means 256.
bool CCmdCodecBase::ReadHead(int headType, DWORD* length) {
  const int width = HeadWidth(headType);
  if (!width) {
    BrokenCodec(u"unknown length head type");
    return false;
  }
  INT64 v = 0;
  if (!ReadNumber(width == 1 ? KW_DATA_TYPE_BYTE : width == 2 ? KW_DATA_TYPE_WORD : KW_DATA_TYPE_DWORD, &v)) return false;
  *length = DWORD(v);
  return true;
}

BOOL CCmdCodecBase::DecodeNumber(LPCWSTR key, int type) {
  if (!CanStep() || !decodeData_) return FALSE;
  INT64 v = 0;
  if (!ReadNumber(type, &v)) return FALSE;
  return StoreNumber(decodeData_.get(), key, type, v);
}

// Also hands the number back, so that Decode can use it as a length or a choice for later steps. A
// negative KW_DATA_TYPE_INT arrives as its bit pattern, -1 as 0xFFFFFFFF.
BOOL CCmdCodecBase::DecodeNumber(LPCWSTR key, int type, DWORD* value) {
  if (!CanStep() || !decodeData_) return FALSE;
  INT64 v = 0;
  if (!ReadNumber(type, &v) || !StoreNumber(decodeData_.get(), key, type, v)) return FALSE;
  if (value) *value = DWORD(v);
  return TRUE;
}

// The length is checked against the packet before the record sees it, and the position moves on
// only once the record has accepted the bytes.
BOOL CCmdCodecBase::DecodeBuffer(LPCWSTR key, DWORD length) {
  if (!CanStep() || !decodeData_) return FALSE;
  if (length > pack_.GetInRemain()) {
    BrokenCodec(u"short packet");
    return FALSE;
  }
  const BYTE* p = pack_.PeekIn();
  if (FAILED(decodeData_->SetBuf(key, length ? p : nullptr, length))) {
    BrokenCodec(u"record refused a field");
    return FALSE;
  }
  pack_.Skip(length);
  return TRUE;
}

BOOL CCmdCodecBase::DecodeBufferLenHead(LPCWSTR key, int headType) {
  if (!CanStep()) return FALSE;
  DWORD length = 0;
  if (!ReadHead(headType, &length)) return FALSE;
  return DecodeBuffer(key, length);
}

bool CCmdCodecBase::BytesToText(const BYTE* data, DWORD length, std::u16string* text) {
  text->clear();
  if (unicode_) {
    if (length % 2) {
      BrokenCodec(u"odd length of a UTF-16 string");
      return false;
    }
    text->reserve(length / 2);
    // UTF-16 text travels high byte first, so 4E 2D becomes U+4E2D.
    for (DWORD i = 0; i + 1 < length; i += 2) text->push_back(char16_t((data[i] << 8) | data[i + 1]));
    return true;
  }
  try {
    std::string bytes(reinterpret_cast<const char*>(data), length);
    std::string valid;
    // Bad sequences are replaced first because the conversion after it throws on invalid UTF-8.
    // One wrong byte therefore costs a character, not the packet.
    utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(valid), 0xFFFD);
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(*text));
  } catch (...) {
    BrokenCodec(u"bad text");
    return false;
  }
  return true;
}

void CCmdCodecBase::TextToBytes(const std::u16string& text, std::vector<BYTE>* bytes) const {
  bytes->clear();
  if (unicode_) {
    for (char16_t c : text) {
      bytes->push_back(BYTE(c >> 8));
      bytes->push_back(BYTE(c));
    }
    return;
  }
  std::string utf8;
  // Unpaired surrogates become U+FFFD rather than failing the whole request.
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The index then skips the second half, which would otherwise be encoded again as
      // U+FFFD.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    utf8::append(c, std::back_inserter(utf8));
  }
  bytes->assign(utf8.begin(), utf8.end());
}

// The length counts bytes in the packet, while the record is given the count of UTF-16 units after
// conversion; the two differ in both encodings.
BOOL CCmdCodecBase::DecodeString(LPCWSTR key, DWORD byteLength) {
  if (!CanStep() || !decodeData_) return FALSE;
  if (byteLength > pack_.GetInRemain()) {
    BrokenCodec(u"short packet");
    return FALSE;
  }
  std::u16string text;
  if (!BytesToText(pack_.PeekIn(), byteLength, &text)) return FALSE;
  if (FAILED(decodeData_->SetStrLen(key, text.c_str(), static_cast<DWORD>(text.size())))) {
    BrokenCodec(u"record refused a field");
    return FALSE;
  }
  pack_.Skip(byteLength);
  return TRUE;
}

BOOL CCmdCodecBase::DecodeStringLenHead(LPCWSTR key, int headType) {
  if (!CanStep()) return FALSE;
  DWORD length = 0;
  if (!ReadHead(headType, &length)) return FALSE;
  return DecodeString(key, length);
}

// Reads only the count. How wide an item is becomes known from the item steps that follow, so the
// items stay in the packet until DecodeEndArray.
BOOL CCmdCodecBase::DecodeArrayLenHead(LPCWSTR key, int headType, BOOL itemsAreRecords) {
  if (!CanStep() || !decodeData_) return FALSE;
  DWORD count = 0;
  if (!ReadHead(headType, &count)) return FALSE;
  array_ = ArrayState{};
  array_.open = true;
  array_.records = itemsAreRecords != FALSE;
  array_.key = key ? key : u"";
  array_.count = count;
  return TRUE;
}

BOOL CCmdCodecBase::DecodeArrayKwDataNumber(LPCWSTR key, int type) {
  if (broken_) return FALSE;
  if (!array_.open || !array_.records || !key || !NumberWidth(type)) {
    BrokenCodec(u"bad array item field");
    return FALSE;
  }
  // The order of these calls is the order of the numbers inside each item.
  array_.fields.push_back(ArrayField{key, type});
  return TRUE;
}

BOOL CCmdCodecBase::DecodeArrayNumber(int type) {
  if (broken_) return FALSE;
  // A list of plain numbers has exactly one item type, so a second call for the same array is
  // refused.
  if (!array_.open || array_.records || !array_.fields.empty() || !NumberWidth(type)) {
    BrokenCodec(u"bad array item");
    return FALSE;
  }
  array_.fields.push_back(ArrayField{u"", type});
  return TRUE;
}

BOOL CCmdCodecBase::DecodeEndArray() {
  if (broken_) return FALSE;
  if (!array_.open || !decodeData_) {
    BrokenCodec(u"array end without a head");
    return FALSE;
  }
  // The description is moved out and the array closed before any check, so the codec is outside
  // the array whichever way this ends.
  ArrayState a = std::move(array_);
  array_ = ArrayState{};
  UINT64 itemWidth = 0;
  for (const ArrayField& f : a.fields) itemWidth += NumberWidth(f.type);
  // Checked before anything is made, so that a huge count in a short packet costs nothing.
  if (a.count && !itemWidth) {
    BrokenCodec(u"array items without fields");
    return FALSE;
  }
  // The product needs 64 bits: 0x40000000 items of 4 bytes would wrap to 0 in 32 bits and pass. A
  // count of 0 passes even without fields and stores an empty list.
  if (UINT64(a.count) * itemWidth > pack_.GetInRemain()) {
    BrokenCodec(u"short packet");
    return FALSE;
  }
  kw::ComPtr<IKwArray> list;
  if (!Util::Data::CreateKwArray(list.put()) || !list) {
    BrokenCodec(u"out of memory");
    return FALSE;
  }
  for (DWORD i = 0; i < a.count; ++i) {
    if (a.records) {
      kw::ComPtr<IKwData> item;
      if (!Util::Data::CreateKwData(item.put()) || !item) {
        BrokenCodec(u"out of memory");
        return FALSE;
      }
      for (const ArrayField& f : a.fields) {
        INT64 v = 0;
        if (!ReadNumber(f.type, &v) || !StoreNumber(item.get(), f.key.c_str(), f.type, v)) return FALSE;
      }
      if (FAILED(list->AppendData(item.get()))) {
        BrokenCodec(u"list refused an item");
        return FALSE;
      }
    } else {
      INT64 v = 0;
      if (!ReadNumber(a.fields.front().type, &v)) return FALSE;
      // Plain numbers are kept as DWORD whatever their packet type, so an item of -1 is held as
      // 0xFFFFFFFF.
      if (FAILED(list->AppendDWord(DWORD(v)))) {
        BrokenCodec(u"list refused an item");
        return FALSE;
      }
    }
  }
  if (FAILED(decodeData_->SetArray(a.key.c_str(), list.get()))) {
    BrokenCodec(u"record refused a field");
    return FALSE;
  }
  return TRUE;
}

// Lets Decode look up a number it stored earlier, for instance to choose the next steps. A missing
// key or another kind of value gives the default and does not break the codec; outside a decode
// run there is no record and the default comes back too.
DWORD CCmdCodecBase::GetDecodeNumberUnsigned(LPCWSTR key, DWORD defaultValue) const {
  if (!decodeData_) return defaultValue;
  if (!decodeTypedAsked_) {
    // Set before the query, so a record that lacks the interface is asked only once and the
    // getters below serve every later call.
    decodeTypedAsked_ = true;
    decodeData_->QueryInterface(decodeTyped_.put());
  }
  if (decodeTyped_) {
    // The stored kind first: one look-up for the kind and one for the value.
    DWORD kind = KW_DATA_TYPE_NONE;
    if (FAILED(decodeTyped_->GetValueType(key, &kind))) return defaultValue;
    switch (kind) {
      case KW_DATA_TYPE_DWORD: {
        DWORD d = 0;
        return SUCCEEDED(decodeTyped_->GetDWord(key, &d)) ? d : defaultValue;
      }
      case KW_DATA_TYPE_INT: {
        int n = 0;
        return SUCCEEDED(decodeTyped_->GetInt(key, &n)) ? DWORD(n) : defaultValue;
      }
      case KW_DATA_TYPE_WORD: {
        WORD w = 0;
        return SUCCEEDED(decodeTyped_->GetWord(key, &w)) ? w : defaultValue;
      }
      case KW_DATA_TYPE_BYTE: {
        BYTE b = 0;
        return SUCCEEDED(decodeTyped_->GetByte(key, &b)) ? b : defaultValue;
      }
      default:
        return defaultValue;
    }
  }
  DWORD d = 0;
  if (SUCCEEDED(decodeData_->GetDWord(key, &d))) return d;
  int n = 0;
  if (SUCCEEDED(decodeData_->GetInt(key, &n))) return DWORD(n);
  WORD w = 0;
  if (SUCCEEDED(decodeData_->GetWord(key, &w))) return w;
  BYTE b = 0;
  if (SUCCEEDED(decodeData_->GetByte(key, &b))) return b;
  return defaultValue;
}

// --- encoding ---------------------------------------------------------------------------------------

namespace {

// Any integer kind the record holds under key.
bool RecordNumber(IKwData* data, LPCWSTR key, INT64* value) {
  // The getters are tried in turn and the first success wins, so the record's kind need not match
  // the packet's; WriteNumber checks the range afterwards.
  if (!data) return false;
  DWORD d = 0;
  if (SUCCEEDED(data->GetDWord(key, &d))) return *value = d, true;
  int n = 0;
  if (SUCCEEDED(data->GetInt(key, &n))) return *value = n, true;
  WORD w = 0;
  if (SUCCEEDED(data->GetWord(key, &w))) return *value = w, true;
  BYTE b = 0;
  if (SUCCEEDED(data->GetByte(key, &b))) return *value = b, true;
  BOOL f = 0;
  if (SUCCEEDED(data->GetBool(key, &f))) return *value = f, true;
  INT64 l = 0;
  if (SUCCEEDED(data->GetInt64(key, &l))) return *value = l, true;
  return false;
}

bool RecordBytes(IKwData* data, LPCWSTR key, std::vector<BYTE>* bytes) {
  if (!data) return false;
  kw::ComPtr<IKwBuffer> buffer;
  if (FAILED(data->GetBuf(key, buffer.put())) || !buffer) return false;
  BYTE* p = nullptr;
  DWORD n = 0;
  if (FAILED(buffer->GetData(&p)) || FAILED(buffer->GetLength(&n))) return false;
  // An empty buffer counts as present and gives no bytes; only a missing or unreadable one is a
  // failure.
  bytes->assign(p, p + (p ? n : 0));
  return true;
}

}  // namespace

bool CCmdCodecBase::WriteNumber(int type, INT64 value) {
  const int width = NumberWidth(type);
  if (!width) {
    BrokenCodec(u"unknown number type");
    return false;
  }
  // A value fits when it is in range as a signed or as an unsigned number of that width.
  const INT64 lowest = -(INT64(1) << (8 * width - 1));
  // One byte takes -128 to 255: -1 is written as FF, the same byte as 255, and 256 breaks the
  // codec rather than being cut to 0.
  if (value < lowest || value > INT64(MaxForWidth(width))) {
    BrokenCodec(u"number too wide for its field");
    return false;
  }
  const DWORD bits = DWORD(value);
  if (width == 1) pack_.AddByte(BYTE(bits));
  else if (width == 2) pack_.AddWord(WORD(bits), TRUE);
  else pack_.AddDWord(bits, TRUE);
  return true;
}

bool CCmdCodecBase::WriteHead(int headType, DWORD length) {
  const int width = HeadWidth(headType);
  if (!width) {
    BrokenCodec(u"unknown length head type");
    return false;
  }
  // Tested here so that a long field gets its own reason: 300 bytes under a CFT_BYTE head stop the
  // packet instead of announcing 44.
  if (length > MaxForWidth(width)) {
    BrokenCodec(u"field too long for its length head");
    return false;
  }
  return WriteNumber(width == 1 ? KW_DATA_TYPE_BYTE : width == 2 ? KW_DATA_TYPE_WORD : KW_DATA_TYPE_DWORD, length);
}

BOOL CCmdCodecBase::CodeNumber(LPCWSTR key, int type) {
  if (!CanStep()) return FALSE;
  INT64 v = 0;
  if (!RecordNumber(codeData_.get(), key, &v)) {
    BrokenCodec(u"missing number field");
    return FALSE;
  }
  return WriteNumber(type, v);
}

// No length is written, so the reading side has to know it from elsewhere in the packet.
BOOL CCmdCodecBase::CodeBuffer(LPCWSTR key) {
  if (!CanStep()) return FALSE;
  std::vector<BYTE> bytes;
  if (!RecordBytes(codeData_.get(), key, &bytes)) {
    BrokenCodec(u"missing buffer field");
    return FALSE;
  }
  pack_.AddBuffer(bytes.data(), static_cast<DWORD>(bytes.size()));
  return TRUE;
}

BOOL CCmdCodecBase::CodeBufferLenHead(LPCWSTR key, int headType) {
  if (!CanStep()) return FALSE;
  std::vector<BYTE> bytes;
  if (!RecordBytes(codeData_.get(), key, &bytes)) {
    BrokenCodec(u"missing buffer field");
    return FALSE;
  }
  // If the length does not fit its head, neither head nor bytes are written.
  if (!WriteHead(headType, static_cast<DWORD>(bytes.size()))) return FALSE;
  pack_.AddBuffer(bytes.data(), static_cast<DWORD>(bytes.size()));
  return TRUE;
}

BOOL CCmdCodecBase::CodeStringLenHead(LPCWSTR key, int headType) {
  if (!CanStep()) return FALSE;
  BSTR text = nullptr;
  if (!codeData_ || FAILED(codeData_->GetStr(key, &text))) {
    BrokenCodec(u"missing text field");
    return FALSE;
  }
  // Copied before the BSTR is freed, as the view only points into it.
  std::u16string value(kw::BstrView(text));
  SysFreeString(text);
  std::vector<BYTE> bytes;
  TextToBytes(value, &bytes);
  // The head counts encoded bytes, not characters: U+4E2D alone gives 3 in UTF-8 and 2 in UTF-16.
  if (!WriteHead(headType, static_cast<DWORD>(bytes.size()))) return FALSE;
  pack_.AddBuffer(bytes.data(), static_cast<DWORD>(bytes.size()));
  return TRUE;
}

// Writes the count at once but only remembers the list; CodeEndArray reads its items. The count is
// fixed from here on, so a list that shrinks in between ends in a missing item.
BOOL CCmdCodecBase::CodeArrayLenHead(LPCWSTR key, int headType, BOOL itemsAreRecords) {
  if (!CanStep()) return FALSE;
  kw::ComPtr<IKwArray> list;
  long count = 0;
  if (!codeData_ || FAILED(codeData_->GetArray(key, list.put())) || !list || FAILED(list->GetCount(&count)) ||
      count < 0) {
    BrokenCodec(u"missing list field");
    return FALSE;
  }
  if (!WriteHead(headType, DWORD(count))) return FALSE;
  array_ = ArrayState{};
  array_.open = true;
  array_.records = itemsAreRecords != FALSE;
  array_.key = key ? key : u"";
  array_.count = DWORD(count);
  // Only the encoding side sets a source, and the other array coding steps require one.
  array_.source = list;
  return TRUE;
}

BOOL CCmdCodecBase::CodeArrayKwDataNumber(LPCWSTR key, int type) {
  if (broken_) return FALSE;
  if (!array_.open || !array_.source || !array_.records || !key || !NumberWidth(type)) {
    BrokenCodec(u"bad array item field");
    return FALSE;
  }
  array_.fields.push_back(ArrayField{key, type});
  return TRUE;
}

BOOL CCmdCodecBase::CodeArrayNumber(int type) {
  if (broken_) return FALSE;
  if (!array_.open || !array_.source || array_.records || !array_.fields.empty() || !NumberWidth(type)) {
    BrokenCodec(u"bad array item");
    return FALSE;
  }
  array_.fields.push_back(ArrayField{u"", type});
  return TRUE;
}

BOOL CCmdCodecBase::CodeEndArray() {
  if (broken_) return FALSE;
  if (!array_.open || !array_.source) {
    BrokenCodec(u"array end without a head");
    return FALSE;
  }
  ArrayState a = std::move(array_);
  array_ = ArrayState{};
  if (a.count && a.fields.empty()) {
    BrokenCodec(u"array items without fields");
    return FALSE;
  }
  // Items are written whole, one after another: two records with a WORD and a DWORD field give 2 +
  // 4 + 2 + 4 = 12 bytes. A failure midway leaves bytes in the pack, which CodeKwData discards.
  for (DWORD i = 0; i < a.count; ++i) {
    if (a.records) {
      kw::ComPtr<IKwData> item;
      if (FAILED(a.source->GetData(long(i), item.put())) || !item) {
        BrokenCodec(u"missing list item");
        return FALSE;
      }
      for (const ArrayField& f : a.fields) {
        INT64 v = 0;
        if (!RecordNumber(item.get(), f.key.c_str(), &v)) {
          BrokenCodec(u"missing number field");
          return FALSE;
        }
        if (!WriteNumber(f.type, v)) return FALSE;
      }
    } else {
      DWORD v = 0;
      if (FAILED(a.source->GetDWord(long(i), &v))) {
        BrokenCodec(u"missing list item");
        return FALSE;
      }
      // A stored 0xFFFFFFFF fits a 4-byte field and goes out as FF FF FF FF, so a decoded list of
      // negative KW_DATA_TYPE_INT items encodes back to the same bytes.
      if (!WriteNumber(a.fields.front().type, v)) return FALSE;
    }
  }
  return TRUE;
}

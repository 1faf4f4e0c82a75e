// The packet codec base: maps between a keyed record (IKwData) and the bytes of a server packet.
//
// A codec class derives from CCmdCodecBase and overrides its two hooks. Each step of a hook names a
// record key and a width; fields follow each other in the order of the steps, with no gaps and no
// tags. Numbers, length heads and counts are big-endian (network order).
//
//   class CMyCodec : public CModuleObject<CCmdCodecBase> {     // or kw::HostObject<CCmdCodecBase>
//    protected:
//     void Encode() override {                                 // request record -> bytes
//       CodeNumber(u"cSubCmd", KW_DATA_TYPE_BYTE);
//       CodeNumber(u"dwGroupUin", KW_DATA_TYPE_DWORD);
//     }
//     void Decode() override {                                 // bytes -> reply record
//       DecodeNumber(u"cSubCmd", KW_DATA_TYPE_BYTE);
//       if (GetDecodeNumberUnsigned(u"cSubCmd") != 36) return;
//       DecodeBufferLenHead(u"bufError", CFT_WORD);
//     }
//   };
//
// Decoding never reads past the end: a step that needs more bytes than are left marks the codec
// broken, later steps do nothing, and DecodeBuffer fails with E_FAIL and hands out no record. A hook
// marks a packet broken itself with BrokenCodec(reason). Bytes left over after the hook are ignored.
//
// Lists are described once and repeated by the base: DecodeArrayLenHead reads the count, each
// DecodeArrayKwDataNumber names one field of an item, DecodeEndArray reads count items of those fields
// and stores the list:
//     DecodeArrayLenHead(u"arrBtn", CFT_WORD, TRUE);       // 16-bit count
//     DecodeArrayKwDataNumber(u"wId", KW_DATA_TYPE_WORD);          // each item: a record {wId, cDisplay}
//     DecodeArrayKwDataNumber(u"cDisplay", KW_DATA_TYPE_BYTE);
//     DecodeEndArray();
//
// Strings: with EnableUnicodeString(TRUE) a string's bytes are UTF-16 (big-endian), otherwise UTF-8
// (invalid sequences become U+FFFD). A length head counts bytes in both modes.
#pragma once

#include <string>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"

// Number kinds are the record value kinds of KwData.h (KW_DATA_TYPE): KW_DATA_TYPE_BYTE (2) 8-bit,
// KW_DATA_TYPE_WORD (4) 16-bit, KW_DATA_TYPE_DWORD (6) 32-bit unsigned, KW_DATA_TYPE_INT (7) 32-bit
// signed; each is stored in the record under that kind. Any other code breaks the codec.

// Width of a length head or count (CMDFIELDTYPE): the number of bytes it takes.
enum CMDFIELDTYPE : int {
  CFT_BYTE = 1,
  CFT_WORD = 2,
  CFT_DWORD = 4,
};

// Byte pack writer and reader. Writing appends to an output buffer; reading walks an input buffer with
// a cursor. A read that would pass the end fails, leaves its out-value as it was and does not move.
// bNetOrder TRUE (the only order the server speaks) reads and writes big-endian, FALSE little-endian.
class CKwCommPack {
 public:
  CKwCommPack() = default;
  CKwCommPack(const CKwCommPack&) = delete;
  CKwCommPack& operator=(const CKwCommPack&) = delete;

  // Output.
  void AddByte(BYTE value);
  void AddWord(WORD value, BOOL bNetOrder = TRUE);
  void AddDWord(DWORD value, BOOL bNetOrder = TRUE);
  void AddBuffer(const BYTE* data, DWORD length);
  const BYTE* GetOutData() const { return out_.data(); }
  DWORD GetOutLength() const { return static_cast<DWORD>(out_.size()); }
  // A new buffer holding the output bytes. E_POINTER for a null out, E_OUTOFMEMORY.
  HRESULT GetBufferOut(IKwBuffer** out) const;
  void ClearOut() { out_.clear(); }

  // Input. bCopy TRUE reads a private copy of the bytes; FALSE keeps a reference to the buffer and
  // reads what it holds at each read (so a buffer that shrinks is never read past its end).
  // FALSE for a null buffer; the cursor goes back to the start.
  BOOL SetBufferIn(IKwBuffer* buffer, BOOL bCopy = TRUE);
  BOOL SetBufferIn(const BYTE* data, DWORD length);
  // bMove FALSE reads without moving the cursor.
  BOOL GetByte(BYTE& value, BOOL bMove = TRUE);
  BOOL GetWord(WORD& value, BOOL bNetOrder = TRUE, BOOL bMove = TRUE);
  BOOL GetDWord(DWORD& value, BOOL bNetOrder = TRUE, BOOL bMove = TRUE);
  // Copies length bytes into target (which may be null when length is 0).
  BOOL GetBuffer(BYTE* target, DWORD length, BOOL bMove = TRUE);
  BOOL Skip(DWORD length);
  DWORD GetInPos() const { return pos_; }
  DWORD GetInLength() const;
  DWORD GetInRemain() const;
  // Pointer to the next unread byte, valid until the next call on the pack (null when none is left).
  const BYTE* PeekIn() const;

 private:
  bool Take(DWORD n, const BYTE** at);  // checks and returns the span at the cursor
  void CopyIn(const BYTE* data, size_t length);  // data may be the present copy itself

  std::vector<BYTE> out_;
  // The private copy: a packet of a few dozen bytes (nearly every one) is kept without a heap block.
  BYTE inSmall_[64];
  std::vector<BYTE> inCopy_;
  const BYTE* inData_ = nullptr;  // inSmall_ or inCopy_
  size_t inSize_ = 0;
  kw::ComPtr<IKwBuffer> inBuffer_;  // set when reading without a copy
  DWORD pos_ = 0;
};

struct ICmdCodec : IUnknown {
  KW_INTERFACE(IUnknown, "{765B854A-4BBB-4134-A4DB-42E62718B85F}");  // stand-in id
  // Codes the record into a new buffer through the encode hook. E_POINTER for a null out; E_FAIL
  // (out null) when the hook broke the codec.
  virtual HRESULT CodeKwData(IKwData* data, IKwBuffer** out) = 0;  // slot 3
  // Decodes the packet into a new record through the decode hook; context is handed to the hook.
  // E_POINTER for a null out, E_INVALIDARG for a null packet, E_FAIL (out null) for a short or
  // broken packet.
  virtual HRESULT DecodeBuffer(IKwBuffer* packet, IKwData** out, IKwData* context) = 0;  // slot 4
};

// The base. Its IUnknown is left to the object base it is built on (it is listed as the interface:
// CModuleObject<CCmdCodecBase> in the module, kw::HostObject<CCmdCodecBase> in the platform), so
// QueryInterface answers IUnknown and ICmdCodec. Virtual operations in slot order: IUnknown's three,
// CodeKwData, DecodeBuffer, the destructor, the encode hook, the decode hook.
class CCmdCodecBase : public ICmdCodec {
 public:
  KW_INTERFACE(ICmdCodec, "{765B854A-4BBB-4134-A4DB-42E62718B85F}");

  HRESULT CodeKwData(IKwData* data, IKwBuffer** out) override;
  HRESULT DecodeBuffer(IKwBuffer* packet, IKwData** out, IKwData* context) override;
  virtual ~CCmdCodecBase();

 protected:
  CCmdCodecBase();

  virtual void Encode() {}  // encode hook: GetCodeData() -> output steps
  virtual void Decode() {}  // decode hook: input steps -> GetDecodeData()

  // State shared by both directions.
  void EnableUnicodeString(BOOL enable) { unicode_ = enable != FALSE; }
  BOOL IsUnicodeString() const { return unicode_; }
  void BrokenCodec(LPCWSTR reason);
  void BrokenCodec(const char* reason);
  BOOL IsBroken() const { return broken_; }
  const std::u16string& GetBrokenReason() const { return brokenReason_; }
  CKwCommPack& GetCommPack() { return pack_; }

  // Decoding steps. Each returns TRUE when it read and stored its field.
  IKwData* GetDecodeData() const { return decodeData_.get(); }
  IKwData* GetDecodeContext() const { return decodeContext_.get(); }
  DWORD GetDecodeRemainLength() const;
  BOOL DecodeNumber(LPCWSTR key, int type);
  // The same, and the number as GetDecodeNumberUnsigned would read it back, for a hook that
  // decides on it (value is left as it was when the step fails).
  BOOL DecodeNumber(LPCWSTR key, int type, DWORD* value);
  // length raw bytes as a buffer field; DecodeBuffer(key, GetDecodeRemainLength()) takes the rest.
  BOOL DecodeBuffer(LPCWSTR key, DWORD length);
  BOOL DecodeBufferToEnd(LPCWSTR key) { return DecodeBuffer(key, GetDecodeRemainLength()); }
  BOOL DecodeBufferLenHead(LPCWSTR key, int headType);
  BOOL DecodeString(LPCWSTR key, DWORD byteLength);
  BOOL DecodeStringLenHead(LPCWSTR key, int headType);
  // itemsAreRecords TRUE: each item is a record of the fields named by DecodeArrayKwDataNumber;
  // FALSE: each item is one number (DecodeArrayNumber), stored as a DWORD item.
  BOOL DecodeArrayLenHead(LPCWSTR key, int headType, BOOL itemsAreRecords = TRUE);
  BOOL DecodeArrayKwDataNumber(LPCWSTR key, int type);
  BOOL DecodeArrayNumber(int type);
  BOOL DecodeEndArray();
  // A number already decoded into the record, read back as unsigned (a signed value gives its bit
  // pattern); defaultValue when the key is missing or holds no number.
  DWORD GetDecodeNumberUnsigned(LPCWSTR key, DWORD defaultValue = 0) const;

  // Encoding steps: each reads its field from the record being coded and writes it. A missing field,
  // or a value that does not fit the width, breaks the codec.
  IKwData* GetCodeData() const { return codeData_.get(); }
  BOOL CodeNumber(LPCWSTR key, int type);
  BOOL CodeBuffer(LPCWSTR key);  // the bytes with no head
  BOOL CodeBufferLenHead(LPCWSTR key, int headType);
  BOOL CodeStringLenHead(LPCWSTR key, int headType);
  BOOL CodeArrayLenHead(LPCWSTR key, int headType, BOOL itemsAreRecords = TRUE);
  BOOL CodeArrayKwDataNumber(LPCWSTR key, int type);
  BOOL CodeArrayNumber(int type);
  BOOL CodeEndArray();

 private:
  struct ArrayField {
    std::u16string key;  // empty for a plain-number item
    int type = 0;
  };
  struct ArrayState {
    bool open = false;
    bool records = true;
    std::u16string key;
    DWORD count = 0;
    kw::ComPtr<IKwArray> source;  // encoding: the list being written
    std::vector<ArrayField> fields;
  };

  bool CanStep();  // false once broken; breaks on a step inside an unfinished array description
  bool ReadNumber(int type, INT64* value);
  bool StoreNumber(IKwData* target, LPCWSTR key, int type, INT64 value);
  bool ReadHead(int headType, DWORD* length);
  bool WriteNumber(int type, INT64 value);
  bool WriteHead(int headType, DWORD length);
  bool BytesToText(const BYTE* data, DWORD length, std::u16string* text);
  void TextToBytes(const std::u16string& text, std::vector<BYTE>* bytes) const;
  void ResetState();

  CKwCommPack pack_;
  kw::ComPtr<IKwData> codeData_;
  kw::ComPtr<IKwData> decodeData_;
  // The same record, which tells a field's kind; asked for at the first read-back only.
  mutable kw::ComPtr<IKwDataReadEx> decodeTyped_;
  mutable bool decodeTypedAsked_ = false;
  kw::ComPtr<IKwData> decodeContext_;
  ArrayState array_;
  bool unicode_ = false;
  bool broken_ = false;
  std::u16string brokenReason_;
};

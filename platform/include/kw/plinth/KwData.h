// The platform's keyed records, lists and byte buffers. Keys are any text, matched exactly; the
// type prefix of a key ("dw", "str", ...) is a convention between writer and reader, not a check. A
// getter of a missing key, or of a key stored with another kind, fails with E_FAIL and leaves its
// out-argument as it was. Interface-valued getters hand out a new reference.
//
// Slot numbers in the comments are the ones callers refer to; slots nobody uses are not declared.
// Ids marked "stand-in id" are this platform's own.
#pragma once

#include <string>

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"

struct IKwBuffer;
struct IKwArray;
struct IKwData;

// Value kinds, as IKwDataReadEx::GetValueType reports them; the codec base names its number widths
// with the same codes (2 for 8-bit, 4 for 16-bit, 6 for 32-bit, 7 for 32-bit signed).
enum KW_DATA_TYPE : DWORD {
  KW_DATA_TYPE_NONE = 0,
  KW_DATA_TYPE_BOOL = 1,
  KW_DATA_TYPE_BYTE = 2,
  KW_DATA_TYPE_WORD = 4,
  KW_DATA_TYPE_DWORD = 6,
  KW_DATA_TYPE_INT = 7,
  KW_DATA_TYPE_INT64 = 9,
  KW_DATA_TYPE_STR = 10,
  KW_DATA_TYPE_BUF = 11,
  KW_DATA_TYPE_DATA = 12,
  KW_DATA_TYPE_ARRAY = 13,
  KW_DATA_TYPE_GUID = 14,
  KW_DATA_TYPE_INTERFACE = 15,
};

struct IKwBuffer : IUnknown {
  KW_INTERFACE(IUnknown, "{6F0B6D2E-3C55-4E0B-9D1A-2B7C1E0A4B01}");  // stand-in id
  virtual HRESULT GetData(BYTE** data) = 0;                         // slot 12: pointer to the bytes (null when empty)
  virtual HRESULT GetLength(DWORD* size) = 0;                       // slot 13
  virtual HRESULT CopyFrom(IKwBuffer* source) = 0;                  // slot 15: the whole contents of source
  virtual HRESULT SetData(const BYTE* data, DWORD length) = 0;      // slot 16
  virtual HRESULT GetSize(DWORD* size) = 0;                         // slot 17
  virtual HRESULT Append(const BYTE* data, DWORD length) = 0;       // stand-in
};
// Buffer rules: the pointer from GetData stays valid until the next change of the buffer; SetData
// and Append copy the bytes (they may point into the buffer itself), and a null data pointer with
// a length gives that many zero bytes; the size never exceeds a DWORD.

struct IKwDataRead : IUnknown {
  KW_INTERFACE(IUnknown, "{2C3F29CA-F983-4897-A545-2221773BC5A6}");
  virtual HRESULT GetBool(LPCWSTR key, BOOL* value) = 0;            // slot 7
  virtual HRESULT GetByte(LPCWSTR key, BYTE* value) = 0;            // slot 8
  virtual HRESULT GetWord(LPCWSTR key, WORD* value) = 0;            // slot 10
  virtual HRESULT GetDWord(LPCWSTR key, DWORD* value) = 0;          // slot 12
  virtual HRESULT GetInt(LPCWSTR key, int* value) = 0;              // slot 13
  virtual HRESULT GetInt64(LPCWSTR key, INT64* value) = 0;          // slot 14
  virtual HRESULT GetStr(LPCWSTR key, BSTR* value) = 0;             // slot 16: a new BSTR the caller frees
  virtual HRESULT GetBuf(LPCWSTR key, IKwBuffer** value) = 0;       // slot 17
  virtual HRESULT GetData(LPCWSTR key, IKwData** value) = 0;        // slot 19
  virtual HRESULT GetArray(LPCWSTR key, IKwArray** value) = 0;      // slot 20
  virtual HRESULT GetGuid(LPCWSTR key, GUID* value) = 0;            // slot 21
  virtual HRESULT GetInterface(LPCWSTR key, REFIID riid, void** value) = 0;  // slot 22
  virtual HRESULT CopyTo(IKwData* target) = 0;                      // slot 24: every field, same-named fields overwritten
  virtual HRESULT GetArrayRead(LPCWSTR key, IKwArray** value) = 0;  // slot 72: the list again, for readers
  // Stand-in operations that later users need.
  virtual HRESULT HasKey(LPCWSTR key, BOOL* exists) = 0;
  virtual HRESULT GetCount(long* count) = 0;
  virtual HRESULT GetKeyAt(long index, BSTR* key) = 0;              // fields in insertion order
};

// The read interface that also tells a field's kind; every record answers it.
struct IKwDataReadEx : IKwDataRead {
  KW_INTERFACE(IKwDataRead, "{993196BC-CCB2-440A-9F92-4B39E1F5AF53}");
  virtual HRESULT GetValueType(LPCWSTR key, DWORD* type) = 0;       // a KW_DATA_TYPE; E_FAIL when absent
};

struct IKwData : IKwDataRead {
  KW_INTERFACE(IKwDataRead, "{6F0B6D2E-3C55-4E0B-9D1A-2B7C1E0A4B02}");  // stand-in id
  virtual HRESULT SetBool(LPCWSTR key, BOOL value) = 0;             // slot 51
  virtual HRESULT SetByte(LPCWSTR key, BYTE value) = 0;             // slot 52
  virtual HRESULT SetWord(LPCWSTR key, WORD value) = 0;             // slot 54
  virtual HRESULT SetDWord(LPCWSTR key, DWORD value) = 0;           // slot 56
  virtual HRESULT SetInt(LPCWSTR key, int value) = 0;               // slot 57
  virtual HRESULT SetStr(LPCWSTR key, LPCWSTR value) = 0;           // slot 58: null stores the empty text
  virtual HRESULT SetArray(LPCWSTR key, IKwArray* value) = 0;       // slot 64: holds a reference to the list
  virtual HRESULT SetInt64(LPCWSTR key, INT64 value) = 0;           // slot 66
  virtual HRESULT SetInterface(LPCWSTR key, IUnknown* value) = 0;   // slot 71: holds a reference
  virtual HRESULT SetData(LPCWSTR key, IKwData* value) = 0;         // slot 73: holds a reference to the record
  // Stand-in operations that later users need.
  virtual HRESULT SetBuf(LPCWSTR key, const BYTE* data, DWORD length) = 0;  // copies the bytes
  virtual HRESULT SetBuffer(LPCWSTR key, IKwBuffer* value) = 0;     // copies the buffer's bytes
  virtual HRESULT SetGuid(LPCWSTR key, REFGUID value) = 0;
  virtual HRESULT SetStrLen(LPCWSTR key, LPCWSTR value, DWORD length) = 0;
  virtual HRESULT RemoveKey(LPCWSTR key) = 0;                       // S_FALSE when absent
  virtual HRESULT Clear() = 0;
  // The stored list itself; a missing key (or a stored null list) first gets a new empty list.
  // E_FAIL when the key holds another kind.
  virtual HRESULT GetOrCreateArray(LPCWSTR key, IKwArray** value) = 0;
};
// Record rules: a setter adds the key at the end or replaces its value in place. Records, lists and
// interfaces are held by reference (a null one may be stored and reads as absent); text and bytes
// are copied in and out (GetBuf hands out a new buffer). CopyTo shares the records, lists and
// interfaces it copies and copies the bytes. A null key gives E_INVALIDARG, a null out E_POINTER,
// null bytes or text with a length E_INVALIDARG.

struct IKwArrayRead : IUnknown {
  KW_INTERFACE(IUnknown, "{6F0B6D2E-3C55-4E0B-9D1A-2B7C1E0A4B03}");  // stand-in id
  virtual HRESULT GetInterface(long index, REFIID riid, void** value) = 0;  // slot 16
  virtual HRESULT GetData(long index, IKwData** value) = 0;        // slot 17
  virtual HRESULT GetCount(long* count) = 0;                       // slot 24
  virtual HRESULT CopyTo(IKwArray* target) = 0;                    // slot 27: appends every item to target
  // Stand-in readers of scalar items.
  virtual HRESULT GetDWord(long index, DWORD* value) = 0;
  virtual HRESULT GetStr(long index, BSTR* value) = 0;
};

struct IKwArray : IKwArrayRead {
  KW_INTERFACE(IKwArrayRead, "{6F0B6D2E-3C55-4E0B-9D1A-2B7C1E0A4B04}");  // stand-in id
  virtual HRESULT AppendDWord(DWORD value) = 0;                    // slot 54
  virtual HRESULT AppendData(IKwData* value) = 0;                  // slot 60: holds a reference
  virtual HRESULT Clear() = 0;                                     // slot 106
  virtual HRESULT GetDataForChange(long index, IKwData** value) = 0;  // slot 107: the stored record itself
  // Stand-in operations that later users need.
  virtual HRESULT AppendStr(LPCWSTR value) = 0;
  virtual HRESULT AppendInterface(IUnknown* value) = 0;
  virtual HRESULT RemoveAt(long index) = 0;
  virtual HRESULT InsertData(long index, IKwData* value) = 0;      // before index; index == count appends
};
// List rules: items are DWORDs, texts, records or interfaces (never null); a reader of the wrong kind
// gets E_FAIL and a bad index E_INVALIDARG, the out left as it was. GetData and GetDataForChange
// both hand out the stored record. CopyTo appends to target what this list holds when called.

namespace Util::Data {

// New empty objects, one reference each; FALSE only when memory runs out.
BOOL CreateKwData(IKwData** out);
BOOL CreateKwArray(IKwArray** out);
BOOL CreateKwBuffer(IKwBuffer** out);

// The text under key; empty when data is null or the key is missing or holds another kind.
std::u16string GetKwDataStr(IKwDataRead* data, LPCWSTR key);
// TRUE and the text in out when the key holds text; otherwise FALSE and out as it was.
BOOL GetKwDataStr(IKwDataRead* data, LPCWSTR key, std::u16string& out);
// TRUE and a new buffer holding a copy of the bytes when the key holds bytes; otherwise FALSE and
// *out as it was.
BOOL GetKwDataBuf(IKwDataRead* data, LPCWSTR key, IKwBuffer** out);
// Copies the one field key of source, whatever its kind, into target (replacing it there). FALSE,
// target unchanged, when either record is null or source has no such field.
BOOL CopyKwDataField(IKwDataRead* source, LPCWSTR key, IKwData* target);
// TRUE when the key holds text exactly equal to text (a null text counts as empty).
BOOL EqualStr(IKwDataRead* data, LPCWSTR key, LPCWSTR text);

}  // namespace Util::Data

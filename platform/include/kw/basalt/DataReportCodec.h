// Codec bases of the usage reports (the IM libraries' report codecs).
//
// IKwDataReportCodec is what a report contributor hands the data-report service (through GetSink):
// the service gives it a report id and the report's record, and the codec writes the fields of that
// report as tagged entries. A contributor derives from CKwDataReportCodecBase and overrides Code;
// Code calls CodeWord once per field.
//
// Entry layout written by CodeWord: tag (8 bits), length 2 (8 bits), value (16 bits, big-endian).
// A value above 0xFFFF is written as 0xFFFF (a count or a time past the field's range stays the
// largest the field can say, instead of wrapping to a small one). A field the record does not hold
// writes no entry.
//
// IDRStrCodec / CDRStrCodecBase: the text form of a report record, which the service may ask of a
// report codec (DRCodecStr gives the record's canonical text).
#pragma once

#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwDataReportCodec : IUnknown {
  KW_INTERFACE(IUnknown, "{35469066-112F-4CFC-9B97-87D453DE3067}");
  // Holds record while Code(reportId) runs and hands the entries written in a new buffer.
  // E_POINTER for a null out, E_INVALIDARG for a null record.
  virtual HRESULT CodecTLV(DWORD reportId, IKwData* record, IKwBuffer** out) = 0;  // slot 3
};

// The base. Its IUnknown is left to the object base it is built on (CModuleObject<...,
// CKwDataReportCodecBase, ...>). Virtual operations in slot order: IUnknown's three, CodecTLV, the
// destructor, Code.
class CKwDataReportCodecBase : public IKwDataReportCodec {
 public:
  KW_INTERFACE(IKwDataReportCodec, "{35469066-112F-4CFC-9B97-87D453DE3067}");

  HRESULT CodecTLV(DWORD reportId, IKwData* record, IKwBuffer** out) override;
  virtual ~CKwDataReportCodecBase();

 protected:
  CKwDataReportCodecBase();

  // Writes the fields of reportId; the base writes nothing.
  virtual void Code(DWORD /*reportId*/) {}

  // The record of the report being coded (null outside CodecTLV).
  IKwData* GetReportData() const { return data_.get(); }
  // One entry with tag from the record's number field key (DWORD, WORD or BYTE). FALSE, nothing
  // written, when the record holds no such number.
  BOOL CodeWord(BYTE tag, LPCWSTR key);

 private:
  kw::ComPtr<IKwData> data_;
  std::vector<BYTE> out_;
};

struct IDRStrCodec : IUnknown {
  KW_INTERFACE(IUnknown, "{6E0D4A7B-2C55-4F7E-9B1A-3D8C2E61F0A4}");  // stand-in id
  // The record's canonical text in a new BSTR. E_POINTER for a null out, E_INVALIDARG for a null
  // record.
  virtual HRESULT DRCodecStr(IKwData* record, BSTR* out) = 0;  // slot 3
};

class CDRStrCodecBase : public IDRStrCodec {
 public:
  KW_INTERFACE(IDRStrCodec, "{6E0D4A7B-2C55-4F7E-9B1A-3D8C2E61F0A4}");

  HRESULT DRCodecStr(IKwData* record, BSTR* out) override;
  virtual ~CDRStrCodecBase() = default;
};

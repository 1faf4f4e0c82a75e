/*
 * Encodes a record either as tagged bytes or as text in a BSTR. For the bytes, CodecTLV sets up
 * the record and an empty output as members, runs Code, during which CodeWord can append fields,
 * and hands the result to a new buffer. Those members serve one call at a time, so calls on one
 * object must not overlap.
 */
#include "kw/basalt/DataReportCodec.h"

#include "kw/com/Bstr.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/TextConvert.h"

CKwDataReportCodecBase::CKwDataReportCodecBase() = default;
CKwDataReportCodecBase::~CKwDataReportCodecBase() = default;

HRESULT CKwDataReportCodecBase::CodecTLV(DWORD reportId, IKwData* record, IKwBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!record) return E_INVALIDARG;
  data_ = record;
  out_.clear();
  HRESULT hr = S_OK;
  // An exception becomes E_FAIL, so it does not leave through the HRESULT interface and the
  // members are still cleared below.
  try {
    Code(reportId);
  } catch (...) {
    hr = E_FAIL;
  }
  // The record is only borrowed for the call; once this is null, CodeWord returns FALSE.
  data_ = nullptr;
  if (SUCCEEDED(hr)) {
    kw::ComPtr<IKwBuffer> buffer;
    if (!Util::Data::CreateKwBuffer(buffer.put())) {
      hr = E_OUTOFMEMORY;
    } else {
      hr = buffer->SetData(out_.data(), static_cast<DWORD>(out_.size()));
      if (SUCCEEDED(hr)) *out = buffer.Detach();
    }
  }
  out_.clear();
  return hr;
}

BOOL CKwDataReportCodecBase::CodeWord(BYTE tag, LPCWSTR key) {
  if (!data_ || !key) return FALSE;
  DWORD value = 0;
  WORD word = 0;
  BYTE byte = 0;
  if (SUCCEEDED(data_->GetDWord(key, &value))) {
  } else if (SUCCEEDED(data_->GetWord(key, &word))) {
    value = word;
  } else if (SUCCEEDED(data_->GetByte(key, &byte))) {
    value = byte;
  } else {
    return FALSE;
  }
  // Larger values are capped, so 70000 is written as FF FF. The field is tag, length 2, then the
  // high byte first: tag 5 with 0x1234 gives 05 02 12 34.
  const WORD field = value > 0xFFFF ? WORD(0xFFFF) : static_cast<WORD>(value);
  out_.push_back(tag);
  out_.push_back(2);
  out_.push_back(static_cast<BYTE>(field >> 8));
  out_.push_back(static_cast<BYTE>(field & 0xFF));
  return TRUE;
}

HRESULT CDRStrCodecBase::DRCodecStr(IKwData* record, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!record) return E_INVALIDARG;
  *out = kw::AllocBstr(Util::Convert::Utf8ToWS(kw::DumpKwData(record)).View());
  return *out ? S_OK : E_OUTOFMEMORY;
}

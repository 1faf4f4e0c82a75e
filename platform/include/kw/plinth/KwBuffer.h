// CKwBuffer: the base library's byte buffer held by value (digests, file hashes, raw bytes). It
// copies in and out of the platform's IKwBuffer objects, never sharing one.
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"

class CKwBuffer {
 public:
  CKwBuffer() = default;
  CKwBuffer(const BYTE* data, DWORD size) { SetData(data, size); }
  // Copies the bytes of source; a null source gives an empty buffer.
  explicit CKwBuffer(IKwBuffer* source) { CopyFrom(source); }

  const BYTE* GetData() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
  BYTE* GetData() { return m_bytes.empty() ? nullptr : m_bytes.data(); }
  DWORD GetSize() const { return static_cast<DWORD>(m_bytes.size()); }
  bool IsEmpty() const { return m_bytes.empty(); }
  std::string_view View() const {
    return std::string_view(reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size());
  }

  // A null data pointer with a size gives that many zero bytes.
  void SetData(const BYTE* data, DWORD size) {
    if (data) {
      std::vector<BYTE> copy(data, data + size);  // data may point into this buffer
      m_bytes.swap(copy);
    } else {
      m_bytes.assign(size, 0);
    }
  }
  void Append(const BYTE* data, DWORD size) {
    if (!data) {
      m_bytes.resize(m_bytes.size() + size, 0);
      return;
    }
    std::vector<BYTE> copy(data, data + size);
    m_bytes.insert(m_bytes.end(), copy.begin(), copy.end());
  }
  void Empty() { m_bytes.clear(); }

  HRESULT CopyFrom(IKwBuffer* source) {
    m_bytes.clear();
    if (!source) return S_OK;
    BYTE* data = nullptr;
    DWORD size = 0;
    KW_RETURN_IF_FAILED(source->GetData(&data));
    KW_RETURN_IF_FAILED(source->GetLength(&size));
    if (data && size) m_bytes.assign(data, data + size);
    return S_OK;
  }
  // Replaces the contents of target with these bytes.
  HRESULT CopyTo(IKwBuffer* target) const {
    if (!target) return E_POINTER;
    return target->SetData(GetData(), GetSize());
  }

  friend bool operator==(const CKwBuffer& a, const CKwBuffer& b) { return a.m_bytes == b.m_bytes; }

 private:
  std::vector<BYTE> m_bytes;
};

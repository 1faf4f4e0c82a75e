// CBufferPtr: an owning pointer to one platform byte buffer, null or holding one reference. It
// never shares a buffer it is given: construction and assignment copy the bytes into a buffer of
// its own, so a caller may change or release the source afterwards.
#pragma once

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

class CBufferPtr {
 public:
  CBufferPtr() = default;
  // Null stays null; otherwise a new buffer with a copy of the source's bytes.
  explicit CBufferPtr(IKwBuffer* source);
  // Copies the other pointer's bytes into a buffer of its own.
  CBufferPtr(const CBufferPtr& other);
  CBufferPtr(CBufferPtr&& other) noexcept = default;
  ~CBufferPtr() = default;

  // The held buffer: nothing changes. Null: the buffer is released. Otherwise the source's bytes
  // are copied into the held buffer (made when none is held).
  CBufferPtr& operator=(IKwBuffer* source);
  CBufferPtr& operator=(const CBufferPtr& other) { return *this = other.Get(); }
  CBufferPtr& operator=(CBufferPtr&& other) noexcept = default;

  // Replaces the bytes (a buffer is made when none is held); FALSE when that fails.
  BOOL SetData(const BYTE* data, DWORD length);
  // The size of the bytes; 0 without a buffer.
  DWORD GetSize() const;
  // The bytes as an 8-bit string; empty without a buffer.
  CKwStringA ToStringA() const;

  IKwBuffer* Get() const { return m_buffer.get(); }
  operator IKwBuffer*() const { return m_buffer.get(); }
  IKwBuffer* operator->() const { return m_buffer.get(); }
  bool IsNull() const { return !m_buffer; }
  void Reset() { m_buffer.reset(); }

 private:
  BOOL Ensure();

  kw::ComPtr<IKwBuffer> m_buffer;
};

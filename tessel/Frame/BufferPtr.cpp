/*
 * Every copy here goes through the raw-pointer assignment: both constructors start with no buffer
 * and run it. The assignment and SetData share Ensure, which creates a buffer only when none is
 * held, so an existing one is refilled.
 */
#include "Frame/BufferPtr.h"

#include <string_view>

CBufferPtr::CBufferPtr(IKwBuffer* source) { *this = source; }

CBufferPtr::CBufferPtr(const CBufferPtr& other) { *this = other.Get(); }

CBufferPtr& CBufferPtr::operator=(IKwBuffer* source) {
  // Also ends null assigned to null. For the held buffer it keeps CopyFrom from getting its own
  // target as source.
  if (source == m_buffer.get()) return *this;
  if (!source) {
    m_buffer.reset();
    return *this;
  }
  if (!Ensure()) return *this;
  // A failed copy leaves no half-written bytes behind.
  if (FAILED(m_buffer->CopyFrom(source))) m_buffer.reset();
  return *this;
}

BOOL CBufferPtr::Ensure() {
  if (m_buffer) return TRUE;
  return Util::Data::CreateKwBuffer(m_buffer.put());
}

BOOL CBufferPtr::SetData(const BYTE* data, DWORD length) {
  if (!Ensure()) return FALSE;
  return SUCCEEDED(m_buffer->SetData(data, length)) ? TRUE : FALSE;
}

DWORD CBufferPtr::GetSize() const {
  DWORD size = 0;
  if (m_buffer && FAILED(m_buffer->GetSize(&size))) size = 0;
  return size;
}

CKwStringA CBufferPtr::ToStringA() const {
  if (!m_buffer) return CKwStringA();
  BYTE* data = nullptr;
  DWORD size = 0;
  if (FAILED(m_buffer->GetLength(&size)) || FAILED(m_buffer->GetData(&data)) || !data || size == 0)
    return CKwStringA();
  return CKwStringA(std::string_view(reinterpret_cast<const char*>(data), size));
}

/*
 * Ties perf records to object lifetime: constructors write the opening record and destructors the
 * closing one, so a scope left by an early return is closed too.
 */
#include "Frame/PerfScope.h"

#include "kw/plinth/Perf.h"

CKwStringW WrapInAngleBrackets(LPCWSTR text) {
  CKwStringW s(u"<");
  s += text;
  s += u'>';
  return s;
}

CPerfRecordScope::CPerfRecordScope(LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name)
    : m_strName(name), m_strFile(file), m_nLine(line), m_strFunction(function), m_nLevel(level) {
  // The suffix is joined to the CKwStringW member, because two raw text pointers cannot be added.
  Util::Perf::Record(m_strFile, m_nLine, m_nLevel, m_strFunction, m_strName + u".Begin");
}

CPerfRecordScope::~CPerfRecordScope() {
  Util::Perf::Record(m_strFile, m_nLine, m_nLevel, m_strFunction, m_strName + u".End");
}

CPerfTransScope::CPerfTransScope(LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name,
                                 LPCWSTR /*text*/, int threshold)
    : m_strName(name),
      m_strFile(file),
      m_nLine(line),
      m_strFunction(function),
      m_hTrans(0),
      m_nThreshold(threshold),
      m_nLevel(level) {
  // The handle stays 0 until this call returns; the destructor passes it on to close this
  // transaction.
  m_hTrans = Util::Perf::RecordTransBegin(m_strFile, m_nLine, m_nLevel, m_strFunction, m_strName + u".Begin");
}

CPerfTransScope::~CPerfTransScope() {
  Util::Perf::RecordTransEnd(m_hTrans, m_strFile, m_nLine, m_nLevel, m_strFunction, m_strName + u".End",
                             m_nThreshold);
}

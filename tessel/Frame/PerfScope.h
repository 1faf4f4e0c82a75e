// Perf scopes: create one immediately before the call or section it times and let it die right
// after, so that its ".Begin" and ".End" records bracket exactly that call or section.
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

// "<" + text + ">"; a null text counts as empty.
CKwStringW WrapInAngleBrackets(LPCWSTR text);

// Point records name + ".Begin" at construction and name + ".End" at destruction.
class CPerfRecordScope {
 public:
  CPerfRecordScope(LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name);
  ~CPerfRecordScope();
  CPerfRecordScope(const CPerfRecordScope&) = delete;
  CPerfRecordScope& operator=(const CPerfRecordScope&) = delete;

 private:
  CKwStringW m_strName;
  // File and function are kept as copies: callers may build the function text at run time, and
  // the ".End" record is written long after that temporary is gone.
  CKwStringW m_strFile;
  int m_nLine;
  CKwStringW m_strFunction;
  int m_nLevel;
};

// A perf transaction: name + ".Begin" opens it, name + ".End" closes it with the same handle and
// the threshold. The sixth argument (a text) is accepted and not used.
class CPerfTransScope {
 public:
  CPerfTransScope(LPCWSTR file, int line, int level, LPCWSTR function, LPCWSTR name, LPCWSTR text, int threshold);
  ~CPerfTransScope();
  CPerfTransScope(const CPerfTransScope&) = delete;
  CPerfTransScope& operator=(const CPerfTransScope&) = delete;

  INT64 GetHandle() const { return m_hTrans; }

 private:
  CKwStringW m_strName;
  CKwStringW m_strFile;
  int m_nLine;
  CKwStringW m_strFunction;
  INT64 m_hTrans;
  int m_nThreshold;
  int m_nLevel;
};

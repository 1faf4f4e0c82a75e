// Result macros: a failure returns where it happens and says where it happened.
//
//   RETURN_IF_FAILED(codec->DecodeBuffer(packet, record.put(), nullptr));  // returns its code
//   RETURN_HR_IF_FAILED(E_FAIL, record->GetBuf(key, xml.put()));          // returns E_FAIL
//   RETURN_HR_IF(E_INVALIDARG, uin == 0);
//   RETURN_HR_IF_NULL(E_POINTER, out);
//
// Each failure is reported with the expression's text, its code (the expression's own, whatever the
// macro returns) and the file, line and function of the macro (std::source_location). With
// TESSEL_LOG=stderr the report is one line on standard error:
//   [result] FILE:LINE FUNCTION: EXPRESSION -> 0x80004005
// Nothing goes to the module's log: its lines are the system's own texts, which stored logs are
// matched on. A code that is not a failure (S_FALSE from RETURN_HR_IF) returns without a report.
#pragma once

#include <source_location>

#include "kw/com/HResult.h"

struct ResultFailure {
  HRESULT hr;              // the failing expression's code; for a condition, the code returned
  const char* expression;  // as written at the macro
  std::source_location where;
};

void ReportResultFailure(const ResultFailure& failure);

// Every report is also handed to the observer (null: none); for the tests. Answers the one before.
using ResultFailureObserver = void (*)(const ResultFailure& failure);
ResultFailureObserver SetResultFailureObserver(ResultFailureObserver observer);

#define RETURN_IF_FAILED(expr)                                                   \
  do {                                                                           \
    const HRESULT tessel_hr_ = (expr);                                           \
    if (FAILED(tessel_hr_)) {                                                    \
      ReportResultFailure({tessel_hr_, #expr, std::source_location::current()}); \
      return tessel_hr_;                                                         \
    }                                                                            \
  } while (0)

// The caller's own code (hr) when expr fails: the report still carries expr's code.
#define RETURN_HR_IF_FAILED(hr, expr)                                            \
  do {                                                                           \
    const HRESULT tessel_hr_ = (expr);                                           \
    if (FAILED(tessel_hr_)) {                                                    \
      ReportResultFailure({tessel_hr_, #expr, std::source_location::current()}); \
      return (hr);                                                               \
    }                                                                            \
  } while (0)

#define RETURN_HR_IF(hr, cond)                                                                             \
  do {                                                                                                     \
    if (cond) {                                                                                            \
      const HRESULT tessel_ret_ = (hr);                                                                    \
      if (FAILED(tessel_ret_)) ReportResultFailure({tessel_ret_, #cond, std::source_location::current()}); \
      return tessel_ret_;                                                                                  \
    }                                                                                                      \
  } while (0)

#define RETURN_HR_IF_NULL(hr, ptr)                                                                        \
  do {                                                                                                    \
    if ((ptr) == nullptr) {                                                                               \
      const HRESULT tessel_ret_ = (hr);                                                                   \
      if (FAILED(tessel_ret_)) ReportResultFailure({tessel_ret_, #ptr, std::source_location::current()}); \
      return tessel_ret_;                                                                                 \
    }                                                                                                     \
  } while (0)

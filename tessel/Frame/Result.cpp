#include "Frame/Result.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<ResultFailureObserver>& Observer() {
  static std::atomic<ResultFailureObserver> observer{nullptr};
  return observer;
}

}  // namespace

void ReportResultFailure(const ResultFailure& failure) {
  if (ResultFailureObserver observer = Observer().load()) observer(failure);
  // Read at each report: failures are rare, and a run may switch the log on part-way.
  const char* log = std::getenv("TESSEL_LOG");
  if (!log || std::strcmp(log, "stderr") != 0) return;
  std::fprintf(stderr, "[result] %s:%u %s: %s -> 0x%08X\n", failure.where.file_name(),
               static_cast<unsigned>(failure.where.line()), failure.where.function_name(), failure.expression,
               static_cast<unsigned>(failure.hr));
}

ResultFailureObserver SetResultFailureObserver(ResultFailureObserver observer) { return Observer().exchange(observer); }

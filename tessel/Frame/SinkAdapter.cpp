/*
 * Builds the texts under which a sink handler's perf records are filed: HandlerSite interns a site
 * from the name PerfName makes of method and code address, and FunctionText supplies the function
 * text from the demangled owner class.
 */
#include "Frame/SinkAdapter.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace SinkAdapterDetail {
namespace {

// The cast through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
CKwStringW Widen(std::string_view text) {
  CKwStringW out;
  for (char c : text) out += char16_t(static_cast<unsigned char>(c));
  return out;
}

}  // namespace

CKwStringW PerfName(const char16_t* method, uintptr_t codeAddress) {
  char address[32];
  std::snprintf(address, sizeof address, "Addr-0x%llx", static_cast<unsigned long long>(codeAddress));
  CKwStringW name(u"*.COMSINK-");
  name += method;
  name += WrapInAngleBrackets(Widen(address));
  return name;
}

const kw::PerfSite* HandlerSite(const char16_t* header, int line, const CKwStringW& function, const char16_t* method,
                                uintptr_t codeAddress) {
  return kw::InternPerfSite(header, line, 2, function.View(), PerfName(method, codeAddress).View());
}

CKwStringW ClassName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, hence free as the deleter. If it fails, the
  // mangled name is used instead.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Test owners live in anonymous namespaces; the name they are written with is what a reader expects.
  static constexpr std::string_view kAnonymous = "(anonymous namespace)::";
  // Repeats until none is left, since anonymous namespaces can be nested or appear in template
  // arguments.
  for (size_t at; (at = name.find(kAnonymous)) != std::string::npos;) name.erase(at, kAnonymous.size());
  return Widen(name);
}

CKwStringW FunctionText(const char* family, const std::type_info& owner, const char16_t* method) {
  CKwStringW text = Widen(family ? family : "");
  text += u"<class ";
  text += ClassName(owner);
  text += u">::";
  text += method;
  return text;
}

}  // namespace SinkAdapterDetail

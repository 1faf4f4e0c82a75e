/*
 * Inspects a module's ELF tables, loads it with dlopen and drives its DllMain. Load first refuses
 * a file whose sanitizer needs this host cannot meet, then opens it and looks up the five entry
 * points, keeping the handle only when everything was found. Attach and Unload pair the two
 * DllMain calls around the module's use. The two ELF checks share one bounds-checked reader and
 * answer with an empty string when they find nothing, which includes files they cannot parse.
 */
#include "HostModule.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace host {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHostSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The __has_feature test sits in its own nested #if because a compiler without that macro could
// not parse the call.
constexpr bool kHostSanitized = true;
#else
constexpr bool kHostSanitized = false;
#endif
#else
constexpr bool kHostSanitized = false;
#endif

}  // namespace

namespace {

// Reads pieces of an ELF file by offset: a sanitizer build's module is large, and only its headers
// and dynamic tables are wanted.
class ElfPieces {
 public:
  // If the file cannot be opened, the stream stays failed and Read returns false for each request.
  explicit ElfPieces(const std::string& path) : in_(path, std::ios::binary) {
    if (!in_) return;
    in_.seekg(0, std::ios::end);
    size_ = static_cast<uint64_t>(in_.tellg());
  }
  bool Read(uint64_t at, uint64_t n, void* out) {
    // Compared as n > size_ - at, since at + n could wrap around with offsets taken from a damaged
    // file.
    if (!in_ || at > size_ || n > size_ - at) return false;
    in_.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(in_.read(static_cast<char*>(out), static_cast<std::streamsize>(n)));
  }
  // The section headers of a 64-bit ELF file, or none.
  std::vector<Elf64_Shdr> Sections() {
    Elf64_Ehdr eh;
    if (!Read(0, sizeof eh, &eh)) return {};
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return {};
    // The table is read straight into an array of Elf64_Shdr, so another entry size would misplace
    // each header after the first.
    if (eh.e_shentsize != sizeof(Elf64_Shdr)) return {};
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (eh.e_shnum && !Read(eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr), sections.data())) return {};
    return sections;
  }

 private:
  std::ifstream in_;
  uint64_t size_ = 0;
};

}  // namespace

std::string HostModule::SanitizerRuntimeNeeded(const std::string& path) {
  ElfPieces elf(path);
  const std::vector<Elf64_Shdr> sections = elf.Sections();
  for (const Elf64_Shdr& sh : sections) {
    // For a dynamic section, sh_link is the index of the string table its names point into; an
    // index past the table skips the section.
    if (sh.sh_type != SHT_DYNAMIC || sh.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strtab = sections[sh.sh_link];
    std::vector<char> names(strtab.sh_size);
    std::vector<Elf64_Dyn> entries(sh.sh_size / sizeof(Elf64_Dyn));
    if (!elf.Read(strtab.sh_offset, strtab.sh_size, names.data()) ||
        !elf.Read(sh.sh_offset, entries.size() * sizeof(Elf64_Dyn), entries.data()))
      continue;
    for (const Elf64_Dyn& dyn : entries) {
      // DT_NULL ends the dynamic array; entries after it are padding.
      if (dyn.d_tag == DT_NULL) break;
      if (dyn.d_tag != DT_NEEDED || dyn.d_un.d_val >= names.size()) continue;
      const char* name = names.data() + dyn.d_un.d_val;
      // strnlen stops at the table's end, so a name without a terminator cannot run past the
      // buffer.
      const std::string needed(name, strnlen(name, names.size() - dyn.d_un.d_val));
      // The dot in the prefix asks for the library itself: "libasan.so.8" matches,
      // "libasan_extra.so" does not.
      if (needed.rfind("libasan.", 0) == 0 || needed.rfind("libubsan.", 0) == 0 || needed.rfind("libtsan.", 0) == 0)
        return needed;
    }
  }
  return "";
}

std::string HostModule::RuntimeSymbolMissing(const std::string& path) {
  ElfPieces elf(path);
  const std::vector<Elf64_Shdr> sections = elf.Sections();
  static const char* const kPrefixes[] = {"__asan_", "__ubsan_", "__lsan_", "__tsan_", "__msan_", "__sanitizer_", "__sancov_"};
  for (const Elf64_Shdr& sh : sections) {
    if (sh.sh_type != SHT_DYNSYM || sh.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strtab = sections[sh.sh_link];
    std::vector<char> names(strtab.sh_size);
    std::vector<Elf64_Sym> symbols(sh.sh_size / sizeof(Elf64_Sym));
    if (!elf.Read(strtab.sh_offset, strtab.sh_size, names.data()) ||
        !elf.Read(sh.sh_offset, symbols.size() * sizeof(Elf64_Sym), symbols.data()))
      continue;
    for (const Elf64_Sym& sym : symbols) {
      // Only undefined global symbols count: a weak one may stay unresolved without failing the
      // load.
      if (sym.st_shndx != SHN_UNDEF || ELF64_ST_BIND(sym.st_info) != STB_GLOBAL || sym.st_name == 0 ||
          sym.st_name >= names.size())
        continue;
      const char* text = names.data() + sym.st_name;
      const std::string name(text, strnlen(text, names.size() - sym.st_name));
      for (const char* prefix : kPrefixes) {
        // RTLD_DEFAULT searches what this process already has loaded, so the answer depends on the
        // running host as well as on the file.
        if (name.rfind(prefix, 0) == 0 && !dlsym(RTLD_DEFAULT, name.c_str())) return name;
      }
    }
  }
  return "";
}

HostModule::~HostModule() { Unload(); }

bool HostModule::Load(const std::string& path, std::string* error) {
  // A module from an earlier Load is detached and closed first, even if this load then fails.
  Unload();
  if (!kHostSanitized) {
    if (const std::string runtime = SanitizerRuntimeNeeded(path); !runtime.empty()) {
      if (error)
        *error = "the module " + path + " was built with sanitizers (it needs " + runtime +
                 ") and cannot be loaded into this host, which was built without them: use the host of the same "
                 "build (build/asan/host/tessel-host) or a module of a release build (build/release)";
      return false;
    }
  }
  // clang leaves the sanitizer runtimes to the programs of its tree (the fuzz tree), so such a
  // module needs symbols that only those programs define.
  if (const std::string symbol = RuntimeSymbolMissing(path); !symbol.empty()) {
    if (error)
      *error = "the module " + path + " was built by clang with sanitizers (it needs " + symbol +
               ", which only the programs of its own build define, as in the fuzz tree build/fuzz) and cannot be "
               "loaded into this host: use the host and the module of one build (build/asan or build/release)";
    return false;
  }
  // A module argument is a path: a bare file name means the file in the current folder, never one
  // found on the library search path.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // the module's symbols from resolving those of libraries loaded later.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = std::string("cannot load module: ") + dlerror();
    return false;
  }
  auto find = [&](const char* name) -> void* {
    void* p = dlsym(handle, name);
    // Keeps the first missing name only, which works because the text is cleared before the
    // lookups begin.
    if (!p && error && error->empty()) *error = std::string("module lacks the entry point ") + name;
    return p;
  };
  if (error) error->clear();
  canUnloadNow_ = reinterpret_cast<PfnCanUnloadNow>(find("DllCanUnloadNow"));
  getClassObject_ = reinterpret_cast<PfnGetClassObject>(find("DllGetClassObject"));
  dllMain_ = reinterpret_cast<PfnDllMain>(find("DllMain"));
  registerServer_ = reinterpret_cast<PfnRegister>(find("DllRegisterServer"));
  unregisterServer_ = reinterpret_cast<PfnRegister>(find("DllUnregisterServer"));
  if (!canUnloadNow_ || !getClassObject_ || !dllMain_ || !registerServer_ || !unregisterServer_) {
    dlclose(handle);
    return false;
  }
  Dl_info info{};
  // The base address of the image holding DllMain serves as the instance handle. The members that
  // make the module count as loaded are set only after this succeeds.
  if (!dladdr(reinterpret_cast<void*>(dllMain_), &info)) {
    if (error) *error = "cannot find the module's image";
    dlclose(handle);
    return false;
  }
  handle_ = handle;
  instance_ = info.dli_fbase;
  path_ = path;
  // realpath gives the absolute path with links resolved, in a malloc'ed buffer that is freed
  // here; if it fails, the path stays as given.
  if (char* real = realpath(path.c_str(), nullptr)) {
    path_ = real;
    free(real);
  }
  return true;
}

BOOL HostModule::Attach() {
  if (!handle_) return FALSE;
  const BOOL ok = dllMain_(instance_, DLL_PROCESS_ATTACH, nullptr);
  if (!ok) {
    // A refusal closes the module without a detach call, because the attach never succeeded.
    dlclose(handle_);
    handle_ = nullptr;
    instance_ = nullptr;
    return FALSE;
  }
  attached_ = true;
  return TRUE;
}

void HostModule::Unload() {
  if (!handle_) return;
  // Detach goes only to a module that accepted its attach, and it must run before dlclose removes
  // its code.
  if (attached_) dllMain_(instance_, DLL_PROCESS_DETACH, nullptr);
  attached_ = false;
  dlclose(handle_);
  handle_ = nullptr;
  instance_ = nullptr;
}

std::string HostModule::DefaultPath(const std::string& builtPath) {
  // An environment variable that is set but empty counts as not set.
  if (const char* env = std::getenv("TESSEL_MODULE"); env && *env) return env;
  return builtPath;
}

}  // namespace host

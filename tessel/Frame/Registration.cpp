#include "Frame/Registration.h"

#include "Frame/Result.h"
#include "kw/com/Resources.h"

namespace {

using Op = CRegistryScript::Op;

CRegistryScript::Replacements ModuleReplacements() {
  const std::u16string path = CTesselModule::Get().GetModuleFileName();
  // An executable's path would be quoted for "Module" and served as LocalServer32; the module is
  // always a shared library.
  return {
      {u"Module", path},
      {u"Module_Raw", path},
      {u"MODULEGUID", kw::GuidToWString(MODULE_GUID)},
      {u"MODULETYPE", u"InprocServer32"},
      {u"APPID", kw::GuidToWString(MODULE_GUID)},
  };
}

// The module's own AppID script (resource 101 of type "REGISTRY"), compiled.
HRESULT LoadAppIdScript(CRegistryScript* script) {
  std::string text;
  RETURN_IF_FAILED(
      kw::FindModuleResource(CTesselModule::Get().GetResourceInstance(), IDR_TESSEL, kw::RT_REGISTRY_TYPE, &text));
  return CRegistryScript::Compile(text, script);
}

HRESULT RunAppIdScript(bool bRegister) {
  CRegistryScript script;
  RETURN_IF_FAILED(LoadAppIdScript(&script));
  const std::u16string path = CTesselModule::Get().GetModuleFileName();
  return script.Run({{u"Module", path}, {u"Module_Raw", path}, {u"APPID", kw::GuidToWString(MODULE_GUID)}},
                    bRegister);
}

// The module carries no type library: there is nothing to register or remove.
HRESULT RegisterTypeLib() { return S_OK; }
HRESULT UnregisterTypeLib() { return S_OK; }

// Registration runs with the thread locale set to the system default and restored afterwards;
// there are no thread locales here, so the scope only marks where that happens.
struct SystemLocaleScope {};

}  // namespace

ClassRegNames GetClassRegNames(std::u16string_view className) {
  ClassRegNames names;
  names.friendlyName = std::u16string(className) + u" Object";
  names.viProgId = (std::u16string(className) + u"." + std::u16string(className)).substr(0, kProgIdCut);
  names.progId = names.viProgId + u".1";
  return names;
}

CRegistryScript BuildClassRegScript(const ObjectMapEntry& entry) {
  const ClassRegNames names = GetClassRegNames(entry.className);
  const std::u16string clsidKey = kw::GuidToWString(entry.clsid);
  CRegistryScript s;
  const uint16_t friendly = s.AddString(u"%FriendlyName%");
  const uint16_t clsid = s.AddString(u"CLSID");
  const uint16_t clsidValue = s.AddString(clsidKey);
  const uint16_t progId = s.AddString(names.progId);
  const uint16_t viProgId = s.AddString(names.viProgId);

  s.Emit(Op::Root, s.AddString(u"HKCR"));
  s.Emit(Op::Open);
  {
    s.Emit(Op::Key, progId, friendly);
    s.Emit(Op::Open);
    s.Emit(Op::Key, clsid, clsidValue);
    s.Emit(Op::Close);

    s.Emit(Op::Key, viProgId, friendly);
    s.Emit(Op::Open);
    s.Emit(Op::Key, clsid, clsidValue);
    s.Emit(Op::Key, s.AddString(u"CurVer"), progId);
    s.Emit(Op::Close);

    s.Emit(Op::NoRemove);
    s.Emit(Op::Key, clsid);
    s.Emit(Op::Open);
    {
      s.Emit(Op::ForceRemove);
      s.Emit(Op::Key, clsidValue, friendly);
      s.Emit(Op::Open);
      s.Emit(Op::Key, s.AddString(u"ProgID"), progId);
      s.Emit(Op::Key, s.AddString(u"VersionIndependentProgID"), viProgId);
      s.Emit(Op::ForceRemove);
      s.Emit(Op::Key, s.AddString(u"Programmable"));
      s.Emit(Op::Key, s.AddString(u"%MODULETYPE%"), s.AddString(u"%MODULE%"));
      s.Emit(Op::Open);
      s.Emit(Op::NamedValue, s.AddString(u"ThreadingModel"), s.AddString(kThreadingModel));
      s.Emit(Op::Close);
      s.Emit(Op::NamedValue, s.AddString(u"AppID"), s.AddString(u"%APPID%"));
      s.Emit(Op::Key, s.AddString(u"TypeLib"), s.AddString(u"%MODULEGUID%"));
      s.Emit(Op::Close);
    }
    s.Emit(Op::Close);
  }
  s.Emit(Op::Close);
  return s;
}

HRESULT UpdateClassRegistry(const ObjectMapEntry& entry, bool bRegister) {
  CRegistryScript::Replacements repl = ModuleReplacements();
  repl.emplace_back(u"FriendlyName", GetClassRegNames(entry.className).friendlyName);
  return BuildClassRegScript(entry).Run(repl, bRegister);
}

HRESULT RegisterServer() {
  SystemLocaleScope locale;
  (void)locale;
  // The AppID script first: without it nothing is written.
  RETURN_IF_FAILED(RunAppIdScript(true));
  for (const ObjectMapEntry& e : CObjectMap::Entries()) {
    RETURN_IF_FAILED(e.UpdateRegistry(true));
    // No class has a category map.
  }
  return RegisterTypeLib();
}

HRESULT UnregisterServer() {
  SystemLocaleScope locale;
  (void)locale;
  for (const ObjectMapEntry& e : CObjectMap::Entries()) RETURN_IF_FAILED(e.UpdateRegistry(false));
  RETURN_IF_FAILED(UnregisterTypeLib());
  return RunAppIdScript(false);
}

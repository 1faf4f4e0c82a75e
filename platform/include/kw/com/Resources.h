// The stand-in resource table: the resources of each loaded module image, by (module, id, type).
// A module registers what it carries when it loads and withdraws it when it unloads; tests and the
// host may inject a resource a module does not carry (an injected one is dropped by ResetPlatform()
// and by WithdrawModuleResources). The module handle is the base of the module's image.
#pragma once

#include <string>
#include <string_view>

#include "kw/com/HResult.h"

namespace kw {

// Resource type names.
inline constexpr std::u16string_view RT_REGISTRY_TYPE = u"REGISTRY";

// Carried by the module: data resources (bytes) and string-table entries.
void RegisterModuleResource(HMODULE module, UINT id, std::u16string_view type, std::string_view data);
void RegisterModuleString(HMODULE module, UINT id, WORD language, std::u16string_view text);
void WithdrawModuleResources(HMODULE module);

// Injected by a test or the host.
void InjectModuleResource(HMODULE module, UINT id, std::u16string_view type, std::string_view data);
void RemoveInjectedResources();

// Failures, as the loader reports them: no resources at all for the module
// HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND); none of the type
// HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND); the type but not the id
// HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND). data may be null to test for presence.
HRESULT FindModuleResource(HMODULE module, UINT id, std::u16string_view type, std::string* data);
// A string-table entry (any language). Failures as above, for the string table.
HRESULT LoadModuleString(HMODULE module, UINT id, std::u16string* text);

}  // namespace kw

/*
 * Tries the typed getters one after another and reports which one answered, so that a later write
 * can use the setter of the same type.
 */
#include "Frame/KwDataFlags.h"

KwFlagKind ReadKwFlag(IKwDataRead* data, LPCWSTR key, DWORD* value) {
  if (!data || !value) return KwFlagKind::None;
  BOOL asBool = FALSE;
  if (SUCCEEDED(data->GetBool(key, &asBool))) {
    *value = static_cast<DWORD>(asBool);
    return KwFlagKind::Bool;
  }
  DWORD asDWord = 0;
  if (SUCCEEDED(data->GetDWord(key, &asDWord))) {
    *value = asDWord;
    return KwFlagKind::DWord;
  }
  // A stored -1 leaves here as 0xFFFFFFFF; WriteKwFlag's cast back to int restores it.
  int asInt = 0;
  if (SUCCEEDED(data->GetInt(key, &asInt))) {
    *value = static_cast<DWORD>(asInt);
    return KwFlagKind::Int;
  }
  return KwFlagKind::None;
}

HRESULT WriteKwFlag(IKwData* data, LPCWSTR key, KwFlagKind kind, DWORD value) {
  if (!data) return E_POINTER;
  switch (kind) {
    case KwFlagKind::Bool:
      return data->SetBool(key, static_cast<BOOL>(value));
    case KwFlagKind::Int:
      return data->SetInt(key, static_cast<int>(value));
    // Both leave the switch for the SetDWord below it, as does a value outside the enum.
    case KwFlagKind::DWord:
    case KwFlagKind::None:
      break;
  }
  return data->SetDWord(key, value);
}

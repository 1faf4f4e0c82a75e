#include "Frame/GroupSysDataCodec.h"

#include "kw/com/ComPtr.h"

HRESULT CreateGroupSysDataCodec(ICmdCodec** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  kw::ComPtr<CGroupSysDataCodec> codec = kw::MakeObject<CGroupSysDataCodec>();
  if (!codec) return E_FAIL;
  *out = codec.Detach();
  return S_OK;
}

/*
 * Builds the records that describe notification bars and reads numbers back from the data of bar
 * events. Both makers fill a local record and hand it over only when every field is set, so a
 * failure leaves the caller with null. The public readers share FindNumber, which accepts either
 * integer type.
 */
#include "ChatFrame/Group/BlueBar.h"

#include "Frame/Result.h"
#include "kw/com/ComPtr.h"

namespace BlueBar {
namespace {

HRESULT MakeTextList(const std::vector<CKwStringW>& texts, kw::ComPtr<IKwArray>* out) {
  if (!Util::Data::CreateKwArray(out->put()) || !*out) return E_OUTOFMEMORY;
  // An empty list gives an empty array, not an error.
  for (const CKwStringW& text : texts) RETURN_IF_FAILED((*out)->AppendStr(text.GetString()));
  return S_OK;
}

bool FindNumber(IKwDataRead* data, LPCWSTR key, int* out) {
  if (!data) return false;
  int value = -1;
  // Tried as an int first, then as a DWORD. A DWORD above 0x7FFFFFFF turns negative: 0xFFFFFFFF is
  // reported as found, with value -1.
  if (SUCCEEDED(data->GetInt(key, &value))) {
    *out = value;
    return true;
  }
  DWORD unsignedValue = 0;
  if (SUCCEEDED(data->GetDWord(key, &unsignedValue))) {
    *out = static_cast<int>(unsignedValue);
    return true;
  }
  return false;
}

int ReadNumber(IKwDataRead* data, LPCWSTR key) {
  // The -1 survives when nothing is found, so a stored -1 looks the same as a missing field;
  // FindBlueBarId tells them apart.
  int value = -1;
  FindNumber(data, key, &value);
  return value;
}

}  // namespace

HRESULT MakeBlueBarRecord(LPCWSTR text, const std::vector<CKwStringW>& items, IKwData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  kw::ComPtr<IKwData> bar;
  if (!Util::Data::CreateKwData(bar.put()) || !bar) return E_OUTOFMEMORY;
  kw::ComPtr<IKwArray> subItems;
  RETURN_IF_FAILED(MakeTextList(items, &subItems));
  RETURN_IF_FAILED(bar->SetArray(kSubItems, subItems.get()));
  RETURN_IF_FAILED(bar->SetDWord(kIconIndexKey, kIconIndex));
  RETURN_IF_FAILED(bar->SetStr(kText, text));
  RETURN_IF_FAILED(bar->SetDWord(kLifetime, kLifetimeMs));
  *out = bar.Detach();
  return S_OK;
}

HRESULT MakeBlueBarTipRecord(LPCWSTR text, const std::vector<CKwStringW>& links, const std::vector<CKwStringW>& urls,
                             IKwData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Text and URL are paired by index across two separate arrays, so the lengths must agree; two
  // empty lists pass.
  if (links.size() != urls.size()) return E_INVALIDARG;
  kw::ComPtr<IKwData> bar;
  if (!Util::Data::CreateKwData(bar.put()) || !bar) return E_OUTOFMEMORY;
  kw::ComPtr<IKwArray> subItems, subLinks;
  RETURN_IF_FAILED(MakeTextList(links, &subItems));
  RETURN_IF_FAILED(MakeTextList(urls, &subLinks));
  RETURN_IF_FAILED(bar->SetDWord(kIconIndexKey, kIconIndex));
  RETURN_IF_FAILED(bar->SetStr(kText, text));
  RETURN_IF_FAILED(bar->SetDWord(kCloseButton, 1));
  RETURN_IF_FAILED(bar->SetArray(kSubItems, subItems.get()));
  RETURN_IF_FAILED(bar->SetArray(kSubLinks, subLinks.get()));
  *out = bar.Detach();
  return S_OK;
}

int ReadChatFrameType(IKwDataRead* data) { return ReadNumber(data, kChatFrameType); }
int ReadBlueBarId(IKwDataRead* data) { return ReadNumber(data, kBlueBarId); }
bool FindBlueBarId(IKwDataRead* data, int* id) { return id && FindNumber(data, kBlueBarId, id); }

}  // namespace BlueBar

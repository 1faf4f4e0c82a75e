/*
 * Filters the items of an inner tool bar extension element by a map from extension id to item
 * data. SetEnableExtButton fills the map, Create switches off at the inner element the listed
 * extensions the map lacks, and InternalCreateItem looks in the map again before it lets the inner
 * element make an item. The map has to be filled before Create, because the switching off happens
 * there.
 */
#include "GToolbar/GroupToolbarExtLogic.h"

#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "kw/plinth/ComUtil.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupToolbarExtLogic, CGroupToolbarExtLogic);

HRESULT CGroupToolbarExtLogic::SetEnableExtButton(REFGUID extId, IUnknown* pItemData) {
  if (extId == GUID_NULL || !pItemData) return E_INVALIDARG;
  KW_LOG_FORMAT(u"CGroupToolbarExtLogic::SetEnableExtButton", LogLevel::Info, LogTag::GToolbar,
                u"SetEnableExtButton extId[%s]", Util::Com::GuidToString(extId));
  // A second call for the same id replaces the item data and releases the earlier reference.
  m_enabled[extId] = kw::ComPtr<IUnknown>(pItemData);
  return S_OK;
}

HRESULT CGroupToolbarExtLogic::Create(IVuElement* pParent, DWORD dwParam) {
  KW_LOG_TEXT(u"CGroupToolbarExtLogic::Create", LogLevel::Info, LogTag::GToolbar, u"CGroupToolbarExtLogic::Create");
  // With nothing enabled the extension list need not be walked: InternalCreateItem refuses an item
  // whose id is not in the map.
  if (m_enabled.empty()) {
    KW_LOG_TEXT(u"CGroupToolbarExtLogic::Create", LogLevel::Info, LogTag::GToolbar, u"no extension button");
    return CallInner(&IVuElementBase::Create, pParent, dwParam);
  }
  GUID pointId = GUID_NULL;
  CallInner(&IVuToolbarExtLogic::GetExtPointId, &pointId);
  kw::ComPtr<IKwExtPoint> point;
  kw::ComPtr<IKwExtensionList> list;
  if (!GetPlatformExtPoint(pointId, point.put_void()) || !point || FAILED(point->GetExtensionList(nullptr, list.put())) ||
      !list)
    return S_OK;
  long count = 0;
  list->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    kw::ComPtr<IKwExtension> item;
    if (FAILED(list->GetItem(i, IKwExtension::iid, item.put_void())) || !item) continue;
    GUID id = GUID_NULL;
    item->GetExtensionId(&id);
    if (id == GUID_NULL) continue;
    if (!m_enabled.count(id)) EnableExtItem(id, FALSE);
  }
  return CallInner(&IVuElementBase::Create, pParent, dwParam);
}

HRESULT CGroupToolbarExtLogic::InternalCreateItem(IKwExtension* pExt, IUnknown* a2, IKwData* a3, IUnknown** ppItem) {
  if (ppItem) *ppItem = nullptr;
  if (!pExt || !a2 || !a3 || !ppItem) return E_FAIL;
  GUID id = GUID_NULL;
  pExt->GetExtensionId(&id);
  const auto it = m_enabled.find(id);
  if (it == m_enabled.end()) return E_FAIL;
  if (FAILED(CallInner(&IVuToolbarExtLogic::InternalCreateItem, pExt, a2, a3, ppItem)) || !*ppItem) return E_FAIL;
  KW_LOG_FORMAT(u"CGroupToolbarExtLogic::InternalCreateItem", LogLevel::Info, LogTag::GToolbar,
                u"CGroupToolbarExtLogic::InternalCreateItem extId[%s]", Util::Com::GuidToString(id));
  // The item exists by now; a stored object without IKwData leaves it without item data, and the
  // call still succeeds.
  if (it->second) {
    kw::ComPtr<IKwData> data;
    kw::ComPtr<IVuElementBase> element;
    if (SUCCEEDED(it->second->QueryInterface(IKwData::iid, data.put_void())) &&
        SUCCEEDED((*ppItem)->QueryInterface(IVuElementBase::iid, element.put_void())) && element)
      element->SetItemData(data.get());
  }
  return S_OK;
}

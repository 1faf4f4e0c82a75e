#include "CustomGroupHead/CustomGroupHeadContainer.h"

#include <vector>

#include "CustomGroupHead/GroupHeadRecord.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "kw/com/Bstr.h"

TESSEL_OBJECT_ENTRY(CLSID_CustomGroupHeadContainer, CCustomGroupHeadContainer);

namespace {

constexpr int kGap = 6;

}  // namespace

HeadCell NextHeadCell(long width, int cellWidth, int cellHeight, int& column, int& row) {
  HeadCell cell;
  cell.x = static_cast<long>(cellWidth + kGap) * column + kGap;
  // A row that cannot hold one more cell wraps, but never before its first cell: row 0 would be
  // left empty, and at width 0 every head would take a row of its own.
  if (cell.x + cellWidth > width && column > 0) {
    ++row;
    column = 0;
    cell.x = kGap;
  }
  ++column;
  cell.y = static_cast<long>(row) * cellHeight;
  return cell;
}

CCustomGroupHeadContainer::CCustomGroupHeadContainer() : CVuDelegatingBase(IVuElement::iid) {}

CCustomGroupHeadContainer::~CCustomGroupHeadContainer() { m_buttonEvents.RemoveAll(); }

HRESULT CCustomGroupHeadContainer::Create(IVuElement* parent, DWORD flags) {
  IVuVisualElement* self = this;
  self->SetAnchor(CKwBSTR(u"TOPLEFT,RIGHT"));
  if (!GetInner()) return E_FAIL;
  return CallInner(&IVuElementBase::Create, parent, flags);
}

HRESULT CCustomGroupHeadContainer::SetSink(ICustomGroupHeadWndLogic* sink, DWORD maxCount) {
  m_pSink = sink;
  m_dwMaxCount = maxCount;
  return S_OK;
}

HRESULT CCustomGroupHeadContainer::AddHead(IKwData* head) {
  if (m_dwMaxCount != 0xFFFFFFFF && m_dwCount >= m_dwMaxCount) return E_FAIL;
  CKwStringW path;
  GroupHeadRecord(head).GetImagePath(path);  // a missing file still names the button's image

  kw::ComPtr<IVuHeadButton> button;
  if (!CreatePlatformObject(IVuHeadButton::iid, IVuHeadButton::iid, button.put()) || !button) return E_FAIL;
  IVuElement* self = this;
  button->Create(self, 0);
  button->SetImageFile(CKwBSTR(path));
  button->SetSize(SIZE{m_nCellWidth, m_nCellHeight});
  button->SetHeadFrame(TRUE);
  button->SetUserData(head);
  button->SetStyleName(CKwBSTR(u"ButtonHeadCtrl_Padding4"));
  button->SetDecoration(0x50);
  m_buttonEvents.AddListenerWithInfo(button.get(), kHeadButtonClickEvent, &CCustomGroupHeadContainer::OnButtonEvent);

  SIZE size{};
  self->GetSize(&size);
  const HeadCell cell = NextHeadCell(size.cx, m_nCellWidth, m_nCellHeight, m_nColumn, m_nRow);
  button->SetPos(cell.x, cell.y);
  ++m_dwCount;
  return S_OK;
}

HRESULT CCustomGroupHeadContainer::AddHeads(IKwArray* heads) {
  long count = 0;
  if (heads) heads->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    kw::ComPtr<IKwData> head;
    if (SUCCEEDED(heads->GetData(i, head.put())) && head) AddHead(head.get());
  }
  UpdateHeight();
  return S_OK;
}

HRESULT CCustomGroupHeadContainer::UpdateHeight() {
  IVuElement* self = this;
  SIZE size{};
  self->GetSize(&size);
  size.cy = static_cast<LONG>(m_nRow + 1) * m_nCellHeight;
  self->SetSize(size);
  return S_OK;
}

HRESULT CCustomGroupHeadContainer::GetCount(DWORD* out) {
  if (out) *out = m_dwCount;
  return S_OK;
}

HRESULT CCustomGroupHeadContainer::Clear() {
  m_nColumn = m_nRow = 0;
  m_dwCount = 0;
  IVuElement* self = this;
  std::vector<kw::ComPtr<IVuElement>> buttons;
  long count = 0;
  self->GetChildCount(&count);
  for (long i = 0; i < count; ++i) {
    kw::ComPtr<IVuElement> child;
    if (FAILED(self->GetChildAt(i, child.put())) || !child) continue;
    kw::ComPtr<IVuImage> image;
    if (SUCCEEDED(child->QueryInterface(IVuImage::iid, image.put_void())) && image) buttons.push_back(child);
  }
  self->BeginAddChildren();
  for (const auto& button : buttons) button->Close();
  self->EndAddChildren();
  return S_OK;
}

HRESULT CCustomGroupHeadContainer::GetDesiredSize(DWORD, DWORD, SIZE* out) {
  if (!out) return S_OK;
  IVuElement* self = this;
  SIZE size{};
  self->GetSize(&size);
  out->cx = size.cx;
  out->cy = static_cast<LONG>(m_nRow + 1) * m_nCellHeight;
  return S_OK;
}

HRESULT CCustomGroupHeadContainer::OnVuEvent(DWORD eventId, IUnknown* element, IKwData*) {
  if (eventId != kHeadButtonClickEvent || !element) return S_OK;
  kw::ComPtr<IVuHeadButton> button;
  if (FAILED(element->QueryInterface(IVuHeadButton::iid, button.put_void())) || !button) return S_OK;
  kw::ComPtr<IKwData> head;
  button->GetUserData(head.put());
  if (head && m_pSink) m_pSink->OnHeadClicked(head.get());
  return S_OK;
}

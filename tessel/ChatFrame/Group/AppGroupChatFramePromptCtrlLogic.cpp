/*
 * Turns clicks on two prompt-bar items into pages opened for the window's group. OnItemClick tries
 * DoItemAction first and falls back to the wrapped logic. DoItemAction recognises an item by its
 * text, fills the placeholders of that item's address template and opens the result; the group is
 * read from the window's chat-frame type at each click that carries text.
 */
#include "ChatFrame/Group/AppGroupChatFramePromptCtrlLogic.h"

#include "ChatFrame/Group/BlueBar.h"
#include "Frame/BundleString.h"
#include "Frame/ObjectMap.h"
#include "Frame/ServerAddress.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/TimeLocale.h"
#include "kw/rbutil/SignAndUrl.h"

TESSEL_OBJECT_ENTRY(CLSID_AppGroupChatFramePromptCtrlLogic, CAppGroupChatFramePromptCtrlLogic);

namespace {

// The placeholders every bar page shares: locale, own uin and the login sign.
void FillSignedPage(CFmtString& fmt) {
  fmt.PropertyDWord(u"LANG", NLS::GetLCID(), u"%lu");
  fmt.PropertyDWord(u"UIN", Util::Contact::GetSelfUin(), u"%lu");
  const CKwStringW sign = Util::Misc::Get32ByteValueAddedSign();
  fmt.PropertyStr(u"KEY", sign.GetString());
}

}  // namespace

CAppGroupChatFramePromptCtrlLogic::CAppGroupChatFramePromptCtrlLogic()
    : CVuDelegatingBase(IAppGroupChatFramePromptCtrlLogic::iid) {}

HRESULT CAppGroupChatFramePromptCtrlLogic::OnItemClick(IKwData* click) {
  if (DoItemAction(click) == S_OK) return S_OK;
  return CallInner(&IAppGroupChatFramePromptCtrlLogic::OnItemClick, click);
}

HRESULT CAppGroupChatFramePromptCtrlLogic::DoItemAction(IKwData* click) {
  if (!click) return E_NOTIMPL;
  const std::u16string text = Util::Data::GetKwDataStr(click, BlueBar::kClickText);
  // An item without text is none of ours, even where a bundle text is missing.
  if (text.empty()) return E_NOTIMPL;
  const DWORD groupCode = Util::Group::GetCodeByUin(GetGroupUin());

  CFmtString fmt;
  LPCWSTR templ = nullptr;
  // The match is on the text from the bundle, not on the click's strId, so an item labelled with
  // other wording falls through to the host.
  if (text == LoadBundleString(u"GROUP_BLUEBAR_UPLOAD_PHOTO")) {
    FillSignedPage(fmt);
    fmt.PropertyDWord(u"GID", groupCode, u"%lu");
    templ = LoadBundleString(u"IDS_GROUP_URL_NEW_PHOTO");
  } else if (text == LoadBundleString(u"GROUP_BLUEBAR_MORE_MSG")) {
    FillSignedPage(fmt);
    // The group code goes in as GCODE here and as GID for the photo page, so the two templates are
    // not interchangeable.
    fmt.PropertyDWord(u"GCODE", groupCode, u"%lu");
    fmt.PropertyStr(u"TARGET", u"chatlog");
    templ = LoadBundleString(u"IDS_GROUPMSG_JUMP_URL");
  } else {
    return E_NOTIMPL;
  }
  const CKwStringW url = fmt.DoFormat(templ);
  OpenServerAddress(url, 0, u"", AddressCarries::Sign);
  return S_OK;
}

DWORD CAppGroupChatFramePromptCtrlLogic::GetGroupUin() {
  kw::ComPtr<IUnknown> type;
  // Gives 0 when the window has no chat-frame type, the type lacks IRbChatFrameTypeEx, or GetUin
  // fails.
  if (FAILED(GetChatFrameType(type.put())) || !type) return 0;
  auto typeEx = type.query<IRbChatFrameTypeEx>();
  DWORD uin = 0;
  if (!typeEx || FAILED(typeEx->GetUin(&uin))) return 0;
  return uin;
}

// Chat message packs of the IM library: an ordered list of elements (text, face, image) with a
// property record on the pack and on each element, the group history that packs are saved into,
// and a group-event extension that prints the packs a chat window is given.
//
//   kw::ComPtr<IKwMsgPack> pack;
//   Util::Msg::CreateMsgPack(pack.put());
//   kw::ComPtr<IKwMsgTextElement> text;
//   pack->AppendElement(KWMSG_ELEMENT_TEXT, IKwMsgTextElement::iid, text.put_void());
//   text->SetText(u"hello");
//
// kw::DumpMsgPack writes a pack as one line, for the journal and for test expectations:
//   {dwColor:255} text("Alice ") text("Summer trip" link platform {...}) image("UserDataImage:a.png" indent)
// A group picture adds its identifier, and the image and tip shown in its place when set:
//   image("UserDataImage:b.gif" pic {...} shows "platformres:...manualGet.gif" tip "..." link ...)
// An element's property record prints as "indent" when it is exactly {bTextNeedIndent:1}, else whole.
#pragma once

#include <string>
#include <vector>

#include "kw/basalt/GroupEvent.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComPtr.h"
#include "kw/com/Guid.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

// Element kinds, as AppendElement and InsertElement take them.
constexpr DWORD KWMSG_ELEMENT_TEXT = 1;
constexpr DWORD KWMSG_ELEMENT_FACE = 2;
constexpr DWORD KWMSG_ELEMENT_IMAGE = 3;

// What every element answers.
struct IKwMsgElement : IUnknown {
  KW_INTERFACE(IUnknown, "{0E6F3F0C-4B64-4E0B-9F4C-5C2D31A1B7E4}");  // stand-in id
  virtual HRESULT GetKind(DWORD* kind) = 0;
  // Holds a reference to the record; null removes it.
  virtual HRESULT SetProperties(IKwData* properties) = 0;
  // E_FAIL and null when the element has none.
  virtual HRESULT GetProperties(IKwData** properties) = 0;
};

struct IKwMsgTextElement : IKwMsgElement {
  KW_INTERFACE(IKwMsgElement, "{5F2797E6-BBEF-4497-A90D-765CB24D082A}");
  virtual HRESULT SetText(LPCWSTR text) = 0;
  virtual HRESULT GetText(BSTR* text) = 0;
  // A clickable link: the link kind, the namespace text and the record handed back on a click.
  virtual HRESULT SetLink(REFGUID linkGuid, LPCWSTR nameSpace, IKwData* linkData) = 0;
  // E_FAIL when the element has no link.
  virtual HRESULT GetLink(GUID* linkGuid, BSTR* nameSpace, IKwData** linkData) = 0;
};

struct IKwMsgFaceElement : IKwMsgElement {
  KW_INTERFACE(IKwMsgElement, "{D8964B2A-CD5B-4535-8EEC-A774E1CD5ADC}");
  virtual HRESULT SetFaceIndex(BYTE index) = 0;
  virtual HRESULT GetFaceIndex(BYTE* index) = 0;
};

struct IKwMsgImageElement : IKwMsgElement {
  KW_INTERFACE(IKwMsgElement, "{377C04A5-AF64-4D37-9858-A49589C1F6AF}");
  virtual HRESULT SetImagePath(LPCWSTR path) = 0;
  virtual HRESULT GetImagePath(BSTR* path) = 0;
  // Marks the picture as clickable with the link kind.
  virtual HRESULT SetLinkType(REFGUID linkGuid) = 0;
  virtual HRESULT GetLinkType(GUID* linkGuid) = 0;
  virtual HRESULT SetLink(REFGUID linkGuid, LPCWSTR nameSpace, IKwData* linkData) = 0;
  virtual HRESULT GetLink(GUID* linkGuid, BSTR* nameSpace, IKwData** linkData) = 0;
  // A group picture's identifier (GUID_NULL when none), and what shows in the picture's place
  // until its data is there: an image and a tip (empty: the picture itself, no tip).
  virtual HRESULT SetPicGuid(REFGUID picGuid) = 0;
  virtual HRESULT GetPicGuid(GUID* picGuid) = 0;
  virtual HRESULT SetShowImage(LPCWSTR path) = 0;
  virtual HRESULT GetShowImage(BSTR* path) = 0;
  virtual HRESULT SetTip(LPCWSTR tip) = 0;
  virtual HRESULT GetTip(BSTR* tip) = 0;
};

struct IKwMsgPack : IUnknown {
  KW_INTERFACE(IUnknown, "{A1A62363-EF82-4038-8CAF-2069EAF7C065}");
  // A new element of kind at the end (Append) or before index (Insert; index == count appends),
  // handed out as riid. E_INVALIDARG for an unknown kind or index, E_NOINTERFACE when the kind does
  // not answer riid (nothing is added then).
  virtual HRESULT AppendElement(DWORD kind, REFIID riid, void** element) = 0;
  virtual HRESULT InsertElement(long index, DWORD kind, REFIID riid, void** element) = 0;
  virtual HRESULT GetElementCount(long* count) = 0;
  virtual HRESULT GetElement(long index, REFIID riid, void** element) = 0;
  virtual HRESULT SetProperties(IKwData* properties) = 0;
  virtual HRESULT GetProperties(IKwData** properties) = 0;
};

namespace Util::Msg {

// A new empty pack; FALSE and null for a null out.
BOOL CreateMsgPack(IKwMsgPack** pack);
// Saves the pack into the history of the session (kind "group": a group uin). Journal line
//   "msg.save <kind> <session> <sender> <group> <options> <pack>"
// E_INVALIDARG for a null kind or pack.
HRESULT SaveMsg(LPCWSTR kind, DWORD sessionUin, DWORD senderUin, DWORD groupUin, IKwMsgPack* pack, IKwData* options);

// The link kind TransformMsg gives the web addresses it finds.
inline constexpr GUID kLinkTypeUrl = "{3E0F6B52-9A7C-4D21-B8E4-5C1D0A7F2B96}"_guid;  // stand-in id

// Replaces *pack with its transformed copy: every text element that is not a link yet is split at
// the web addresses in it into text runs and link runs (kLinkTypeUrl, empty namespace, no record).
// An address is a run of non-blank characters that begins, in any case, with "www." or with a scheme
// and a colon ("http://a", "ftp://a", "mailto:x", "javascript:x"); other elements are kept as they
// are, and empty text runs are dropped. flags is not read. FALSE, *pack untouched, on failure.
BOOL TransformMsg(IKwMsgPack** pack, DWORD flags);

}  // namespace Util::Msg

namespace kw {

std::string DumpMsgPack(IKwMsgPack* pack);  // "<null pack>" for null

struct SavedMsg {
  std::u16string kind;
  DWORD sessionUin = 0;
  DWORD senderUin = 0;
  DWORD groupUin = 0;
  std::string pack;     // DumpMsgPack at the time of saving
  std::string options;  // the options record's canonical text
};
// Every message saved since the last reset, in order.
std::vector<SavedMsg> SavedMsgs();

// A chat-window stand-in on the group-event point: OnGroupMsg journals
//   "chat.groupmsg <name> <group> <record> <pack>"
// for each entry of the array (the record without its "iMsgPack" field, then that pack dumped), and
// keeps the dumps in Shown(). The other operations answer S_OK and do nothing.
class GroupMsgPrinter;
ComPtr<IKwGroupEvent> MakeGroupMsgPrinter(std::string name);
// The pack dumps a printer made by MakeGroupMsgPrinter was given, in order.
std::vector<std::string> PrintedPacks(IKwGroupEvent* printer);

}  // namespace kw

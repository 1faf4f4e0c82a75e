// Chat message packs: an ordered list of elements for display and history, each asked for by its
// kind number and interface id, and the pack's own property record.
//
//   ComPtr<IKwMsgPack> pack;
//   Util::Msg::CreateMsgPack(pack.put());
//   ComPtr<IKwMsgTextElement> text;
//   pack->AppendElement(KW_MSG_ELEMENT_TEXT, IKwMsgTextElement::iid, text.put_void());
//   text->SetText(u"see www.example.test");
//   IKwMsgPack* raw = pack.Detach();
//   Util::Msg::TransformMsg(&raw, 0);               // two text elements, the second a link
//   pack.Attach(raw);
//
// This stand-in knows text elements only; asking for another kind gives E_NOTIMPL.
#pragma once

#include "kw/com/Guid.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

constexpr BYTE KW_MSG_ELEMENT_TEXT = 1;

struct IKwMsgTextElement : IUnknown {
  KW_INTERFACE(IUnknown, "{5F2797E6-BBEF-4497-A90D-765CB24D082A}");
  virtual HRESULT SetText(LPCWSTR text) = 0;
  virtual HRESULT GetText(BSTR* text) = 0;
  // The link kind (GUID_NULL: not a link), the namespace of its owner and its record (may be null).
  virtual HRESULT SetLink(REFGUID linkType, LPCWSTR ownerNamespace, IKwData* linkData) = 0;
  virtual HRESULT GetLinkType(GUID* linkType) = 0;
  virtual HRESULT GetLink(GUID* linkType, BSTR* ownerNamespace, IKwData** linkData) = 0;
  virtual HRESULT SetProperties(IKwData* properties) = 0;
  virtual HRESULT GetProperties(IKwData** properties) = 0;
};

struct IKwMsgPack : IUnknown {
  KW_INTERFACE(IUnknown, "{A1A62363-EF82-4038-8CAF-2069EAF7C065}");
  // A new element of kind at the end (or at index, 0 = first), handed out as riid.
  virtual HRESULT AppendElement(BYTE kind, REFIID riid, void** element) = 0;
  virtual HRESULT InsertElement(long index, BYTE kind, REFIID riid, void** element) = 0;
  virtual HRESULT GetElementCount(long* count) = 0;
  // The element at index: its kind and, when element is given, the element as riid.
  virtual HRESULT GetElement(long index, BYTE* kind, REFIID riid, void** element) = 0;
  virtual HRESULT SetProperties(IKwData* properties) = 0;
  virtual HRESULT GetProperties(IKwData** properties) = 0;
};

namespace Util::Msg {

// The link kind TransformMsg gives the web addresses it finds.
inline constexpr GUID kLinkTypeUrl = "{3E0F6B52-9A7C-4D21-B8E4-5C1D0A7F2B96}"_guid;  // stand-in id

// A new empty pack with one reference; FALSE, *pack null, when none can be made.
BOOL CreateMsgPack(IKwMsgPack** pack);

// Replaces *pack with its transformed copy: every text element that is not a link yet is split at
// the web addresses in it into text runs and link runs (kLinkTypeUrl, empty namespace, no record).
// An address is a run of non-blank characters that begins, in any case, with "www." or with a scheme
// and a colon ("http://a", "ftp://a", "mailto:x", "javascript:x"); other elements are kept as they
// are, and empty text runs are dropped. flags is not read. FALSE, *pack untouched, on failure.
BOOL TransformMsg(IKwMsgPack** pack, DWORD flags);

}  // namespace Util::Msg

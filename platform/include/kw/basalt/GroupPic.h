// Group pictures of chat messages: the message pack a received message carries, its picture
// elements, and the description of a group picture that the group file center fetches.
#pragma once

#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/com/Guid.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

// A chat message pack: its elements with their type bytes (3 is a picture).
struct IKwMsgPack : IUnknown {
  KW_INTERFACE(IUnknown, "{A1A62363-EF82-4038-8CAF-2069EAF7C065}");
  virtual HRESULT GetElementCount(long* count) = 0;                        // stand-in slot 3
  virtual HRESULT GetElementType(long index, BYTE* type) = 0;              // 4: E_INVALIDARG out of range
  virtual HRESULT GetElement(long index, REFIID riid, void** element) = 0; // 5
};

// A picture element of a message pack. Stand-in slots from 3.
struct IMsgPicElement : IUnknown {
  KW_INTERFACE(IUnknown, "{377C04A5-AF64-4D37-9858-A49589C1F6AF}");
  virtual HRESULT GetGuid(GUID* id) = 0;
  virtual HRESULT GetFilePath(BSTR* path) = 0;
  virtual HRESULT SetShowImage(BSTR path) = 0;
  virtual HRESULT SetTip(BSTR tip) = 0;
  virtual HRESULT SetLink(REFGUID kind, BSTR ownerNamespace, IKwData* linkData) = 0;
  // Readers for the host and tests.
  virtual HRESULT GetShowImage(BSTR* path) = 0;
  virtual HRESULT GetLink(GUID* kind, IKwData** linkData) = 0;  // S_FALSE when none
};

// The platform's description of a group picture, filled from a picture item.
struct tagGroupPicInfo {
  DWORD dwReserved1 = 0;
  DWORD dwReserved2 = 0;
  DWORD dwFileId = 0;       // the three words a fetch passes on
  DWORD dwFileSize = 0;
  DWORD dwServerIp = 0;
  DWORD dwCookie = 0;       // the request cookie
  BYTE md5[16] = {};        // passed by address
  CKwBSTR strFileName;
  CKwBSTR strUrl;
  CKwBSTR strExt;
  GUID guidPic = GUID_NULL;
};

namespace Util::Group {

// Fills info from a picture item of "arGroupPicInfo" ({guidPic, dwFileId, dwFileSize, dwServerIp,
// strFileName}); FALSE when the item has no "guidPic".
BOOL TranslateGroupPicData(IKwData* item, tagGroupPicInfo* info);

}  // namespace Util::Group

namespace kw {

struct MsgPackElement {
  BYTE type = 1;           // 1 text, 3 picture
  GUID picId = GUID_NULL;  // pictures
  std::u16string filePath;
};

// A new message pack of those elements (pictures answer IMsgPicElement).
ComPtr<IKwMsgPack> MakeMsgPack(const std::vector<MsgPackElement>& elements);
// The element's state for journals: "pic {id} image=\"...\" tip=\"...\" link={...}".
std::string DescribeMsgPack(IKwMsgPack* pack);

}  // namespace kw

// CDelayPicHandler: lets the user fetch group pictures that arrived in a chat message without their
// data. It marks each such picture with a click-to-get placeholder, takes the placeholder's click
// from the link route, asks the group file center for the file (again after error 600, at most
// three times) and tells the chat window when the picture is done. The group chat-message logic
// makes one per window.
#pragma once

#include <map>

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "kw/basalt/GroupPic.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"

inline constexpr CLSID CLSID_DelayPicHandler = "{E47A35E5-B8A7-46AD-80B1-7F377FDA1C7A}"_guid;

struct IDelayPicHandler : IDispatch {
  KW_INTERFACE(IDispatch, "{4D602BDF-A9E6-4C2E-9CCF-4BA145AF9A12}");
  // 7 the chat window's frame type (held); registers the link-route filter. Always 0.
  virtual HRESULT Attach(IRbChatFrameType* frameType) = 0;
  // 8 a received message record ({iMsgData: {arGroupPicInfo}, iMsgPack}).
  virtual HRESULT OnRecvMessage(IKwData* message) = 0;
};

class CDelayPicHandler : public CModuleObject<IDelayPicHandler, IProvideClassInfo> {
 public:
  CDelayPicHandler();
  ~CDelayPicHandler() override;

  // IDelayPicHandler
  HRESULT Attach(IRbChatFrameType* frameType) override;
  HRESULT OnRecvMessage(IKwData* message) override;

  HRESULT OnRouteData(BSTR route, IKwData* linkData, IKwData* routeState);
  HRESULT OnSucceed(DWORD cookie);
  HRESULT OnFail(DWORD cookie, DWORD errorCode, DWORD extra);

 private:
  struct PendingPicRequest {
    tagGroupPicInfo info;
    int nRetry = 0;
    CKwStringW strSavePath;
  };

  HRESULT PassOn(BSTR route, IKwData* linkData, IKwData* routeState);
  // The first pending item of the picture, -1 when none.
  long FindPending(REFGUID picId);
  void FireEvent(DWORD eventId, IKwData* data);
  void FirePicObjectEvent(IKwData* data);
  void CompletePicture(REFGUID picId);
  bool SendRequest(PendingPicRequest request);
  DWORD GroupUin();

  kw::ComPtr<IRbChatFrameType> m_frameType;
  kw::ComPtr<IKwArray> m_pendingPics;
  // The save path recorded when each pending picture was marked, by picture id.
  std::map<GUID, CKwStringW> m_savePaths;
  CSinkHolder<CKwDataRouteFilterExt<CDelayPicHandler>> m_routeFilter{this};
  CSinkHolder<CKwGroupGetFileSink<CDelayPicHandler>> m_getFileSink{this};
  std::map<DWORD, PendingPicRequest> m_requests;
  bool m_bRouteRegistered = false;
};

// Every sink adapter family of the module: the family template, its interface, the header path its
// perf records are filed under, and the interface's methods in slot order. SinkAdapter.h makes each
// family; components hold their adapters in a CSinkHolder (SinkHolder.h).
//
// The route filter CKwMsgRouteFilter<T> also implements IKwDataRouteFilter, but with logic of its own;
// it is not generated here.
#pragma once

#include "Frame/SinkAdapter.h"
#include "Frame/SinkHolder.h"
#include "Include/ICampusGroupInfoEvt.h"
#include "Include/ICampusGroupUserInfoEvt.h"
#include "Include/IDyncDisplayCheckSink.h"
#include "Include/IFileDownloadSink.h"
#include "Include/IGToolbarActionEvt.h"
#include "Include/IGToolbarIconEvt.h"
#include "Include/IGroupDyncEvt.h"
#include "Include/IGroupFeedsUpdateSink.h"
#include "Include/IGroupMiniportalEvt.h"
#include "Include/IPicDownloadSink.h"
#include "kw/basalt/ContactStatusEvt.h"
#include "kw/basalt/DiscussEvent.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/basalt/GroupSinks.h"
#include "kw/basalt/SignatureEvent.h"
#include "kw/chatframe/ChatFrameExt.h"
#include "kw/plinth/Callback.h"
#include "kw/plinth/HttpP2PDownloaderSink.h"
#include "kw/plinth/KwTimer.h"
#include "kw/rbutil/FloatingCardProvider.h"
#include "kw/rbutil/MsgListItemExt.h"
#include "kw/rbutil/SearchDataSink.h"
#include "kw/rbutil/SelectContactSink.h"
#include "kw/services/DataReportEvent.h"
#include "kw/services/DataRouteFilter.h"
#include "kw/services/GroupFileSink.h"
#include "kw/services/MxLockExtension.h"
#include "kw/services/MxObjectCall.h"
#include "kw/services/NetSendSink.h"
#include "kw/services/ServerConfigEvt.h"
#include "kw/services/SysReceiver.h"
#include "kw/services/TrayMgrExt.h"
#include "kw/vu/VuElement.h"
#include "kw/vu/VuElementExt.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/VuKinds.h"
#include "kw/vu/WebBrowserEvents.h"

// ---- Server data, reports, callbacks ------------------------------------------------------------

KW_SINK_ADAPTER_BEGIN(CKwSYSReceiverExt, IKwSYSReceiver, "Kernel/Include/ICSReceiver")
  KW_SINK_METHOD(OnSysDataCome, (WORD command, IKwData* routeData, IKwBuffer* packet), (command, routeData, packet))
KW_SINK_ADAPTER_END();

// routeData and routeState have the same type and sit side by side, so a handler that takes them
// in the wrong order still compiles.
KW_SINK_ADAPTER_BEGIN(CKwDataRouteFilterExt, IKwDataRouteFilter, "Common/Include/IDataRouteCenter")
  KW_SINK_METHOD(OnRouteData, (BSTR route, IKwData* routeData, IKwData* routeState), (route, routeData, routeState))
KW_SINK_ADAPTER_END();

// OnPreReport brings a bare number, while OnDownloadStrategyFinish brings an outcome with its
// data. A handler should look at success before it relies on strategy.
KW_SINK_ADAPTER_BEGIN(CKwDataReportEventExt, IKwDataReportEvent, "Kernel/Include/IDataReport")
  KW_SINK_METHOD(OnPreReport, (DWORD value), (value))
  KW_SINK_METHOD(OnDownloadStrategyFinish, (BOOL success, IKwData* strategy), (success, strategy))
KW_SINK_ADAPTER_END();

// The id lets one handler tell several timers apart. As the example in SinkHolder.h shows, the
// owner erases the callback by the same interface pointer before it clears the handlers.
KW_SINK_ADAPTER_BEGIN(CKwTimerCallback, IKwTimerCallback, "common/include/ITimer")
  KW_SINK_METHOD(OnTimer, (DWORD id), (id))
KW_SINK_ADAPTER_END();

// The method has the shape of OnTimer and the same header path, but the interface is a different
// one, so a component that wants both needs two holders.
KW_SINK_ADAPTER_BEGIN(CKwIdleCallback, IKwIdleCallback, "common/include/ITimer")
  KW_SINK_METHOD(OnIdle, (DWORD id), (id))
KW_SINK_ADAPTER_END();

// result is a signed LONG here, whereas the group sinks below report it as a DWORD.
KW_SINK_ADAPTER_BEGIN(CKwCallback, IKwCallback, "common/include/ICallback")
  KW_SINK_METHOD(OnCallback, (LONG result, IKwData* data), (result, data))
KW_SINK_ADAPTER_END();

// The method name is that of CKwCallback, but a key stands between result and data, so a handler
// written for one does not fit the other.
KW_SINK_ADAPTER_BEGIN(CKwCallbackKey, IKwCallbackKey, "common/include/ICallback")
  KW_SINK_METHOD(OnCallback, (LONG result, DWORD key, IKwData* data), (result, key, data))
KW_SINK_ADAPTER_END();

// ---- Groups, discussions, contacts, server ------------------------------------------------------

KW_SINK_ADAPTER_BEGIN(CKwGroupSink, IKwGroupSink, "Kernel/Include/IGroup")
  KW_SINK_METHOD(OnCallback, (DWORD result, DWORD groupUin, IKwData* data), (result, groupUin, data))
KW_SINK_ADAPTER_END();

// This is CKwGroupSink's callback with a uin added after groupUin. Both are DWORDs, so swapping
// them in a handler goes unnoticed by the compiler.
KW_SINK_ADAPTER_BEGIN(CKwGroupUserSink, IKwGroupUserSink, "Kernel/Include/IGroup")
  KW_SINK_METHOD(OnCallback, (DWORD result, DWORD groupUin, DWORD uin, IKwData* data), (result, groupUin, uin, data))
KW_SINK_ADAPTER_END();

// OnGroupEvent and OnGroupSysMsgNotifyEvent take identical arguments, so handlers set on the wrong
// one of the two still compile. OnGroupMsg passes an array, which a handler has to walk instead of
// expecting a single message. OnGroupMsgSent names no group.
KW_SINK_ADAPTER_BEGIN(CKwGroupEventExt, IKwGroupEvent, "Kernel/Include/IGroup")
  KW_SINK_METHOD(OnGroupEvent, (DWORD eventId, DWORD groupUin, IKwData* data), (eventId, groupUin, data))
  KW_SINK_METHOD(OnGroupSysMsgNotifyEvent, (DWORD eventId, DWORD groupUin, IKwData* data), (eventId, groupUin, data))
  KW_SINK_METHOD(OnGroupMsg, (DWORD groupUin, IKwArray* msgArray), (groupUin, msgArray))
  KW_SINK_METHOD(OnGroupMsgSent, (DWORD param), (param))
KW_SINK_ADAPTER_END();

// The position of discussId changes between methods: it is third in the two event methods and
// first in OnDiscussMsg. With the arguments (5, 0, 9, 0, 0), OnDiscussEvent is about discussion 9;
// a handler modelled on OnGroupEvent, which has its id second, would read 0.
KW_SINK_ADAPTER_BEGIN(CKwDiscussEventExt, IKwDiscussEvent, "Kernel/Include/IDiscuss")
  KW_SINK_METHOD(OnDiscussEvent, (DWORD eventId, DWORD param1, DWORD discussId, DWORD param2, DWORD param3),
                 (eventId, param1, discussId, param2, param3))
  KW_SINK_METHOD(OnDiscussSysMsgNotifyEvent, (DWORD eventId, DWORD param1, DWORD discussId, DWORD param2, DWORD param3),
                 (eventId, param1, discussId, param2, param3))
  KW_SINK_METHOD(OnDiscussMsg, (DWORD discussId, IKwArray* msgArray, DWORD param1, DWORD param2),
                 (discussId, msgArray, param1, param2))
KW_SINK_ADAPTER_END();

// Because result is signed, a code with the top bit set tests as below zero here; the DWORD result
// of CKwGroupSink cannot.
KW_SINK_ADAPTER_BEGIN(CKwDiscussSink, IKwDiscussSink, "Kernel/Include/IDiscuss")
  KW_SINK_METHOD(OnCallback, (LONG result, DWORD discussId, IKwData* data), (result, discussId, data))
KW_SINK_ADAPTER_END();

// The request is the one object that both outcomes deliver, so whatever a handler needs to
// recognise what was asked has to be found there. In OnRecvReply it comes second, after a reply of
// the same type.
KW_SINK_ADAPTER_BEGIN(CKwNetSendSink, IKwNetSendSink, "Kernel/Include/ICSProcessor")
  KW_SINK_METHOD(OnRecvReply, (IKwData* reply, IKwData* request), (reply, request))
  KW_SINK_METHOD(OnTimeOut, (IKwData* request), (request))
KW_SINK_ADAPTER_END();

// A change arrives either for one uin with its data or as an array of uins without data. An owner
// interested in both forms has to set both handlers, and its list handler has to get the details
// elsewhere.
KW_SINK_ADAPTER_BEGIN(CKwContactIMStatusEvtExt, IKwContactIMStatusEvt, "Kernel/Include/ContactStatusDef")
  KW_SINK_METHOD(OnContactIMStatusEvt, (DWORD type, DWORD uin, IKwData* data), (type, uin, data))
  KW_SINK_METHOD(OnContactIMStatusListEvt, (DWORD type, IKwArray* uins), (type, uins))
KW_SINK_ADAPTER_END();

// type travels as 16 bits while the other two values are 32 bits wide: a value of 0x10005 put into
// it would arrive as 5.
KW_SINK_ADAPTER_BEGIN(CKwCommonServerConfigMgrExt, ICommonServerConfigEvt, "Kernel/Include/ICommonServerConfig")
  KW_SINK_METHOD(OnConfigUpdate, (WORD type, DWORD subType, DWORD kind), (type, subType, kind))
KW_SINK_ADAPTER_END();

// uin comes before type, the reverse of OnContactIMStatusEvt. Both are DWORDs, so a handler body
// copied from there compiles with the two mixed up.
KW_SINK_ADAPTER_BEGIN(CKwSignatureEventExt, IKwSignatureEvent, "kernel/include/iim")
  KW_SINK_METHOD(OnSignatureChange, (DWORD uin, DWORD type, IKwData* data, DWORD flags), (uin, type, data, flags))
KW_SINK_ADAPTER_END();

// arg is passed by value but, by COM's rules, what it points to still belongs to the caller, so a
// handler that keeps it makes its own copy with VariantCopy. The answer goes back through result.
KW_SINK_ADAPTER_BEGIN(CKwMxObjectCallExt, IKwMxObjectCall, "Kernel/Include/IIMAPI")
  KW_SINK_METHOD(Call, (LPCWSTR objectName, DWORD callId, VARIANT arg, VARIANT* result), (objectName, callId, arg, result))
KW_SINK_ADAPTER_END();

// Both outcomes start with the cookie, by which an owner with several requests open can match
// them. Success brings nothing else, so the owner has to remember what the cookie stood for.
KW_SINK_ADAPTER_BEGIN(CKwGroupGetFileSink, IKwGroupGetFileSink, "Kernel/Include/IGroupFileCenter")
  KW_SINK_METHOD(OnSucceed, (DWORD cookie), (cookie))
  KW_SINK_METHOD(OnFail, (DWORD cookie, DWORD errorCode, DWORD extra), (cookie, errorCode, extra))
KW_SINK_ADAPTER_END();

// taskId leads in each method, so one adapter can follow several downloads. In OnProgress,
// received comes before total: 50 of 200 is 25 percent. A handler that works this out has to guard
// against a total of zero, and received * 100 in 32 bits wraps once received passes 42,949,672, so
// it should widen first.
KW_SINK_ADAPTER_BEGIN(CKwHttpP2PDownloaderSink, IKwHttpP2PDownloaderSink, "Common/Include/IHttpP2PDownloader")
  KW_SINK_METHOD(OnConnecting, (DWORD taskId), (taskId))
  KW_SINK_METHOD(OnConnected, (DWORD taskId), (taskId))
  KW_SINK_METHOD(OnProgress, (DWORD taskId, DWORD received, DWORD total, DWORD speed), (taskId, received, total, speed))
  KW_SINK_METHOD(OnComplete, (DWORD taskId, DWORD param, LPCWSTR downloadedFile, DWORD result, BOOL* handled),
                 (taskId, param, downloadedFile, result, handled))
KW_SINK_ADAPTER_END();

// ---- Web browser, client windows, extensions ----------------------------------------------------

KW_SINK_ADAPTER_BEGIN(CKwWebBrowserEvents, IKwWebBrowserEvents, "Common/Include/IIEEvent")
  KW_SINK_METHOD(BeforeNavigate2, (IDispatch* browser, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                   VARIANT* postData, VARIANT_BOOL* cancel),
                 (browser, url, flags, targetFrameName, postData, cancel))
  KW_SINK_METHOD(NavigateError, (IDispatch* browser, VARIANT* url, VARIANT* frame, VARIANT* statusCode, VARIANT_BOOL* cancel),
                 (browser, url, frame, statusCode, cancel))
  KW_SINK_METHOD(DocumentComplete, (IDispatch* browser, VARIANT* url), (browser, url))
  KW_SINK_METHOD(NavigateComplete2, (IDispatch* browser, VARIANT* url), (browser, url))
  KW_SINK_METHOD(NewWindow2, (IDispatch** newBrowser, VARIANT_BOOL* cancel), (newBrowser, cancel))
  KW_SINK_METHOD(NewWindow3, (IDispatch** newBrowser, VARIANT_BOOL* cancel, DWORD flags, BSTR urlContext, BSTR url),
                 (newBrowser, cancel, flags, urlContext, url))
  KW_SINK_METHOD(DownloadBegin, (), ())
  KW_SINK_METHOD(DownloadComplete, (), ())
  KW_SINK_METHOD(ProgressChange, (LONG progress, LONG progressMax), (progress, progressMax))
  KW_SINK_METHOD(CommandStateChange, (LONG command, VARIANT_BOOL enable), (command, enable))
  KW_SINK_METHOD(OnDragStart, (), ())
  KW_SINK_METHOD(OnDrag, (), ())
  KW_SINK_METHOD(OnDragEnd, (), ())
  KW_SINK_METHOD(OnDragEnter, (), ())
  KW_SINK_METHOD(OnDragOver, (), ())
  KW_SINK_METHOD(OnDragLeave, (), ())
  KW_SINK_METHOD(OnDrop, (), ())
KW_SINK_ADAPTER_END();

// The answer goes back through show, apart from the method's own result.
KW_SINK_ADAPTER_BEGIN(CKwTrayMgrExt, IKwTrayMgrExt, "App/Include/ITrayMgr")
  KW_SINK_METHOD(IsShowMsgBoxIconByGroup, (DWORD value, BOOL* show), (value, show))
KW_SINK_ADAPTER_END();

// OnEvent reports, while OnComfirmCanCloseCF asks and takes its answer through canClose. Setters
// are named after the methods, so the handlers go in through SetOnEvent and SetOnComfirmCanCloseCF
// exactly as spelled here.
KW_SINK_ADAPTER_BEGIN(CChatFrameExt, IChatFrameExt, "App/Include/ichatframemgr")
  KW_SINK_METHOD(OnEvent, (DWORD id, DWORD eventType, IKwData* data), (id, eventType, data))
  KW_SINK_METHOD(OnComfirmCanCloseCF, (DWORD id, DWORD value, BOOL* canClose), (id, value, canClose))
KW_SINK_ADAPTER_END();

// Both methods hand an object back through their last argument. By COM's rules that pointer
// carries a reference for the caller, so a handler that returns an object it also keeps has to add
// one first.
KW_SINK_ADAPTER_BEGIN(CAppChatFrameComponetFactoryExt, IAppChatFrameComponetFactory, "App/Include/IAppChatFrameMgr")
  KW_SINK_METHOD(CreateChatSession, (IUnknown* chatFrameType, DWORD param, IUnknown** session), (chatFrameType, param, session))
  KW_SINK_METHOD(CreateChatView, (IUnknown* chatFrameType, DWORD param, IUnknown** view), (chatFrameType, param, view))
KW_SINK_ADAPTER_END();

namespace MxLock::ExtPoint {
// The fourth argument spells out the qualified name because the preprocessor knows nothing of the
// enclosing namespace and would see just the token CExtension.
KW_SINK_ADAPTER_BEGIN_NAMED(CExtension, IMxLockExtension, "App/Ext/MxLockExt", "MxLock::ExtPoint::CExtension")
  KW_SINK_METHOD(OnEvent, (DWORD eventId, DWORD arg), (eventId, arg))
KW_SINK_ADAPTER_END();
}  // namespace MxLock::ExtPoint

// The content goes back through an out pointer, with a reference for the caller under COM's rules.
// OnTipHide says nothing about which content was hidden, so an owner that builds more than one has
// to keep track itself.
KW_SINK_ADAPTER_BEGIN(CRbFloatingCardProvider, IRbFloatingCardProvider, "Rb/Include/IFloatingCardMgr")
  KW_SINK_METHOD(GetTipContentControl, (IUnknown* parent, IVuElement** content), (parent, content))
  KW_SINK_METHOD(GetTipPosParam, (DWORD* param), (param))
  KW_SINK_METHOD(OnTipHide, (), ())
KW_SINK_ADAPTER_END();

// The three strings belong to the caller, as is usual for BSTR inputs, so a handler that needs one
// after the call copies it. The verdict goes back through dispose.
KW_SINK_ADAPTER_BEGIN(CMsgListItemExt, IMsgListItemExt, "Rb/Include/IRbMsgListBox")
  KW_SINK_METHOD(IsDisposeMsgByOther, (BSTR category, BSTR subType, BSTR key, DWORD count, BOOL* dispose),
                 (category, subType, key, count, dispose))
KW_SINK_ADAPTER_END();

// The frame, the event and the data come in separate calls with nothing that links them, so a
// handler that needs more than one has to store the earlier ones in its component.
KW_SINK_ADAPTER_BEGIN(CSCSinkExt, ISCSink, "Rb/Include/ISelectContact")
  KW_SINK_METHOD(OnInitFrame, (IUnknown* frame), (frame))
  KW_SINK_METHOD(OnSetEvent, (DWORD event), (event))
  KW_SINK_METHOD(OnSetData, (IKwData* data), (data))
KW_SINK_ADAPTER_END();

// The interface mixes questions with commands: QuerySearchResult and CreatContactItem return
// objects through out pointers, the others return none. OpenDiscussChatFrame differs from its two
// neighbours in taking an array of uins in place of a single id.
KW_SINK_ADAPTER_BEGIN(CSearchDataSink, ISearchDataSink, "Rb/Include/ISearchContactLogic")
  KW_SINK_METHOD(QuerySearchResult, (LPCWSTR keyword, IKwArray** results, DWORD param), (keyword, results, param))
  KW_SINK_METHOD(OpenContactChatFrame, (DWORD uin, DWORD param), (uin, param))
  KW_SINK_METHOD(OpenGroupChatFrame, (DWORD groupUin, DWORD param), (groupUin, param))
  KW_SINK_METHOD(OpenDiscussChatFrame, (IKwArray* uins, DWORD param), (uins, param))
  KW_SINK_METHOD(OnActiveContactPage, (DWORD param), (param))
  KW_SINK_METHOD(OnActiveGroupPage, (DWORD param), (param))
  KW_SINK_METHOD(OnSortContactList, (DWORD param), (param))
  KW_SINK_METHOD(OnSortGroupList, (DWORD param), (param))
  KW_SINK_METHOD(OnDefaultAction, (), ())
  KW_SINK_METHOD(CreatContactItem, (IKwData* item, IUnknown** element), (item, element))
KW_SINK_ADAPTER_END();

// A script call takes two steps: GetIDsOfNames turns a name into a number, then Invoke receives
// that number as dispid, so the two handlers must agree on the numbering. DISPPARAMS holds its
// arguments in reverse: for f(a, b), rgvarg[1] is a and rgvarg[0] is b. The methods match
// IDispatch in arguments but not in slot order, since Invoke comes first here.
KW_SINK_ADAPTER_BEGIN(CIEHostSink, IIEHostSink, "Vu/Include/IVuIE")
  KW_SINK_METHOD(Invoke, (DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* excepInfo, UINT* argErr),
                 (dispid, riid, lcid, flags, params, result, excepInfo, argErr))
  KW_SINK_METHOD(GetIDsOfNames, (REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids),
                 (riid, names, count, lcid, dispids))
  KW_SINK_METHOD(OnDocComplete, (), ())
  KW_SINK_METHOD(ShowContextMenu, (DWORD menuId, POINT* point, IUnknown* commandTarget, IDispatch* reserved),
                 (menuId, point, commandTarget, reserved))
  KW_SINK_METHOD(OnClickFocus, (), ())
  KW_SINK_METHOD(OnShowMessage, (), ())
  KW_SINK_METHOD(OnRefresh, (), ())
  KW_SINK_METHOD(OnGetDropTarget, (IUnknown* dropTarget, IUnknown** replacement), (dropTarget, replacement))
  KW_SINK_METHOD(OnScriptError, (), ())
KW_SINK_ADAPTER_END();

// ---- User-interface framework (IDispatch-based) -------------------------------------------------

KW_SINK_ADAPTER_BEGIN(CVuEventListener, IVuEventListener, "Vu/Include/IVuEvent")
  KW_SINK_METHOD(OnVuEvent, (DWORD eventId, IUnknown* element, IKwData* param), (eventId, element, param))
KW_SINK_ADAPTER_END();

// To find out which element this is, compare pointers that were both queried for IUnknown; COM
// promises a stable identity for that interface alone.
KW_SINK_ADAPTER_BEGIN(CVuElementDestroyListener, IVuElementDestroyListener, "Vu/Include/IVuElement")
  KW_SINK_METHOD(OnVuElementDestroy, (IUnknown* element), (element))
KW_SINK_ADAPTER_END();

// OnMessage and PreMessage take the same six arguments, so handlers set the wrong way round still
// compile. handled is a pointer: it is how a handler reports back, apart from its result.
KW_SINK_ADAPTER_BEGIN(CVuMessageListener, IVuMessageListener, "Vu/Include/IVuMessage")
  KW_SINK_METHOD(OnMessage, (IUnknown* element, VUMSG* msg, DWORD wParam, DWORD lParam, DWORD extra, BOOL* handled),
                 (element, msg, wParam, lParam, extra, handled))
  KW_SINK_METHOD(PreMessage, (IUnknown* element, VUMSG* msg, DWORD wParam, DWORD lParam, DWORD extra, BOOL* handled),
                 (element, msg, wParam, lParam, extra, handled))
KW_SINK_ADAPTER_END();

// The key comes first in each method, so one adapter can serve several extensions by branching on
// it. It is a reference, so a handler that keeps it copies the GUID. Mind the third argument: it
// is the context in GetProperties and GetControl, but in OnEvent it is eventData, with the context
// last and of the same type.
KW_SINK_ADAPTER_BEGIN(CVuElementExt, IVuElementExt, "Vu/Ext/IVuElementExt")
  KW_SINK_METHOD(GetProperties, (REFGUID key, BSTR propertyName, IKwData* context, IKwData** properties),
                 (key, propertyName, context, properties))
  KW_SINK_METHOD(GetControl, (REFGUID key, DWORD param, IKwData* context, IUnknown* parent, IVuElement** control),
                 (key, param, context, parent, control))
  KW_SINK_METHOD(OnEvent, (REFGUID key, DWORD eventId, IKwData* eventData, IKwData* context),
                 (key, eventId, eventData, context))
KW_SINK_ADAPTER_END();

// The answer is a yes or no, not a three-way result. For ascending keys, (5, 3) gives TRUE and (3,
// 5) gives FALSE. Equal items should give FALSE, because TRUE in both directions leaves a sort
// without a consistent order.
KW_SINK_ADAPTER_BEGIN(CKwIUnknownSort, IKwIUnknownSort, "common/include/ISort")
  KW_SINK_METHOD(Compare, (IUnknown* first, IUnknown* second, BOOL* after), (first, second, after))
KW_SINK_ADAPTER_END();

// ---- The module's own interfaces ----------------------------------------------------------------

KW_SINK_ADAPTER_BEGIN(CGroupMiniportalEvtExt, IGroupMiniportalEvt, "App/Tessel/Include/IGroupMiniportalMgr")
  KW_SINK_METHOD(OnRefreshWebEvt, (DWORD groupUin, DWORD type, IKwData* data), (groupUin, type, data))
KW_SINK_ADAPTER_END();

// The call carries a group and a flag but none of the changed information, so a handler has to
// fetch that itself.
KW_SINK_ADAPTER_BEGIN(CGroupDyncEvt, IGroupDyncEvt, "App/Tessel/Include/IGroupDyncInfoMgr")
  KW_SINK_METHOD(OnGroupDyncInfoUpdate, (DWORD groupUin, DWORD flag), (groupUin, flag))
KW_SINK_ADAPTER_END();

// This one shares its header path with CGroupDyncEvt but delivers the data itself. A handler
// checks succeeded before it touches feeds or latestTextFeed.
KW_SINK_ADAPTER_BEGIN(CGroupFeedsUpdateSink, IGroupFeedsUpdateSink, "App/Tessel/Include/IGroupDyncInfoMgr")
  KW_SINK_METHOD(OnUpdateReply, (BOOL succeeded, DWORD groupUin, IKwArray* feeds, IKwData* latestTextFeed),
                 (succeeded, groupUin, feeds, latestTextFeed))
KW_SINK_ADAPTER_END();

// show is passed by value: it is a finished answer for the handler to act on, unlike the BOOL* of
// IsShowMsgBoxIconByGroup, which the handler fills in.
KW_SINK_ADAPTER_BEGIN(CDyncDisplayCheckSink, IDyncDisplayCheckSink, "App/Tessel/GroupDync/IGroupChatFrameDyncExtMgr")
  KW_SINK_METHOD(OnCheckDyncDisplayResult, (DWORD groupUin, BOOL show), (groupUin, show))
KW_SINK_ADAPTER_END();

// The context comes back on success and on failure, so it is the place for whatever the owner
// needs to recognise the request. Failure brings neither a path nor an error code.
KW_SINK_ADAPTER_BEGIN(CPicDownloadSink, IPicDownloadSink, "App/Tessel/Include/IGroupTipInternalCtrl")
  KW_SINK_METHOD(OnPicDownloadSucc, (DWORD groupUin, BSTR path, IKwData* context), (groupUin, path, context))
  KW_SINK_METHOD(OnPicDownloadFailed, (DWORD groupUin, IKwData* context), (groupUin, context))
KW_SINK_ADAPTER_END();

// url and context arrive in both outcomes and can tie a result to its request. The context is an
// IUnknown here, not the IKwData of CPicDownloadSink. imageChecked and waitingCount are
// neighbouring integers that convert into each other silently, so their order needs care.
KW_SINK_ADAPTER_BEGIN(CFileDownloadSink, IFileDownloadSink, "App/Tessel/Misc/DownloadFileCenter")
  KW_SINK_METHOD(OnFileDownloadSucc, (BSTR url, BSTR path, BOOL imageChecked, DWORD waitingCount, IUnknown* context),
                 (url, path, imageChecked, waitingCount, context))
  KW_SINK_METHOD(OnFileDownloadFailed, (BSTR url, DWORD code, DWORD waitingCount, IUnknown* context),
                 (url, code, waitingCount, context))
KW_SINK_ADAPTER_END();

// extId is a GUID by value, so a handler may keep it without the lifetime concern of the REFGUID
// in CVuElementExt. The set and get methods differ just in BOOL against BOOL*: the first brings a
// value, the second waits for one. The control goes back with a reference for the caller.
KW_SINK_ADAPTER_BEGIN(CGToolbarActionEvtExt, IGToolbarActionEvt, "App/Tessel/Include/IGToolbarActionMgr")
  KW_SINK_METHOD(OnSetGroupSidebarEnable, (DWORD groupUin, GUID extId, BOOL enable), (groupUin, extId, enable))
  KW_SINK_METHOD(OnGetGroupSidebarEnable, (DWORD groupUin, GUID extId, BOOL* enable), (groupUin, extId, enable))
  KW_SINK_METHOD(OnGetGroupSidebarCtrl, (DWORD groupUin, GUID extId, IUnknown* parent, BSTR url, LONG width, IUnknown** control),
                 (groupUin, extId, parent, url, width, control))
  KW_SINK_METHOD(OnGToolbarButtonAction, (DWORD groupUin, GUID extId), (groupUin, extId))
KW_SINK_ADAPTER_END();

// No group is named, so a handler that shows buttons for several groups cannot tell from the call
// which of them is concerned.
KW_SINK_ADAPTER_BEGIN(CGToolbarIconEvtExt, IGToolbarIconEvt, "App/Tessel/Include/IGToolbarInfoMgr")
  KW_SINK_METHOD(OnButtonIconUpdated, (WORD buttonId), (buttonId))
KW_SINK_ADAPTER_END();

// The subject is a whole group; the family below adds a uin for news about one member.
KW_SINK_ADAPTER_BEGIN(CKwCampusGroupInfoEvt, ICampusGroupInfoEvt, "App/Tessel/Include/ICampusGroupInfoMgr")
  KW_SINK_METHOD(OnCampusGroupDynInfoIEUpdate, (DWORD groupId, IKwData* info), (groupId, info))
KW_SINK_ADAPTER_END();

// The four methods share one signature, so a handler set on the wrong one compiles. One handler
// could serve them all, but it could not tell from its arguments which method was called.
KW_SINK_ADAPTER_BEGIN(CKwCampusGroupUserInfoEvt, ICampusGroupUserInfoEvt, "App/Tessel/Include/ICampusGroupUserInfoMgr")
  KW_SINK_METHOD(OnCampusGroupUserInfoUpdate, (DWORD groupId, DWORD uin, IKwData* data), (groupId, uin, data))
  KW_SINK_METHOD(OnCampusGroupUserAlbumUpdate, (DWORD groupId, DWORD uin, IKwData* data), (groupId, uin, data))
  KW_SINK_METHOD(OnCampusGroupUserHeadUpdate, (DWORD groupId, DWORD uin, IKwData* data), (groupId, uin, data))
  KW_SINK_METHOD(OnCampusGroupUserCardInfoIEUpdate, (DWORD groupId, DWORD uin, IKwData* data), (groupId, uin, data))
KW_SINK_ADAPTER_END();

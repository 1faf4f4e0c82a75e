// The group list service and its group objects, answered from the host world (kw/basalt/World.h).
// The service is in the core's manifest from the start and again after every kw::ResetPlatform();
// a test that wants it missing maps its id to a failing factory (kw::MapService).
//
// A group object stands for one group uin and reads the current world at every call, so it sees a
// world installed after it was made; when its group is gone its calls answer E_FAIL. Records and
// lists it hands out are new copies: changing them changes nothing in the world.
//
// Slot numbers in the comments are the ones callers refer to; slots nobody uses are not declared.
#pragma once

#include "kw/basalt/GroupSinks.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/Callback.h"
#include "kw/plinth/KwData.h"

struct IKwGroup : IUnknown {
  KW_INTERFACE(IUnknown, "{E58A4EDC-D119-477A-8FDD-5AB4784CAF32}");  // stand-in id
  // A copy of the basic information record.
  virtual HRESULT GetBasicInfo(IKwData** info) = 0;
  // A copy of one member's record; E_FAIL, *record null, for a uin that is no member.
  virtual HRESULT GetMemberInfo(DWORD uin, IKwData** record) = 0;
  // The member's roles: manager when bit 0 of its "cGroupMemIdentity" is set, owner when it is the
  // group's owner. E_FAIL, both FALSE, for a uin that is no member. Either out may be null.
  virtual HRESULT GetMemberRole(DWORD uin, BOOL* isManager, BOOL* isOwner) = 0;
  // GetMemberRole of the logged-in account.
  virtual HRESULT GetSelfRole(BOOL* isManager, BOOL* isOwner) = 0;
  // A new list of copies of the member records, in the world's order.
  virtual HRESULT GetMemberList(IKwArray** list) = 0;  // slot 23
  // Stand-in readers.
  virtual HRESULT GetGroupUin(DWORD* uin) = 0;
  virtual HRESULT GetGroupCode(DWORD* code) = 0;
  // The own receive setting (0 to 4): kept on this computer, or saved on the server (the second
  // argument is not read). E_INVALIDARG above 4. Journal: "group.recvtype GROUP TYPE local|server".
  virtual HRESULT SetMsgRecvType(DWORD type) = 0;
  virtual HRESULT SaveMsgRecvTypeToServer(DWORD type, DWORD reserved) = 0;
  // Asks the server for the group's information again (journal "group.update GROUP").
  virtual HRESULT UpdateInfo(DWORD reserved) = 0;
  // Leaves the group: the result arrives later through sink (kw::AnswerGroupQuit), unless the
  // request is refused at once (kw::ScriptGroupQuitRefusal). Journal "group.quit GROUP".
  virtual HRESULT QuitGroup(IKwGroupSink* sink) = 0;
  // The time of the group's latest dynamic information, which the host's group list shows; kept
  // per group uin for the session (gone after kw::ResetPlatform()). Setting it writes the journal
  // line "group.dync-time <group uin> <time>".
  virtual HRESULT SetDyncInfoTime(DWORD time) = 0;
  virtual HRESULT GetDyncInfoTime(DWORD* time) = 0;  // 0 when never set
  // Server requests: queued (kw/rbutil/GroupRequests.h) and answered later on the sink, once. S_OK
  // when queued; E_POINTER for a null sink.
  virtual HRESULT RequestBasicInfo(IKwGroupSink* sink) = 0;
  virtual HRESULT RequestMemberList(IKwGroupSink* sink) = 0;
  virtual HRESULT RequestMemberInfo(DWORD uin, IKwGroupUserSink* sink) = 0;
  // Member card records ({dwUin, strCardName, ...}); the server refuses a card of another member
  // unless the account is the group's owner or a manager.
  virtual HRESULT SetMemberCards(IKwArray* cards, IKwGroupSink* sink) = 0;
  // Asks for the group's signature: S_OK, and from the loop sink->OnCallback(0xFFFFFFFE, group uin,
  // {"@bufSignature": the bytes of the group's "bufSignature" field}), the field left out when the
  // group has none. E_FAIL for a gone group, E_POINTER for a null sink. Journal:
  // "group.signature <group uin>".
  virtual HRESULT RequestGroupSignature(IKwGroupSink* sink) = 0;

  // Further operations; other implementations of the interface may leave them E_NOTIMPL.
  // A member's gender byte (0 unknown, 1 male, 2 female): the member record's "cGender", else 0.
  virtual HRESULT GetMemberGender(DWORD, BYTE* gender) {
    if (gender) *gender = 0;
    return E_NOTIMPL;
  }
  // Server requests as above, each refused -4 when the account's role may not make it: the basic
  // information (owner, manager or share holder), member additions and removals (owner or
  // manager), a manager set (1) or cancelled (0) (owner only). The own receive type needs none.
  virtual HRESULT SetBasicInfo(IKwData*, IKwGroupSink*) { return E_NOTIMPL; }
  virtual HRESULT SendMsgReceiveType(DWORD, IKwGroupSink*) { return E_NOTIMPL; }
  virtual HRESULT AddMembers(IKwArray*, IKwGroupSink*) { return E_NOTIMPL; }
  virtual HRESULT RemoveMembers(IKwArray*, IKwGroupSink*) { return E_NOTIMPL; }
  virtual HRESULT SetManager(DWORD, BYTE, IKwGroupSink*) { return E_NOTIMPL; }
  // The own message settings kept on this computer: save-to-server journals "group.msg-setting
  // GROUP save-to-server 0/1"; the receive type is SetMsgRecvType.
  virtual HRESULT SetMsgSaveToServer(BOOL) { return E_NOTIMPL; }
  virtual HRESULT SetMsgReceiveType(DWORD) { return E_NOTIMPL; }
};

struct IKwGroupListService : IUnknown {
  KW_INTERFACE(IUnknown, "{76063A86-D553-44A6-AF7A-12AE87211AA7}");
  // The group object of a group of the account's list; E_FAIL, *group null, for another uin.
  virtual HRESULT GetGroup(DWORD groupUin, IKwGroup** group) = 0;  // slot 9
  // The group's code; E_FAIL, *code as it was, for an unknown group.
  virtual HRESULT GetGroupCode(DWORD groupUin, DWORD* code) = 0;
  // A new list of the account's group uins (DWORD items), in the world's order.
  virtual HRESULT GetGroupUinList(IKwArray** uins) = 0;
  // Asks the server for the group list again (journal "grouplist.refresh").
  virtual HRESULT Refresh(DWORD reserved) = 0;
  // Join requests (kw/rbutil/GroupRequests.h): each waits until the host answers it, then calls
  // back once with the group uin as key. E_POINTER without a callback.
  virtual HRESULT JoinGroup(DWORD groupUin, IKwCallbackKey* callback) = 0;
  virtual HRESULT SendJoinRequest(DWORD groupUin, IKwData* request, IKwCallbackKey* callback) = 0;
};

namespace kw {

// The factories the manifest uses: a new group list service, and a group object of groupUin
// (E_FAIL for a group the world does not hold).
HRESULT CreateGroupListService(REFIID riid, void** ppv);
HRESULT CreateGroupObject(DWORD groupUin, REFIID riid, void** ppv);
// Maps the service in the core's manifest (done when the library loads and after each reset).
void RegisterGroupListService();
// The next quit request fails at once with hr (S_OK: accepted again).
void ScriptGroupQuitRefusal(HRESULT hr);
// Delivers result to every waiting quit request's sink, oldest first; the number of sinks told.
size_t AnswerGroupQuit(DWORD result);

}  // namespace kw

// The content controls of the group tip card's feed pages and of the chat window's latest-feed
// element: elements that, once bound to a group, fill themselves with its feeds of one category.
// Callers create one with CreatePlatformObject(its id, its id) and use it as IGroupTipInternalCtrl;
// each control wraps the default content object (CGroupTipInternalCtrl, made by the same id as this
// interface), which wraps the framework's standard element.
#pragma once

#include "Include/IPicDownloadSink.h"
#include "kw/vu/VuElement.h"

// BindAccount(group, in/out latest time, lower time limit, picture sink or null): S_OK when the
// control shows at least one feed, S_FALSE when it shows none, an error code on failure.
#define KW_METHODS_IGroupTipInternalCtrl(M, D)                                                           \
  M(D, 173, BindAccount, (DWORD dwGroupUin, DWORD * pdwLatest, DWORD dwSinceTime, IPicDownloadSink * pSink), \
    (dwGroupUin, pdwLatest, dwSinceTime, pSink))

struct IGroupTipInternalCtrl : IVuElement {
  KW_INTERFACE(IVuElement, "{D9B627CD-8A55-48EB-928B-F0032E1B0E4C}");
  KW_DECLARE_METHODS(IGroupTipInternalCtrl)
};

// The four controls' own ids (their creation ids); each adds nothing.
struct IGroupDyncTipCtrl : IGroupTipInternalCtrl {  // page 0, all feeds
  KW_INTERFACE(IGroupTipInternalCtrl, "{FD917800-C7F3-4E75-B7E7-26843A7EFBC8}");
};
struct IGroupAlbumTipCtrl : IGroupTipInternalCtrl {  // page 1, album
  KW_INTERFACE(IGroupTipInternalCtrl, "{2AFBEF44-A18B-45FE-8659-2E71545B4CC6}");
};
struct IGroupShareTipCtrl : IGroupTipInternalCtrl {  // page 2, shared files
  KW_INTERFACE(IGroupTipInternalCtrl, "{6ABE8A06-96EC-43E3-940A-DBFC6F36CD89}");
};
struct IGroupActivityTipCtrl : IGroupTipInternalCtrl {  // page 3, activities
  KW_INTERFACE(IGroupTipInternalCtrl, "{CAB66140-824C-460D-8CDB-9A39F21E6127}");
};

inline constexpr CLSID CLSID_GroupTipInternalCtrl = "{BBED33B1-8B44-455B-809B-FCF33D5ECA9B}"_guid;
inline constexpr CLSID CLSID_GroupAlbumTipCtrl = "{0B57DF7C-1608-4843-923C-3D1150C0F9DB}"_guid;
inline constexpr CLSID CLSID_GroupDyncTipCtrl = "{B752D0CF-8374-4DA8-90DB-7E86336DF9E3}"_guid;
inline constexpr CLSID CLSID_GroupShareTipCtrl = "{71DC73B8-3A34-4309-BA0A-B44A2A4EA5AD}"_guid;
inline constexpr CLSID CLSID_GroupActivityTipCtrl = "{5E26952B-8FC7-420F-AD33-8DD24F60D632}"_guid;

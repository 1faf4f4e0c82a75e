// The per-account key/value node storage: named nodes with child nodes, each holding values of
// every record kind by key, reached with GetPlatformService.
//
//   ComPtr<IKwStorageNode> node, setting;
//   storage->OpenNode(u"GroupMiniportal", 0, 0, node.put());
//   node->GetChildNode(u"Setting", setting.put());
//   ComPtr<IKwData> record;
//   setting->GetData(u"12345", record.put());        // made when missing
//   record->SetInt(u"nMiniportalStatusVal", 1);       // stored at once
//
// A node or record that is asked for and missing is made, whatever the open flag. The values and
// records handed out are the stored ones: every change through them is written at once, in its own
// transaction (several fields at once: IKwStoredRecordUpdate). Keys that begin with "@" (of a node's
// values and of the records directly under them) live for the session only. Interface values are
// not stored.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"
#include "kw/services/KwStoredRecordUpdate.h"

struct IKwStorageNode;

struct IKwUserStorage : IUnknown {
  KW_INTERFACE(IUnknown, "{36E6FF01-0B47-460C-83F8-D7FE4628D3EE}");
  // The top-level node name, made when missing. reserved and flag are not read (callers pass 0 and
  // 0 or 1). E_INVALIDARG for a null or empty name.
  virtual HRESULT OpenNode(LPCWSTR name, DWORD reserved, DWORD flag, IKwStorageNode** node) = 0;
};

struct IKwStorageNode : IUnknown {
  KW_INTERFACE(IUnknown, "{FA23ECF9-8D5E-4D04-9CFD-0F00EC411869}");  // stand-in id
  // The child node name; both make it when missing.
  virtual HRESULT GetChildNode(LPCWSTR name, IKwStorageNode** child) = 0;
  virtual HRESULT CreateChildNode(LPCWSTR name, IKwStorageNode** child) = 0;
  // A text value: E_FAIL, *value untouched, when the key is missing or holds another kind.
  virtual HRESULT GetStr(LPCWSTR key, BSTR* value) = 0;
  virtual HRESULT SetStr(LPCWSTR key, LPCWSTR value) = 0;
  // The record under key, made and stored when missing; E_FAIL when the key holds another kind.
  virtual HRESULT GetData(LPCWSTR key, IKwData** record) = 0;
  // The list under key: E_FAIL, *list untouched, when missing or of another kind.
  virtual HRESULT GetArray(LPCWSTR key, IKwArray** list) = 0;
  // The list under key, made and stored when missing.
  virtual HRESULT GetOrCreateArray(LPCWSTR key, IKwArray** list) = 0;
  virtual HRESULT GetDWord(LPCWSTR key, DWORD* value) = 0;  // E_FAIL, untouched, when missing
  virtual HRESULT SetDWord(LPCWSTR key, DWORD value) = 0;
  virtual HRESULT RemoveKey(LPCWSTR key) = 0;  // S_FALSE when absent
  // All of the node's values as one record (changes through it are stored too).
  virtual HRESULT GetValues(IKwData** values) = 0;
};

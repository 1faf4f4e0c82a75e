// A group head choice as one keyed record: a system head by index, a head listed by the server's
// head index, or a local image file. The wrapper writes and reads the record's keys in one place.
#pragma once

#include "kw/com/ComPtr.h"
#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

// "dwHeadType" values; GetHeadType answers kHeadTypeUnknown for anything else.
inline constexpr DWORD kHeadTypeSystem = 0;
inline constexpr DWORD kHeadTypeListed = 1;
inline constexpr DWORD kHeadTypeLocal = 2;
inline constexpr DWORD kHeadTypeUnknown = 3;

class GroupHeadRecord {
 public:
  explicit GroupHeadRecord(IKwData* record);
  virtual ~GroupHeadRecord();
  GroupHeadRecord(const GroupHeadRecord&) = delete;
  GroupHeadRecord& operator=(const GroupHeadRecord&) = delete;

  // path gets "strImageFilePath" when present; TRUE only when that file exists.
  BOOL GetImagePath(CKwStringW& path) const;
  BOOL IsCustomHead() const;
  WORD GetGroupFace() const;
  DWORD GetHeadType() const;

  void SetSystemHead(DWORD dwGroupUin, WORD wFace);
  void SetListedHead(const CKwStringW& path);
  void SetLocalHead(const CKwStringW& path);

 private:
  kw::ComPtr<IKwData> m_spRecord;
};

// The server's group head index: its per-account record (which index is on disk, its hash and
// its server time), the head records made from it, and the logic that keeps it current and
// fetches the head images it names, one at a time, into "GlobalSysMisc:GroupHead\".
#pragma once

#include "CustomGroupHead/GroupHeadRecord.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Callback.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

// The index is kept under this name whatever the server called it.
inline constexpr const char16_t* kHeadIndexFileName = u"index.xml";

// "GlobalSysMisc:GroupHead\" + the file name of a head id: the id itself when it is 1 to 64 of
// [A-Za-z0-9_-], otherwise the hex MD5 of the id; ".bmp" after it. Empty for an empty id.
CKwStringW HeadImagePathOfId(const CKwStringW& id);
class CGroupHeadRegistry {
 public:
  CGroupHeadRegistry();

  BOOL GetXmlFilePath(CKwStringW& path, BOOL bCheckHash);
  void SetXmlFileName(const CKwStringW& name);
  CKwStringW GetXmlFileName();
  void GetXmlFileHash(CKwStringW& hash);
  void SetXmlFileHash(const CKwStringW& path);
  void SetXmlModifyTime(DWORD time);
  BOOL GetXmlModifyTime(DWORD& time);
  // From Defer to Commit the setters collect their values (the getters see them), and Commit
  // stores them in one write.
  void Defer();
  void Commit();

 private:
  IKwData* Holder(LPCWSTR key) const;
  IKwData* Target() const;

  kw::ComPtr<IKwData> m_spData;
  kw::ComPtr<IKwData> m_spPending;
};

// A head of the index, over its record.
class CGroupHeadItem : public GroupHeadRecord {
 public:
  explicit CGroupHeadItem(IKwData* record) : GroupHeadRecord(record), m_pRecord(record) {}
  // Fills the record from an index "head" record; FALSE when "id", "hash" or "location" is missing
  // or empty.
  BOOL Parse(IKwData* head);
  CKwStringW GetUrl() const;
  // The image file exists and its digest is the record's "strHash".
  BOOL IsImageValid() const;

 private:
  IKwData* m_pRecord;
};

class CCustomGroupHeadCsLogic : public CKwHttpDownloadSink {
 public:
  CCustomGroupHeadCsLogic();
  ~CCustomGroupHeadCsLogic() override;
  CCustomGroupHeadCsLogic(const CCustomGroupHeadCsLogic&) = delete;
  CCustomGroupHeadCsLogic& operator=(const CCustomGroupHeadCsLogic&) = delete;

  void Start(IKwCallback* sink);
  // The end of the download in flight; code 0 only for a complete new body.
  virtual void OnDownloadFinish(CKwHttpDownload* download, DWORD dwErrorCode);
  void OnDownloadComplete(CKwHttpDownload* download, DWORD code) override;
  void OnError(CKwHttpDownload* download, DWORD code) override;

  // Reads the index at path, notifies the heads whose images are present and queues the others.
  // TRUE when the index was read whole (even when nothing is queued).
  BOOL ParseXml(const CKwStringW& path);
  long QueuedCount() const;

 private:
  BOOL DownloadXml();
  void DownloadXmlFinish(CKwHttpDownload* download, DWORD dwErrorCode);
  BOOL DownloadImageStart();
  void DownloadImageFinish(CKwHttpDownload* download, DWORD dwErrorCode);
  void Notify(IKwData* data);

  DWORD m_dwState = 0;
  IKwCallback* m_pSink = nullptr;
  CKwHttpDownload m_download;
  kw::ComPtr<IKwArray> m_spQueue;
};

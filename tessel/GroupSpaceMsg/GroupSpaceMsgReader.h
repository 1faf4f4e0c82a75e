// CGroupSpaceMsgReader: one group space message on its way to the chat window. It translates the
// message XML into a message pack (GroupSpaceMsgXml.cpp), downloads the message's pictures one
// after the other into "UserDataImage:", and shows the message when its manager asks: saved into the
// group's history and handed to the group-event extensions.
//
// The reader is the sink of its own downloader, and the manager may show and free it from inside
// that callback (the last picture done -> the manager shows the queue). Such a reader is freed only
// when the callback has returned: the manager frees readers with Destroy, never with delete.
#pragma once

#include <deque>
#include <memory>

#include "kw/basalt/MsgPack.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

// The link kind of every space-message link.
inline constexpr GUID GUID_SpaceMsgLink = "{95991DEA-A1FE-46FE-A3EF-780AF481F613}"_guid;

using COLORREF = DWORD;  // 0x00BBGGRR

class CGroupSpaceMsgReader : public CKwHttpDownloadSink {
 public:
  CGroupSpaceMsgReader(DWORD dwGroupUin, DWORD dwMsgTime, IKwBuffer* pXml);
  ~CGroupSpaceMsgReader() override;
  CGroupSpaceMsgReader(const CGroupSpaceMsgReader&) = delete;
  CGroupSpaceMsgReader& operator=(const CGroupSpaceMsgReader&) = delete;

  // Frees the reader now, or when its running download callback returns.
  static void Destroy(CGroupSpaceMsgReader* reader);

  BOOL IsValid() const { return m_bValid; }
  BOOL GetReadyState(BOOL* pbReady) const;
  BOOL ShowMsg2AIO(BOOL bSaveMsg);

  BOOL Add2DownloadQueue(const CKwStringW& url, IKwMsgImageElement* element, const CKwStringW& fileName, BOOL bIcon);
  void CheckDownloadQueue();

  void OnDownloadComplete(CKwHttpDownload* pDownload, DWORD dwErrCode) override;
  void OnError(CKwHttpDownload* pDownload, DWORD dwErrCode) override;

  // For tests: the pack being built (null when the reader has none).
  IKwMsgPack* GetMsgPack() const { return m_pMsgPack.get(); }
  DWORD GetSenderUin() const { return m_dwSenderUin; }

  // The source as it is fetched: a web address stays, a text with no scheme at all gets "http://"
  // in front; empty for any other scheme ("mailto:", "file:") or an address the rule refuses.
  static CKwStringW NormalizeSourceUrl(const CKwStringW& url);
  // The extension of a downloaded picture: by the kit's format number, else by the Content-Type
  // of the reply from a table of image types, else "dat".
  static CKwStringW PictureExtension(DWORD format, const CKwStringW& contentType);
  // The icon's file name under "UserDataImage:": the pushed name when it is a plain base name,
  // else one made from the hash of the source.
  static CKwStringW IconFileName(const CKwStringW& name, const CKwStringW& source);
  static BOOL ParseColorText(const CKwStringW& text, COLORREF* color);

 private:
  struct ImageDownloadItem {
    CKwStringW strUrl;
    CKwStringW strFileName;
    kw::ComPtr<IKwMsgImageElement> pElement;
    BOOL bIcon = FALSE;
  };

  // The message XML (GroupSpaceMsgXml.cpp).
  BOOL ParseXmlMsg(IKwBuffer* pXml);
  BOOL AddHeader2MsgPack(IKwData* node);
  BOOL AddText2MsgPack(IKwData* node);
  BOOL AddReturn2MsgPack(IKwData* node);
  BOOL AddLineBreaks2MsgPack(DWORD count);
  BOOL AddBlank2MsgPack(IKwData* node);
  BOOL AddSeparator2MsgPack(IKwData* node);
  BOOL AddFace2MsgPack(IKwData* node);
  BOOL AddImage2MsgPack(IKwData* node);
  // A new text element with text at the end of the pack, indented when a line break came before.
  BOOL AppendText(const CKwStringW& text, BOOL indentable, kw::ComPtr<IKwMsgTextElement>* added = nullptr);
  void MarkIndent(IKwMsgElement* element);

  void EndFrontItem();
  void EnterCallback() { ++m_nCallbackDepth; }
  // TRUE when the reader was freed (the caller must touch nothing after).
  bool LeaveCallback();

  BOOL m_bValid = FALSE;
  BOOL m_bReady = FALSE;
  kw::ComPtr<IKwMsgPack> m_pMsgPack;
  DWORD m_dwGroupUin = 0;
  DWORD m_dwSenderUin = 0;
  DWORD m_dwMsgTime = 0;
  std::deque<std::unique_ptr<ImageDownloadItem>> m_queue;
  CKwHttpDownload m_download;
  BOOL m_bIndentNext = FALSE;
  BOOL m_bHeaderSeen = FALSE;
  int m_nCallbackDepth = 0;
  bool m_bDestroyPending = false;
};

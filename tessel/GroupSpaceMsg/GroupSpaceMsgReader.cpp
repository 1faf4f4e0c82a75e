/*
 * Downloads a message's pictures one by one and then puts the finished message into the group
 * chat. The constructor parses the XML, which fills the message pack and m_queue;
 * CheckDownloadQueue starts the front item, and the download callbacks store its result, drop it
 * and start the next. When the queue runs empty, the reader marks itself ready and calls the
 * manager, which may show and free it inside that call. So the front item must stay queued while
 * its download runs, and a callback must end with LeaveCallback.
 */
#include "GroupSpaceMsg/GroupSpaceMsgReader.h"

#include <cstdio>
#include <string_view>

#include "Frame/CollectExtensions.h"
#include "Frame/KwLog.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/ServerAddress.h"
#include "Include/IGroupSpaceMsgMgr.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Image.h"
#include "kw/plinth/TextConvert.h"

namespace {

using kw::ComPtr;

constexpr DWORD kShowTypeSpaceMsg = 534;
// Counted in UTF-16 units: a name of 64 still passes, one of 65 is refused.
constexpr int kMaxIconNameLength = 64;

#define READER_LOG(function, ...) KW_LOG_FORMAT(u"CGroupSpaceMsgReader::" function, LogLevel::Info, LogTag::GroupSpace, __VA_ARGS__)

// Only A to Z change, so the result does not depend on a locale; other letters stay as they are.
CKwStringW Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return CKwStringW(out);
}

// Works by a list of allowed characters, so a slash, backslash or colon can't bring in a folder or
// a drive. "a.png" passes; "a..png" is refused although it names no folder, because of the two
// dots.
bool IsPlainBaseName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxIconNameLength) return false;
  // "." is the folder itself, not a file in it.
  if (name == u"." || name.find(u"..") != std::u16string_view::npos) return false;
  for (char16_t c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                    c == u'_' || c == u'-';
    if (!ok) return false;
  }
  return true;
}

// The destination must be a file directly in the image folder: outside text never picks a path.
bool IsInImageFolder(const CKwStringW& path) {
  CKwStringW key;
  CKwStringW rest;
  if (!FS::SplitQNC(path.GetString(), key, rest)) return false;
  // The key is compared without regard to case, and what follows it must then be a single file
  // name.
  if (Lower(key.View()) != Lower(PathKeyUserDataImage().View())) return false;
  return IsPlainBaseName(rest.View());
}

// Looks at the file itself, not at its name or the server's reply. A file that can't be opened
// gives 0, which sends PictureExtension on to the Content-Type.
DWORD FindFileFormat(const CKwStringW& keyedPath) {
  const CKwStringW pure = FS::ConvertToPureFile(keyedPath.GetString());
  FILE* fp = std::fopen(Util::Convert::WSToUtf8(pure.View()).c_str(), "rb");
  if (!fp) return 0;
  DWORD format = 0;
  {
    CxIOFile file(fp);  // reads the open file and leaves it open
    format = CxImageHelper::FindFormat(&file);
  }
  // The inner block has already ended the wrapper, so nothing still uses fp when it is closed.
  std::fclose(fp);
  return format;
}

}  // namespace

CGroupSpaceMsgReader::CGroupSpaceMsgReader(DWORD dwGroupUin, DWORD dwMsgTime, IKwBuffer* pXml)
    : m_dwGroupUin(dwGroupUin), m_dwMsgTime(dwMsgTime) {
  // The sink is set before the XML is parsed, because parsing may already start the first
  // download.
  m_download.SetUIInterface(this);
  // Without a group number or a buffer the reader stays invalid, and GetReadyState and ShowMsg2AIO
  // return FALSE.
  if (dwGroupUin > 0 && pXml) {
    Util::Msg::CreateMsgPack(m_pMsgPack.put());
    m_bValid = ParseXmlMsg(pXml);
  }
}

CGroupSpaceMsgReader::~CGroupSpaceMsgReader() {
  // A running download works for the front item, so it is cancelled before the items are released.
  m_download.CancelDownload();
  while (!m_queue.empty()) m_queue.pop_front();
  m_pMsgPack.reset();
}

// Inside a callback this only leaves a mark. For the last picture the depth is 1 when the manager
// calls here; LeaveCallback then brings it to 0 and deletes the reader.
void CGroupSpaceMsgReader::Destroy(CGroupSpaceMsgReader* reader) {
  if (!reader) return;
  if (reader->m_nCallbackDepth > 0) {
    reader->m_bDestroyPending = true;
    return;
  }
  delete reader;
}

bool CGroupSpaceMsgReader::LeaveCallback() {
  // The decrement stands first so that it happens on each call. In nested callbacks only the
  // outermost one, which reaches 0, may free the reader.
  if (--m_nCallbackDepth > 0 || !m_bDestroyPending) return false;
  delete this;
  return true;
}

// The return value says whether there is an answer, and *pbReady holds the answer. On FALSE
// *pbReady is left untouched.
BOOL CGroupSpaceMsgReader::GetReadyState(BOOL* pbReady) const {
  if (!pbReady || !m_bValid) return FALSE;
  *pbReady = m_bReady;
  return TRUE;
}

CKwStringW CGroupSpaceMsgReader::NormalizeSourceUrl(const CKwStringW& url) {
  return WebAddressWithDefaultScheme(url.View());
}

CKwStringW CGroupSpaceMsgReader::PictureExtension(DWORD format, const CKwStringW& contentType) {
  // The format found in the file wins over the reply: PNG data sent as "image/jpeg" gets "png".
  switch (format) {
    case CXIMAGE_FORMAT_BMP: return CKwStringW(u"bmp");
    case CXIMAGE_FORMAT_GIF: return CKwStringW(u"gif");
    case CXIMAGE_FORMAT_JPG: return CKwStringW(u"jpg");
    case CXIMAGE_FORMAT_PNG: return CKwStringW(u"png");
    case CXIMAGE_FORMAT_ICO: return CKwStringW(u"ico");
    default: break;
  }
  // The reply's type names the extension only through this table: its text never reaches the path.
  static constexpr std::pair<std::u16string_view, const char16_t*> kTypes[] = {
      {u"image/webp", u"webp"}, {u"image/png", u"png"},         {u"image/jpeg", u"jpg"},
      {u"image/jpg", u"jpg"},   {u"image/pjpeg", u"jpg"},       {u"image/gif", u"gif"},
      {u"image/bmp", u"bmp"},   {u"image/x-ms-bmp", u"bmp"},    {u"image/x-icon", u"ico"},
      {u"image/vnd.microsoft.icon", u"ico"}, {u"image/tiff", u"tif"}, {u"image/avif", u"avif"},
      {u"image/heic", u"heic"},
  };
  std::u16string_view type = contentType.View();
  // Parameters after the semicolon are cut off, then blanks and case: "Image/PNG ; q=1" becomes
  // "image/png" and gives "png". With no semicolon the whole text is kept.
  type = type.substr(0, type.find(u';'));
  while (!type.empty() && (type.front() == u' ' || type.front() == u'\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == u' ' || type.back() == u'\t')) type.remove_suffix(1);
  const CKwStringW lower = Lower(type);
  for (const auto& [name, ext] : kTypes)
    if (lower.View() == name) return CKwStringW(ext);
  return CKwStringW(u"dat");
}

// The same name and source give the same file name each time, which lets AddHeader2MsgPack find an
// icon saved earlier. The 31 characters of the hash form stay under the length limit checked
// before the move.
CKwStringW CGroupSpaceMsgReader::IconFileName(const CKwStringW& name, const CKwStringW& source) {
  if (IsPlainBaseName(name.View())) return name;
  return Util::Encode::Encode16(Util::Encode::GetStringHash(source.GetString())).Left(31);
}

BOOL CGroupSpaceMsgReader::Add2DownloadQueue(const CKwStringW& url, IKwMsgImageElement* element,
                                             const CKwStringW& fileName, BOOL bIcon) {
  if (url.IsEmpty() || (!bIcon && !element)) return FALSE;
  // Finished items are not subtracted, so the limit covers the whole message and not just the
  // waiting items. An icon takes a place too.
  if (m_dwQueuedPictures >= kMaxSpaceMsgPictures) {
    ++m_dwDroppedPictures;
    return FALSE;
  }
  auto item = std::make_unique<ImageDownloadItem>();
  item->strUrl = NormalizeSourceUrl(url);
  // Only http and https sources are fetched.
  if (item->strUrl.IsEmpty()) return FALSE;
  // An icon has no element yet: OnDownloadComplete creates it once the file is there.
  if (!bIcon) item->pElement = ComPtr<IKwMsgImageElement>(element);
  item->strFileName = fileName;
  item->bIcon = bIcon;
  READER_LOG(u"Add2DownloadQueue", u"Add to image download queue.(file name:%s; src url:%s; is icon:%d)",
             item->strFileName, item->strUrl, static_cast<int>(bIcon));
  m_queue.push_back(std::move(item));
  ++m_dwQueuedPictures;
  // Holds ShowMsg2AIO back until CheckDownloadQueue has worked through the queue.
  m_bReady = FALSE;
  return TRUE;
}

// Either starts one download or finds the queue empty and declares the message ready.
void CGroupSpaceMsgReader::CheckDownloadQueue() {
  KW_LOG_TEXT(u"CGroupSpaceMsgReader::CheckDownloadQueue", LogLevel::Info, LogTag::GroupSpace,
              u"CGroupSpaceMsgReader::CheckDownloadQueue");
  // Only one download runs at a time; its callback comes back here through EndFrontItem.
  if (m_download.IsRunning()) return;
  // A loop, not a recursion: a long run of sources that fail to start cannot exhaust the stack.
  while (!m_queue.empty()) {
    m_bReady = FALSE;
    ImageDownloadItem* front = m_queue.front().get();
    // A started item stays at the front, because OnDownloadComplete takes the front item as the
    // one that has finished.
    if (front && StartServerDownload(m_download, front->strUrl)) {
      READER_LOG(u"CheckDownloadQueue", u"\tStart download image.(file name:%s; src url:%s; is icon:%d)",
                 front->strFileName, front->strUrl, static_cast<int>(front->bIcon));
      return;
    }
    // A source that can't be started is given up, and the message goes on without it. If the first
    // two of three fail to start, the third is started in this same call.
    m_queue.pop_front();
  }
  KW_LOG_TEXT(u"CGroupSpaceMsgReader::CheckDownloadQueue", LogLevel::Info, LogTag::GroupSpace,
              u"\tDownload queue is empty");
  // Must be set before the manager is called, since ShowMsg2AIO refuses a reader that is not
  // ready.
  m_bReady = TRUE;
  ComPtr<IGroupSpaceMsgMgr> mgr = GetService<IGroupSpaceMsgMgr>();
  // The manager may ask for the reader to be freed during this call, so it stays the last step
  // here.
  if (mgr) mgr->CheckMsgQueue2Show();
}

void CGroupSpaceMsgReader::OnDownloadComplete(CKwHttpDownload* pDownload, DWORD dwErrCode) {
  if (!pDownload || m_queue.empty()) return;
  // Raised before any other work, so that a Destroy from the manager waits until LeaveCallback.
  EnterCallback();
  ImageDownloadItem* item = m_queue.front().get();
  BOOL ok = FALSE;
  if (item) {
    const DWORD status = pDownload->GetStatusCode();
    READER_LOG(u"OnDownloadComplete", u"\tGroupSpaceMsg image download complete. status=%lu ; errcode=%lu", status,
               dwErrCode);
    // Only the status decides; dwErrCode is just logged. Any other status leaves the picture
    // without a file.
    ok = status == 200;
  }
  if (ok && item->bIcon) {
    const CKwStringW destination = PathKeyUserDataImage() + item->strFileName;
    // The icon element goes in only once its file is in place: a failed move shows nothing.
    if (IsInImageFolder(destination) && pDownload->MoveDownloadFile(destination.GetString(), TRUE)) {
      READER_LOG(u"OnDownloadComplete", u"image file save at: %s", destination);
      ComPtr<IKwMsgImageElement> icon;
      // Position 0 puts the icon in front of the header text, although the other nodes are in the
      // pack by now.
      if (m_pMsgPack &&
          SUCCEEDED(m_pMsgPack->InsertElement(0, KWMSG_ELEMENT_IMAGE, IKwMsgImageElement::iid, icon.put_void())) && icon) {
        icon->SetImagePath(destination.GetString());
        item->pElement = icon;
      }
    }
  } else if (ok) {
    CKwStringW downloaded;
    pDownload->GetDownloadedFilePath(downloaded);
    // The format is read before the move, because the destination name needs the extension: a PNG
    // gets the item's name plus ".png".
    const DWORD format = FindFileFormat(downloaded);
    CKwStringW contentType;
    pDownload->QueryInfo(u"Content-Type", contentType, 1);
    const CKwStringW destination =
        PathKeyUserDataImage() + item->strFileName + u"." + PictureExtension(format, contentType);
    if (IsInImageFolder(destination) && pDownload->MoveDownloadFile(destination.GetString(), TRUE)) {
      READER_LOG(u"OnDownloadComplete", u"image file save at: %s", destination);
      if (item->pElement) item->pElement->SetImagePath(destination.GetString());
    }
  }
  // Reached on success and failure alike, so one bad picture can't hold the message back.
  EndFrontItem();
  // May delete the reader, so no statement may follow it.
  LeaveCallback();
}

void CGroupSpaceMsgReader::OnError(CKwHttpDownload*, DWORD) {
  if (m_queue.empty()) return;
  EnterCallback();
  EndFrontItem();
  LeaveCallback();
}

void CGroupSpaceMsgReader::EndFrontItem() {
  // Removed first, or CheckDownloadQueue would start the same item again.
  m_queue.pop_front();
  CheckDownloadQueue();
}

// FALSE means the message was not ready or not valid and nothing was done. After that point the
// result is TRUE, even if the display record can't be created.
BOOL CGroupSpaceMsgReader::ShowMsg2AIO(BOOL bSaveMsg) {
  if (!m_bValid || !m_bReady || !m_pMsgPack) return FALSE;
  KW_LOG_TEXT(u"CGroupSpaceMsgReader::ShowMsg2AIO", LogLevel::Info, LogTag::GroupSpace,
              u"CGroupSpaceMsgReader::ShowMsg2AIO");
  ComPtr<IKwData> options;
  Util::Data::CreateKwData(options.put());
  if (options) {
    options->SetDWord(u"dwShowType", kShowTypeSpaceMsg);
    options->SetBool(u"bSaveMsg", bSaveMsg);
  }
  // History comes before display, so a failure in building the display record does not lose the
  // saved message.
  if (bSaveMsg)
    Util::Msg::SaveMsg(u"group", m_dwGroupUin, m_dwSenderUin, m_dwGroupUin, m_pMsgPack.get(), options.get());

  ComPtr<IKwData> display;
  ComPtr<IKwArray> pMsgArray;
  if (!Util::Data::CreateKwData(display.put()) || !Util::Data::CreateKwArray(pMsgArray.put())) return TRUE;
  display->SetInterface(u"iMsgPack", m_pMsgPack.get());
  CKwStringW key;
  key.Format(u"%lu", m_dwGroupUin);
  display->SetStr(u"key", key.GetString());
  display->SetDWord(u"dwShowType", kShowTypeSpaceMsg);
  display->SetBool(u"bBodyNeedIndent", FALSE);
  display->SetBool(u"bConvertMsg", TRUE);
  display->SetDWord(u"dwMsgTime", m_dwMsgTime);
  pMsgArray->AppendData(display.get());

  // The lambda uses only locals, so it reads no member of the reader while extensions run.
  const DWORD groupUin = m_dwGroupUin;
  KW_CALL_EXTENSIONS(u"CGroupSpaceMsgReader::ShowMsg2AIO", u"OnGroupMsg(m_dwGroupUin, pMsgArray)",
                     CollectGroupEventExtensions, nullptr,
                     [&](IKwGroupEvent* ext) { ext->OnGroupMsg(groupUin, pMsgArray.get()); });
  return TRUE;
}

#include "CustomGroupHead/HeadImageFrames.h"

#include "CustomGroupHead/CxKwFile.h"
#include "Frame/KwLog.h"
#include "Frame/PathKeys.h"
#include "kw/plinth/FS.h"

namespace {

constexpr DWORD kOpenRead = 0;
constexpr DWORD kOpenWriteHead = 0x9001;

}  // namespace

HeadSquare CenteredSquare(DWORD width, DWORD height) {
  const long m = static_cast<long>(width < height ? width : height);
  HeadSquare square;
  square.left = (static_cast<long>(width) - m) / 2;
  square.top = (static_cast<long>(height) - m) / 2;
  square.right = square.left + m;
  square.bottom = square.top + m;
  return square;
}

int ConvertedHeadResult(BOOL saved, LPCWSTR file) {
  tagKwFileStatus status;
  if (!saved || !FS::GetStatus(file, status)) return kHeadLoadNotConverted;
  return status.llSize > kMaxHeadBytes ? kHeadLoadTooLarge : kHeadLoadOk;
}

CHeadImageFrames::~CHeadImageFrames() { FreeFrames(); }

BOOL CHeadImageFrames::SetTargetSize(DWORD width, DWORD height) {
  m_dwTargetWidth = width;
  m_dwTargetHeight = height;
  return TRUE;
}

DWORD CHeadImageFrames::GetFrameType() const { return m_frames.empty() ? 0 : m_frames.front()->GetType(); }

void CHeadImageFrames::FreeFrames() {
  for (auto& frame : m_frames) frame->Destroy();
  m_frames.clear();
  m_head.reset();
}

namespace {

// One decode of path through the files layer; escape -1 reads a GIF's header only.
bool DecodeHeadFile(const CKwStringW& path, DWORD type, CxImage& image) {
  CxKwFile file(path, kOpenRead);
  const bool decoded = image.Decode(&file, type);
  file.Close();
  return decoded;
}

}  // namespace

bool HeadFramesWithinCap(DWORD width, DWORD height, long frames) {
  const UINT64 count = frames > 0 ? static_cast<UINT64>(frames) : 1;
  // Each frame is drawn on the whole screen, 4 bytes a pixel; the product of 32-bit sides and a
  // frame count below kMaxHeadFrames + 1 cannot wrap 64 bits.
  return UINT64{width} * height * 4 * count <= kMaxHeadDecodedBytes;
}

int CHeadImageFrames::Load(CKwStringW path) {
  if (path.IsEmpty()) return kHeadLoadNotImage;
  m_strSourcePath = path;
  // A GIF's size and frame count come from its header first: its frames are checked against the
  // caps before any of them is drawn.
  CxImage image(0);
  image.SetEscape(-1);
  DecodeHeadFile(path, 0, image);
  const DWORD type = image.GetType();
  const bool gif = type == CXIMAGE_FORMAT_GIF;
  if (!gif && !image.IsValid()) return kHeadLoadNotImage;
  if (gif && image.GetNumFrames() > kMaxHeadFrames) return kHeadLoadTooManyFrames;
  if (gif && !HeadFramesWithinCap(image.GetWidth(), image.GetHeight(), image.GetNumFrames())) {
    KW_LOG_FORMAT(u"CHeadImageFrames::Load", LogLevel::Info, LogTag::Tessel,
                  u"head image refused: %lu frames of %lux%lu are over the decoded size cap",
                  static_cast<DWORD>(image.GetNumFrames()), image.GetWidth(), image.GetHeight());
    return kHeadLoadTooLarge;
  }
  const long count = image.GetNumFrames() > 0 ? image.GetNumFrames() : 1;
  if (gif) {
    // Frame 0 as the header read found it; a GIF whose first frame does not draw is no image.
    image.SetEscape(0);
    image.SetFrame(0);
    if (!DecodeHeadFile(path, type, image) || !image.IsValid()) return kHeadLoadNotImage;
  }

  FreeFrames();
  for (long i = 0; i < count; ++i) {
    // Only a GIF has frames of its own; any other image is frame 0 as already decoded.
    auto frame = std::make_unique<CxImage>(0);
    if (i == 0) {
      *frame = std::move(image);
    } else {
      frame->SetFrame(i);
      DecodeHeadFile(path, type, *frame);
    }
    if (frame->GetTransIndex() >= 0) {
      frame->SetPaletteColor(static_cast<BYTE>(frame->GetTransIndex()), 0xFFFFFF);
      frame->SetTransIndex(-1);
    }
    m_frames.push_back(std::move(frame));
    if (!gif) break;
  }

  SetTargetSize(kHeadImageSide, kHeadImageSide);
  const CKwStringW temp = PathKeyGlobalSysTemp() + u"\\MxTempFace.temp";
  FS::DeleteFileW(temp);
  // A failed save may leave part of a file behind; it never counts as a head.
  const int result = ConvertedHeadResult(SaveHead(temp), temp);
  FS::DeleteFileW(temp);
  return result;
}

BOOL CHeadImageFrames::SaveHead(CKwStringW dest) {
  if (dest.IsEmpty() || m_frames.empty()) return FALSE;
  CxImage& first = *m_frames.front();
  const HeadSquare square = CenteredSquare(first.GetWidth(), first.GetHeight());
  const DWORD type = GetFrameType();

  if (type == CXIMAGE_FORMAT_GIF) {
    // The scaler takes file-system paths.
    const CKwStringW source = FS::ConvertToPureFile(m_strSourcePath);
    const CKwStringW temp = PathKeyGlobalSysTemp() + u"_group_dynamic_head.temp";
    const CKwStringW plainTemp = FS::ConvertToPureFile(temp);
    // A scaler that fails must not leave the previous conversion to be copied as this one.
    FS::DeleteFileW(temp);
    const int scaled = Util::GIF::GIFScale(source, plainTemp, static_cast<int>(m_dwTargetWidth),
                                           static_cast<int>(m_dwTargetHeight), 0);
    if (scaled < 0) return FALSE;
    return FS::CopyFileW(FS::CombineQNC(PathKeyOSRoot(), plainTemp), dest, FALSE);
  }

  if (type == CXIMAGE_FORMAT_BMP || type == CXIMAGE_FORMAT_JPG) {
    if (!m_head || m_dwHeadWidth != m_dwTargetWidth || m_dwHeadHeight != m_dwTargetHeight) {
      m_head.reset();
      auto head = std::make_unique<CxImage>(0);
      const long newx = static_cast<long>(m_dwTargetWidth), newy = static_cast<long>(m_dwTargetHeight);
      // A square image is its own centred square: resampled straight, without a copy cut first.
      const bool whole = square.left == 0 && square.top == 0 && square.right == static_cast<long>(first.GetWidth()) &&
                         square.bottom == static_cast<long>(first.GetHeight());
      if (whole) {
        if (!first.Resample(newx, newy, 0, head.get())) return FALSE;
      } else {
        if (!first.Crop(square.left, square.top, square.right, square.bottom, head.get())) return FALSE;
        if (!head->Resample(newx, newy, 0, nullptr)) return FALSE;
      }
      m_head = std::move(head);
      m_dwHeadWidth = m_dwTargetWidth;
      m_dwHeadHeight = m_dwTargetHeight;
    }
    CxKwFile file(dest, kOpenWriteHead);
    const bool encoded = file.IsOpen() && m_head->Encode(&file, CXIMAGE_FORMAT_BMP);
    file.Close();
    return encoded ? TRUE : FALSE;
  }
  return FALSE;
}

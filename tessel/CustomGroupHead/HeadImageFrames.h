// A local image file turned into a 40 by 40 group head: a GIF stays an animated GIF (scaled by the
// platform's GIF scaler), a BMP or JPEG is cut to its centred square, resampled and written as BMP.
#pragma once

#include <memory>
#include <vector>

#include "kw/com/Types.h"
#include "kw/plinth/Image.h"
#include "kw/plinth/KwString.h"

inline constexpr DWORD kHeadImageSide = 40;
inline constexpr long kMaxHeadFrames = 40;
inline constexpr INT64 kMaxHeadBytes = 51200;
// The decoded frames of one picked image together, each frame a whole screen of 4-byte pixels: as
// much as the imaging kit decodes for one image.
inline constexpr UINT64 kMaxHeadDecodedBytes = UINT64{CxImage::kMaxPixels} * 4;

// Load's answers.
inline constexpr int kHeadLoadOk = 1;
inline constexpr int kHeadLoadNotImage = 0;
inline constexpr int kHeadLoadTooManyFrames = -1;
inline constexpr int kHeadLoadTooLarge = -2;
inline constexpr int kHeadLoadNotConverted = -3;

// The centred square of a width by height image, as Crop takes it.
struct HeadSquare {
  long left = 0, top = 0, right = 0, bottom = 0;
};
HeadSquare CenteredSquare(DWORD width, DWORD height);
// Load's answer for the converted head in file: -3 when the save failed or left no file, -2 when
// the file is above kMaxHeadBytes, otherwise 1.
int ConvertedHeadResult(BOOL saved, LPCWSTR file);
// Whether frames of width by height (a GIF's logical screen) fit kMaxHeadDecodedBytes together.
bool HeadFramesWithinCap(DWORD width, DWORD height, long frames);

class CHeadImageFrames {
 public:
  CHeadImageFrames() = default;
  virtual ~CHeadImageFrames();
  CHeadImageFrames(const CHeadImageFrames&) = delete;
  CHeadImageFrames& operator=(const CHeadImageFrames&) = delete;

  int Load(CKwStringW path);
  BOOL SaveHead(CKwStringW dest);
  BOOL SetTargetSize(DWORD width, DWORD height);
  DWORD GetFrameType() const;
  void FreeFrames();

  size_t GetFrameCount() const { return m_frames.size(); }
  const CxImage* GetFrame(size_t index) const { return index < m_frames.size() ? m_frames[index].get() : nullptr; }

 private:
  std::vector<std::unique_ptr<CxImage>> m_frames;
  // The cut and resampled first frame of the last BMP or JPEG save, and its size: the trial
  // conversion of Load and the save that follows write the same head from one resample.
  std::unique_ptr<CxImage> m_head;
  DWORD m_dwHeadWidth = 0;
  DWORD m_dwHeadHeight = 0;
  DWORD m_dwTargetWidth = 0;
  DWORD m_dwTargetHeight = 0;
  CKwStringW m_strSourcePath;
};

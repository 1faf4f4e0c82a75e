// An image file decoded by the imaging kit, read through the platform's file calls (keyed paths,
// no link followed) rather than by the kit's own file name loader.
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/Image.h"
#include "kw/plinth/KwString.h"

// Decodes the file at path (a keyed path) as format type (0: found from the content) into image;
// false, image empty, when the file cannot be read through the files layer or does not decode.
bool DecodeImageFile(const CKwStringW& path, DWORD type, CxImage& image);

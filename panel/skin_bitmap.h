// The skin's pictures: PNG resources of tw (type "PNG", numbered like the
// bitmaps they replaced). The bitmaps made of them are compatible with the
// screen, like the ones LoadImage makes of bitmap resources; callers delete them.
#pragma once
#include <windows.h>

namespace skin {

// Picture pictureId of tw itself, decoded the first time it is asked for and
// kept for the life of the program. Null when tw has no such picture or it
// cannot be decoded.
HBITMAP LoadPicture(UINT pictureId);

// Picture pictureId of module (tw.exe loaded as a data file by a program that
// checks tw's window), decoded now and not kept.
HBITMAP DecodePicture(HMODULE module, UINT pictureId);

}  // namespace skin

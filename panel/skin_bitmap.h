// The skin's pictures: PNG resources of tw (type "PNG", numbered like the
// bitmaps they replaced), drawn as bitmaps compatible with the screen, like the
// ones LoadImage makes of bitmap resources.
#pragma once
#include <windows.h>

namespace skin {

// Picture pictureId of tw itself as a bitmap, decoded and made the first time
// it is asked for and kept: every paint draws from the same bitmap. The bitmap
// belongs to this cache: callers select it into a context for a drawing and
// never delete it or keep it past ForgetPictures. Null when tw has no such
// picture or it cannot be decoded (not tried again). Window thread only.
HBITMAP Picture(UINT pictureId);

// Deletes every kept bitmap: the display's format changed, and bitmaps made for
// the old one are made again for the new one when next asked for.
void ForgetPictures();

// Picture pictureId of module (tw.exe loaded as a data file by a program that
// checks tw's window), decoded now and not kept; the caller deletes it.
HBITMAP DecodePicture(HMODULE module, UINT pictureId);

}  // namespace skin

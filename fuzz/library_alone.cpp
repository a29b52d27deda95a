// Reads a file with the image library alone, the way the loader target's
// path asks it to (the format from the content, the header, the whole
// picture, and the pages of a multi-page format), and releases everything.
// A fault that this program shows on a file the loader target stopped on
// lies in the image library itself, which zem_rot contains in its working
// process.
//
//   library_alone FILE    exit status 0 when the library reads it cleanly
#include <FreeImage.h>

#include <cstdio>

namespace {

void Quiet(FREE_IMAGE_FORMAT, const char*) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: library_alone FILE\n");
    return 2;
  }
  FreeImage_SetOutputMessage(Quiet);
  const char* name = argv[1];
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(name, 0);
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return 0;
  if (fif == FIF_TIFF || fif == FIF_GIF || fif == FIF_ICO) {
    if (FIMULTIBITMAP* book = FreeImage_OpenMultiBitmap(fif, name, FALSE, TRUE, FALSE, 0)) {
      for (int i = 0; i < FreeImage_GetPageCount(book); ++i) {
        if (FIBITMAP* page = FreeImage_LockPage(book, i)) FreeImage_UnlockPage(book, page, FALSE);
      }
      FreeImage_CloseMultiBitmap(book, 0);
    }
  }
  if (FreeImage_FIFSupportsNoPixels(fif)) FreeImage_Unload(FreeImage_Load(fif, name, FIF_LOAD_NOPIXELS));
  FreeImage_Unload(FreeImage_Load(fif, name, 0));
  return 0;
}

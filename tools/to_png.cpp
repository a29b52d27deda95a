// Converts a picture to PNG, for the README's pictures: to_png <input> <output.png>
#include <FreeImage.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: to_png <input> <output.png>\n");
    return 2;
  }
  FIBITMAP* picture = FreeImage_Load(FreeImage_GetFileType(argv[1], 0), argv[1], 0);
  if (!picture) return 1;
  const bool saved = FreeImage_Save(FIF_PNG, picture, argv[2], 0);
  FreeImage_Unload(picture);
  return saved ? 0 : 1;
}

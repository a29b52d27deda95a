// The picture format that a file name's ending stands for.
#ifndef ZEM_CLI_FORMAT_FROM_NAME_H
#define ZEM_CLI_FORMAT_FROM_NAME_H

#include <FreeImage.h>

// The last ending of `name`'s own file name, after its dot (possibly
// empty); null when it has none, or one too long for any format.
const char* NameEnding(const char* name);

// The format the image library gives the last extension of `name` (".tif",
// ".png" ...), or FIF_UNKNOWN when it has none or none the library knows.
// The library is given the extension alone: it has no business with the
// path, which is never opened.
FREE_IMAGE_FORMAT FormatFromName(const char* name);

#endif

/*
 * Builds a temporary tag, attaches it to the picture and deletes it on success and failure alike;
 * the library keeps a copy of its own.
 */
#include "image/image_tag.h"

namespace {

// Bytes of one value of a tag type.
DWORD TypeBytes(FREE_IMAGE_MDTYPE type) {
  switch (type) {
    case FIDT_SHORT:
    case FIDT_SSHORT: return 2;
    case FIDT_LONG:
    case FIDT_SLONG:
    case FIDT_FLOAT:
    case FIDT_IFD:
    case FIDT_PALETTE: return 4;
    case FIDT_RATIONAL:
    case FIDT_SRATIONAL:
    case FIDT_DOUBLE:
    case FIDT_LONG8:
    case FIDT_SLONG8:
    case FIDT_IFD8: return 8;
    default: return 1;
  }
}

}  // namespace

bool SetTag(FIBITMAP* picture, FREE_IMAGE_MDMODEL model, const char* key, FREE_IMAGE_MDTYPE type, DWORD count,
            const void* value, WORD id) {
  FITAG* tag = FreeImage_CreateTag();
  if (!tag) return false;
  // The value goes last because the library copies as many bytes as the length says, and checks
  // that length against type and count: 3 rationals need 3 * 8 = 24.
  const bool made = FreeImage_SetTagKey(tag, key) && (id == 0 || FreeImage_SetTagID(tag, id)) &&
                    FreeImage_SetTagType(tag, type) && FreeImage_SetTagCount(tag, count) &&
                    FreeImage_SetTagLength(tag, count * TypeBytes(type)) && FreeImage_SetTagValue(tag, value);
  const bool set = made && FreeImage_SetMetadata(model, picture, key, tag);
  FreeImage_DeleteTag(tag);
  return set;
}

// The public calls that read the filter table.
#include "filter_table.h"

#include <cstring>

extern "C" int ZEM_FilterCount(void) { return zem::kFilterCount; }

// The name is the table's own string literal, never to be freed.
extern "C" const char* ZEM_FilterName(ZEM_Filter filter) {
  const zem::FilterRow* row = zem::FilterRowOf(filter);
  return row ? row->name : nullptr;
}

extern "C" int ZEM_FilterFromName(const char* name, ZEM_Filter* filter) {
  if (!name || !filter) return 0;
  for (const zem::FilterRow& row : zem::kFilterTable) {
    // The match is exact, so "Cubic" finds no row, and `*filter` then keeps its old value.
    if (std::strcmp(row.name, name) == 0) {
      *filter = row.id;
      return 1;
    }
  }
  return 0;
}

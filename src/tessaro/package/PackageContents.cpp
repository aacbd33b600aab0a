/*
 * Picks a header's or footer's file name; the default by type is computed even when
 * originalFileName is set.
 */
#include "tessaro/package/PackageContents.h"

namespace tessaro {

std::string headerFileName(const StoryPartRef& header) {
  return header.originalFileName.value_or(defaultHeaderFooterFileName("header", header.type));
}
std::string footerFileName(const StoryPartRef& footer) {
  return footer.originalFileName.value_or(defaultHeaderFooterFileName("footer", footer.type));
}

}  // namespace tessaro

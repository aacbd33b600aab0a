#include "tessaro/package/PackageContents.h"

namespace tessaro {
namespace {

std::string fileName(const StoryPartRef& part, const std::string& prefix) {
  if (part.originalFileName) return *part.originalFileName;
  switch (part.type) {
    case HeaderFooterType::default_: return prefix + "1.xml";
    case HeaderFooterType::first: return prefix + "First.xml";
    case HeaderFooterType::even: return prefix + "Even.xml";
  }
  return prefix + "1.xml";
}

}  // namespace

std::string headerFileName(const StoryPartRef& header) { return fileName(header, "header"); }
std::string footerFileName(const StoryPartRef& footer) { return fileName(footer, "footer"); }

}  // namespace tessaro

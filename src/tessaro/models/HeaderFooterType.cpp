/*
 * Builds a part file name by adding an ending chosen by type to the caller's prefix: "header" with
 * first gives "headerFirst.xml".
 */
#include "tessaro/models/HeaderFooterType.h"

namespace tessaro {
std::string defaultHeaderFooterFileName(std::string_view prefix, HeaderFooterType type) {
  std::string name(prefix);
  switch (type) {
    case HeaderFooterType::default_: return name + "1.xml";
    case HeaderFooterType::first: return name + "First.xml";
    case HeaderFooterType::even: return name + "Even.xml";
  }
  return name + "1.xml";
}

}  // namespace tessaro

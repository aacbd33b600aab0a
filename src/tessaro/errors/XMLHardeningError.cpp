#include "tessaro/errors/XMLHardeningError.h"

namespace tessaro {

using std::to_string;

XMLHardeningError XMLHardeningError::dtdNotAllowed(const std::string& part) {
  return {Case::dtdNotAllowed, part, "", 0, 0,
          "DTD declarations are not permitted in OOXML input (part: " + part + ")."};
}

XMLHardeningError XMLHardeningError::invalidAttributeName(const std::string& name,
                                                          const std::string& context) {
  return {Case::invalidAttributeName, name, context, 0, 0,
          "Invalid XML attribute name '" + name + "' in " + context +
              "; names must match XML 1.0 NameChar production."};
}

XMLHardeningError XMLHardeningError::attributeValueTooLarge(const std::string& name,
                                                            std::int64_t byteSize, std::int64_t cap) {
  return {Case::attributeValueTooLarge, name, "", byteSize, cap,
          "XML attribute '" + name + "' value exceeds size cap: " + to_string(byteSize) + " bytes > " +
              to_string(cap) + " bytes."};
}

}  // namespace tessaro

#include "tessaro/errors/XMLHardeningError.h"

namespace tessaro {

using std::to_string;

XMLHardeningError XMLHardeningErrorCases::dtdNotAllowed(const std::string& part) {
  return {Case::dtdNotAllowed, "DTD declarations are not permitted in OOXML input (part: " + part + ").", {part}};
}

XMLHardeningError XMLHardeningErrorCases::invalidAttributeName(const std::string& name, const std::string& context) {
  return {Case::invalidAttributeName,
          "Invalid XML attribute name '" + name + "' in " + context +
              "; names must match XML 1.0 NameChar production.",
          {name, context}};
}

XMLHardeningError XMLHardeningErrorCases::attributeValueTooLarge(const std::string& name, std::int64_t byteSize,
                                                                 std::int64_t cap) {
  return {Case::attributeValueTooLarge,
          "XML attribute '" + name + "' value exceeds size cap: " + to_string(byteSize) + " bytes > " +
              to_string(cap) + " bytes.",
          {name},
          {byteSize, cap}};
}

}  // namespace tessaro

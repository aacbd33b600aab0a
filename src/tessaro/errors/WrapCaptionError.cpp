#include "tessaro/errors/WrapCaptionError.h"

namespace tessaro {

WrapCaptionError WrapCaptionErrorCases::patternMissingCaptureGroup(std::int64_t actual) {
  return {Case::patternMissingCaptureGroup, "patternMissingCaptureGroup", {}, {actual}};
}
WrapCaptionError WrapCaptionErrorCases::scopeNotImplemented(std::string_view scope) {
  return {Case::scopeNotImplemented, "scopeNotImplemented", {std::string(scope)}};
}
WrapCaptionError WrapCaptionErrorCases::bookmarkTemplateMissing() {
  return {Case::bookmarkTemplateMissing, "bookmarkTemplateMissing"};
}
WrapCaptionError WrapCaptionErrorCases::invalidPattern(const std::string& reason) {
  return {Case::invalidPattern, "Invalid regular expression: " + reason, {reason}};
}
WrapCaptionError WrapCaptionErrorCases::patternTimedOut() {
  return {Case::patternTimedOut,
          "The caption pattern took too long to match and was stopped; the document was not changed"};
}

}  // namespace tessaro

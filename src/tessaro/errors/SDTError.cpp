#include "tessaro/errors/SDTError.h"

namespace tessaro {

SDTError SDTErrorCases::invalidType(const std::string& text) {
  return {Case::invalidType, "Invalid SDT type: " + text, {text}};
}
SDTError SDTErrorCases::contentNotAllowed(std::string_view typeName) {
  return {Case::contentNotAllowed, "Content not allowed for SDT type: " + std::string(typeName),
          {std::string(typeName)}};
}
SDTError SDTErrorCases::dataBindingFailed(const std::string& text) {
  return {Case::dataBindingFailed, "Data binding failed: " + text, {text}};
}
SDTError SDTErrorCases::repeatingSectionEmpty() {
  return {Case::repeatingSectionEmpty, "Repeating section must have at least one item"};
}
SDTError SDTErrorCases::lockViolation() { return {Case::lockViolation, "Cannot modify locked content control"}; }

}  // namespace tessaro

#include "tessaro/errors/ReplaceError.h"

namespace tessaro {

ReplaceError ReplaceErrorCases::invalidRegex(std::string_view pattern) {
  // The wording the replace tools answer with, so an error that reaches the
  // tool road unworded still reads right.
  return {Case::invalidRegex, "invalid regex pattern '" + std::string(pattern) + "'", {std::string(pattern)}};
}

ReplaceError ReplaceErrorCases::patternTimedOut(std::string_view pattern) {
  return {Case::patternTimedOut, "regex pattern '" + std::string(pattern) + "' ran out of time",
          {std::string(pattern)}};
}

}  // namespace tessaro

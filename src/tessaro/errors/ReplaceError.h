#pragma once

#include <string>
#include <string_view>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Why a replacement was refused; nothing was changed.
struct ReplaceErrorCases {
  enum class Case { invalidRegex, patternTimedOut };

  // payload(): the pattern as given. Thrown when it does not compile.
  static CasedError<ReplaceErrorCases> invalidRegex(std::string_view pattern);
  // payload(): the pattern as given, which compiled but ran past its time
  // limit on some text (a pattern that backtracks without end).
  static CasedError<ReplaceErrorCases> patternTimedOut(std::string_view pattern);

  const std::string& pattern() const noexcept;
};
using ReplaceError = CasedError<ReplaceErrorCases>;

inline const std::string& ReplaceErrorCases::pattern() const noexcept {
  return static_cast<const ReplaceError&>(*this).payload();
}

}  // namespace tessaro

#include "tessaro/errors/RoundtripError.h"

#include <string>

namespace tessaro {

RoundtripError RoundtripErrorCases::unserializedFallbackEdit(std::int64_t position) {
  return {Case::unserializedFallbackEdit,
          "AlternateContent at position " + std::to_string(position) +
              " has typed fallbackRuns edits that have not been re-serialised into rawXML; "
              "refusing to write stale data.",
          {},
          {position}};
}

}  // namespace tessaro

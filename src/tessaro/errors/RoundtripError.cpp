#include "tessaro/errors/RoundtripError.h"

namespace tessaro {

RoundtripError RoundtripError::unserializedFallbackEdit(std::int64_t position) {
  return {position, "AlternateContent at position " + std::to_string(position) +
                        " has typed fallbackRuns edits that have not been re-serialised into rawXML; "
                        "refusing to write stale data."};
}

}  // namespace tessaro

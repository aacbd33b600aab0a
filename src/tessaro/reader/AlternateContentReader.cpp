/*
 * Builds the model of an alternate-content element by pairing its source text with the runs that
 * readFallbackRuns returns.
 */
#include "tessaro/reader/AlternateContentReader.h"

#include "tessaro/reader/RunReader.h"

namespace tessaro::reader {

AlternateContent parseAlternateContent(const XMLPart& part, pugi::xml_node alternateContent,
                                       const RelationshipsCollection& relationships) {
  return AlternateContent(part.sourceOf(alternateContent), readFallbackRuns(part, alternateContent, relationships));
}

}  // namespace tessaro::reader

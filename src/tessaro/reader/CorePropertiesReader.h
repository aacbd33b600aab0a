#pragma once

#include "tessaro/models/DocumentProperties.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// Reads docProps/core.xml. Lenient: a missing or malformed property stays
// absent, and nothing here fails. Properties are found by local name, so any
// prefix works; the first element in document order counts. Elements the
// model does not cover are kept for the writer.
DocumentProperties parseCoreProperties(const XMLPart& part);

}  // namespace tessaro::reader

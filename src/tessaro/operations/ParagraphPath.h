#pragma once

// The walk behind the listed paragraph numbering lives with the document
// model, which resolves every paragraph index through it.
#include "tessaro/models/ListedParagraph.h"

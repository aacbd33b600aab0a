#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/support/ServerHarness.h"

namespace velnor::server::testing {

// Opens a session on the document with the paragraphs appended, nothing
// marked modified and track changes not enforced.
inline void openSession(Harness& h, const std::string& id, tessaro::WordDocument document,
                        const std::vector<std::string>& paragraphs) {
  for (const auto& text : paragraphs) document.appendParagraph(tessaro::Paragraph(text));
  document.modifiedParts.clear();
  Session s;
  s.document = std::move(document);
  s.trackChangesEnforced = false;
  h.server.sessions().insert(id, std::move(s));
}

// The reply of a call that must fail, after checking that it left the
// session's document as it was and its dirty flag unchanged.
inline std::string refusedUnchanged(Harness& h, const std::string& id, const std::string& tool,
                                    const std::string& json) {
  const tessaro::WordDocument before = h.server.sessions().find(id)->document;
  const bool wasDirty = h.server.sessions().find(id)->dirty;
  const std::string text = h.error(tool, json);
  EXPECT_EQ(h.server.sessions().find(id)->document, before) << tool << " " << json;
  EXPECT_EQ(h.server.sessions().find(id)->dirty, wasDirty) << tool << " " << json;
  return text;
}

}  // namespace velnor::server::testing

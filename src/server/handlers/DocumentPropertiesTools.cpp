// The core properties of docProps/core.xml: setting the five a client may
// write, listing all nine.
#include "server/ToolRegistry.h"
#include "tessaro/operations/CoreProperties.h"
#include "tessaro/text/Dates.h"

namespace velnor::server {
namespace {

using tessaro::DocumentProperties;
using tessaro::WordDocument;

// "2026-01-02 03:04:05 +0000": the time in UTC.
std::string propertyTime(DocumentProperties::Date time) {
  std::string text = tessaro::formatISO8601(time);  // "2026-01-02T03:04:05Z"
  if (const auto t = text.find('T'); t != std::string::npos) text[t] = ' ';
  // The Z and the appended offset both say UTC, so the Z has to go first or the text would end "Z
  // +0000".
  if (!text.empty() && text.back() == 'Z') text.pop_back();
  return text + " +0000";
}

std::string setDocumentProperties(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  // The returned session is not used: the call is here so that an unknown document is reported
  // before any property is read.
  ctx.session(docId);
  // The braces fill the members by position and all five are optional strings, so a swapped pair
  // would still compile and write values under the wrong property. An absent key passes on as an
  // empty optional.
  const tessaro::CorePropertiesChange change{ctx.args.string("title"), ctx.args.string("subject"),
                                             ctx.args.string("creator"), ctx.args.string("keywords"),
                                             ctx.args.string("description")};
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::setCoreProperties(document, change);
    return std::string("Updated document properties");
  });
}

std::string getDocumentProperties(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const DocumentProperties& p = document->properties;
  std::string lines;
  // An absent value adds no line, while a value that is present but empty still does: an empty
  // title gives "- Title: ".
  const auto line = [&](const char* label, const std::optional<std::string>& value) {
    if (value) lines += std::string("- ") + label + ": " + *value + "\n";
  };
  line("Title", p.title);
  line("Subject", p.subject);
  line("Creator", p.creator);
  line("Keywords", p.keywords);
  line("Description", p.description);
  line("Last Modified By", p.lastModifiedBy);
  // The number and the two dates are dereferenced only when present, then turned into optional
  // strings so the same lambda can print them.
  line("Revision", p.revision ? std::optional(std::to_string(*p.revision)) : std::nullopt);
  line("Created", p.created ? std::optional(propertyTime(*p.created)) : std::nullopt);
  line("Modified", p.modified ? std::optional(propertyTime(*p.modified)) : std::nullopt);
  if (lines.empty()) return "No document properties set";
  return "Document Properties:\n" + lines;
}

}  // namespace

void registerDocumentPropertiesTools(ToolRegistry& tools) {
  tools.add("set_document_properties", setDocumentProperties);
  tools.add("get_document_properties", getDocumentProperties);
}

}  // namespace velnor::server

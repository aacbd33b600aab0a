#include "tessaro/operations/TrackedContainerContent.h"

#include <pugixml.hpp>

#include <algorithm>

#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/AlternateContent.h"
#include "tessaro/models/ContentControl.h"
#include "tessaro/models/FieldSimple.h"
#include "tessaro/models/Hyperlink.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/reader/ContentControlReader.h"
#include "tessaro/reader/HyperlinkReader.h"
#include "tessaro/reader/RevisionReader.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RunReader.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace {

// The local name of the element an XML text starts with ("bookmarkStart" of "<w:bookmarkStart .../>").
std::string keptChildName(std::string_view xml) {
  const std::size_t open = xml.find('<');
  if (open == std::string_view::npos) return {};
  const std::size_t end = xml.find_first_of(" \t\r\n/>", open + 1);
  std::string_view name = xml.substr(open + 1, end == std::string_view::npos ? std::string_view::npos : end - open - 1);
  const std::size_t colon = name.find(':');
  if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
  return std::string(name);
}

// An insertion or move-to kept as read whose runs the content takes as a
// paragraph takes its own inserted runs: each run carrying the wrapper's id,
// the wrapper a record of the content's, so that a replacement finds its
// text and cuts it as it cuts a paragraph's. Only a wrapper of plain runs
// whose start tag is the one its record writes: written again, it keeps
// its bytes. False when it is none of these.
bool takeKeptInsertion(Paragraph& content, const std::string& xml) {
  if (!xml.starts_with("<w:ins") && !xml.starts_with("<w:moveTo")) return false;
  try {
    const XMLPart part(xml, kDocumentPart);
    const pugi::xml_node wrapper = part.root();
    const std::string_view name = wrapper.name();
    if (name != "w:ins" && name != "w:moveTo") return false;
    const std::optional<XMLPart::ElementBytes> place = part.bytesOf(wrapper);
    if (!place || place->startTagEnd == place->end) return false;
    reader::RevisionWrapperRead read = reader::parseRevisionWrapper(part, wrapper, RelationshipsCollection{}, {});
    if (read.mixedContent || !read.formatChanges.empty() || !read.nested.empty() || !read.markers.empty() ||
        read.runs.empty()) {
      return false;
    }
    if (std::string_view(xml).substr(0, place->startTagEnd) != read.revision.toOpeningXML()) return false;
    for (Run& run : read.runs) content.children.emplace_back(std::move(run));
    content.extras.edit().revisions.push_back(std::move(read.revision));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void keepContainerChild(Paragraph& content, std::string xml, std::string name) {
  if (takeKeptInsertion(content, xml)) return;
  content.children.emplace_back(RawElement{std::move(name), std::move(xml)});
}
void keepContainerChild(Paragraph& content, std::string xml) {
  std::string name = keptChildName(xml);
  keepContainerChild(content, std::move(xml), std::move(name));
}
// A child read in a part: its name is the node's.
void keepContainerChild(Paragraph& content, const XMLPart& part, pugi::xml_node child) {
  keepContainerChild(content, part.sourceOf(child), std::string(reader::localName(child)));
}

// The element's run-level children as a paragraph's: its runs read with
// their sources (those a replacement does not cut are written as read),
// every other child kept.
Paragraph runLevelContent(const XMLPart& part, pugi::xml_node parent) {
  Paragraph content;
  for (pugi::xml_node child : parent.children()) {
    if (child.type() != pugi::node_element) continue;
    if (std::string_view(child.name()) == "w:r") {
      content.children.emplace_back(reader::parseRun(part, child, RelationshipsCollection{}));
    } else {
      keepContainerChild(content, part, child);
    }
  }
  return content;
}

Paragraph linkContent(const Hyperlink& link) {
  Paragraph content;
  if (link.childrenHoldRuns()) {
    for (const HyperlinkChild& child : link.children) {
      if (const Run* run = std::get_if<Run>(&child)) {
        content.children.emplace_back(*run);
      } else {
        keepContainerChild(content, std::get<std::string>(child));
      }
    }
    return content;
  }
  // As the link writes itself: its runs, then its kept children.
  for (const Run& run : link.runs) content.children.emplace_back(run);
  for (const std::string& raw : link.rawChildren) keepContainerChild(content, raw);
  return content;
}

// A field read keeps what is not a run only in its source: its children are
// taken from there, in order, its runs from the model (read with the
// package's relationships).
std::optional<Paragraph> fieldContent(const FieldSimple& field) {
  Paragraph content;
  if (!field.source) {
    for (const Run& run : field.runs) content.children.emplace_back(run);
    return content;
  }
  try {
    const XMLPart part(std::string(field.source.text()), kDocumentPart);
    std::size_t next = 0;
    for (pugi::xml_node child : part.root().children()) {
      if (child.type() != pugi::node_element) continue;
      if (std::string_view(child.name()) == "w:r") {
        if (next == field.runs.size()) return std::nullopt;
        content.children.emplace_back(field.runs[next++]);
      } else {
        keepContainerChild(content, part, child);
      }
    }
    if (next != field.runs.size()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return content;
}

// The content XML wrapped in an element of its own, to be read as one part.
constexpr std::string_view kControlContentOpen = "<w:sdtContent>";
constexpr std::string_view kControlContentClose = "</w:sdtContent>";

std::optional<Paragraph> controlContent(const ContentControl& control) {
  if (!control.children.empty() || !control.content.starts_with("<w:")) return std::nullopt;
  try {
    const XMLPart part(std::string(kControlContentOpen) + control.content + std::string(kControlContentClose),
                       kDocumentPart);
    return runLevelContent(part, part.root());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// One stretch of a control's text: children of one w:sdtContent with no
// nested control among them, where they stand in the control's XML.
struct NestedControlStretch {
  std::size_t begin = 0;
  std::size_t end = 0;
  Paragraph content;
  // Where the control whose content the stretch is starts.
  std::size_t control = 0;
};

// Whether the control and every control nested in it hold XML content (or none).
bool nestedContentIsXML(const ContentControl& control) {
  if (!control.content.empty() && !control.content.starts_with("<w:")) return false;
  for (const ContentControl& nested : control.children) {
    if (!nestedContentIsXML(nested)) return false;
  }
  return true;
}

// The stretches of the control element `sdt`, in the order its text stands:
// the children of its content up to a nested control, that control's own
// stretches, and so on. False when it holds what is not run-level (a
// paragraph or table, which the model reads as other text) or loose text.
bool nestedControlStretches(const XMLPart& part, pugi::xml_node sdt, std::vector<NestedControlStretch>& out) {
  const pugi::xml_node content = sdt.child("w:sdtContent");
  std::optional<NestedControlStretch> open;
  const auto close = [&] {
    if (open) out.push_back(std::move(*open));
    open.reset();
  };
  for (pugi::xml_node child : content.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return false;
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "w:sdt") {
      close();
      if (!nestedControlStretches(part, child, out)) return false;
      continue;
    }
    if (name == "w:p" || name == "w:tbl") return false;
    const std::optional<std::pair<std::size_t, std::size_t>> range = part.sourceRange(child);
    if (!range) return false;
    if (!open) {
      open.emplace().begin = range->first;
      const std::optional<std::pair<std::size_t, std::size_t>> own = part.sourceRange(sdt);
      if (!own) return false;
      open->control = own->first;
    }
    open->end = range->second;
    if (name == "w:r") {
      open->content.children.emplace_back(reader::parseRun(part, child, RelationshipsCollection{}));
    } else {
      keepContainerChild(open->content, part, child);
    }
  }
  close();
  return true;
}

// The stretches of a control read from its XML (as read, or as the model
// writes it); empty when it cannot be taken apart.
std::optional<std::vector<NestedControlStretch>> nestedControlStretchesOf(const XMLPart& part) {
  std::vector<NestedControlStretch> stretches;
  if (std::string_view(part.root().name()) != "w:sdt" || !nestedControlStretches(part, part.root(), stretches)) {
    return std::nullopt;
  }
  return stretches;
}

std::optional<TrackableContent> nestedControlContent(const ContentControl& control) {
  if (!nestedContentIsXML(control)) return std::nullopt;
  TrackableContent made;
  made.inTextOrder = true;
  try {
    const XMLPart part(control.toXML(), kDocumentPart);
    std::optional<std::vector<NestedControlStretch>> stretches = nestedControlStretchesOf(part);
    if (!stretches || stretches->empty()) return std::nullopt;
    for (NestedControlStretch& stretch : *stretches) made.contents.push_back(std::move(stretch.content));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return made;
}

bool isAlternateBranch(pugi::xml_node node) {
  const std::string_view name = node.name();
  return node.type() == pugi::node_element && (name.ends_with(":Choice") || name.ends_with(":Fallback"));
}

std::optional<TrackableContent> alternateContent(const AlternateContent& alternate) {
  // Runs edited since the block was read no longer match its XML: those
  // edits are refused on save, and nothing is added to them.
  if (alternate.fallbackRunsModified()) return std::nullopt;
  TrackableContent made;
  bool fallback = false;
  try {
    const XMLPart part(alternate.rawXML, kDocumentPart);
    for (pugi::xml_node branch : part.root().children()) {
      if (!isAlternateBranch(branch)) continue;
      if (!part.bytesOf(branch)) return std::nullopt;
      if (std::string_view(branch.name()).ends_with(":Fallback")) {
        if (fallback) return std::nullopt;
        fallback = true;
        made.counted = made.contents.size();
      }
      made.contents.push_back(runLevelContent(part, branch));
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!fallback) return std::nullopt;
  return made;
}

// What the paragraph writer writes between <w:p> and </w:p> for the content
// (which has neither properties nor attributes).
std::string innerXML(const Paragraph& content) {
  constexpr std::string_view kOpen = "<w:p>";
  constexpr std::string_view kClose = "</w:p>";
  std::string xml = content.toXML();
  if (!xml.starts_with(kOpen) || !xml.ends_with(kClose) || xml.size() < kOpen.size() + kClose.size()) {
    throw WordError::invalidDocx("A tracked replacement inside a link, field or content control could not be written");
  }
  return xml.substr(kOpen.size(), xml.size() - kOpen.size() - kClose.size());
}

// The start tag the element writes for itself (its attribute values escaped,
// so the first '>' ends it).
std::string startTagOf(const std::string& generated) { return generated.substr(0, generated.find('>') + 1); }

template <typename Read>
auto readWritten(std::string xml, Read read) {
  try {
    const XMLPart part(std::move(xml), kDocumentPart);
    return read(part, part.root());
  } catch (const std::exception&) {
    throw WordError::invalidDocx("A tracked replacement inside a link, field or content control could not be read back");
  }
}

// The alternate content's XML with each branch's content replaced by the
// written one, in the branches' order; every other byte as it was.
AlternateContent alternateWithContents(const AlternateContent& alternate, const std::vector<Paragraph>& contents) {
  std::string xml;
  try {
    const XMLPart part(alternate.rawXML, kDocumentPart);
    const std::string& bytes = alternate.rawXML;
    std::size_t at = 0;
    std::size_t next = 0;
    for (pugi::xml_node branch : part.root().children()) {
      if (!isAlternateBranch(branch)) continue;
      const std::optional<XMLPart::ElementBytes> place = part.bytesOf(branch);
      if (!place || next == contents.size()) throw std::runtime_error("branches");
      const Paragraph& content = contents[next++];
      // A branch written as one tag holds nothing to change.
      if (content.children.empty()) continue;
      xml.append(bytes, at, place->startTagEnd - at);
      xml += innerXML(content);
      at = bytes.rfind('<', place->end - 1);
    }
    xml.append(bytes, at, std::string::npos);
  } catch (const std::exception&) {
    throw WordError::invalidDocx("A tracked replacement inside alternate content could not be written");
  }
  std::string written = xml;
  return readWritten(std::move(xml), [&](const XMLPart& part, pugi::xml_node root) {
    return AlternateContent(std::move(written), reader::readFallbackRuns(part, root, RelationshipsCollection{}));
  });
}

// Whether the replacement changed the stretch: a run it cut or put in
// carries its id (the runs of a control as read carry none: their changes
// stay in kept markup).
bool stretchChanged(const Paragraph& content) {
  return std::any_of(content.children.begin(), content.children.end(), [](const ParagraphChild& child) {
    const Run* run = child.asRun();
    return run && run->revisionId;
  });
}

// The placeholder style some control of the tree took from the document's styles.
std::optional<std::string> placeholderStyleIn(const ContentControl& control) {
  if (control.contentAsRead.placeholderStyle) return control.contentAsRead.placeholderStyle;
  for (const ContentControl& nested : control.children) {
    if (auto style = placeholderStyleIn(nested)) return style;
  }
  return std::nullopt;
}

// The control's XML with each changed stretch written anew, every other
// byte as it was, read again as a control. A control given text of its own
// there that showed its placeholder or its binding's value no longer does,
// and its runs lose the placeholder's style, as for a control without
// nested ones.
ContentControl nestedControlWithContents(const ContentControl& control, const std::vector<Paragraph>& contents) {
  std::string xml;
  try {
    const std::string bytes = control.toXML();
    const XMLPart part(bytes, kDocumentPart);
    const std::optional<std::vector<NestedControlStretch>> stretches = nestedControlStretchesOf(part);
    if (!stretches || stretches->size() != contents.size()) throw std::runtime_error("stretches");
    // The controls a change gave text, by where they start, with where their content starts.
    std::map<std::size_t, std::size_t> own;
    for (std::size_t k = 0; k < contents.size(); ++k) {
      if (!stretchChanged(contents[k])) continue;
      const std::size_t start = (*stretches)[k].control;
      const std::size_t content = bytes.find("<w:sdtContent", start);
      const std::string_view opening = std::string_view(bytes).substr(start, content - start);
      if (opening.find("showingPlcHdr") != std::string_view::npos ||
          opening.find("dataBinding") != std::string_view::npos) {
        own.emplace(start, content);
      }
    }
    const std::optional<std::string> style = own.empty() ? std::nullopt : placeholderStyleIn(control);
    auto opening = own.begin();
    std::size_t at = 0;
    for (std::size_t k = 0; k < contents.size(); ++k) {
      const NestedControlStretch& stretch = (*stretches)[k];
      const bool changed = stretchChanged(contents[k]);
      const bool restyled = style && own.contains(stretch.control);
      if (!changed && !restyled) continue;
      // The openings of the controls given text of their own, before it.
      for (; opening != own.end() && opening->first < stretch.begin; ++opening) {
        xml.append(bytes, at, opening->first - at);
        xml += openingWithContentOfItsOwn(std::string_view(bytes).substr(opening->first, opening->second - opening->first));
        at = opening->second;
      }
      xml.append(bytes, at, stretch.begin - at);
      const std::string written = changed ? innerXML(contents[k]) : bytes.substr(stretch.begin, stretch.end - stretch.begin);
      xml += restyled ? withoutRunStyle(written, *style) : written;
      at = stretch.end;
    }
    for (; opening != own.end(); ++opening) {
      xml.append(bytes, at, opening->first - at);
      xml += openingWithContentOfItsOwn(std::string_view(bytes).substr(opening->first, opening->second - opening->first));
      at = opening->second;
    }
    xml.append(bytes, at, std::string::npos);
  } catch (const std::exception&) {
    throw WordError::invalidDocx("A tracked replacement inside a content control could not be written");
  }
  ContentControl written = readWritten(std::move(xml), [&control](const XMLPart& part, pugi::xml_node root) {
    return reader::parseSDT(part, root, control.parentSdtId);
  });
  keepContentAsRead(control, written);
  return written;
}

}  // namespace

std::optional<TrackableContent> trackableContent(const ParagraphChild& child) {
  std::optional<Paragraph> one;
  if (const Hyperlink* link = child.as<Hyperlink>()) {
    one = linkContent(*link);
  } else if (const FieldSimple* field = child.as<FieldSimple>()) {
    one = fieldContent(*field);
  } else if (const ContentControl* control = child.as<ContentControl>()) {
    if (!control->children.empty()) return nestedControlContent(*control);
    one = controlContent(*control);
  } else if (const AlternateContent* alternate = child.as<AlternateContent>()) {
    return alternateContent(*alternate);
  }
  if (!one) return std::nullopt;
  TrackableContent made;
  made.contents.push_back(std::move(*one));
  return made;
}

ParagraphChild withTrackedContent(const ParagraphChild& original, const std::vector<Paragraph>& contents) {
  if (const AlternateContent* alternate = original.as<AlternateContent>()) {
    return alternateWithContents(*alternate, contents);
  }
  if (const ContentControl* control = original.as<ContentControl>(); control && !control->children.empty()) {
    return nestedControlWithContents(*control, contents);
  }
  const std::string inner = innerXML(contents.at(0));
  if (const Hyperlink* link = original.as<Hyperlink>()) {
    Hyperlink written = readWritten(startTagOf(link->generateXML()) + inner + "</w:hyperlink>",
                                    [](const XMLPart& part, pugi::xml_node root) {
                                      // The relationships only resolve the address, which the link keeps.
                                      return reader::parseHyperlink(part, root, RelationshipsCollection{}, 0);
                                    });
    written.id = link->id;
    written.url = link->url;
    return written;
  }
  if (const FieldSimple* field = original.as<FieldSimple>()) {
    return readWritten(startTagOf(field->generateXML()) + inner + "</w:fldSimple>",
                       [](const XMLPart& part, pugi::xml_node root) {
                         return reader::parseFieldSimple(part, root, RelationshipsCollection{});
                       });
  }
  ContentControl control = *original.as<ContentControl>();
  control.content = inner;
  control.source = {};
  return control;
}

}  // namespace tessaro

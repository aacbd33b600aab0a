#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <memory>

#include "tessaro/text/SourceText.h"

namespace tessaro {

// One package part parsed for reading: its bytes as stored, its DOM, and the
// exact source text of any element, so what the model does not change can go
// back byte for byte.
class XMLPart {
 public:
  // Whitespace-only text in a leaf (<w:t> </w:t>) is kept; entities beyond
  // the predefined five and character references are never expanded.
  static constexpr unsigned kParseOptions =
      pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;

  // A part that binds the main namespace to another prefix is held under w
  // (underConventionalMainPrefix), and bytes() are then the renamed ones.
  // Refuses a part holding a document type declaration (XMLHardeningError::
  // dtdNotAllowed naming `partPath`): by the three spellings in its bytes,
  // and by what the parse finds, so another encoding cannot hide one.
  // Malformed XML is WordError::parseError; elements nested deeper than
  // kMaxDepth are WordError::invalidDocx (nothing real comes near it, and
  // every reader may then recurse safely).
  XMLPart(std::string bytes, std::string partPath);

  // The elements in [begin, end) of a part whose whole bytes `buffer` holds,
  // parsed on their own as a fragment: for a reader that takes a long part a
  // piece at a time. The elements are the children of fragment(); offsets,
  // ranges and sources are those of the whole part, and sources share its
  // buffer. The caller vouches that the part is UTF-8 and holds no document
  // type declaration. `depthAbove` elements enclose the range in the part;
  // they count against kMaxDepth. The errors of the other constructor.
  XMLPart(std::shared_ptr<const std::string> buffer, std::size_t begin, std::size_t end, std::string partPath,
          int depthAbove);

  static constexpr int kMaxDepth = 256;

  XMLPart(const XMLPart&) = delete;
  XMLPart& operator=(const XMLPart&) = delete;

  const std::string& path() const noexcept { return path_; }
  // Whether the part (a fragment: the part it is cut from) binds w to the
  // Strict main namespace, so its values are spelled as Strict spells them.
  bool strict() const noexcept { return strict_; }
  const std::string& bytes() const noexcept { return bytes_; }
  pugi::xml_node root() const { return document_.document_element(); }
  // The document node: the parent of a fragment's elements.
  pugi::xml_node fragment() const { return document_; }

  // The element's text exactly as it stands in the part. When the part was
  // not UTF-8 (so the parser converted it), the element re-serialised.
  std::string sourceOf(pugi::xml_node element) const;
  // The same as a view into the part's bytes, shared by every element read
  // from the part; a copy of its own when the part was not UTF-8.
  SourceText sourceText(pugi::xml_node element) const;
  // The whole of bytes() as a source sharing the part's buffer (no copy).
  SourceText bytesSource() const { return whole_.slice(whole_.text()); }

  // Where the element stands in bytes(): [first, last) offsets, from its "<"
  // to just past its end tag. Empty when the part was not UTF-8 (offsets then
  // do not point into the bytes) or the node is not an element of the part.
  std::optional<std::pair<std::size_t, std::size_t>> sourceRange(pugi::xml_node element) const;

  // The same with the end of the element's start tag as well.
  struct ElementBytes {
    std::size_t begin = 0;
    std::size_t startTagEnd = 0;
    std::size_t end = 0;
  };
  std::optional<ElementBytes> bytesOf(pugi::xml_node element) const;

  // True when `bytes` holds "<!DOCTYPE", "<!doctype" or "<!Doctype".
  static bool containsDTDNeedle(std::string_view bytes) noexcept;

 private:
  std::size_t startOf(pugi::xml_node element) const;
  std::size_t endOf(pugi::xml_node element) const;
  std::size_t skipTag(std::size_t lt) const;

  // The bytes as stored, shared with every SourceText handed out.
  std::shared_ptr<const std::string> buffer_;
  const std::string& bytes_;
  // The whole buffer as a source, which the elements' sources are cut from.
  SourceText whole_;
  std::string path_;
  // Where the parsed bytes start in bytes_ (a fragment's offsets are its own).
  std::size_t base_ = 0;
  pugi::xml_document document_;
  bool offsetsUsable_ = false;
  bool strict_ = false;
};

// Reading helpers shared by the element readers. Elements and attributes are
// found by qualified name with the conventional prefix ("w:val").

// An integer attribute: optional sign and ASCII digits, whole text, in range.
std::optional<std::int64_t> intAttribute(pugi::xml_node element, const char* name);
std::optional<std::string> stringAttribute(pugi::xml_node element, const char* name);

// A WordprocessingML on/off property: the element present without a value is
// on; "0", "false" and "off" are off; "1", "true" and "on" are on. Absent
// element (or an unknown value) is empty.
std::optional<bool> onOffProperty(pugi::xml_node parent, const char* elementName);

// The whole element re-serialised by the parser (not byte-exact); for parts
// that have no usable source offsets.
std::string serialise(pugi::xml_node element);

}  // namespace tessaro

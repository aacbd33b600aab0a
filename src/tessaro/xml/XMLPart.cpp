#include "tessaro/xml/XMLPart.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/xml/MainPrefix.h"
#include "tessaro/xml/StartTagScanner.h"
#include "tessaro/text/Numbers.h"

namespace tessaro {
namespace {

bool hasDoctypeNode(const pugi::xml_document& document) {
  for (pugi::xml_node n = document.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) return true;
  }
  return false;
}

// Depth of the deepest element, walked without recursion.
int maxElementDepth(pugi::xml_node root) {
  int depth = 1;
  int deepest = 1;
  pugi::xml_node node = root;
  for (;;) {
    pugi::xml_node child = node.first_child();
    while (child && child.type() != pugi::node_element) child = child.next_sibling();
    if (child) {
      node = child;
      deepest = std::max(deepest, ++depth);
      continue;
    }
    // Climb until a later element sibling exists.
    for (;;) {
      if (node == root) return deepest;
      pugi::xml_node next = node.next_sibling();
      while (next && next.type() != pugi::node_element) next = next.next_sibling();
      if (next) {
        node = next;
        break;
      }
      node = node.parent();
      --depth;
    }
  }
}

bool startsWith(std::string_view s, std::size_t at, std::string_view what) {
  return s.size() >= at + what.size() && s.compare(at, what.size(), what) == 0;
}

// The bytes are kept as long as any element read from them, so they keep no
// spare capacity from the way they were read. A part naming the main
// namespace by another prefix is kept under w, the prefix every reader and
// the model's own markup use.
std::shared_ptr<const std::string> keptBuffer(std::string bytes) {
  if (auto renamed = underConventionalMainPrefix(bytes)) bytes = std::move(*renamed);
  bytes.shrink_to_fit();
  return std::make_shared<const std::string>(std::move(bytes));
}

// A handle of the fragment's own on a part's shared bytes: the sources read
// from it count their references there, not on the part's one count, which
// fragments read on other threads would all contend for.
std::shared_ptr<const std::string> ownHandle(std::shared_ptr<const std::string> buffer) {
  const std::string* bytes = buffer.get();
  return std::shared_ptr<const std::string>(std::make_shared<std::shared_ptr<const std::string>>(std::move(buffer)),
                                            bytes);
}

}  // namespace

// One pass over the bytes, from one "!" to the next: "<" is everywhere in a
// part, "!" is rare, and a large part is scanned once instead of per spelling.
bool XMLPart::containsDTDNeedle(std::string_view bytes) noexcept {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  for (const char* p = begin; p < end;) {
    const auto* bang = static_cast<const char*>(std::memchr(p, '!', static_cast<std::size_t>(end - p)));
    if (bang == nullptr) return false;
    if (bang > begin && bang[-1] == '<') {
      const std::string_view rest(bang + 1, static_cast<std::size_t>(end - bang - 1));
      for (std::string_view spelling : {"DOCTYPE", "doctype", "Doctype"}) {
        if (rest.starts_with(spelling)) return true;
      }
    }
    p = bang + 1;
  }
  return false;
}

XMLPart::XMLPart(std::string bytes, std::string partPath)
    : buffer_(keptBuffer(std::move(bytes))), bytes_(*buffer_), whole_(buffer_, bytes_), path_(std::move(partPath)) {
  if (containsDTDNeedle(bytes_)) throw XMLHardeningError::dtdNotAllowed(path_);
  // Parsed from a copy of the bytes, so bytes_ stays as stored; offsets into
  // that copy equal offsets into bytes_ when the parser did not convert.
  pugi::xml_parse_result result =
      document_.load_buffer(bytes_.data(), bytes_.size(), kParseOptions, pugi::encoding_auto);
  if (hasDoctypeNode(document_)) throw XMLHardeningError::dtdNotAllowed(path_);
  if (!result) {
    throw WordError::parseError(path_ + ": " + result.description() + " at offset " +
                                std::to_string(result.offset));
  }
  if (!root()) throw WordError::parseError(path_ + ": no root element");
  for (pugi::xml_node n = root().next_sibling(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) throw WordError::parseError(path_ + ": more than one root element");
  }
  if (maxElementDepth(root()) > kMaxDepth) {
    throw WordError::invalidDocx(path_ + ": element nesting depth exceeds " + std::to_string(kMaxDepth));
  }
  offsetsUsable_ = result.encoding == pugi::encoding_utf8 && root().offset_debug() >= 0 &&
                   startsWith(bytes_, static_cast<std::size_t>(root().offset_debug()), root().name());
  strict_ = bindsStrictMain(bytes_);
}

XMLPart::XMLPart(std::shared_ptr<const std::string> buffer, std::size_t begin, std::size_t end, std::string partPath,
                 int depthAbove)
    : buffer_(ownHandle(std::move(buffer))), bytes_(*buffer_), whole_(buffer_, bytes_), path_(std::move(partPath)), base_(begin) {
  const pugi::xml_parse_result result = document_.load_buffer(bytes_.data() + begin, end - begin,
                                                              kParseOptions | pugi::parse_fragment, pugi::encoding_utf8);
  if (!result) {
    throw WordError::parseError(path_ + ": " + result.description() + " at offset " +
                                std::to_string(base_ + static_cast<std::size_t>(result.offset)));
  }
  if (hasDoctypeNode(document_)) throw XMLHardeningError::dtdNotAllowed(path_);
  if (!root()) throw WordError::parseError(path_ + ": no root element");
  for (pugi::xml_node n = root(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element && depthAbove + maxElementDepth(n) > kMaxDepth) {
      throw WordError::invalidDocx(path_ + ": element nesting depth exceeds " + std::to_string(kMaxDepth));
    }
  }
  offsetsUsable_ = root().offset_debug() >= 0 &&
                   startsWith(bytes_, base_ + static_cast<std::size_t>(root().offset_debug()), root().name());
  strict_ = bindsStrictMain(bytes_);
}

std::size_t XMLPart::startOf(pugi::xml_node element) const {
  return base_ + static_cast<std::size_t>(element.offset_debug()) - 1;  // the "<" before the name
}

// Given the position of a "<" that opens a start tag, the position just past
// its ">" (quoted attribute values may hold ">").
std::size_t XMLPart::skipTag(std::size_t lt) const {
  const std::size_t end = startTagEnd(bytes_, lt);
  return end == std::string::npos ? bytes_.size() : end;
}

// An element followed by a sibling element ends at the last ">" before that
// sibling, past white space: only a comment or a processing instruction
// could stand between them unseen by the parse, and they end in "-->" and
// "?>" (a name ending in "-" takes the long way too). Otherwise only the last
// child element is followed down, so finding an end costs the depth of that
// chain, and nothing per element needs to be remembered.
std::size_t XMLPart::endOf(pugi::xml_node element) const {
  const pugi::xml_node next = element.next_sibling();
  if (next && next.type() == pugi::node_element && next.offset_debug() > 0) {
    std::size_t p = startOf(next);
    while (p > 0 && (bytes_[p - 1] == ' ' || bytes_[p - 1] == '\n' || bytes_[p - 1] == '\t' || bytes_[p - 1] == '\r')) {
      --p;
    }
    if (p >= 2 && bytes_[p - 1] == '>' && bytes_[p - 2] != '-' && bytes_[p - 2] != '?') return p;
  }
  std::size_t pos = skipTag(startOf(element));
  if (pos >= 2 && bytes_[pos - 2] == '/') return pos;
  pugi::xml_node last = element.last_child();
  while (last && last.type() != pugi::node_element) last = last.previous_sibling();
  if (last) pos = endOf(last);
  // After the last child element only text, comments, CDATA and processing
  // instructions can come before the closing tag.
  while (pos < bytes_.size()) {
    const std::size_t lt = bytes_.find('<', pos);
    if (lt == std::string::npos) break;
    if (startsWith(bytes_, lt, "<!--")) {
      const std::size_t e = bytes_.find("-->", lt + 4);
      pos = e == std::string::npos ? bytes_.size() : e + 3;
    } else if (startsWith(bytes_, lt, "<![CDATA[")) {
      const std::size_t e = bytes_.find("]]>", lt + 9);
      pos = e == std::string::npos ? bytes_.size() : e + 3;
    } else if (startsWith(bytes_, lt, "<?")) {
      const std::size_t e = bytes_.find("?>", lt + 2);
      pos = e == std::string::npos ? bytes_.size() : e + 2;
    } else {
      pos = skipTag(lt);  // the closing tag
      break;
    }
  }
  return pos;
}

std::string XMLPart::sourceOf(pugi::xml_node element) const {
  if (!offsetsUsable_ || element.type() != pugi::node_element || element.offset_debug() < 1) {
    return serialise(element);
  }
  const std::size_t start = startOf(element);
  return bytes_.substr(start, endOf(element) - start);
}

SourceText XMLPart::sourceText(pugi::xml_node element) const {
  if (auto range = sourceRange(element)) {
    return whole_.slice(std::string_view(bytes_).substr(range->first, range->second - range->first));
  }
  return SourceText::copyOf(serialise(element));
}

std::optional<std::pair<std::size_t, std::size_t>> XMLPart::sourceRange(pugi::xml_node element) const {
  if (!offsetsUsable_ || element.type() != pugi::node_element || element.offset_debug() < 1) return std::nullopt;
  return std::make_pair(startOf(element), endOf(element));
}

std::optional<XMLPart::ElementBytes> XMLPart::bytesOf(pugi::xml_node element) const {
  if (!offsetsUsable_ || element.type() != pugi::node_element || element.offset_debug() < 1) return std::nullopt;
  const std::size_t begin = startOf(element);
  return ElementBytes{begin, skipTag(begin), endOf(element)};
}

std::optional<std::int64_t> intAttribute(pugi::xml_node element, const char* name) {
  pugi::xml_attribute a = element.attribute(name);
  if (!a) return std::nullopt;
  return parseInt64(a.value());
}

std::optional<std::string> stringAttribute(pugi::xml_node element, const char* name) {
  pugi::xml_attribute a = element.attribute(name);
  if (!a) return std::nullopt;
  return std::string(a.value());
}

std::optional<bool> onOffProperty(pugi::xml_node parent, const char* elementName) {
  pugi::xml_node e = parent.child(elementName);
  if (!e) return std::nullopt;
  pugi::xml_attribute val = e.attribute("w:val");
  if (!val) return true;
  const std::string_view v = val.value();
  if (v == "1" || v == "true" || v == "on") return true;
  if (v == "0" || v == "false" || v == "off") return false;
  return std::nullopt;
}

std::string serialise(pugi::xml_node element) {
  std::ostringstream out;
  element.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

}  // namespace tessaro

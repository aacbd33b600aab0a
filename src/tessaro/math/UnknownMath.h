#pragma once

#include <string>
#include <utility>

namespace tessaro {

// One OMML element the model does not cover, kept exactly as it stood.
class UnknownMath {
 public:
  explicit UnknownMath(std::string rawXML) : rawXML_(std::move(rawXML)) {}

  const std::string& rawXML() const noexcept { return rawXML_; }

  std::string toOMML() const { return rawXML_; }
  // The texts of its m:t elements, their "&lt;", "&gt;" and "&amp;" decoded
  // once; text outside m:t (w:t, say) does not count.
  std::string visibleText() const;

 private:
  std::string rawXML_;
};

// "&lt;", then "&gt;", then "&amp;" replaced over the whole text, so each
// reference is decoded once ("&amp;lt;" becomes "&lt;").
std::string decodeMathEntities(std::string text);

}  // namespace tessaro

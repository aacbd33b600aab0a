#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace tessaro {

// Package XML refused for safety: a document type declaration, or a kept
// root attribute whose name or size cannot be written back safely.
class XMLHardeningError : public std::exception {
 public:
  enum class Case { dtdNotAllowed, invalidAttributeName, attributeValueTooLarge };

  static XMLHardeningError dtdNotAllowed(const std::string& part);
  static XMLHardeningError invalidAttributeName(const std::string& name, const std::string& context);
  static XMLHardeningError attributeValueTooLarge(const std::string& name, std::int64_t byteSize,
                                                  std::int64_t cap);

  Case errorCase() const noexcept { return case_; }
  const std::string& errorDescription() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // Same case with equal payloads.
  friend bool operator==(const XMLHardeningError& a, const XMLHardeningError& b) {
    return a.case_ == b.case_ && a.text1_ == b.text1_ && a.text2_ == b.text2_ &&
           a.number1_ == b.number1_ && a.number2_ == b.number2_;
  }

 private:
  XMLHardeningError(Case c, std::string text1, std::string text2, std::int64_t number1,
                    std::int64_t number2, std::string message)
      : case_(c),
        text1_(std::move(text1)),
        text2_(std::move(text2)),
        number1_(number1),
        number2_(number2),
        message_(std::move(message)) {}

  Case case_;
  std::string text1_;  // part or attribute name
  std::string text2_;  // context
  std::int64_t number1_ = 0;  // byte size
  std::int64_t number2_ = 0;  // cap
  std::string message_;
};

}  // namespace tessaro

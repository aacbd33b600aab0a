#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace tessaro {

// The one shape of the library's errors: a case of the family's enum, the
// whole message a client sees, and the texts and numbers the message was made
// from. Errors are equal when case, payload and message are.
//
// `Cases` names a family: its `Case` enum and its named factories (static
// members returning CasedError<Cases>). It may add accessors that give a
// payload its family's name.
template <class Cases>
class CasedError : public std::exception, public Cases {
 public:
  using Case = typename Cases::Case;

  Case errorCase() const noexcept { return case_; }
  const std::string& errorDescription() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  const std::vector<std::string>& texts() const noexcept { return texts_; }
  const std::vector<std::int64_t>& numbers() const noexcept { return numbers_; }
  // The first text (a path, a name, an extension); empty when there is none.
  const std::string& payload() const noexcept {
    static const std::string kNone;
    return texts_.empty() ? kNone : texts_.front();
  }
  // The first number (an id, an index, a position); 0 when there is none.
  std::int64_t value() const noexcept { return numbers_.empty() ? 0 : numbers_.front(); }

  friend bool operator==(const CasedError& a, const CasedError& b) {
    return a.case_ == b.case_ && a.texts_ == b.texts_ && a.numbers_ == b.numbers_ && a.message_ == b.message_;
  }

 private:
  // Only the family's factories make its errors.
  friend Cases;

  CasedError(Case c, std::string message, std::vector<std::string> texts = {},
             std::vector<std::int64_t> numbers = {})
      : case_(c), message_(std::move(message)), texts_(std::move(texts)), numbers_(std::move(numbers)) {}

  Case case_;
  std::string message_;
  std::vector<std::string> texts_;
  std::vector<std::int64_t> numbers_;
};

}  // namespace tessaro

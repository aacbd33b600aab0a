#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "tessaro/math/MathAccent.h"
#include "tessaro/math/MathDelimiter.h"
#include "tessaro/math/MathFraction.h"
#include "tessaro/math/MathFunction.h"
#include "tessaro/math/MathLimit.h"
#include "tessaro/math/MathList.h"
#include "tessaro/math/MathMatrix.h"
#include "tessaro/math/MathNary.h"
#include "tessaro/math/MathRadical.h"
#include "tessaro/math/MathRun.h"
#include "tessaro/math/MathSubSuperScript.h"
#include "tessaro/math/UnknownMath.h"

namespace tessaro {

// One Office Math construct: any of the records above, held by value (a
// tree is copied as a whole). Every component writes itself as an OMML
// fragment (no namespace declaration, no m:oMath around it: whoever embeds
// it binds the prefix "m") and gives its visible text, the plain text a
// reader searching the paragraph sees.
class MathComponent {
 public:
  using Value = std::variant<MathRun, MathFraction, MathSubSuperScript, MathAccent, MathRadical, MathNary,
                             MathDelimiter, MathFunction, MathLimit, MathMatrix, UnknownMath>;

  template <typename T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, MathComponent>) && std::is_constructible_v<Value, T &&>
  MathComponent(T&& component) : value_(std::forward<T>(component)) {}  // NOLINT(google-explicit-constructor)

  // The component as the record T; null for another record.
  template <typename T>
  const T* as() const noexcept {
    return std::get_if<T>(&value_);
  }
  template <typename T>
  T* as() noexcept {
    return std::get_if<T>(&value_);
  }
  const Value& value() const noexcept { return value_; }

  std::string toOMML() const;
  std::string visibleText() const;

 private:
  Value value_;
};

}  // namespace tessaro

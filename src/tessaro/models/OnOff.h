#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

// A WordprocessingML on/off property (w:b, w:keepNext, w:tblHeader, ...):
// on, off, or not set. Not set leaves the value to what lies below (a style,
// the document defaults); off turns an inherited on back off, so it is a
// value of its own and is written (w:val="0").
//
// The spelling a file used for w:val ("true", "on", "0", ...) is kept with
// the value, so a property written again reads as it was read. It is how a
// file wrote the value, not the value: equality looks at the state only, and
// assigning the state already held keeps the spelling.
class OnOff {
 public:
  constexpr OnOff() noexcept = default;
  // true is on (written bare), false is off (written w:val="0").
  constexpr OnOff(bool on) noexcept
      : spelling_(on ? Spelling::bare : Spelling::zero) {}  // NOLINT(google-explicit-constructor)

  static constexpr OnOff on() noexcept { return OnOff(true); }
  static constexpr OnOff off() noexcept { return OnOff(false); }

  // The value of an element's w:val as Word reads it: no attribute, "1",
  // "true" and "on" are on; "0", "false" and "off" are off. Any other text is
  // empty (the caller keeps the element as written).
  static std::optional<OnOff> fromRawValue(std::optional<std::string_view> val) noexcept;

  constexpr bool isSet() const noexcept { return spelling_ != Spelling::unset; }
  constexpr bool isOn() const noexcept { return isSet() && spelling_ < Spelling::zero; }
  constexpr bool isOff() const noexcept { return spelling_ >= Spelling::zero; }
  // True when on; off and not set alike are not on.
  constexpr explicit operator bool() const noexcept { return isOn(); }

  // The w:val text to write: none for an on written bare (and for not set).
  std::optional<std::string_view> rawValue() const noexcept;

  // A set value replaces this one; not set leaves it alone.
  constexpr void overlay(OnOff other) noexcept {
    if (other.isSet()) *this = other;
  }

  OnOff& operator=(const OnOff&) noexcept = default;
  OnOff(const OnOff&) noexcept = default;
  // Keeps the spelling as read when the state does not change.
  OnOff& operator=(bool on) noexcept {
    if (!isSet() || isOn() != on) *this = OnOff(on);
    return *this;
  }

  // <name/> when on as written bare, <name w:val=".."/> otherwise; nothing
  // when not set.
  void appendElement(std::string& out, std::string_view name) const;
  std::string element(std::string_view name) const;

  friend constexpr bool operator==(OnOff a, OnOff b) noexcept { return a.state() == b.state(); }

 private:
  // The on spellings come before the off ones.
  enum class Spelling : std::uint8_t { unset, bare, one, trueWord, onWord, zero, falseWord, offWord };

  constexpr explicit OnOff(Spelling spelling) noexcept : spelling_(spelling) {}
  constexpr int state() const noexcept { return isOn() ? 1 : isOff() ? 2 : 0; }

  Spelling spelling_ = Spelling::unset;
};

}  // namespace tessaro

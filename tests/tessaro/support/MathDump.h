#pragma once

#include <optional>
#include <string>

#include "tessaro/math/MathComponent.h"

namespace tessaro {

// A compact structural picture of math components for assertions: what the
// OMML cannot tell apart (an absent script from an empty one) shows here.
//   r"x"  r:p"x"  f(num/den)  f:lin(...)  s(base;sub;sup)  acc"^"(base)
//   rad(degree;radicand)  nary"∑"(sub;sup;base)  d"(|)|,"(e1;e2)
//   func(name;argument)  lim:low(base;limit)  m[[a,b][c]]  ?{raw}
// An absent optional list is "-", components of a list are joined with ",".
std::string dumpMath(const MathList& list);

inline std::string dumpOptional(const std::optional<MathList>& list) { return list ? dumpMath(*list) : "-"; }

inline std::string dumpMath(const MathComponent& component) {
  if (const auto* run = component.as<MathRun>()) {
    return "r" + (run->style ? ":" + std::string(rawValue(*run->style)) : std::string()) + "\"" + run->text + "\"";
  }
  if (const auto* f = component.as<MathFraction>()) {
    const std::string bar =
        f->barStyle == MathFraction::FractionBar::horizontal ? "" : ":" + std::string(rawValue(f->barStyle));
    return "f" + bar + "(" + dumpMath(f->numerator) + "/" + dumpMath(f->denominator) + ")";
  }
  if (const auto* s = component.as<MathSubSuperScript>()) {
    return "s(" + dumpMath(s->base) + ";" + dumpOptional(s->sub) + ";" + dumpOptional(s->sup) + ")";
  }
  if (const auto* a = component.as<MathAccent>()) return "acc\"" + a->accentChar + "\"(" + dumpMath(a->base) + ")";
  if (const auto* r = component.as<MathRadical>()) {
    return "rad(" + dumpOptional(r->degree) + ";" + dumpMath(r->radicand) + ")";
  }
  if (const auto* n = component.as<MathNary>()) {
    return "nary\"" + std::string(rawValue(n->op)) + "\"(" + dumpOptional(n->sub) + ";" + dumpOptional(n->sup) +
           ";" + dumpMath(n->base) + ")";
  }
  if (const auto* d = component.as<MathDelimiter>()) {
    std::string out = "d\"" + d->open + "|" + d->close + "|" + d->separator + "\"(";
    for (std::size_t i = 0; i < d->elements.size(); ++i) out += (i ? ";" : "") + dumpMath(d->elements[i]);
    return out + ")";
  }
  if (const auto* fn = component.as<MathFunction>()) {
    return "func(" + dumpMath(fn->functionName) + ";" + dumpMath(fn->argument) + ")";
  }
  if (const auto* l = component.as<MathLimit>()) {
    return std::string(l->position == MathLimit::Position::lower ? "lim:low(" : "lim:upp(") + dumpMath(l->base) +
           ";" + dumpMath(l->limit) + ")";
  }
  if (const auto* m = component.as<MathMatrix>()) {
    std::string out = "m[";
    for (const auto& row : m->rows) {
      out += "[";
      for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + dumpMath(row[i]);
      out += "]";
    }
    return out + "]";
  }
  return "?{" + component.as<UnknownMath>()->rawXML() + "}";
}

// `text` written `times` times: the deeply nested inputs of the math readers.
inline std::string repeatText(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

inline std::string dumpMath(const MathList& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + dumpMath(list[i]);
  return out;
}

}  // namespace tessaro

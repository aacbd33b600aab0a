/*
 * Sends each call to whichever record the variant holds and joins the results of a list in order.
 * The records call the list functions on their own child lists, so together these recurse through
 * the whole tree.
 */
#include "tessaro/math/MathComponent.h"

namespace tessaro {

std::string MathComponent::toOMML() const {
  return std::visit([](const auto& component) { return component.toOMML(); }, value_);
}

std::string MathComponent::visibleText() const {
  return std::visit([](const auto& component) { return component.visibleText(); }, value_);
}

std::string toOMML(const MathList& list) {
  std::string xml;
  for (const MathComponent& component : list) xml += component.toOMML();
  return xml;
}

std::string visibleText(const MathList& list) {
  std::string text;
  for (const MathComponent& component : list) text += component.visibleText();
  return text;
}

}  // namespace tessaro

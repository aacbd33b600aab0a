/*
 * Lets callers hold mixed field kinds in one variant and ask for instruction text or XML without
 * knowing which kind is inside; a kind added to the variant needs a const fieldInstruction() and
 * its own toFieldXML overload.
 */
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tessaro/models/ComplexField.h"
#include "tessaro/models/FieldKinds.h"
#include "tessaro/models/ReferenceFields.h"
#include "tessaro/models/SequenceField.h"

namespace tessaro {

// Any one field kind, as a value.
using AnyFieldCode = std::variant<IFField, CalculationField, DateTimeField, DocumentInfoField, ReferenceField,
                                  StyleRefField, SequenceField, MergeField>;

inline std::string fieldInstructionOf(const AnyFieldCode& field) {
  return std::visit([](const auto& kind) { return kind.fieldInstruction(); }, field);
}
// The inner call must resolve to an overload for the concrete kind. Without one, the kind would
// convert back to AnyFieldCode and the function would call itself without end.
inline std::string toFieldXML(const AnyFieldCode& field) {
  return std::visit([](const auto& kind) { return toFieldXML(kind); }, field);
}

// Data-only containers; nothing builds XML from them.
struct NestedField {
  std::string outerInstruction;
  std::vector<AnyFieldCode> innerFields{};
  std::optional<std::string> cachedResult{};

  friend bool operator==(const NestedField&, const NestedField&) = default;
};

struct FieldCollection {
  std::vector<AnyFieldCode> fields{};

  friend bool operator==(const FieldCollection&, const FieldCollection&) = default;
};

}  // namespace tessaro

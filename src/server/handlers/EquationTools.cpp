// Equations: inserting Office Math from LaTeX or a JSON tree of math
// components, and listing, describing, rewriting and deleting the equations
// of a document (inserted ones and those read from its file) by their number.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "server/HandlerHelpers.h"
#include "server/InsertAnchors.h"
#include "server/ToolRegistry.h"
#include "sumerel/LaTeXMathParser.h"
#include "sumerel/LaTeXParseError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/math/MathComponent.h"
#include "tessaro/math/OMMLParser.h"
#include "tessaro/operations/BlockInsertion.h"
#include "tessaro/text/Text.h"

namespace velnor::server {
namespace {

using tessaro::InsertLocation;
using tessaro::MathComponent;
using tessaro::MathList;
using tessaro::WordDocument;
using tessaro::WordError;

// --- Component trees ---

// Deeper trees are refused rather than walked: the conversion recurses.
constexpr std::size_t kMaxComponentDepth = 256;

// Why a component tree does not convert; the tools word the reply.
struct ComponentError {
  enum class Kind { invalidStructure, unknownType, missingField };
  Kind kind;
  std::string detail;   // the message, the type, or the field
  std::string forType;  // missingField only
};

// Builds the error for a malformed tree; forType stays empty because only a missing field names
// its component type.
ComponentError invalidStructure(std::string message) {
  return {ComponentError::Kind::invalidStructure, std::move(message), {}};
}

std::string componentErrorText(std::string_view tool, const ComponentError& error) {
  const std::string prefix = "Error: " + std::string(tool) + ": ";
  switch (error.kind) {
    case ComponentError::Kind::unknownType:
      return prefix + "unknown math component type '" + error.detail +
             "'. Supported: run, fraction, radical, subSuperScript, nary.";
    case ComponentError::Kind::missingField:
      return prefix + "math component '" + error.forType + "' missing required field '" + error.detail + "'";
    // Leaves the switch for the return below it, which also gives the function a value on every
    // path.
    case ComponentError::Kind::invalidStructure:
      break;
  }
  return prefix + "invalid components structure: " + error.detail;
}

// Declared ahead because convertList and convertComponent call each other.
MathComponent convertComponent(const Json& value, std::size_t depth);

// The member as an array, or null when absent or of another kind.
const Json* arrayMember(const Json& object, const char* key) {
  const auto found = object.find(key);
  // The pointer leads into the caller's JSON, so it holds only while that tree lives and is not
  // changed.
  return found != object.end() && found->is_array() ? &*found : nullptr;
}

const Json& requiredArray(const Json& object, const char* key, const std::string& type) {
  // A member of the wrong kind is reported as missing, just like an absent one. An empty array
  // passes and converts to an empty list.
  const Json* found = arrayMember(object, key);
  if (!found) throw ComponentError{ComponentError::Kind::missingField, key, type};
  return *found;
}

MathList convertList(const Json& elements, std::size_t depth) {
  MathList list;
  list.reserve(elements.size());
  // The one place where the depth grows: a fraction at level 1 has its numerator and denominator
  // elements converted at level 2.
  for (const Json& element : elements) list.push_back(convertComponent(element, depth + 1));
  return list;
}

std::optional<MathList> convertOptionalList(const Json& object, const char* key, std::size_t depth) {
  const Json* found = arrayMember(object, key);
  // Absent and empty stay distinct: no array gives no list, while an empty array gives a list with
  // no elements.
  if (!found) return std::nullopt;
  return convertList(*found, depth);
}

MathComponent convertComponent(const Json& value, std::size_t depth) {
  // The root starts at 1, so level 256 still converts and an element at level 257 throws. Testing
  // before the value is looked at bounds the recursion for every component type.
  if (depth > kMaxComponentDepth) {
    throw invalidStructure("components nest deeper than " + std::to_string(kMaxComponentDepth) + " levels");
  }
  if (!value.is_object()) throw invalidStructure("expected object, got non-object value");
  const auto typeMember = value.find("type");
  if (typeMember == value.end() || !typeMember->is_string()) throw invalidStructure("missing 'type' discriminator");
  const std::string type = typeMember->get<std::string>();

  if (type == "run") {
    const auto text = value.find("text");
    if (text == value.end() || !text->is_string()) {
      throw ComponentError{ComponentError::Kind::missingField, "text", type};
    }
    tessaro::MathRun run{text->get<std::string>(), std::nullopt};
    // Style is optional in both senses: a missing, non-string or unknown style leaves the run
    // without one and raises no error, unlike the operator of a nary component.
    if (const auto style = value.find("style"); style != value.end() && style->is_string()) {
      run.style = tessaro::fromRawValue<tessaro::MathStyle>(style->get<std::string>());
    }
    return run;
  }
  if (type == "fraction") {
    // Both arrays are looked up before either is converted, so a missing denominator is reported
    // ahead of a fault inside the numerator.
    const Json& numerator = requiredArray(value, "numerator", type);
    const Json& denominator = requiredArray(value, "denominator", type);
    tessaro::MathFraction fraction{convertList(numerator, depth), {}, tessaro::MathFraction::FractionBar::horizontal};
    fraction.denominator = convertList(denominator, depth);
    return fraction;
  }
  if (type == "radical") {
    const Json& radicand = requiredArray(value, "radicand", type);
    // The optional degree is converted before the radicand, so when both hold a fault the one in
    // the degree is reported.
    std::optional<MathList> degree = convertOptionalList(value, "degree", depth);
    return tessaro::MathRadical{convertList(radicand, depth), std::move(degree)};
  }
  if (type == "subSuperScript") {
    const Json& base = requiredArray(value, "base", type);
    std::optional<MathList> sub = convertOptionalList(value, "sub", depth);
    std::optional<MathList> sup = convertOptionalList(value, "sup", depth);
    return tessaro::MathSubSuperScript{convertList(base, depth), std::move(sub), std::move(sup)};
  }
  if (type == "nary") {
    // Stays empty when the key is absent, is not a string or holds a symbol the enumeration does
    // not know. The three cases share one reply, whose field name carries the list of accepted
    // symbols.
    std::optional<tessaro::MathNary::NaryOperator> op;
    if (const auto given = value.find("op"); given != value.end() && given->is_string()) {
      op = tessaro::fromRawValue<tessaro::MathNary::NaryOperator>(given->get<std::string>());
    }
    if (!op) {
      throw ComponentError{ComponentError::Kind::missingField,
                           "op (one of: \u2211, \u222B, \u220F, \u222C, \u222E, \u22C3, \u22C2)", type};
    }
    // Unlike the other types, the limits are converted before the base is looked up, so a fault
    // inside sub or sup is reported ahead of a missing base.
    std::optional<MathList> sub = convertOptionalList(value, "sub", depth);
    std::optional<MathList> sup = convertOptionalList(value, "sup", depth);
    const Json& base = requiredArray(value, "base", type);
    return tessaro::MathNary{*op, std::move(sub), std::move(sup), convertList(base, depth)};
  }
  throw ComponentError{ComponentError::Kind::unknownType, type, {}};
}

// The tree as math, or the tool's reply for why it does not convert.
MathList componentsOrFailure(std::string_view tool, const Json& tree) {
  try {
    // The tree is one root object, so the resulting list has one element. An array at the top is
    // refused as a non-object value.
    return {convertComponent(tree, 1)};
  } catch (const ComponentError& error) {
    throw ToolFailure(componentErrorText(tool, error));
  }
}

MathList latexOrFailure(const std::string& latex) {
  using Case = sumerel::LaTeXParseError::Case;
  try {
    return sumerel::LaTeXMathParser::parse(latex);
  } catch (const sumerel::LaTeXParseError& error) {
    // The first two cases carry the parser's detail into the reply. The empty case breaks out to
    // the throw after the switch, so this handler does not end without throwing.
    switch (error.errorCase()) {
      case Case::unrecognizedToken:
        throw ToolFailure("Error: insert_equation: unrecognized LaTeX token '" + error.detail() +
                          "'. Use `components:` argument for full MathComponent control.");
      case Case::malformed:
        throw ToolFailure("Error: insert_equation: malformed LaTeX: " + error.detail() +
                          ". Use `components:` for complex expressions.");
      case Case::empty:
        break;
    }
    throw ToolFailure("Error: insert_equation: empty LaTeX input.");
  }
}

// --- insert_equation ---

std::string insertEquation(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const bool hasComponents = ctx.args.has("components");
  // Both keys together are refused rather than ranked, so neither input is dropped without notice.
  if (hasComponents && ctx.args.has("latex")) {
    throw ToolFailure(
        "Error: insert_equation: pass either 'components' (JSON tree) OR 'latex' (LaTeX subset), not both");
  }
  // Filled completely before ctx.edit is called, so input that does not convert throws while the
  // document is still untouched by this tool.
  MathList math;
  if (hasComponents) {
    math = componentsOrFailure("insert_equation", ctx.args.json().at("components"));
  } else if (const auto latex = ctx.args.string("latex")) {
    math = latexOrFailure(*latex);
  } else {
    throw ToolFailure("Error: insert_equation: either 'components' (JSON tree) or 'latex' (LaTeX subset) argument required");
  }
  bool displayMode = true;
  // Presence is tested apart from the value so that a wrong kind can be told from an absent key.
  // Without this, the string "false" would quietly give a display equation, since true is the
  // default.
  if (ctx.args.has("display_mode")) {
    const auto given = ctx.args.boolean("display_mode");
    if (!given) {
      throw ToolFailure(
          "Error: insert_equation: display_mode must be a boolean true/false, not a string or other JSON type");
    }
    displayMode = *given;
  }
  readTextInstance(ctx.args);

  if (displayMode) {
    const std::optional<InsertLocation> anchor = readInsertAnchor(ctx.args);
    return ctx.edit(docId, [&](WordDocument& document) {
      // Without an anchor the equation goes after the last block: a body with 5 children gives
      // index 5. The count needs the document, so the default is worked out inside the edit, while
      // the anchor itself is read before it.
      const InsertLocation at = anchor.value_or(
          InsertLocation::paragraphIndex(static_cast<std::int64_t>(document.body.children.size())));
      tessaro::insertEquation(document, at, math, true);
      return "Inserted equation (display mode: true, " + describeInsertLocation(at) + ")";
    });
  }
  // Tested by kind as well as presence, so a number under after_text does not count as an anchor.
  // It runs ahead of the paragraph_index check, so a call giving both is told about the anchor.
  const bool placedByAnchor = ctx.args.string("after_text") || ctx.args.string("before_text") ||
                              ctx.args.string("after_image_id") || ctx.args.object("into_table_cell");
  if (placedByAnchor) {
    throw ToolFailure(
        "Error: insert_equation: anchor parameters (after_text / before_text / after_image_id / into_table_cell) "
        "only supported when display_mode=true (inline equations append to an existing paragraph; use "
        "paragraph_index instead)");
  }
  // Inline mode has no default place: the equation joins an existing paragraph, so the caller has
  // to name one.
  const auto paragraphIndex = ctx.args.integer("paragraph_index");
  if (!paragraphIndex) {
    throw ToolFailure(
        "Error: insert_equation: inline mode (display_mode=false) requires paragraph_index anchor (inline "
        "equations append OMML run to existing paragraph)");
  }
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::insertEquation(document, InsertLocation::paragraphIndex(*paragraphIndex), math, false);
    return "Inserted equation (display mode: false, at index " + std::to_string(*paragraphIndex) + ")";
  });
}

// --- Read-back and editing ---

// The equation with the index; WordError::invalidIndex when none has it.
tessaro::EquationEntry equationAt(const WordDocument& document, std::int64_t index) {
  // The number is a position in a list built anew on each call, not a stored identifier, so a
  // client should list again after equations are added or removed.
  const std::vector<tessaro::EquationEntry> equations = tessaro::listEquations(document);
  // The sign is tested before the cast to an unsigned index below. With three equations, 0 to 2
  // pass while -1 and 3 throw.
  if (index < 0 || index >= static_cast<std::int64_t>(equations.size())) throw WordError::invalidIndex(index);
  // Returned by value, because the list it comes from ends with this call.
  return equations[static_cast<std::size_t>(index)];
}

std::string listEquations(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::vector<tessaro::EquationEntry> equations = tessaro::listEquations(ctx.session(docId).document);
  if (equations.empty()) return "No equations found in document '" + docId + "'.";
  std::string out = "Equations in '" + docId + "' (" + std::to_string(equations.size()) + " total):\n";
  // The bracketed position is the number that equationAt accepts, so both must keep counting from
  // 0 over the same list.
  for (std::size_t i = 0; i < equations.size(); ++i) {
    out += "  [" + std::to_string(i) + "] " + (equations[i].displayMode ? "display" : "inline") + " at paragraph " +
           std::to_string(equations[i].paragraphIndex) + ", run " + std::to_string(equations[i].runIndex) + "\n";
  }
  return out;
}

// The model type name of a component as the description shows it.
std::string_view componentTypeName(const MathComponent& component) {
  // Indexed by the variant's active alternative, so the names must follow the order in which the
  // alternatives are declared. The size follows the variant: a surplus name does not compile, but
  // an alternative added without a name would show as empty text.
  static constexpr std::array<std::string_view, std::variant_size_v<MathComponent::Value>> kNames{
      "MathRun",      "MathFraction", "MathSubSuperScript", "MathAccent", "MathRadical", "MathNary",
      "MathDelimiter", "MathFunction", "MathLimit",         "MathMatrix", "UnknownMath"};
  return kNames[component.value().index()];
}

// Describes one equation without editing. The component names come from parsing its raw XML,
// whereas the reported length is counted in characters on the XML as it would be saved, so the two
// need not describe identical text.
std::string getEquation(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("index");
  const WordDocument& document = ctx.session(docId).document;
  const tessaro::EquationEntry equation = equationAt(document, index);
  std::string names;
  // Only the top level is named: a fraction holding two runs is listed as MathFraction alone.
  for (const MathComponent& component : tessaro::OMMLParser::parse(*equation.rawXML)) {
    names += (names.empty() ? "" : ", ") + std::string(componentTypeName(component));
  }
  return "Equation [" + std::to_string(index) + "]:\n  paragraph_index: " +
         std::to_string(equation.paragraphIndex) + "\n  display_mode: " + (equation.displayMode ? "true" : "false") +
         "\n  components: [" + names + "]\n  raw_xml_length: " +
         std::to_string(tessaro::text::characterCount(tessaro::equationXMLAsSaved(document, equation)));
}

std::string updateEquation(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("index");
  // Comes before the session lookup, so a call without components is told so even when the
  // document is unknown too.
  if (!ctx.args.has("components")) throw WordError::missingParameter("components");
  ctx.session(docId);
  // A value that is not a boolean reads as absent here and keeps the equation's present mode,
  // where insert_equation refuses it.
  const std::optional<bool> displayMode = ctx.args.boolean("display_mode");
  return ctx.edit(docId, [&](WordDocument& document) {
    // value_or evaluates its argument even when display_mode was given, so equationAt runs on each
    // update and a bad index throws before the tree is converted.
    const bool display = displayMode.value_or(equationAt(document, index).displayMode);  // checks the index
    // A tree that does not convert is refused: the equation keeps its math.
    const std::string body = tessaro::toOMML(componentsOrFailure("update_equation", ctx.args.json().at("components")));
    // The same body is wrapped for whichever mode was chosen, so an update can also turn an inline
    // equation into a display one or back.
    tessaro::updateEquation(document, index,
                            display ? tessaro::displayEquationXML(body) : tessaro::inlineEquationXML(body));
    return "Updated equation [" + std::to_string(index) + "].";
  });
}

std::string deleteEquation(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("index");
  ctx.session(docId);
  return ctx.edit(docId, [&](WordDocument& document) {
    // The index goes to the library as given, with no equationAt call first; the reply is built
    // only once the deletion has returned.
    tessaro::deleteEquation(document, index);
    return "Deleted equation [" + std::to_string(index) + "].";
  });
}

}  // namespace

// The error replies of insert_equation and update_equation spell their tool names as literals, so
// renaming a tool here means changing those texts as well.
void registerEquationTools(ToolRegistry& tools) {
  tools.add("insert_equation", insertEquation);
  tools.add("list_equations", listEquations);
  tools.add("get_equation", getEquation);
  tools.add("update_equation", updateEquation);
  tools.add("delete_equation", deleteEquation);
}

}  // namespace velnor::server

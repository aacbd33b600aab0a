/*
 * Maps LaTeX command names, backslash included, to the text they are shown as. The tables are
 * function-local statics, built on the first call and returned by const reference, so looked-up
 * entries stay valid for later parsing. The Greek letters, operators and n-ary signs are also
 * gathered in all(), whereas accents, limit words and function names stay apart, as
 * MacroDispatcher builds other components from them.
 */
#include "sumerel/TokenDictionary.h"

namespace sumerel::TokenDictionary {

const Table& lowercaseGreek() {
  static const Table table{
      {"\\alpha", "\u03B1"},   {"\\beta", "\u03B2"}, {"\\gamma", "\u03B3"}, {"\\delta", "\u03B4"},
      {"\\epsilon", "\u03B5"}, {"\\zeta", "\u03B6"}, {"\\eta", "\u03B7"},   {"\\theta", "\u03B8"},
      {"\\iota", "\u03B9"},    {"\\kappa", "\u03BA"}, {"\\lambda", "\u03BB"}, {"\\mu", "\u03BC"},
      {"\\nu", "\u03BD"},      {"\\xi", "\u03BE"},   {"\\omicron", "\u03BF"}, {"\\pi", "\u03C0"},
      {"\\rho", "\u03C1"},     {"\\sigma", "\u03C3"}, {"\\tau", "\u03C4"},   {"\\upsilon", "\u03C5"},
      {"\\phi", "\u03C6"},     {"\\chi", "\u03C7"},  {"\\psi", "\u03C8"},   {"\\omega", "\u03C9"},
  };
  return table;
}

const Table& uppercaseGreek() {
  static const Table table{
      {"\\Gamma", "\u0393"}, {"\\Delta", "\u0394"},   {"\\Theta", "\u0398"}, {"\\Lambda", "\u039B"},
      {"\\Xi", "\u039E"},    {"\\Pi", "\u03A0"},      {"\\Sigma", "\u03A3"}, {"\\Upsilon", "\u03A5"},
      {"\\Phi", "\u03A6"},   {"\\Psi", "\u03A8"},     {"\\Omega", "\u03A9"},
  };
  return table;
}

const Table& variantGreek() {
  static const Table table{
      {"\\varepsilon", "\u03B5"}, {"\\vartheta", "\u03D1"}, {"\\varphi", "\u03C6"},
      {"\\varpi", "\u03D6"},      {"\\varrho", "\u03F1"},   {"\\varsigma", "\u03C2"},
  };
  return table;
}

// MacroDispatcher also searches this table directly for commands that are not letters, of which
// "\," is the one entry; a new command of that kind has to go here to be found.
const Table& operators() {
  static const Table table{
      {"\\cdot", "\u00B7"},   {"\\times", "\u00D7"},     {"\\pm", "\u00B1"},        {"\\mp", "\u2213"},
      {"\\sim", "\u223C"},    {"\\approx", "\u2248"},    {"\\neq", "\u2260"},       {"\\le", "\u2264"},
      {"\\leq", "\u2264"},    {"\\ge", "\u2265"},        {"\\geq", "\u2265"},       {"\\mid", "\u2223"},
      {"\\quad", "\u2003"},   {"\\qquad", "\u2003\u2003"}, {"\\,", "\u2009"},     {"\\to", "\u2192"},
      {"\\rightarrow", "\u2192"}, {"\\leftarrow", "\u2190"}, {"\\Rightarrow", "\u21D2"}, {"\\Leftarrow", "\u21D0"},
      {"\\infty", "\u221E"},  {"\\partial", "\u2202"},   {"\\nabla", "\u2207"},     {"\\cdots", "\u22EF"},
      {"\\ldots", "\u2026"},  {"\\vdots", "\u22EE"},     {"\\ddots", "\u22F1"},
  };
  return table;
}

// Being listed here makes a command take scripts and an operand of its own.
const Table& bareNary() {
  static const Table table{
      {"\\sum", "\u2211"},    {"\\int", "\u222B"},    {"\\prod", "\u220F"},
      {"\\oint", "\u222E"},   {"\\bigcup", "\u22C3"}, {"\\bigcap", "\u22C2"},
  };
  return table;
}

const Table& all() {
  static const Table table = [] {
    Table merged;
    // A map's insert keeps an existing entry, so a name added to two parts would keep the earlier
    // part's value.
    for (const Table* part : {&lowercaseGreek(), &uppercaseGreek(), &variantGreek(), &operators(), &bareNary()}) {
      merged.insert(part->begin(), part->end());
    }
    return merged;
  }();
  return table;
}

// The values are combining marks, passed on as the accent character over a required group.
const Table& accents() {
  static const Table table{
      {"\\hat", "\u0302"}, {"\\bar", "\u0304"},  {"\\overline", "\u0304"}, {"\\tilde", "\u0303"},
      {"\\dot", "\u0307"}, {"\\ddot", "\u0308"}, {"\\vec", "\u20D7"},
  };
  return table;
}

// The values are plain words. A "_" after one of these gives a limit below the word, not an
// ordinary subscript.
const Table& limitOps() {
  static const Table table{{"\\sup", "sup"}, {"\\inf", "inf"}, {"\\lim", "lim"}};
  return table;
}

// A set is enough, as the shown name is the command without its backslash: "\sin" gives "sin".
// \max and \min are here and not among the limit words, so "\max_x" gets an ordinary subscript.
const std::unordered_set<std::string_view>& functionNames() {
  static const std::unordered_set<std::string_view> names{
      "\\ln",  "\\sin", "\\cos", "\\tan",    "\\log",    "\\exp",    "\\max",  "\\min",
      "\\det", "\\arg", "\\arcsin", "\\arccos", "\\arctan", "\\sinh", "\\cosh", "\\tanh",
  };
  return names;
}

// Gives nullopt for other commands, which lets the caller go on to its next table.
std::optional<std::string_view> naryOperator(std::string_view command) {
  const auto it = bareNary().find(command);
  if (it == bareNary().end()) return std::nullopt;
  return it->second;
}

}  // namespace sumerel::TokenDictionary

// Theme tools: the theme part's fonts and colours read and edited as text,
// and the part replaced whole.
#include <algorithm>
#include <array>

#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/operations/ThemeOperations.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/xml/XMLPart.h"

namespace velnor::server {
namespace {

using tessaro::WordDocument;

// These names serve both as keys of the get_theme reply, in this order, and as the keys
// update_theme_fonts looks for.
constexpr std::array<std::string_view, 3> kFontSlots{"latin", "ea", "cs"};

// The colour slots by name and the theme element each stands for; get_theme
// reports the first eight.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kColorSlots{{
    {"accent1", "a:accent1"},
    {"accent2", "a:accent2"},
    {"accent3", "a:accent3"},
    {"accent4", "a:accent4"},
    {"accent5", "a:accent5"},
    {"accent6", "a:accent6"},
    {"hyperlink", "a:hlink"},
    {"followedHyperlink", "a:folHlink"},
    {"dk1", "a:dk1"},
    {"lt1", "a:lt1"},
    {"dk2", "a:dk2"},
    {"lt2", "a:lt2"},
}};

// The session's theme text; the no-theme failure when there is none.
std::string requireTheme(ToolContext& ctx, const std::string& docId) {
  // The caller gets a string of its own and may change it freely; the document sees nothing of
  // that until setThemeXML is called.
  auto theme = tessaro::themeXML(ctx.session(docId).document);
  if (!theme) throw ToolFailure("Error: no theme part");
  return std::move(*theme);
}

// Writes the JSON reply piece by piece, fonts first and then colours. A slot for which the theme
// yields no value is still listed, with an empty string, so the set of keys is the same for every
// theme.
std::string getTheme(ToolContext& ctx) {
  const std::string theme = requireTheme(ctx, ctx.args.requireString("doc_id"));
  std::string reply = "{\"fonts\":{";
  // Major must come first: the comma between the two objects is part of the text that opens minor.
  for (const bool major : {true, false}) {
    reply += major ? "\"major\":{" : ",\"minor\":{";
    for (std::size_t i = 0; i < kFontSlots.size(); ++i) {
      if (i > 0) reply += ",";
      reply += "\"" + std::string(kFontSlots[i]) + "\":\"" +
               tessaro::extractFontSlot(theme, major, kFontSlots[i]).value_or("") + "\"";
    }
    reply += "}";
  }
  reply += "},\"colors\":{";
  // The bound relies on the order of kColorSlots. The last four, dk1 to lt2, can be set through
  // update_theme_color but are not reported, and moving entries would change which ones are.
  for (std::size_t i = 0; i < 8; ++i) {
    if (i > 0) reply += ",";
    // The reply uses the slot's name while the lookup uses its element, so "hyperlink" carries the
    // value of a:hlink.
    reply += "\"" + std::string(kColorSlots[i].first) + "\":\"" +
             tessaro::themeColor(theme, kColorSlots[i].second).value_or("") + "\"";
  }
  return reply + "}}";
}

// Each replacement works on the result of the one before, and the text is stored once at the end.
// Slots that are not named keep their typeface: a major object with only "latin" leaves "ea", "cs"
// and all of minor alone.
std::string updateThemeFonts(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  std::string theme = requireTheme(ctx, docId);
  for (const bool major : {true, false}) {
    const Json* fonts = ctx.args.object(major ? "major" : "minor");
    if (fonts == nullptr) continue;
    // Wraps the nested object so that its entries are read in the same way as the tool's own
    // arguments.
    const ToolArguments typefaces(*fonts);
    for (std::string_view slot : kFontSlots) {
      if (const auto typeface = typefaces.string(slot)) {
        theme = tessaro::replaceFontSlot(theme, major, slot, *typeface);
      }
    }
  }
  return ctx.editDirectly(docId, [&](WordDocument& document) {
    tessaro::setThemeXML(document, std::move(theme));
    return "Theme fonts updated for " + docId;
  });
}


// Slot and hex are checked before the theme is fetched, so a wrong slot is reported as such even
// when the document has no theme.
std::string updateThemeColor(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string slot = ctx.args.requireString("slot");
  const std::string hex = ctx.args.requireString("hex");
  // The match is exact and minds the case: "Accent1" is not found.
  const auto found =
      std::find_if(kColorSlots.begin(), kColorSlots.end(), [&](const auto& entry) { return entry.first == slot; });
  if (found == kColorSlots.end()) {
    throw ToolFailure("Error: unknown slot '" + slot +
                      "'. Allowed: accent1, accent2, accent3, accent4, accent5, accent6, hyperlink, "
                      "followedHyperlink, dk1, lt1, dk2, lt2");
  }
  if (!tessaro::isSixHexDigits(hex)) throw ToolFailure("Error: hex must be 6 hexadecimal characters (got '" + hex + "')");
  std::string upper = hex;
  for (char& c : upper) {
    // Only a to f are shifted; digits and capitals pass unchanged, so "1f4e79" becomes "1F4E79".
    // This form is both stored and reported.
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::string theme = tessaro::replaceThemeColor(requireTheme(ctx, docId), found->second, upper);
  return ctx.editDirectly(docId, [&](WordDocument& document) {
    tessaro::setThemeXML(document, theme);
    return "Theme color slot '" + slot + "' updated to " + upper;
  });
}

// Does not ask for an existing theme, unlike the two update tools. The text is stored just as it
// was sent; parsing serves only as a check.
std::string setTheme(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string xml = ctx.args.requireString("full_xml");
  // Parsed as any part is read: a declared entity could expand without end,
  // so a document type declaration is refused outright.
  try {
    // The parsed part is dropped at once; what matters is whether building it throws.
    tessaro::XMLPart parsed(xml, tessaro::kThemePart);
  } catch (const tessaro::XMLHardeningError& error) {
    // Other hardening errors leave with their own message: a rethrow from here is not caught by
    // the WordError handler below.
    if (error.errorCase() != tessaro::XMLHardeningError::Case::dtdNotAllowed) throw;
    throw ToolFailure("Error: full_xml must not contain a document type declaration");
  } catch (const tessaro::WordError&) {
    throw ToolFailure("Error: full_xml is not well-formed XML");
  }
  // This is a search in the text, so the prefix has to be "a"; a theme written with another prefix
  // is refused.
  if (xml.find("<a:theme") == std::string::npos) {
    throw ToolFailure("Error: full_xml must contain <a:theme> root element");
  }
  return ctx.editDirectly(docId, [&](WordDocument& document) {
    tessaro::setThemeXML(document, xml);
    return "Theme replaced for " + docId;
  });
}

}  // namespace

// Makes the handlers above callable under their public names.
void registerThemeTools(ToolRegistry& tools) {
  tools.add("get_theme", getTheme);
  tools.add("update_theme_fonts", updateThemeFonts);
  tools.add("update_theme_color", updateThemeColor);
  tools.add("set_theme", setTheme);
}

}  // namespace velnor::server

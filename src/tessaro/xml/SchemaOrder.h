/*
 * Turns the name of a child element into its position in a fixed order, one table for each
 * container. The position is the data: moving or inserting a name shifts the slot of every name
 * after it. A slot has meaning only within its own table, so "w:shd" is slot 9 in kPPrOrder but
 * slot 6 in kTcPrOrder. The tables are compile-time constants over string literals, so they need
 * no set-up and can be read from several threads. The size in each type is written by hand and
 * must grow with each name added: one too small does not compile, one too large leaves empty names
 * at the end.
 */
#pragma once

#include <array>
#include <string_view>

// The children of WordprocessingML property containers in the order of the
// ECMA-376 schema (transitional). Word drops or refuses properties written
// out of this order, so every writer of these containers places its modelled
// and kept children by these tables, and only by these.
namespace tessaro::schema {

// w:rPr: run properties, and a paragraph mark's (which alone may open with its own change marks)
inline constexpr std::array<std::string_view, 44> kRPrOrder{
    "w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rStyle", "w:rFonts", "w:b", "w:bCs", "w:i", "w:iCs", "w:caps",
    "w:smallCaps", "w:strike", "w:dstrike", "w:outline", "w:shadow", "w:emboss", "w:imprint", "w:noProof",
    "w:snapToGrid", "w:vanish", "w:webHidden", "w:color", "w:spacing", "w:w", "w:kern", "w:position", "w:sz",
    "w:szCs", "w:highlight", "w:u", "w:effect", "w:bdr", "w:shd", "w:fitText", "w:vertAlign", "w:rtl", "w:cs", "w:em",
    "w:lang", "w:eastAsianLayout", "w:specVanish", "w:oMath", "w:rPrChange",
};

// w:pPr
inline constexpr std::array<std::string_view, 36> kPPrOrder{
    "w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:framePr", "w:widowControl", "w:numPr",
    "w:suppressLineNumbers", "w:pBdr", "w:shd", "w:tabs", "w:suppressAutoHyphens", "w:kinsoku", "w:wordWrap",
    "w:overflowPunct", "w:topLinePunct", "w:autoSpaceDE", "w:autoSpaceDN", "w:bidi", "w:adjustRightInd",
    "w:snapToGrid", "w:spacing", "w:ind", "w:contextualSpacing", "w:mirrorIndents", "w:suppressOverlap", "w:jc",
    "w:textDirection", "w:textAlignment", "w:textboxTightWrap", "w:outlineLvl", "w:divId", "w:cnfStyle", "w:rPr",
    "w:sectPr", "w:pPrChange",
};

// w:pBdr
inline constexpr std::array<std::string_view, 6> kPBdrOrder{
    "w:top", "w:left", "w:bottom", "w:right", "w:between", "w:bar",
};

// w:numPr
inline constexpr std::array<std::string_view, 4> kNumPrOrder{
    "w:ilvl", "w:numId", "w:numberingChange", "w:ins",
};

// w:tblPr
inline constexpr std::array<std::string_view, 18> kTblPrOrder{
    "w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblStyleRowBandSize", "w:tblStyleColBandSize",
    "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd", "w:tblBorders", "w:shd", "w:tblLayout", "w:tblCellMar",
    "w:tblLook", "w:tblCaption", "w:tblDescription", "w:tblPrChange",
};

// w:tblBorders
inline constexpr std::array<std::string_view, 8> kTblBordersOrder{
    "w:top", "w:start", "w:left", "w:bottom", "w:end", "w:right", "w:insideH", "w:insideV",
};

// w:tblCellMar and w:tcMar
inline constexpr std::array<std::string_view, 6> kTblCellMarOrder{
    "w:top", "w:start", "w:left", "w:bottom", "w:end", "w:right",
};

// w:tblPrEx
inline constexpr std::array<std::string_view, 10> kTblPrExOrder{
    "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd", "w:tblBorders", "w:shd", "w:tblLayout", "w:tblCellMar",
    "w:tblLook", "w:tblPrExChange",
};

// w:trPr (the schema allows any order of the properties; Word writes this one)
inline constexpr std::array<std::string_view, 15> kTrPrOrder{
    "w:cnfStyle", "w:divId", "w:gridBefore", "w:gridAfter", "w:wBefore", "w:wAfter", "w:cantSplit", "w:trHeight",
    "w:tblHeader", "w:tblCellSpacing", "w:jc", "w:hidden", "w:ins", "w:del", "w:trPrChange",
};

// w:tcPr
inline constexpr std::array<std::string_view, 18> kTcPrOrder{
    "w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge", "w:vMerge", "w:tcBorders", "w:shd", "w:noWrap", "w:tcMar",
    "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark", "w:headers", "w:cellIns", "w:cellDel", "w:cellMerge",
    "w:tcPrChange",
};

// w:tcBorders
inline constexpr std::array<std::string_view, 10> kTcBordersOrder{
    "w:top", "w:start", "w:left", "w:bottom", "w:end", "w:right", "w:insideH", "w:insideV", "w:tl2br", "w:tr2bl",
};

// w:sdtPr (the type element, one of the last twelve, comes last)
inline constexpr std::array<std::string_view, 23> kSdtPrOrder{
    "w:rPr", "w:alias", "w:tag", "w:id", "w:lock", "w:placeholder", "w:temporary", "w:showingPlcHdr", "w:dataBinding",
    "w:label", "w:tabIndex", "w:equation", "w:comboBox", "w:date", "w:docPartObj", "w:docPartList", "w:dropDownList",
    "w:picture", "w:richText", "w:text", "w:citation", "w:group", "w:bibliography",
};

// w:style
inline constexpr std::array<std::string_view, 22> kStyleOrder{
    "w:name", "w:aliases", "w:basedOn", "w:next", "w:link", "w:autoRedefine", "w:hidden", "w:uiPriority",
    "w:semiHidden", "w:unhideWhenUsed", "w:qFormat", "w:locked", "w:personal", "w:personalCompose", "w:personalReply",
    "w:rsid", "w:pPr", "w:rPr", "w:tblPr", "w:trPr", "w:tcPr", "w:tblStylePr",
};

// w:tblStylePr
inline constexpr std::array<std::string_view, 5> kTblStylePrOrder{
    "w:pPr", "w:rPr", "w:tblPr", "w:trPr", "w:tcPr",
};

// w:numbering
inline constexpr std::array<std::string_view, 4> kNumberingOrder{
    "w:numPicBullet", "w:abstractNum", "w:num", "w:numIdMacAtCleanup",
};

// w:abstractNum
inline constexpr std::array<std::string_view, 7> kAbstractNumOrder{
    "w:nsid", "w:multiLevelType", "w:tmpl", "w:name", "w:styleLink", "w:numStyleLink", "w:lvl",
};

// w:num
inline constexpr std::array<std::string_view, 2> kNumOrder{
    "w:abstractNumId", "w:lvlOverride",
};

// w:lvl
inline constexpr std::array<std::string_view, 12> kLvlOrder{
    "w:start", "w:numFmt", "w:lvlRestart", "w:pStyle", "w:isLgl", "w:suff", "w:lvlText", "w:lvlPicBulletId",
    "w:legacy", "w:lvlJc", "w:pPr", "w:rPr",
};

// w:sectPr
inline constexpr std::array<std::string_view, 22> kSectPrOrder{
    "w:headerReference", "w:footerReference", "w:footnotePr", "w:endnotePr", "w:type", "w:pgSz", "w:pgMar",
    "w:paperSrc", "w:pgBorders", "w:lnNumType", "w:pgNumType", "w:cols", "w:formProt", "w:vAlign", "w:noEndnote",
    "w:titlePg", "w:textDirection", "w:bidi", "w:rtlGutter", "w:docGrid", "w:printerSettings", "w:sectPrChange",
};

// w:lvlOverride
inline constexpr std::array<std::string_view, 2> kLvlOverrideOrder{
    "w:startOverride", "w:lvl",
};

// w:webSettings
inline constexpr std::array<std::string_view, 13> kWebSettingsOrder{
    "w:frameset",          "w:divs",         "w:encoding",      "w:optimizeForBrowser",
    "w:relyOnVML",         "w:allowPNG",     "w:doNotRelyOnCSS", "w:doNotSaveAsSingleFile",
    "w:doNotOrganizeInFolder", "w:doNotUseLongFileNames", "w:pixelsPerInch", "w:targetScreenSz",
    "w:saveSmartTagsAsXml",
};

// w:settings (two children come from other namespaces: m:mathPr, sl:schemaLibrary)
inline constexpr std::array<std::string_view, 98> kSettingsOrder{
    "w:writeProtection", "w:view", "w:zoom", "w:removePersonalInformation", "w:removeDateAndTime",
    "w:doNotDisplayPageBoundaries", "w:displayBackgroundShape", "w:printPostScriptOverText",
    "w:printFractionalCharacterWidth", "w:printFormsData", "w:embedTrueTypeFonts", "w:embedSystemFonts",
    "w:saveSubsetFonts", "w:saveFormsData", "w:mirrorMargins", "w:alignBordersAndEdges",
    "w:bordersDoNotSurroundHeader", "w:bordersDoNotSurroundFooter", "w:gutterAtTop", "w:hideSpellingErrors",
    "w:hideGrammaticalErrors", "w:activeWritingStyle", "w:proofState", "w:formsDesign", "w:attachedTemplate",
    "w:linkStyles", "w:stylePaneFormatFilter", "w:stylePaneSortMethod", "w:documentType", "w:mailMerge",
    "w:revisionView", "w:trackRevisions", "w:doNotTrackMoves", "w:doNotTrackFormatting", "w:documentProtection",
    "w:autoFormatOverride", "w:styleLockTheme", "w:styleLockQFSet", "w:defaultTabStop", "w:autoHyphenation",
    "w:consecutiveHyphenLimit", "w:hyphenationZone", "w:doNotHyphenateCaps", "w:showEnvelope", "w:summaryLength",
    "w:clickAndTypeStyle", "w:defaultTableStyle", "w:evenAndOddHeaders", "w:bookFoldRevPrinting",
    "w:bookFoldPrinting", "w:bookFoldPrintingSheets", "w:drawingGridHorizontalSpacing",
    "w:drawingGridVerticalSpacing", "w:displayHorizontalDrawingGridEvery", "w:displayVerticalDrawingGridEvery",
    "w:doNotUseMarginsForDrawingGridOrigin", "w:drawingGridHorizontalOrigin", "w:drawingGridVerticalOrigin",
    "w:doNotShadeFormData", "w:noPunctuationKerning", "w:characterSpacingControl", "w:printTwoOnOne",
    "w:strictFirstAndLastChars", "w:noLineBreaksAfter", "w:noLineBreaksBefore", "w:savePreviewPicture",
    "w:doNotValidateAgainstSchema", "w:saveInvalidXml", "w:ignoreMixedContent", "w:alwaysShowPlaceholderText",
    "w:doNotDemarcateInvalidXml", "w:saveXmlDataOnly", "w:useXSLTWhenSaving", "w:saveThroughXslt", "w:showXMLTags",
    "w:alwaysMergeEmptyNamespace", "w:updateFields", "w:hdrShapeDefaults", "w:footnotePr", "w:endnotePr",
    "w:compat", "w:docVars", "w:rsids", "m:mathPr", "w:attachedSchema", "w:themeFontLang", "w:clrSchemeMapping",
    "w:doNotIncludeSubdocsInStats", "w:doNotAutoCompressPictures", "w:forceUpgrade", "w:captions",
    "w:readModeInkLockDown", "w:smartTagType", "sl:schemaLibrary", "w:shapeDefaults", "w:doNotEmbedSmartTags",
    "w:decimalSymbol", "w:listSeparator",
};

// The index of `name` in a table (the table's size when it has no such
// child), so that a writer's slot numbers follow the table.
template <std::size_t N>
constexpr std::size_t slotOf(const std::array<std::string_view, N>& order, std::string_view name) {
  // The table is walked from the front, so the first match gives the slot and a later duplicate
  // could not be reached. For example, "w:numId" in kNumPrOrder is compared with "w:ilvl" at 0,
  // then matches at 1, and 1 is returned. N is deduced from the array passed in, so the bound
  // follows the table when its size changes. The cost grows with the position of the name, up to
  // 98 comparisons for kSettingsOrder. With constant arguments the whole walk can run at compile
  // time, which lets a slot serve as a constant.
  for (std::size_t i = 0; i < N; ++i) {
    // The comparison covers the whole name, with length, case and prefix. "w:b" therefore does not
    // stop at "w:bCs", and "shd" without its prefix matches nothing. A caller must pass the name
    // with the prefix spelled as in the tables; the same element under another prefix counts as
    // unknown. Names that mark the same side are not merged either: in kTblBordersOrder "w:start"
    // is slot 1 and "w:left" is slot 2, each found only by its own spelling.
    if (order[i] == name) return i;
  }
  // A miss gives one past the last index, so it cannot be confused with a slot of the same table,
  // but it must be checked before it is used to index the table. It also compares greater than
  // each real slot: an unknown child of w:rPr gets 44, behind "w:rPrChange" at 43. The value
  // differs by table, so a miss must be tested against the size of the table that was searched. A
  // miss in kNumPrOrder is 4, which in kRPrOrder is the valid slot of "w:rStyle".
  return N;
}

}  // namespace tessaro::schema

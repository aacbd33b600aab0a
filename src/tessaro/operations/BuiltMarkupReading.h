#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// What an edit builds as XML text enters the document as the reader reads
// those bytes, so the session holds what a reopening of the saved file
// gives (paragraphs, runs, complex fields, content controls), and writes
// the same bytes the text is. Read against the document's styles and
// numbering, at body level.

// The blocks the XML reads as.
std::vector<BodyChild> readBuiltBlocks(const WordDocument& document, std::string xml);

// A built block as read back from its XML: the block itself when it is
// written from kept bytes already (nothing to read).
std::vector<BodyChild> readBackBlock(const WordDocument& document, const BodyChild& built);

// A built paragraph as read back from its XML; the paragraph itself when
// its XML is not one paragraph (it holds block content).
Paragraph readBackParagraph(const WordDocument& document, const Paragraph& built);

// Run-level XML as the paragraph children it reads as (their reading knows
// no styles); one run keeping the XML as it is when it is not the content of
// one paragraph.
std::vector<ParagraphChild> readBuiltRuns(std::string xml);

// Run-level XML left once the changes in it are settled, as the paragraph
// children it reads as, when they are plain runs (no change left in them, no
// picture, nothing kept as read) and range markers; nothing otherwise (it
// stays kept as read).
std::optional<std::vector<ParagraphChild>> readPlainRuns(const std::string& xml);

}  // namespace tessaro

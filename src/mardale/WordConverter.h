#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridlow/DocumentConverter.h"
#include "mardale/ConversionContext.h"
#include "mardale/ParagraphLine.h"
#include "pennick/InlineLine.h"
#include "tessaro/models/Style.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/reader/BodyBlockStream.h"

namespace mardale {

// Word to Markdown: headings, lists, quotes, code blocks, inline emphasis,
// links, pictures, pipe tables, note definitions and front matter, written
// line by line to a sink. Never changes the document; keeps no state between
// conversions.
class WordConverter final : public bridlow::DocumentConverter {
 public:
  std::string_view sourceFormat() const noexcept override { return "docx"; }

  // Reads the package at `input` and converts it. The body is read once,
  // beside the parts that follow the styles and numbering, its stretches
  // side by side while its blocks are converted in order, each dropped once
  // converted; the Markdown and the pictures are held until the last block
  // has read, so a block the readers refuse fails the conversion
  // as reading the whole package does, with nothing written. The heading
  // heuristic counts the body as it is read: paragraphs its levels decide
  // are kept both ways until then. The metadata sidecar's tier, or a body
  // that cannot be streamed, reads the whole model.
  void convert(const std::string& input, bridlow::StreamingOutput& output,
               const bridlow::ConversionOptions& options) const override;
  // The same, the finished Markdown handed to `save`, which runs while what
  // was read for it (the document's model, the body's bytes) is let go of
  // beside it: a save that waits for its disk does not wait for the frees
  // as well. What `save` throws passes on.
  void convertAndSave(const std::string& input, const bridlow::ConversionOptions& options,
                      const std::function<void(const std::string& markdown)>& save) const;
  // convertAndSave with AtomicFile::save at `path`, the file's write begun
  // early: the Markdown a streamed body has settled goes into the file
  // (AtomicFile::saveAsMade), still without a name, while the rest of the
  // body converts. What is
  // written, the errors and their order are convertAndSave's: a target the
  // save refuses is refused once the pictures are written, a failed
  // conversion leaves nothing, and the file is named once the pictures are
  // written.
  void convertToFile(const std::string& input, const bridlow::ConversionOptions& options,
                     const std::string& path) const;
  // Errors: the figures directory's creation (before anything is written),
  // the sink's, and the sidecar's writing (after everything is written).
  void convert(const tessaro::WordDocument& document, bridlow::StreamingOutput& output,
               const bridlow::ConversionOptions& options) const;
  std::string convertToString(const tessaro::WordDocument& document, const bridlow::ConversionOptions& options) const;
  using bridlow::DocumentConverter::convertToString;

  // The steps, open for tests.
  static void processBodyChild(const tessaro::BodyChild& child, ConversionContext& context,
                               bridlow::StreamingOutput& output);
  static void processParagraph(const tessaro::Paragraph& paragraph, ConversionContext& context,
                               bridlow::StreamingOutput& output);
  // A paragraph the model keeps as shown text only (a text box's, a kept
  // block's), as a block of its own.
  static void writeShownParagraph(const std::string& shown, ConversionContext& context,
                                  bridlow::StreamingOutput& output);
  static void processTable(const tessaro::Table& table, ConversionContext& context, bridlow::StreamingOutput& output);
  static void emitFootnoteDefinitions(const ConversionContext& context, bridlow::StreamingOutput& output);
  static void writeFrontmatter(const tessaro::WordDocument& document, bridlow::StreamingOutput& output);

  // The paragraph's inline Markdown as a reader sees it, escaped for where
  // it is written: tabs are spaces, line breaks hard breaks (spaces in a
  // heading or cell), page breaks as `pageBreak` says; text in inline
  // containers stands in place; deleted, moved-away and field-code text is
  // left out.
  static std::string formatParagraphContent(const tessaro::Paragraph& paragraph, ConversionContext& context,
                                            pennick::LinePlace place = pennick::LinePlace::block,
                                            ParagraphLine::PageBreak pageBreak = ParagraphLine::PageBreak::lineBreak);
  static void formatRun(const tessaro::Run& run, ConversionContext& context, ParagraphLine& line);
  // Run-level content kept as XML (a content control's, a smart tag's, custom
  // XML's, alternate content's): its runs with their emphasis and pictures;
  // deleted and moved-away text left out.
  static void formatKeptXML(std::string_view xml, ConversionContext& context, ParagraphLine& line);
  static std::string formatDrawing(const tessaro::Drawing& drawing, ConversionContext& context);
  // A picture by its image's relationship id; `drawing`, when the picture is
  // one, goes to the metadata sidecar.
  static std::string formatPicture(std::string_view alt, const std::string& imageId, ConversionContext& context,
                                   const tessaro::Drawing* drawing);
  static std::string collectPlainText(const tessaro::Paragraph& paragraph);

  // Style tests on a paragraph's style id; basedOn cycles end the walk.
  static bool isCodeStyle(std::string_view styleId, const tessaro::StyleList& styles);
  static bool isBlockquoteStyle(std::string_view styleId, const tessaro::StyleList& styles);
  static std::optional<std::int64_t> detectHeadingLevel(std::string_view styleId, const tessaro::StyleList& styles);
  // A missing instance, definition or level counts as a bullet.
  static bool isListBullet(std::int64_t numId, std::int64_t level, const tessaro::Numbering& numbering);

 private:
  // A paragraph's own block (its text boxes follow it).
  static void writeParagraph(const tessaro::Paragraph& paragraph, ConversionContext& context,
                             bridlow::StreamingOutput& output);
  // What a streamed body's conversion has settled of the Markdown's start,
  // handed over as it grows: the finished Markdown starts with it. Handed
  // an empty text when the conversion starts again from the whole model.
  using SettledMarkdown = std::function<void(std::string_view settled)>;
  // convert(input, ...), then `then` beside letting go of what was read;
  // `settled`, when given, is told what the body's conversion has settled.
  void convertThen(const std::string& input, bridlow::StreamingOutput& output,
                   const bridlow::ConversionOptions& options, const std::function<void()>& then,
                   const SettledMarkdown* settled = nullptr) const;

  // Starts a conversion's context: the metadata collector (the sidecar's
  // tier) and the figure extractor (pictures written as `figures` says).
  static void begin(ConversionContext& context, FigureExtractor::Writing figures);
  // Ends it after the body: the pictures held back (Writing::whenAsked),
  // the note definitions and the sidecar. False when the pictures held back
  // could not all be written: the Markdown is then not finished.
  static bool end(ConversionContext& context, FigureExtractor::Writing figures, bridlow::StreamingOutput& output);

  // A body converted as it is read, beside the rest of the package: its
  // Markdown held until the heading heuristic has counted it all, and what
  // its conversion met (notes, pictures held back).
  struct StreamedBody;
  // Converts the streamed body with what `frame`, the document as read so
  // far, holds by then (its styles, numbering, images and hyperlinks): the
  // stretches side by side, each converted as it is read (its blocks
  // dropped then) and counted by the heuristic, their Markdown joined in
  // order and what could not be converted apart converted in order.
  // Marks a body that turned out not to stream.
  static void convertBodyBeside(const tessaro::WordDocument& frame, const tessaro::reader::BodyBlockStream& body,
                                const bridlow::ConversionOptions& options, StreamedBody& into);
  // The conversion around the streamed body, once the whole frame is read.
  // False when a picture could not be written (the whole model's conversion
  // then writes each as it is met and words the Markdown after what it could
  // write); nothing is written to `output` then.
  static bool finishStreamed(const tessaro::WordDocument& frame, StreamedBody& body, bridlow::StreamingOutput& output,
                             const bridlow::ConversionOptions& options);
};

// Before a block other than a list item: the empty line that ends a list.
void startBlock(ConversionContext& context, bridlow::StreamingOutput& output);

}  // namespace mardale

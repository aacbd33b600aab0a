// Exporting a document as plain text or as Markdown with its figures.
#include <filesystem>

#include "mardale/WordConverter.h"
#include "server/HandlerHelpers.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/files/AtomicFile.h"

namespace velnor::server {
namespace {

namespace fs = std::filesystem;

// A directory path as the reply names it: without trailing separators.
std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Entries directly inside the directory, whoever wrote them; 0 when it
// cannot be listed.
std::int64_t entryCount(const std::string& directory) {
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  if (error) return 0;
  std::int64_t count = 0;
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return 0;
    ++count;
  }
  return count;
}

std::string exportText(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string path = ctx.args.requireString("path");
  const std::string text = ctx.session(docId).document.getText();
  tessaro::AtomicFile::save(path, text);
  return "Exported text to: " + path;
}

std::string exportMarkdown(ToolContext& ctx) {
  const std::string sourcePath = ctx.args.requireString("source_path");
  const std::string path = ctx.args.requireString("path");
  const std::string source = ToolContext::guardedPath(sourcePath);

  const std::string markdownDirectory = fs::path(path).parent_path().string();
  const std::string figuresDirectory = withoutTrailingSeparators(ctx.args.string("figures_directory").value_or(
      (fs::path(path).parent_path() / "figures").string()));

  bridlow::ConversionOptions options;
  options.includeFrontmatter = ctx.args.boolean("include_frontmatter").value_or(false);
  options.hardLineBreaks = ctx.args.boolean("hard_line_breaks").value_or(false);
  options.fidelity = bridlow::FidelityTier::markdownWithFigures;
  options.figuresDirectory = figuresDirectory;
  // Links are written relative to the Markdown file, wherever the figures go.
  options.markdownDirectory = markdownDirectory.empty() ? "." : markdownDirectory;

  // The package is read for this call alone, its body once, a block at a
  // time; the Markdown file is named once the pictures are written, so a
  // target the save refuses fails with the pictures in place, and a body
  // that fails to read leaves neither. The file's write begins while the
  // body converts.
  static const mardale::WordConverter converter;
  converter.convertToFile(source, options, path);

  const std::int64_t count = entryCount(figuresDirectory);
  if (count == 0) return "Exported Markdown to: " + path;
  return "Exported Markdown to: " + path + " (" + std::to_string(count) + " figures in " + figuresDirectory + ")";
}

}  // namespace

void registerExportTools(ToolRegistry& tools) {
  tools.add("export_text", exportText);
  tools.add("export_markdown", exportMarkdown);
}

}  // namespace velnor::server

// Converting a package into a Markdown file whose write starts while the
// body is still being converted.
#include <exception>

#include "mardale/WordConverter.h"
#include "tessaro/files/AtomicFile.h"

namespace mardale {

using bridlow::ConversionOptions;

namespace {

// The Markdown written ahead cannot start the file (a write failed, or the
// conversion started again from the whole model): the finished Markdown is
// saved whole instead.
struct MarkdownSavedWhole {};

// Settled Markdown is written once this much has gathered: fewer, longer
// writes while the body converts.
constexpr std::size_t kSettledWriteBytes = 256 * 1024;

}  // namespace

void WordConverter::convertToFile(const std::string& input, const ConversionOptions& options,
                                  const std::string& path) const {
  bridlow::StringOutput output;
  bool converting = false;
  try {
    tessaro::AtomicFile::saveAsMade(path, [&](const tessaro::AtomicFile::Writer& write) {
      converting = true;
      std::size_t written = 0;
      bool ahead = true;
      const auto writeUpTo = [&](std::string_view markdown) {
        try {
          write(markdown.substr(written));
          written = markdown.size();
        } catch (const std::exception&) {
          // The whole save, once the pictures are written, meets the
          // failure again or writes the file.
          ahead = false;
        }
      };
      const SettledMarkdown settled = [&](std::string_view text) {
        if (text.size() < written) ahead = false;
        if (ahead && text.size() >= written + kSettledWriteBytes) writeUpTo(text);
      };
      convertThen(
          input, output, options,
          [&] {
            if (ahead) writeUpTo(output.content);
            if (!ahead) throw MarkdownSavedWhole();
          },
          &settled);
    });
    return;
  } catch (const MarkdownSavedWhole&) {
    tessaro::AtomicFile::save(path, output.content);
    return;
  } catch (...) {
    // Anything but a refusal of the target before the conversion began
    // fails the export as it would have.
    if (converting) throw;
  }
  // The refusal comes once the pictures are written, as ever.
  convertAndSave(input, options, [&path](const std::string& markdown) { tessaro::AtomicFile::save(path, markdown); });
}

}  // namespace mardale

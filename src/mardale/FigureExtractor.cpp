// Writing a document's pictures beside its Markdown.
#include "mardale/FigureExtractor.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include <Magick++.h>

#include "tessaro/files/AtomicFile.h"
#include "tessaro/models/Image.h"
#include "tessaro/threads/SideBySide.h"

namespace mardale {
namespace fs = std::filesystem;

namespace {

// Caps for decoding a picture from a package: a hostile header cannot make
// the decoder allocate more than this.
constexpr std::int64_t kMaximumSide = 16384;
// Bounds the area, which the side limits alone leave too large: 16384 x 16384 is 268,435,456
// pixels, four times this cap, while 16384 x 4096 just meets it.
constexpr std::int64_t kMaximumPixels = 64LL * 1024 * 1024;
constexpr std::int64_t kMaximumMemoryBytes = 512LL * 1024 * 1024;

// Safe to call before each decode: call_once runs the setup a single time, and a thread arriving
// meanwhile waits until the limits are in place.
void initialiseDecoder() {
  static std::once_flag once;
  std::call_once(once, [] {
    Magick::InitializeMagick(nullptr);
    using namespace MagickLib;
    SetMagickResourceLimit(WidthResource, kMaximumSide);
    SetMagickResourceLimit(HeightResource, kMaximumSide);
    SetMagickResourceLimit(PixelsResource, kMaximumPixels);
    SetMagickResourceLimit(MemoryResource, kMaximumMemoryBytes);
    SetMagickResourceLimit(MapResource, kMaximumMemoryBytes);
    SetMagickResourceLimit(ThreadsResource, 1);
  });
}

// The length is checked before any byte is read, so input too short for the prefix at that offset
// is simply no match.
bool startsWith(const std::vector<std::uint8_t>& bytes, std::string_view prefix, std::size_t at = 0) {
  if (bytes.size() < at + prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (bytes[at + i] != static_cast<std::uint8_t>(prefix[i])) return false;
  }
  return true;
}

// The coder the magic bytes name, among the accepted raster formats.
std::optional<std::string> coderFor(const std::vector<std::uint8_t>& bytes) {
  using namespace std::string_view_literals;
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n"sv)) return "PNG";
  if (startsWith(bytes, "\xFF\xD8\xFF"sv)) return "JPEG";
  if (startsWith(bytes, "GIF87a"sv) || startsWith(bytes, "GIF89a"sv)) return "GIF";
  if (startsWith(bytes, "BM"sv) && bytes.size() >= 26) return "BMP";
  // The sv suffix keeps the NUL inside these literals. As plain C strings they would end at it,
  // and "MM" alone would pass for TIFF.
  if (startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv)) return "TIFF";
  // RIFF is a container other formats share, so the tag at offset 8, after the four-byte size, has
  // to match too.
  if (startsWith(bytes, "RIFF"sv) && startsWith(bytes, "WEBP"sv, 8)) return "WEBP";
  return std::nullopt;
}

std::string extensionOf(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : tessaro::lowerCasedExtension(name);
}

// Folds A to Z only and leaves the bytes of multi-byte UTF-8 characters as they are. The result is
// a key for comparing names, not a name to write: "Fig.PNG" and "fig.png" get the same key, as a
// file system that ignores case would make them one file.
std::string asciiFolded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "figures/" has an empty filename() as a path, which would lose the link prefix. A lone "/" is
// kept, since it is the root.
std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The prefix of every link: the figures directory relative to the base, "/"
// separated and ending in "/" (empty when they are the same directory).
std::string relativePrefix(const std::string& directory, const std::optional<std::string>& linkBase) {
  const fs::path dir = fs::path(withoutTrailingSeparators(directory)).lexically_normal();
  if (!linkBase) {
    const std::string name = dir.filename().generic_string();
    return name.empty() || name == "." ? std::string() : name + "/";
  }
  std::error_code error;
  const fs::path absoluteDir = fs::absolute(dir, error).lexically_normal();
  const fs::path absoluteBase = fs::absolute(fs::path(*linkBase), error).lexically_normal();
  // Compares the paths as text, without looking at the disk: "/a/figures" seen from "/a/md" gives
  // "../figures". The result is empty when no relative path exists, and the absolute directory
  // then serves as the prefix.
  fs::path relative = absoluteDir.lexically_relative(absoluteBase);
  if (relative.empty()) relative = absoluteDir;
  std::string text = relative.generic_string();
  if (text == ".") return {};
  if (!text.empty() && text.back() != '/') text += '/';
  return text;
}

}  // namespace

// linkPrefix_ is computed from the member directory_, because the parameter has been moved from by
// then. This depends on directory_ being declared before linkPrefix_ in the class.
FigureExtractor::FigureExtractor(std::string directory, std::optional<std::string> linkBase, Writing writing)
    : directory_(std::move(directory)), linkPrefix_(relativePrefix(directory_, linkBase)), writing_(writing) {}

void FigureExtractor::createDirectory() const {
  const fs::path dir(directory_);
  std::error_code error;
  fs::create_directories(dir, error);
  // The second test catches a path that exists as something other than a directory. The error code
  // may be clear in that case, so the throw supplies not_a_directory.
  if (error || !fs::is_directory(dir)) {
    throw fs::filesystem_error("create directory", dir,
                               error ? error : std::make_error_code(std::errc::not_a_directory));
  }
}

bool FigureExtractor::isWebFriendly(std::string_view fileName) {
  const std::string extension = extensionOf(fileName);
  return extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "gif" ||
         extension == "svg" || extension == "webp";
}

std::string FigureExtractor::safeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Works byte by byte. UTF-8 lead and continuation bytes are 0x80 or more, so non-ASCII names
    // pass unchanged, while "../x.png" becomes ".._x.png".
    out.push_back(c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F ? '_' : c);
  }
  if (out.empty() || out == "." || out == "..") return "image";
  return out;
}

// Settles the name only; extract decides on the bytes by the same test. "chart.bmp" becomes
// "chart.png", ".bmp" becomes "image.png", and "photo.JPG" keeps its name and letter case.
std::string FigureExtractor::outputName(const tessaro::ImageReference& image, bool preserveOriginalFormat) const {
  const std::string name = safeFileName(image.fileName);
  if (preserveOriginalFormat || isWebFriendly(name)) return name;
  const auto dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  if (stem.empty()) stem = "image";
  return stem + ".png";
}

// A name counts as taken only when a different id holds it, compared without regard to ASCII case.
// If one image holds "image.png", the next to ask gets "image-2.png" and a third "image-3.png".
std::string FigureExtractor::uniqueName(const std::string& name, const std::string& id) const {
  const auto owner = [&](const std::string& candidate) -> const std::string* {
    const auto found = idsByFoldedName_.find(asciiFolded(candidate));
    return found == idsByFoldedName_.end() ? nullptr : &found->second;
  };
  const std::string* taken = owner(name);
  if (!taken || *taken == id) return name;
  // A dot in first place belongs to the stem, so a second ".png" becomes ".png-2".
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  for (std::int64_t n = 2;; ++n) {
    std::string candidate = stem + "-" + std::to_string(n) + extension;
    taken = owner(candidate);
    if (!taken || *taken == id) return candidate;
  }
}

std::string FigureExtractor::extract(const tessaro::ImageReference& image, bool preserveOriginalFormat) {
  // A known id gets its first link back, even if preserveOriginalFormat differs this time.
  if (const auto written = namesById_.find(image.id); written != namesById_.end()) {
    return linkPrefix_ + written->second;
  }
  const std::string name = uniqueName(outputName(image, preserveOriginalFormat), image.id);
  // Must agree with the test in outputName, or PNG bytes would land under another format's name.
  // It looks at the image's own file name, since `name` already ends in ".png" for a picture to be
  // re-encoded.
  const bool reencode = !preserveOriginalFormat && !isWebFriendly(safeFileName(image.fileName));
  std::vector<std::uint8_t> png;
  if (reencode) png = convertToPNG(image.data);
  if (writing_ == Writing::atOnce) {
    writeFile(name, reencode ? png : image.data);
  } else {
    // The bytes are held by value, so a kept file does not depend on the image once extract
    // returns.
    kept_.push_back({name, reencode ? std::move(png) : image.data});
  }
  // Recorded only after the file is written or kept. If a step above throws, the id stays unknown
  // and its name free, so a later call starts afresh.
  extractedIds_.insert(image.id);
  namesById_.emplace(image.id, name);
  idsByFoldedName_.emplace(asciiFolded(name), image.id);
  return linkPrefix_ + name;
}

namespace {

// Files per thread when kept pictures are written side by side: each write
// waits for its flushes, which overlap on threads of their own.
constexpr std::size_t kKeptFilesPerThread = 4;

}  // namespace

bool FigureExtractor::writeKept() {
  createDirectory();
  // Taken only after createDirectory has succeeded, so its exception leaves the kept files in
  // place. From here on they are gone from the extractor, whether or not the writes succeed.
  std::vector<KeptFile> files = std::move(kept_);
  kept_.clear();
  // Each name is unique within the conversion, so the files are written in
  // any order; each thread takes the next file once it is free. A failure
  // stops the files no thread has started yet: the caller converts again
  // from the whole model, which writes each picture as it meets it.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  tessaro::runSideBySide(tessaro::stretchCount(files.size(), kKeptFilesPerThread), [&](std::size_t) {
    // The atomic increment hands each index to one thread. The flag is read after an index is
    // claimed, so a thread seeing a failure drops that file unwritten. Relaxed order is enough, as
    // the flag guards no other data.
    for (std::size_t i = next++; i < files.size() && !failed.load(std::memory_order_relaxed); i = next++) {
      try {
        writeFile(files[i].name, files[i].bytes);
      } catch (const std::exception&) {
        failed = true;
      }
    }
  });
  return !failed;
}

// The name must have been through safeFileName: joining an absolute path with "/" would replace
// the directory instead of extending it.
void FigureExtractor::writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  tessaro::AtomicFile::save((fs::path(directory_) / name).string(),
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> FigureExtractor::convertToPNG(const std::vector<std::uint8_t>& bytes) {
  const auto coder = coderFor(bytes);
  if (!coder) throw FigureExtractorError::conversionFailed("Cannot create NSImage from data");
  // Comes after the format check, so refused bytes never reach the library, and before the read,
  // so the limits apply to it.
  initialiseDecoder();
  Magick::Image picture;
  try {
    picture.magick(*coder);
    picture.read(Magick::Blob(bytes.data(), bytes.size()));
  } catch (const Magick::Warning&) {
    // A warning leaves a usable image; the checks below decide.
  } catch (const std::exception&) {
    throw FigureExtractorError::conversionFailed("Cannot create NSImage from data");
  }
  // A read that ended in a warning also arrives here, possibly without pixels.
  if (picture.columns() == 0 || picture.rows() == 0) {
    throw FigureExtractorError::conversionFailed("Cannot create NSImage from data");
  }
  Magick::Blob png;
  try {
    // Changes the format the same picture is encoded in; the write then goes to memory, not to a
    // file.
    picture.magick("PNG");
    picture.write(&png);
  } catch (const Magick::Warning&) {
  } catch (const std::exception&) {
    throw FigureExtractorError::conversionFailed("Cannot convert image to PNG");
  }
  if (png.length() == 0) throw FigureExtractorError::conversionFailed("Cannot convert image to PNG");
  const auto* data = static_cast<const std::uint8_t*>(png.data());
  // Copies the bytes out, because data() points into the blob, which ends with this function.
  return {data, data + png.length()};
}

}  // namespace mardale

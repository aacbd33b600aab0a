#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tessaro {

// Saving a file so that whoever looks at the target sees either the old file
// or the whole new one, never a half-written one.
namespace AtomicFile {

// Saves `bytes` at `target`: the new content is written to a file without a
// name in the target's folder (O_TMPFILE; where the file system has none, to
// a file named the target's name + ".tmp." + a fresh UUID, created
// exclusively, never through a link), flushed to stable storage and given the
// permission bits (and, where allowed, the owner) of the file it replaces;
// only then is it named (that same temporary name) and renamed over the
// target, and last the folder is flushed so the rename itself is durable. A
// process killed while writing leaves the old file and nothing beside it.
// Refused before anything is created: a target that is a folder, a symbolic
// link or not a regular file, and a target folder that does not exist. Every
// failure is std::filesystem::filesystem_error naming the target; the
// temporary file is removed and the target is left as it was.
void save(const std::string& target, std::string_view bytes);

// Appends bytes to the file being saved.
using Writer = std::function<void(std::string_view bytes)>;

// The same for content made piece by piece: after the target's checks (a
// refusal comes before `produce` runs), `produce` is called once and writes
// the content through the writer it is given, so the content need never be
// held whole. Whatever `produce` throws removes the temporary file, leaves
// the target as it was and passes on.
void save(const std::string& target, const std::function<void(const Writer& write)>& produce);

// The same for content made while other work goes on (a conversion that
// writes what it has settled as it goes): each piece written is sent on its
// way to the disk at once, so the flush at the end waits for the last pieces
// only. Every guarantee and refusal is save's.
void saveAsMade(const std::string& target, const std::function<void(const Writer& write)>& produce);

// Writes bytes at an offset of the file being saved.
using OffsetWriter = std::function<void(std::uint64_t offset, std::string_view bytes)>;

// The same for content that goes back to finish what it wrote earlier (an
// archive writer filling in a header once its entry is written): `produce`
// writes each piece at its offset, and the file ends at the furthest byte
// written. Every guarantee and refusal is save's.
void saveByOffset(const std::string& target, const std::function<void(const OffsetWriter& write)>& produce);

}  // namespace AtomicFile

}  // namespace tessaro

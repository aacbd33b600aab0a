/*
 * Reads zip entries whole into memory and builds the libzip sources that changed entries are
 * written from. On the way in, an entry that passes decompressesWhole has its compressed bytes
 * fetched by readCompressed, and decompressWhole then unpacks them and checks them against the
 * entry's declared size and CRC-32. On the way out, changedEntrySource chooses between deflated
 * and stored form, and precompressedEntry wraps a deflated stream in a state that libzip reads
 * through a callback. The two directions share no state.
 */
#include "tessaro/zip/ZipEntryCopy.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "tessaro/zip/DeflatePieces.h"

namespace tessaro::zipdetail {

namespace {

// Entries larger than this stream through libzip instead of being
// decompressed whole.
constexpr std::uint64_t kWholeBufferLimit = std::uint64_t{256} << 20;

libdeflate_decompressor* decompressor() {
  // One per thread: the library keeps no other state between calls.
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorReleaser> instance(libdeflate_alloc_decompressor());
  if (!instance) {
    throw std::bad_alloc();
  }
  return instance.get();
}

}  // namespace

// Decided from the size and method the entry declares, before anything is read; decompressWhole
// later holds the data to that size.
bool decompressesWhole(const ZipHelper::Entry& entry) {
  return (entry.method == ZIP_CM_STORE || entry.method == ZIP_CM_DEFLATE) && entry.size <= kWholeBufferLimit;
}

// The view returned points into `buffer`, so it holds only until the caller changes or destroys
// that string. The code relies on refuseEntry not returning.
std::string_view readCompressed(zip_t* archive, const ZipHelper::Entry& entry, std::string& buffer) {
  const EntryPtr file(zip_fopen_index(archive, entry.index, ZIP_FL_COMPRESSED));
  if (!file) {
    refuseEntry(entry.name, "cannot be read: " + std::string(zip_strerror(archive)));
  }
  buffer.resize(static_cast<std::size_t>(entry.compressedSize));
  std::size_t done = 0;
  // zip_fread may give fewer bytes than asked for, so reading goes on until the declared
  // compressed size is filled.
  while (done < buffer.size()) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data() + done, buffer.size() - done);
    if (n < 0) {
      refuseEntry(entry.name, "cannot be read: " + std::string(zip_file_strerror(file.get())));
    }
    if (n == 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (done != buffer.size()) {
    refuseEntry(entry.name, "cannot be read: its data is cut short");
  }
  return buffer;
}

// Any method other than store is taken as deflate, so callers ask decompressesWhole first. `out`
// gets exactly the declared size up front, which bounds what an entry can unpack to.
void decompressWhole(const ZipHelper::Entry& entry, std::string_view compressed, std::string& out) {
  out.resize(static_cast<std::size_t>(entry.size));
  if (entry.method == ZIP_CM_STORE) {
    if (compressed.size() > entry.size) {
      refuseEntry(entry.name, "unpacks to more bytes than it declares");
    }
    if (compressed.size() < entry.size) {
      refuseEntry(entry.name, "unpacks to fewer bytes than it declares");
    }
    std::memcpy(out.data(), compressed.data(), compressed.size());
  } else {
    std::size_t produced = 0;
    // Because `produced` is passed, libdeflate reports success even when the output falls short of
    // the buffer, so the size is compared separately below.
    const libdeflate_result result = libdeflate_deflate_decompress(
        decompressor(), compressed.data(), compressed.size(), out.data(), out.size(), &produced);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
      refuseEntry(entry.name, "unpacks to more bytes than it declares");
    }
    if (result != LIBDEFLATE_SUCCESS) {
      refuseEntry(entry.name, "cannot be read: the compressed data is invalid");
    }
    if (produced != entry.size) {
      refuseEntry(entry.name, "unpacks to fewer bytes than it declares");
    }
  }
  if (libdeflate_crc32(0, out.data(), out.size()) != entry.crc) {
    refuseEntry(entry.name, "cannot be read: CRC error");
  }
}

// ---------------------------------------------------------------------------
// Into an archive. Changed entries are deflated here and handed to libzip
// already compressed, with their sizes and CRC-32, through a source that says
// so: libzip then copies them as they are instead of compressing again.

namespace {

// Lives on the heap from precompressedEntry until libzip sends ZIP_SOURCE_FREE. `stream.bytes` has
// to equal the summed length of the pieces, as it is reported as the compressed size.
struct Precompressed {
  IncrementalDeflate::Stream stream;  // raw deflate, in pieces
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  time_t mtime = 0;
  std::size_t piece = 0;   // where reading is: the piece
  std::size_t offset = 0;  // and the offset in it
  zip_error_t error;
};

zip_int64_t precompressedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* entry = static_cast<Precompressed*>(state);
  switch (command) {
    // Opening rewinds, so the same source can be read again from its start.
    case ZIP_SOURCE_OPEN:
      entry->piece = 0;
      entry->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      auto* out = static_cast<char*>(data);
      std::size_t n = 0;
      const auto& pieces = entry->stream.pieces;
      // Fills the request across piece borders. With pieces of 5 and 3 bytes and a length of 6,
      // the first read takes 5 and then 1, leaving piece 1 at offset 1; the next gives the last 2,
      // and the one after gives 0, the end.
      while (n < length && entry->piece < pieces.size()) {
        const std::string& piece = *pieces[entry->piece];
        const std::size_t take =
            std::min<std::size_t>(static_cast<std::size_t>(length) - n, piece.size() - entry->offset);
        std::memcpy(out + n, piece.data() + entry->offset, take);
        n += take;
        entry->offset += take;
        // An empty piece also ends up here, with 0 equal to 0, so it is stepped over and cannot
        // stall the loop.
        if (entry->offset == piece.size()) {
          ++entry->piece;
          entry->offset = 0;
        }
      }
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME |
                    ZIP_STAT_ENCRYPTION_METHOD;
      stat->size = entry->size;
      stat->comp_size = entry->stream.bytes;
      stat->comp_method = ZIP_CM_DEFLATE;
      stat->encryption_method = ZIP_EM_NONE;
      stat->crc = entry->crc;
      stat->mtime = entry->mtime;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&entry->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&entry->error);
      delete entry;
      return 0;
    // No seek command is listed, so libzip can only read this source forward; the -1 ends the
    // argument list.
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

// A source giving the deflated stream as it is; null when libzip refuses it.
zip_source_t* precompressedEntry(zip_t* archive, IncrementalDeflate::Stream deflated, std::uint64_t size,
                                 std::uint32_t crc, time_t packTime) {
  auto* state = new Precompressed{std::move(deflated), size, crc, packTime, 0, 0, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(archive, precompressedSource, state);
  // Without a source libzip has not taken over the state, so it is released here; otherwise
  // ZIP_SOURCE_FREE does it.
  if (source == nullptr) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

zip_source_t* changedEntrySource(zip_t* archive, const ZipHelper::Change& change, time_t packTime, bool& stored,
                                 std::uint64_t& entryBytes) {
  const std::string& bytes = *change.bytes;
  IncrementalDeflate::Stream deflated;
  if (change.deflated) {
    // Deflated already, and never stored: the whole text is not at hand.
    stored = false;
    entryBytes = change.deflated->bytes;
    return precompressedEntry(archive, *change.deflated, change.deflated->size, change.deflated->crc, packTime);
  }
  if (!bytes.empty() && change.deflater != nullptr) {
    deflated = change.handback ? change.deflater->deflateStream(bytes, *change.handback)
                               : change.deflater->deflateStream(bytes);
  } else if (!bytes.empty()) {
    auto whole = std::make_shared<const std::string>(ZipHelper::deflate(bytes));
    // The size is taken before the next line moves `whole` away.
    deflated.bytes = whole->size();
    deflated.pieces.push_back(std::move(whole));
    deflated.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()));
  }
  // Deflate has to win by at least a byte: 100 bytes deflated to 99 go out deflated, to 100 they
  // are stored.
  stored = bytes.empty() || deflated.bytes >= bytes.size();
  entryBytes = stored ? bytes.size() : deflated.bytes;
  if (stored) {
    // The final 0 leaves ownership with the caller: libzip reads `bytes` in place, so they must
    // outlive the source.
    return zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  }
  // Copied out first, since `deflated` is moved from in the same call and arguments have no fixed
  // order of evaluation.
  const std::uint32_t crc = deflated.crc;
  return precompressedEntry(archive, std::move(deflated), bytes.size(), crc, packTime);
}

}  // namespace tessaro::zipdetail

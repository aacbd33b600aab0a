#pragma once

#include <zip.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::ziptest {

// The entries of a ZIP file (or of ZIP bytes) in archive order, with their
// uncompressed bytes. Folder entries are left out.
using Entries = std::vector<std::pair<std::string, std::string>>;

inline Entries entriesOfArchive(zip_t* archive) {
  Entries out;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) throw std::runtime_error("zip_stat");
    std::string name = stat.name;
    if (!name.empty() && name.back() == '/') continue;
    std::string data(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (!file) throw std::runtime_error("zip_fopen " + name);
    const zip_int64_t n = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    if (n != static_cast<zip_int64_t>(stat.size)) throw std::runtime_error("zip_fread " + name);
    out.emplace_back(std::move(name), std::move(data));
  }
  return out;
}

// The entries of an archive opened for reading, which is discarded after.
inline Entries entriesOfOpened(zip_t* archive) {
  Entries out;
  try {
    out = entriesOfArchive(archive);
  } catch (...) {
    zip_discard(archive);
    throw;
  }
  zip_discard(archive);
  return out;
}

inline Entries entriesOfFile(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) throw std::runtime_error("cannot open " + path);
  return entriesOfOpened(archive);
}

inline Entries entriesOfData(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) throw std::runtime_error("zip source");
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    zip_source_free(source);
    throw std::runtime_error("cannot open ZIP bytes");
  }
  return entriesOfOpened(archive);
}

// The bytes a libzip buffer source holds after an archive was closed into
// it; the caller's reference to the source is released.
inline std::string takeBufferBytes(zip_source_t* buffer) {
  zip_stat_t stat;
  zip_source_stat(buffer, &stat);
  std::string bytes(stat.size, '\0');
  zip_source_open(buffer);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

inline std::vector<std::string> namesOf(const Entries& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.first);
  return names;
}

// Replaces the bytes of one entry of a ZIP file in place; std::runtime_error
// when the file or the entry cannot be had.
inline void replaceEntryOfFile(const std::string& path, const std::string& name, const std::string& bytes) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), 0, &error);
  if (!archive) throw std::runtime_error("cannot open " + path);
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  zip_source_t* source = index < 0 ? nullptr : zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (!source || zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) != 0) {
    if (source) zip_source_free(source);
    zip_discard(archive);
    throw std::runtime_error("cannot replace " + name + " in " + path);
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write " + path);
  }
}

inline std::optional<std::string> entry(const Entries& entries, const std::string& name) {
  for (const auto& e : entries) {
    if (e.first == name) return e.second;
  }
  return std::nullopt;
}

}  // namespace tessaro::ziptest

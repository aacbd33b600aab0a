#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace velnor::testing {

// Raw deflate data inflated by zlib, as another reader than ours sees it: at
// most `size` bytes; "not one stream" unless the data is exactly one
// complete deflate stream.
inline std::string inflatedByZlib(std::string_view deflated, std::size_t size) {
  std::string out(size + 1, '\0');
  z_stream stream{};
  inflateInit2(&stream, -MAX_WBITS);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  stream.avail_in = static_cast<uInt>(deflated.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole ? out : std::string("not one stream");
}

}  // namespace velnor::testing

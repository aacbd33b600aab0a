/*
 * Splits a part path after its last slash and puts "_rels/" between the halves; without a slash
 * the folder is empty: "a.xml" gives "_rels/a.xml.rels".
 */
#include "tessaro/opc/RelationshipsPath.h"

namespace tessaro {

std::string relationshipsPathOf(std::string_view partPath) {
  const std::size_t slash = partPath.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : partPath.substr(0, slash + 1);
  const std::string_view name = slash == std::string_view::npos ? partPath : partPath.substr(slash + 1);
  std::string out(folder);
  out += "_rels/";
  out += name;
  out += ".rels";
  return out;
}

}  // namespace tessaro

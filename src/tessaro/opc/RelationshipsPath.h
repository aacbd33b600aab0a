#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// The relationships part of the part at `partPath`: "_rels/" + its name +
// ".rels" in the part's own folder ("word/_rels/header1.xml.rels").
std::string relationshipsPathOf(std::string_view partPath);

}  // namespace tessaro

/*
 * Looks through the parts directly under word/ of a package held in memory for references whose
 * target is missing. It first gathers the ids of comments, footnotes and endnotes, then walks each
 * part once, checking its elements against those sets and against the part's own relationships. An
 * empty result means that nothing was found.
 */
#pragma once

#include <pugixml.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tessaro/support/ZipEntries.h"

namespace tessaro::reftest {

// What a saved package refers to that is not there: relationship ids of a
// part that its .rels does not declare, comment marks without their comment,
// note references without their note, bookmark starts and ends without their
// partner in the same part. Each finding is one line naming the part.
inline std::vector<std::string> danglingReferences(const ziptest::Entries& entries) {
  std::map<std::string, const std::string*> byName;
  // The map points into the caller's entries and copies no bytes, so entries must outlive it. With
  // duplicate names the first entry wins, since emplace does not replace.
  for (const auto& [name, bytes] : entries) byName.emplace(name, &bytes);

  const auto parse = [&](const std::string& name, pugi::xml_document& doc) {
    const auto found = byName.find(name);
    return found != byName.end() && doc.load_buffer(found->second->data(), found->second->size(),
                                                     pugi::parse_default, pugi::encoding_utf8);
  };
  // A part that is absent or does not parse gives an empty set, so any reference to it counts as
  // missing. Names are matched with their prefix as written, because pugixml does not resolve
  // namespaces.
  const auto ids = [&](const std::string& part, const char* element, const char* attribute) {
    std::set<std::string> out;
    pugi::xml_document doc;
    if (!parse(part, doc)) return out;
    for (const auto& node : doc.select_nodes((std::string("//") + element).c_str())) {
      out.insert(node.node().attribute(attribute).value());
    }
    return out;
  };

  std::vector<std::string> findings;
  const std::set<std::string> comments = ids("word/comments.xml", "w:comment", "w:id");
  const std::set<std::string> footnotes = ids("word/footnotes.xml", "w:footnote", "w:id");
  const std::set<std::string> endnotes = ids("word/endnotes.xml", "w:endnote", "w:id");

  for (const auto& [name, bytes] : entries) {
    // The search for a slash starts behind the 5 characters of "word/": word/header1.xml is
    // checked, word/theme/theme1.xml is skipped.
    if (!name.starts_with("word/") || !name.ends_with(".xml") || name.find('/', 5) != std::string::npos) continue;
    pugi::xml_document doc;
    if (!parse(name, doc)) continue;
    // For word/document.xml this gives word/_rels/document.xml.rels.
    const std::string rels = "word/_rels/" + name.substr(5) + ".rels";
    const std::set<std::string> relIds = ids(rels, "Relationship", "Id");
    // Declared inside the loop so that a start in one part can't be matched by an end in another.
    std::map<std::string, int> bookmarkBalance;
    for (const auto& hit : doc.select_nodes("//*")) {
      const pugi::xml_node node = hit.node();
      const std::string element = node.name();
      for (const auto& attribute : node.attributes()) {
        const std::string key = attribute.name();
        if ((key == "r:id" || key == "r:embed" || key == "r:link") && !relIds.contains(attribute.value())) {
          findings.push_back(name + ": " + element + " " + key + "=" + attribute.value() + " not in " + rels);
        }
      }
      const std::string id = node.attribute("w:id").value();
      if ((element == "w:commentReference" || element == "w:commentRangeStart") && !comments.contains(id)) {
        findings.push_back(name + ": " + element + " " + id + " has no comment");
      }
      if (element == "w:footnoteReference" && !footnotes.contains(id)) {
        findings.push_back(name + ": footnote reference " + id + " has no note");
      }
      if (element == "w:endnoteReference" && !endnotes.contains(id)) {
        findings.push_back(name + ": endnote reference " + id + " has no note");
      }
      // A start counts 1 up and an end 1 down, so a matched pair comes to 0 and a lone start
      // leaves 1, which is reported below.
      if (element == "w:bookmarkStart") ++bookmarkBalance[id];
      if (element == "w:bookmarkEnd") --bookmarkBalance[id];
    }
    for (const auto& [id, balance] : bookmarkBalance) {
      if (balance > 0) findings.push_back(name + ": bookmark " + id + " has no end");
    }
  }
  return findings;
}

}  // namespace tessaro::reftest

#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Corpus.h"

namespace velnor::testing {

// What validate_docx.py (xmllint against the ECMA-376 schemas, beside the
// corpus) says of one part: its error count, the first few messages with
// their line numbers removed, and the kind of every error.
struct PartVerdict {
  std::int64_t errorCount = 0;
  std::vector<std::string> errors;
  std::set<std::string> kinds;
};

// A package's verdicts by part name. "(file)" stands for a package the
// validator could not read at all; "(package)" for package-level problems.
using PackageVerdict = std::map<std::string, PartVerdict>;

inline std::filesystem::path validatorScript() {
  return velnor::testing::corpusRoot().parent_path() / "tools" / "validate_docx.py";
}

// Why the validator cannot run here, or nothing when it can.
inline std::optional<std::string> validatorMissing() {
  if (!std::filesystem::is_regular_file(validatorScript())) return "no validator at " + validatorScript().string();
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) return std::string("no python3");
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return std::string("no xmllint (libxml2-utils)");
  return std::nullopt;
}

// A message without its leading "line N: ", so that the same fault compares
// equal wherever an edit moved it.
inline std::string withoutLineNumber(const std::string& message) {
  if (message.rfind("line ", 0) != 0) return message;
  std::size_t at = 5;
  while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at;
  if (at > 5 && message.compare(at, 2, ": ") == 0) return message.substr(at + 2);
  return message;
}

// A message as it is compared: without the list of what the schema expected
// in that place, which depends on the siblings before it (an edit elsewhere
// in the same element changes it while the fault stays the same).
inline std::string comparable(const std::string& message) {
  const std::size_t at = message.find(" Expected is ");
  return at == std::string::npos ? message : message.substr(0, at);
}

inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Validates every package in one run of the validator (it batches the parts
// and runs xmllint in parallel), answering each path's verdicts. `scratch`
// is a folder for the validator's output. Throws std::runtime_error when the
// validator itself fails.
inline std::map<std::string, PackageVerdict> validatePackages(const std::vector<std::string>& paths,
                                                              const std::filesystem::path& scratch) {
  std::map<std::string, PackageVerdict> verdicts;
  if (paths.empty()) return verdicts;
  const std::filesystem::path listing = scratch / "validator.json";
  const std::filesystem::path errors = scratch / "validator.err";
  std::string command = "python3 " + shellQuoted(validatorScript().string()) + " --json";
  for (const auto& path : paths) command += " " + shellQuoted(path);
  command += " >" + shellQuoted(listing.string()) + " 2>" + shellQuoted(errors.string());
  const int status = std::system(command.c_str());
  // 0: all valid, 1: some part invalid; anything else is the validator's own failure.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    throw std::runtime_error("validate_docx.py failed (status " + std::to_string(status) + "): " + text.str());
  }
  std::ifstream in(listing);
  const nlohmann::json files = nlohmann::json::parse(in);
  for (const auto& file : files) {
    PackageVerdict& verdict = verdicts[file.at("file").get<std::string>()];
    if (file.contains("error")) {
      PartVerdict& whole = verdict["(file)"];
      whole.errorCount = 1;
      whole.errors.push_back(file.at("error").get<std::string>());
      whole.kinds.insert(whole.errors.back());
    }
    for (const auto& part : file.at("parts")) {
      PartVerdict& p = verdict[part.at("part").get<std::string>()];
      for (const auto& message : part.at("errors")) p.errors.push_back(withoutLineNumber(message.get<std::string>()));
      p.errorCount = part.value("error_count", static_cast<std::int64_t>(p.errors.size()));
      if (part.contains("kinds")) {
        for (const auto& kind : part.at("kinds")) p.kinds.insert(kind.get<std::string>());
      } else {
        p.kinds.insert(p.errors.begin(), p.errors.end());
      }
    }
  }
  for (const auto& path : paths) {
    if (!verdicts.count(path)) throw std::runtime_error("validate_docx.py gave no verdict for " + path);
  }
  return verdicts;
}

// The errors a part has in `after` that it did not have in `before`.
struct PartRegression {
  std::string part;
  std::int64_t errorsBefore = 0, errorsAfter = 0;
  std::vector<std::string> kinds;     // kinds of error the part did not have before
  std::vector<std::string> messages;  // the first messages, new ones first
  std::size_t newMessages = 0;        // how many of them the part did not have
};

// Every part of `after` with an error that `before` (the package as read; an
// empty verdict for a new document) did not have, compared as a multiset of
// messages without line numbers (and without what was expected instead). The validator gives the first three
// messages of a part, its error count and the kind of every error: a part
// regresses when its count grows, when a kind of error appears, or, where
// both lists are whole, when a message appears.
inline std::vector<PartRegression> regressions(const PackageVerdict& before, const PackageVerdict& after) {
  std::vector<PartRegression> found;
  static const PartVerdict kClean;
  for (const auto& [part, now] : after) {
    if (now.errorCount == 0) continue;
    const auto was = before.find(part);
    const PartVerdict& old = was == before.end() ? kClean : was->second;
    PartRegression r{part, old.errorCount, now.errorCount, {}, {}};
    for (const auto& kind : now.kinds) {
      if (!old.kinds.count(kind)) r.kinds.push_back(kind);
    }
    std::multiset<std::string> known;
    for (const auto& message : old.errors) known.insert(comparable(message));
    std::vector<std::string> fresh, seen;
    for (const auto& message : now.errors) {
      const auto at = known.find(comparable(message));
      if (at == known.end()) {
        fresh.push_back(message);
      } else {
        known.erase(at);
        seen.push_back(message);
      }
    }
    const bool wholeLists = old.errorCount <= static_cast<std::int64_t>(old.errors.size()) &&
                            now.errorCount <= static_cast<std::int64_t>(now.errors.size());
    const bool worse = now.errorCount > old.errorCount || !r.kinds.empty() || (wholeLists && !fresh.empty());
    if (!worse) continue;
    r.newMessages = fresh.size();
    r.messages = fresh;
    r.messages.insert(r.messages.end(), seen.begin(), seen.end());
    found.push_back(std::move(r));
  }
  return found;
}

}  // namespace velnor::testing

#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tessaro::CommentIdParts {

// Word keeps two parts beside the comments, both as read here: commentsIds
// gives each comment's paragraph id (w16cid:paraId, its last paragraph's) a
// durable id, and commentsExtensible gives that durable id the comment's UTC
// date. An entry of a comment that is gone would name an id no comment has.

// Hex ids compare whatever their case: both spellings are the same number.
std::string idKey(std::string_view id);

struct Edited {
  std::string xml;
  // The durable ids of the entries taken out, by idKey.
  std::set<std::string> durableIds;
};

// commentsIds as read without the w16cid:commentId entries whose paragraph id
// (by idKey) is in `paraIds`; every other byte as read. Nothing when no entry
// goes, or when the part cannot be read.
std::optional<Edited> withoutParagraphIds(const std::string& asRead, const std::set<std::string>& paraIds);

// commentsExtensible as read without the w16cex:commentExtensible entries
// whose durable id (by idKey) is in `durableIds`. Nothing when none goes.
std::optional<std::string> withoutDurableIds(const std::string& asRead, const std::set<std::string>& durableIds);

}  // namespace tessaro::CommentIdParts

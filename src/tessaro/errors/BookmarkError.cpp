/*
 * Builds the bookmark errors, quoting the name in the message and keeping it bare for payload().
 */
#include "tessaro/errors/BookmarkError.h"

namespace tessaro {

BookmarkError BookmarkErrorCases::invalidName(const std::string& name) {
  // The naming rules here are only wording; the factory does not check the name.
  return {Case::invalidName,
          "Invalid bookmark name: '" + name +
              "'. Names cannot contain spaces, start with numbers, or exceed 40 characters.",
          {name}};
}
BookmarkError BookmarkErrorCases::duplicateName(const std::string& name) {
  return {Case::duplicateName, "Bookmark with name '" + name + "' already exists", {name}};
}
BookmarkError BookmarkErrorCases::notFound(const std::string& name) {
  return {Case::notFound, "Bookmark '" + name + "' not found", {name}};
}

}  // namespace tessaro

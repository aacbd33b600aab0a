/*
 * Holds the table of tool arguments that go by different names in the catalogue and in the
 * handler, and searches it for plain renamings. The lookup returns a pointer into the table
 * itself, or null when the tool has no such entry for the key.
 */
#include "server/ArgumentAliases.h"

namespace velnor::server {

// Built on the first call and kept until the program ends, so pointers to its entries stay valid.
const std::vector<ArgumentAlias>& argumentAliases() {
  static const std::vector<ArgumentAlias> kTable = {
      {"set_paragraph_border", {"border_type"}, {"type"}, AliasRule::sameValue},
      {"insert_floating_image", {"relative_to_h"}, {"horizontal_relative"}, AliasRule::sameValue},
      {"insert_floating_image", {"base64", "file_name"}, {"path"}, AliasRule::pictureSource},
      {"insert_floating_image", {"relative_to_v"}, {}, AliasRule::unread},
      {"reply_to_comment", {"parent_comment_id"}, {"comment_id"}, AliasRule::sameValue},
      {"reply_to_comment", {"text"}, {"reply_text"}, AliasRule::sameValue},
      {"insert_toc", {"heading_levels"}, {"min_level", "max_level"}, AliasRule::headingRange},
      {"insert_checkbox", {"checked"}, {"is_checked"}, AliasRule::sameValue},
      {"insert_sequence_field", {"reset_level"}, {"reset_on_heading"}, AliasRule::sameValue},
      {"insert_page_number", {"alignment"}, {}, AliasRule::unread},
      {"set_columns", {"equal_width"}, {}, AliasRule::unread},
      {"add_person", {"email", "color"}, {}, AliasRule::unread},
      {"update_person", {"email", "color"}, {}, AliasRule::unread},
  };
  return kTable;
}

const ArgumentAlias* sameValueAlias(std::string_view tool, std::string_view key) {
  for (const ArgumentAlias& alias : argumentAliases()) {
    // The rule is tested before any key is read, because unread entries have no handler key and
    // front() on an empty list is undefined.
    if (alias.tool != tool || alias.rule != AliasRule::sameValue) continue;
    // Only the first key of each side is compared, so a sameValue entry must have exactly one on
    // both. For reply_to_comment, "text" and "reply_text" find the same entry.
    if (alias.catalogueKeys.front() == key || alias.handlerKeys.front() == key) return &alias;
  }
  return nullptr;
}

}  // namespace velnor::server

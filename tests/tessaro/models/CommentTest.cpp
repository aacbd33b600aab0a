/*
 * Checks comments and their collection: the XML of a single comment, the comments part with its
 * root attributes, and the extended part that carries done marks and reply links. It also covers
 * how ids, paragraph ids and initials are chosen, and the error messages. Text ids change from
 * write to write, so tests either pass a fixed one to modelXML or level them with withFixedTextIds
 * before comparing. Paragraphs kept from a file are written back unchanged until the text or the
 * paragraph id differs from what was read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/Comment.h"

namespace tessaro {
namespace comment_test {

using namespace std::chrono;

// The half second is there to be dropped: the expected dates read 14:07:09Z, whereas rounding
// would give 14:07:10Z.
const Comment::Date kDate = sys_days{year{2024} / 3 / 5} + hours{14} + minutes{7} + seconds{9} + milliseconds{500};

// Fills in each field the expected XML depends on. Pass std::nullopt as paraId for a comment whose
// paragraph has no w14 ids; comments sharing a collection need different ids passed in where
// paragraph ids matter.
Comment comment(std::int64_t id, std::string text = "Hi", std::optional<std::string> paraId = "0000000A") {
  Comment c;
  c.id = id;
  c.author = "Ann";
  c.date = kDate;
  c.text = std::move(text);
  c.initials = "A";
  c.paraId = std::move(paraId);
  return c;
}

// The w14:textId values are new at every write; this puts a fixed one in.
std::string withFixedTextIds(const std::string& xml) {
  // Matches eight upper-case hex digits with the first at most 7, that is, values below
  // 0x80000000. An id outside that form is not replaced, so a comparison that relies on this
  // helper also notices badly formed ids.
  return std::regex_replace(xml, std::regex("w14:textId=\"[0-7][0-9A-F]{7}\""), "w14:textId=\"T\"");
}

// The text id is passed in, which makes the output fixed and lets the whole element be compared.
TEST(CommentTest, ElementText) {
  EXPECT_EQ(comment(7).modelXML("0000000B"),
            "<w:comment w:id=\"7\" w:author=\"Ann\" w:date=\"2024-03-05T14:07:09Z\" w:initials=\"A\">\n"
            "    <w:p w14:paraId=\"0000000A\" w14:textId=\"0000000B\">\n"
            "        <w:r>\n"
            "            <w:t xml:space=\"preserve\">Hi</w:t>\n"
            "        </w:r>\n"
            "    </w:p>\n"
            "</w:comment>");
  // Without a paragraph id the w:p gets neither w14 attribute, so even toXML gives a predictable
  // text. A negative id is written as it is.
  Comment bare = comment(-3, "", std::nullopt);
  // Missing initials still produce the attribute, with an empty value.
  bare.initials.reset();
  EXPECT_EQ(bare.toXML(),
            "<w:comment w:id=\"-3\" w:author=\"Ann\" w:date=\"2024-03-05T14:07:09Z\" w:initials=\"\">\n"
            "    <w:p>\n        <w:r>\n            <w:t xml:space=\"preserve\"></w:t>\n        </w:r>\n"
            "    </w:p>\n</w:comment>");
}

TEST(CommentTest, TextIdIsNewAtEveryWriteAndValid) {
  const Comment c = comment(1);
  const std::string first = c.toXML(), second = c.toXML();
  // Once the text ids are levelled the two writes agree, so nothing else varies between them.
  EXPECT_EQ(withFixedTextIds(first), withFixedTextIds(second));
  // Proves that the pattern found an id to replace; otherwise the equality above would say nothing
  // about its form.
  EXPECT_NE(withFixedTextIds(first), first);
}

TEST(CommentTest, EscapesFiveEntitiesAndDropsCharactersXMLForbids) {
  // Holds the five characters that have predefined entities, a tab and a newline, which XML
  // allows, and U+0001 and U+FFFF, which XML 1.0 forbids. The forbidden ones vanish without a
  // replacement, so "y" and "z" end up side by side.
  Comment c = comment(1, "a<b>&\"'\tx\ny\x01z\xEF\xBF\xBF");
  c.author = "ab&c\x02";
  // Taken from the raw author, before escaping: the first two characters are "ab", so the
  // ampersand does not get into the initials.
  c.initials = defaultInitials(c.author);
  const std::string xml = c.modelXML("00000001");
  EXPECT_NE(xml.find("w:author=\"ab&amp;c\" "), std::string::npos) << xml;
  EXPECT_NE(xml.find("w:initials=\"AB\""), std::string::npos);
  EXPECT_NE(xml.find(">a&lt;b&gt;&amp;&quot;&apos;\tx\nyz</w:t>"), std::string::npos) << xml;
}

// The two characters are counted as a reader sees them, and before upper-casing. Sharp s and "a"
// are two characters, but their capitals are "SS" and "A", hence the three letters "SSA". An
// author with fewer than two characters gives what there is.
TEST(CommentTest, DefaultInitialsAreTwoCharactersUpperCased) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ab&c", "AB"}, {"x", "X"}, {"", ""}, {"\xC3\x9F" "a", "SSA"},  // sharp s has a two-letter capital
      {"e\xCC\x81xy", "E\xCC\x81X"},                                 // e + combining acute is one character
      {"Reviewer", "RE"},
  };
  for (const auto& [author, initials] : cases) EXPECT_EQ(defaultInitials(author), initials) << author;
}

TEST(CommentTest, FactoriesDrawUnusedParagraphIds) {
  // The allocator starts with 0x10 in use and a source that draws nothing else, which makes the
  // fallback certain and the ids predictable.
  ParagraphIdAllocator ids({0x10}, [] { return 0x10u; });
  // Every draw hits the id in use, so the allocator falls back to the next
  // free value.
  const Comment top = Comment::topLevel(4, "reviewer", "t", 2, kDate, std::nullopt, ids);
  // 0x10 is taken, so the next value up is 0x11, written as eight hex digits.
  EXPECT_EQ(top.paraId, "00000011");
  // No initials were passed, so they come from the author: "reviewer" gives "RE".
  EXPECT_EQ(top.initials, "RE");
  EXPECT_EQ(top.paragraphIndex, 2);
  EXPECT_FALSE(top.isReply());
  EXPECT_FALSE(top.done);
  const Comment reply = Comment::reply(5, "Bo", "r", 4, kDate, "X", ids);
  // 0x11 is now in use as well, since the allocator remembers what it handed out; both comments
  // therefore have to share one allocator.
  EXPECT_EQ(reply.paraId, "00000012");
  // Initials that are passed in win over those the author "Bo" would give.
  EXPECT_EQ(reply.initials, "X");
  // A reply has no paragraph of its own and is marked with -1; it is tied to the text through its
  // parent.
  EXPECT_EQ(reply.paragraphIndex, -1);
  EXPECT_EQ(reply.parentId, 4);
  EXPECT_TRUE(reply.isReply());
}

TEST(CommentTest, KeptParagraphsAreWrittenWhileTextAndParagraphIdAreAsRead) {
  Comment c = comment(1, "AB");
  const std::string kept = "<w:p w14:paraId=\"0000000A\"><w:r><w:rPr><w:b/></w:rPr><w:t>A</w:t></w:r></w:p>"
                           "<w:p><w:r><w:t>B</w:t></w:r></w:p>";
  // Called after text and paraId hold the values as read; a later change to either makes the kept
  // paragraphs give way.
  c.keepContent(kept);
  const std::string start = "<w:comment w:id=\"1\" w:author=\"Ann\" w:date=\"2024-03-05T14:07:09Z\" w:initials=\"A\">";
  // The start tag is built from the fields, and the kept paragraphs follow byte for byte, without
  // the line breaks and indentation of the model form.
  EXPECT_EQ(c.toXML(), start + kept + "</w:comment>");

  // A new author changes the start tag only.
  c.author = "Bo";
  EXPECT_EQ(c.toXML(), "<w:comment w:id=\"1\" w:author=\"Bo\" w:date=\"2024-03-05T14:07:09Z\" w:initials=\"A\">" +
                           kept + "</w:comment>");

  // New text, or a new paragraph id, replaces the paragraphs.
  Comment edited = c;
  edited.text = "C";
  // The bold mark exists only in the kept paragraphs, so its absence shows that they were
  // replaced.
  EXPECT_EQ(edited.toXML().find("<w:b/>"), std::string::npos);
  EXPECT_NE(edited.toXML().find(">C</w:t>"), std::string::npos);
  Comment renamed = c;
  renamed.paraId = "0000000F";
  // The kept XML carries the old paragraph id, so writing it here would lose the new one.
  EXPECT_NE(renamed.toXML().find("w14:paraId=\"0000000F\""), std::string::npos);
  EXPECT_EQ(renamed.toXML().find("<w:b/>"), std::string::npos);

  // What was read is not content: equality ignores it.
  EXPECT_EQ(c, [&] {
    Comment plain = c;
    plain.content = {};
    return plain;
  }());
}

// The next id is the largest plus one: {3, 7, 5} gives 8 and {-5, -9} gives -4, while an empty
// collection starts at 1. INT64_MAX can still be handed out, but it has no successor.
TEST(CommentsCollectionTest, NextIdIsLargestPlusOneAndNeverWraps) {
  struct Case {
    std::vector<std::int64_t> ids;
    std::int64_t expected;
  };
  const std::vector<Case> cases = {{{}, 1}, {{3, 7, 5}, 8}, {{-5}, -4}, {{-5, -9}, -4}, {{INT64_MAX - 1}, INT64_MAX}};
  for (const auto& c : cases) {
    CommentsCollection collection;
    for (auto id : c.ids) collection.addComment(comment(id));
    EXPECT_EQ(collection.nextCommentId(), c.expected);
  }
  CommentsCollection full;
  full.addComment(comment(INT64_MAX));
  EXPECT_THROW(full.nextCommentId(), WordError);
  // The parent exists, so the exception comes from the missing id. The count below shows that the
  // failed reply left nothing behind.
  EXPECT_THROW(full.addReply(INT64_MAX, "a", "b"), WordError);
  EXPECT_EQ(full.comments.size(), 1u);
}

TEST(CommentsCollectionTest, ReplyAndDone) {
  CommentsCollection collection;
  collection.addComment(comment(3));
  // An unknown parent gives an empty result and adds nothing, unlike the exhausted ids, which
  // throw.
  EXPECT_EQ(collection.addReply(99, "Bo", "x"), std::nullopt);
  EXPECT_EQ(collection.comments.size(), 1u);

  const auto reply = collection.addReply(3, "bob", "yes");
  ASSERT_TRUE(reply);
  // The collection held only id 3, so the reply gets 4.
  EXPECT_EQ(reply->id, 4);
  EXPECT_EQ(reply->parentId, 3);
  EXPECT_EQ(reply->paragraphIndex, -1);
  EXPECT_EQ(reply->initials, "BO");
  ASSERT_TRUE(reply->paraId);
  // Paragraph ids link comments in the extended part, so the reply must not share that of its
  // parent.
  EXPECT_NE(reply->paraId, collection.comments[0].paraId);
  EXPECT_EQ(collection.comments.back(), *reply);

  // A reply to a reply points to that reply.
  EXPECT_EQ(collection.addReply(4, "c", "z")->parentId, 4);

  // An unknown id is passed over without an error and leaves the other comments alone.
  collection.markAsDone(42, true);
  EXPECT_FALSE(collection.comments[0].done);
  collection.markAsDone(3, true);
  EXPECT_TRUE(collection.comments[0].done);
}

TEST(CommentsCollectionTest, CommentsPartText) {
  CommentsCollection empty;
  const std::string header =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"\n"
      "            xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"\n"
      "            xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
      " mc:Ignorable=\"w14\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">";
  // Pins the length of the expected header, so an accidental change to its spacing or line breaks
  // shows here first.
  EXPECT_EQ(header.size(), 396u);
  EXPECT_EQ(empty.toXML(), header + "</w:comments>");

  CommentsCollection two;
  // Added with id 2 before id 1 to show that the part keeps the order of adding and does not sort
  // by id.
  two.addComment(comment(2, "b"));
  two.addComment(comment(1, "a", "0000000C"));
  EXPECT_EQ(withFixedTextIds(two.toXML()),
            withFixedTextIds(header + two.comments[0].toXML() + two.comments[1].toXML() + "</w:comments>"));
}

// A comments part read without w14 listed as ignorable gets it: the
// paragraphs the model writes carry w14 ids.
TEST(CommentsCollectionTest, KeptRootListsW14AsIgnorable) {
  CommentsCollection c;
  // The prefix list already holds w15. The result must be "w15 w14": the old entry stays, and w14
  // is appended to the same attribute, because an element may not carry one attribute twice.
  c.rootAttributes = {{"xmlns:mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
                      {"mc:Ignorable", "w15"}, {"xmlns:w15", "urn:w15"}};
  const std::string xml = c.toXML();
  EXPECT_NE(xml.find("/relationships\" mc:Ignorable=\"w15 w14\" "
                     "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                     "xmlns:w15=\"urn:w15\">"),
            std::string::npos)
      << xml;
}

TEST(CommentsCollectionTest, KeptRootDeclarationsFollowTheFixedOnes) {
  CommentsCollection c;
  // Covers several conflicts at once: w and w14 bound to other namespaces than the fixed ones, a
  // prefix bound to nothing, and mc standing for something other than markup compatibility.
  c.rootAttributes = {{"xmlns:w", "urn:other"}, {"xmlns:w14", "urn:x"}, {"xmlns:wp", "urn:wp"},
                      {"xmlns:empty", ""},      {"mc:Ignorable", "w14 wp"}, {"xmlns:mc", "urn:mc"}};
  const std::string xml = c.toXML();
  // "mc" is some other namespace here: markup compatibility gets a prefix of its own.
  EXPECT_NE(xml.find("/relationships\" mc:Ignorable=\"w14 wp\" mc_2:Ignorable=\"w14\" xmlns:mc=\"urn:mc\" "
                     "xmlns:mc_2=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" xmlns:wp=\"urn:wp\">"),
            std::string::npos)
      << xml;
  // The writer has already declared w, and a second declaration on the same element would not be
  // well-formed, so the fixed one stands.
  EXPECT_EQ(xml.find("urn:other"), std::string::npos);
  // Namespaces in XML 1.0 does not allow a prefix to be bound to an empty name, so this
  // declaration is left out.
  EXPECT_EQ(xml.find("xmlns:empty"), std::string::npos);
}

TEST(CommentsCollectionTest, ExtendedPartText) {
  CommentsCollection c;
  c.addComment(comment(1, "a", "0000000A"));
  c.addComment(comment(2, "b", std::nullopt));
  // With no comment done and no reply there is nothing to record, and the part is absent instead
  // of empty.
  EXPECT_FALSE(c.hasExtendedComments());
  EXPECT_EQ(c.toExtendedXML(), std::nullopt);

  // One done mark is enough to bring the part into being, and then all four comments get an entry,
  // including the plain one without a paragraph id, which is written as 00000000.
  c.markAsDone(1, true);
  Comment reply = comment(3, "r", "0000000C");
  // The model links by comment id, the part by paragraph id: parent 1 has paraId 0000000A, which
  // becomes w15:paraIdParent.
  reply.parentId = 1;
  c.addComment(reply);
  Comment orphan = comment(4, "o", "0000000D");
  // No comment has id 99, so there is no paragraph id to point to; the entry is written without a
  // parent.
  orphan.parentId = 99;  // its parent was deleted
  c.addComment(orphan);
  EXPECT_EQ(c.toExtendedXML(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"\n"
            "                xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"\n"
            "                mc:Ignorable=\"w15\">"
            "<w15:commentEx w15:paraId=\"0000000A\" w15:done=\"1\"/>"
            "<w15:commentEx w15:paraId=\"00000000\"/>"
            "<w15:commentEx w15:paraId=\"0000000C\" w15:paraIdParent=\"0000000A\"/>"
            "<w15:commentEx w15:paraId=\"0000000D\"/>"
            "</w15:commentsEx>");
}

TEST(CommentErrorTest, Messages) {
  struct Case {
    CommentError error;
    CommentError::Case kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {CommentError::notFound(-4), CommentError::Case::notFound, "Comment with id -4 not found"},
      {CommentError::invalidParagraphIndex(12), CommentError::Case::invalidParagraphIndex,
       "Invalid paragraph index: 12"},
      {CommentError::parentCommentNotFound(9), CommentError::Case::parentCommentNotFound,
       "Parent comment with id 9 not found"},
      {CommentError::cannotReplyToReply(), CommentError::Case::cannotReplyToReply,
       "Cannot reply to a reply (nested replies not supported)"},
  };
  // The text has to be the same through errorDescription and through what(), so code that catches
  // a plain std::exception reports it too.
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.errorCase(), c.kind);
    EXPECT_EQ(c.error.errorDescription(), c.message);
    EXPECT_STREQ(c.error.what(), c.message.c_str());
  }
}

}  // namespace comment_test
}  // namespace tessaro

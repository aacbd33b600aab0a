/*
 * Drives the document tools of a server session through a test harness and checks, on the bytes
 * that reach disk, that setting an open password turns the session's writes into encrypted
 * packages. The key lives on the session's document, so one call to set_document_password affects
 * later saves, checkpoints, finalizing and the shutdown flush until remove_document_password
 * clears it. Two helpers read a written file back: one looks for the streams of an encrypted
 * package, the other for traces of the password. The last test hands a saved file to an outside
 * decryption tool, where that is installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "server/WordMCPServer.h"
#include "server/support/SavingHarness.h"
#include "tessaro/crypto/CompoundFile.h"
#include "tessaro/crypto/PasswordHash.h"

namespace velnor::server {
namespace open_password_tools_test {

using testing::SavingHarness;
using testing::quoted;
using namespace tessaro;

// The letter ö takes two bytes in UTF-8, so this is 9 bytes but 8 characters, which tells a count
// of characters from a count of bytes.
constexpr const char* kPassword = "Pa55w\xC3\xB6rd";  // 8 characters

// An encrypted package as Word writes one: the data spaces storage stands
// beside the encrypted package in the compound file.
bool encryptedFile(const std::string& path) {
  const std::string bytes = packagetest::readFile(path);
  const auto file = crypto::CompoundFileReader::open(bytes);
  // The literal is split after \x06 because D and a are hex digits and would otherwise be read as
  // part of the escape. A file that does not open as a compound file ends the chain at once and
  // gives false, as the plain save below expects.
  return file && file->stream({"\x06" "DataSpaces", "DataSpaceMap"}) && file->stream({"EncryptedPackage"});
}

// Neither the password's UTF-8 nor its UTF-16 stands anywhere in the file.
void expectNoPasswordIn(const std::string& path) {
  // An empty file would pass this search too, so callers first check the same path with
  // encryptedFile.
  const std::string bytes = packagetest::readFile(path);
  EXPECT_EQ(bytes.find(kPassword), std::string::npos) << path;
  EXPECT_EQ(bytes.find(crypto::utf16le(kPassword)), std::string::npos) << path;
}

// Each test starts with session "d" holding one edit that is not yet saved; the paragraph "more"
// later shows which state was read back from disk.
struct OpenPasswordTest : ::testing::Test {
  SavingHarness h;
  std::string original;
  void SetUp() override {
    original = h.open(packagetest::Package::minimal("<w:p><w:r><w:t>secret plans</w:t></w:r></w:p>"));
    h.ok("insert_paragraph", R"({"doc_id":"d","text":"more"})");
  }
  std::string save(const std::string& name) {
    const std::string path = h.dir.file(name);
    h.ok("save_document", R"({"doc_id":"d","path":)" + quoted(path) + "}");
    return path;
  }
};

TEST_F(OpenPasswordTest, RepliesAndRefusals) {
  EXPECT_EQ(h.ok("set_document_password", R"({"doc_id":"d","password":)" + quoted(kPassword) + "}"),
            "Document password set (password length: 8 characters)");
  // A letter with a combining accent counts once.
  EXPECT_EQ(h.ok("set_document_password", R"({"doc_id":"d","password":"e\u0301t\u00e9"})"),
            "Document password set (password length: 3 characters)");
  // One character over the limit; the refusal leaves the password set before it in place.
  EXPECT_EQ(h.error("set_document_password", R"({"doc_id":"d","password":)" + quoted(std::string(256, 'x')) + "}"),
            "Error: The password is too long (at most 255 characters)");
  // A number is not converted to text: it is answered as if the parameter were absent.
  EXPECT_EQ(h.error("set_document_password", R"({"doc_id":"d","password":12345678})"),
            "Error: Missing required parameter: password");
  EXPECT_EQ(h.error("remove_document_password", R"({"doc_id":"d"})"),
            "Error: Missing required parameter: current_password");
  // kPassword was valid until the second set call replaced it, so it no longer matches here.
  EXPECT_EQ(h.error("remove_document_password", R"({"doc_id":"d","current_password":)" + quoted(kPassword) + "}"),
            "Error: The current password does not match the document password");
  EXPECT_TRUE(h.server.sessions().find("d")->document.openPasswordKey);
  EXPECT_EQ(h.ok("remove_document_password", R"({"doc_id":"d","current_password":"e\u0301t\u00e9"})"),
            "Document password removed");
  // With no password set, removal succeeds whatever current_password holds.
  EXPECT_EQ(h.ok("remove_document_password", R"({"doc_id":"d","current_password":"anything"})"),
            "Document password removed");
  EXPECT_FALSE(h.server.sessions().find("d")->document.openPasswordKey);
  // Runs last so that the log holds the events of the calls above. Searching for the ASCII start
  // of kPassword finds it however the ö is written.
  for (const auto& event : h.server.debugLog().events()) {
    for (const auto& [key, value] : event.keyValues) EXPECT_EQ(value.find("Pa55"), std::string::npos) << key;
  }
}

// Every write of the session is encrypted while the password is set: saves,
// checkpoints, finalize; the session reads its own file back; a plain save
// follows the password's removal.
TEST_F(OpenPasswordTest, EveryWriteIsEncryptedAndTheSessionReadsItsOwnFile) {
  h.ok("set_document_password", R"({"doc_id":"d","password":)" + quoted(kPassword) + "}");
  const std::string saved = save("locked.docx");
  EXPECT_TRUE(encryptedFile(saved));
  expectNoPasswordIn(saved);
  // The session must recognise the encrypted file as its own last save, not as a change from
  // outside.
  EXPECT_NE(h.ok("check_disk_drift", R"({"doc_id":"d"})").find("- drifted: false"), std::string::npos);

  const std::string checkpoint = h.dir.file("checkpoint.docx");
  h.ok("checkpoint", R"({"doc_id":"d","path":)" + quoted(checkpoint) + "}");
  EXPECT_TRUE(encryptedFile(checkpoint));
  expectNoPasswordIn(checkpoint);

  h.ok("insert_paragraph", R"({"doc_id":"d","text":"unsaved"})");
  h.ok("revert_to_disk", R"({"doc_id":"d"})");
  const auto& document = h.server.sessions().find("d")->document;
  // The unsaved paragraph is gone and "more" is back, so the text came from decrypting the saved
  // file.
  EXPECT_EQ(document.getParagraphs().back()->getText(), "more");
  // Reading from disk must keep the key, or the next save would be written in plain form.
  EXPECT_TRUE(document.openPasswordKey);
  h.ok("reload_from_disk", R"({"doc_id":"d"})");
  EXPECT_TRUE(encryptedFile(save("again.docx")));

  // Another session cannot open it: open_document takes no password.
  EXPECT_EQ(h.error("open_document", R"({"doc_id":"other","path":)" + quoted(saved) + "}"),
            "Error: The file is password-protected (an encrypted package) and must be decrypted first: " + saved);
  // The refused open must not leave a session behind under the new id.
  EXPECT_FALSE(h.server.sessions().contains("other"));

  h.ok("remove_document_password", R"({"doc_id":"d","current_password":)" + quoted(kPassword) + "}");
  EXPECT_FALSE(encryptedFile(save("plain.docx")));
  // Set again because the plain save needed the password removed, and finalizing is to be checked
  // with one set.
  h.ok("set_document_password", R"({"doc_id":"d","password":)" + quoted(kPassword) + "}");
  const std::string finalized = h.dir.file("final.docx");
  h.ok("finalize_document", R"({"doc_id":"d","path":)" + quoted(finalized) + "}");
  EXPECT_TRUE(encryptedFile(finalized));
}

TEST(OpenPasswordSaved, AWriteThroughSessionIsEncryptedAtOnce) {
  SavingHarness h;
  const std::string path = h.dir.file("auto.docx");
  packagetest::Package::minimal().writeTo(path);
  h.ok("open_document", R"({"doc_id":"a","path":)" + quoted(path) + R"(,"autosave":true})");
  h.ok("set_document_password", R"({"doc_id":"a","password":)" + quoted(kPassword) + "}");
  // No save or edit comes between, so setting the password must itself have written the file.
  EXPECT_TRUE(encryptedFile(path));
  expectNoPasswordIn(path);

  // The background checkpoints of a session are encrypted too.
  const std::string other = h.dir.file("checkpointed.docx");
  packagetest::Package::minimal().writeTo(other);
  h.ok("open_document", R"({"doc_id":"c","path":)" + quoted(other) + R"(,"autosave_every":1})");
  h.ok("set_document_password", R"({"doc_id":"c","password":)" + quoted(kPassword) + "}");
  h.ok("insert_paragraph", R"({"doc_id":"c","text":"one"})");
  // The checkpoint is written in the background; without this wait the file might not exist yet.
  h.server.sessions().waitForCheckpoint("c");
  ASSERT_TRUE(std::filesystem::exists(other + ".autosave.docx"));
  EXPECT_TRUE(encryptedFile(other + ".autosave.docx"));
  expectNoPasswordIn(other + ".autosave.docx");

  // So is what the shutdown flush writes over the original.
  h.server.sessions().flushDirtyDocumentsOnShutdown();
  // This path was first written as a plain package and never saved explicitly, so finding it
  // encrypted shows that the flush replaced it.
  EXPECT_TRUE(encryptedFile(other));
  expectNoPasswordIn(other);
}

// Debian's msoffcrypto-tool opens the saved file with the password into the
// package the same session saves without one.
TEST_F(OpenPasswordTest, AnIndependentReaderOpensTheSavedFileWithThePassword) {
  if (std::system("command -v msoffcrypto-tool >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-msoffcrypto-tool is not installed";
  }
  h.ok("set_document_password", R"({"doc_id":"d","password":)" + quoted(kPassword) + "}");
  const std::string locked = save("locked.docx");
  // No edit falls between the two saves, so the locked and plain files hold the same document and
  // can be compared.
  h.ok("remove_document_password", R"({"doc_id":"d","current_password":)" + quoted(kPassword) + "}");
  const std::string plain = save("plain.docx");
  const std::string decrypted = h.dir.file("decrypted.docx");
  const std::string command =
      "msoffcrypto-tool -p " + quoted(kPassword) + " " + quoted(locked) + " " + quoted(decrypted) + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Compares the entries of the two packages.
  EXPECT_EQ(ziptest::entriesOfFile(decrypted), ziptest::entriesOfFile(plain));
}

}  // namespace open_password_tools_test
}  // namespace velnor::server

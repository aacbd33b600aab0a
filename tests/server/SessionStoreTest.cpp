#include "server/SessionStore.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include "server/WordMCPServer.h"
#include "server/support/FakePackageIO.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "support/ZlibInflate.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/writer/MainPartText.h"
#include "tessaro/text/Dates.h"

namespace velnor::server {
namespace session_store_test {

using testing::FakePackage;
using testing::slurp;
using testing::spit;
using testing::TempDir;
using testing::Harness;
using testing::LibraryHarness;
using testing::quoted;

// Writes a fake package "<id>.docx" in the folder (when it is not there yet)
// and opens it under the id with the extra arguments; returns its path.
std::string openFake(Harness& h, const TempDir& dir, const std::string& id, const std::string& arguments = "") {
  const std::string path = dir.file(id + ".docx");
  if (!std::filesystem::exists(path)) spit(path, "FAKEDOCX\n");
  h.ok("open_document", R"({"doc_id":)" + quoted(id) + R"(,"path":)" + quoted(path) + arguments + "}");
  return path;
}

mode_t modeOf(const std::string& path) {
  struct stat st{};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(SessionStoreTest, KeepBakLinksTheOldFileSoTheTargetIsNeverMissingEvenWhenTheWriteFails) {
  TempDir dir;
  Harness h;
  const std::string path = dir.file("a.docx");
  spit(path, "FAKEDOCX\none\n");
  ::chmod(path.c_str(), 0640);
  h.ok("open_document", R"({"doc_id":"d","path":)" + quoted(path) + "}");
  h.ok("insert_paragraph", R"({"doc_id":"d","text":"two"})");

  h.package.failWrites = true;
  EXPECT_EQ(h.error("save_document", R"({"doc_id":"d","keep_bak":true})"), "Error: Write error: disk full");
  EXPECT_EQ(slurp(path), "FAKEDOCX\none\n");  // the target is still there, untouched
  EXPECT_EQ(slurp(path + ".bak"), "FAKEDOCX\none\n");
  EXPECT_TRUE(h.server.sessions().find("d")->dirty);

  h.package.failWrites = false;
  EXPECT_EQ(h.ok("save_document", R"({"doc_id":"d","keep_bak":true})"),
            "Saved document to original path: " + path + " (pre-save bytes preserved at " + path + ".bak)");
  EXPECT_EQ(slurp(path), "FAKEDOCX\none\ntwo\n");
  EXPECT_EQ(slurp(path + ".bak"), "FAKEDOCX\none\n");
  EXPECT_EQ(modeOf(path + ".bak"), 0640u);
  EXPECT_FALSE(h.server.sessions().find("d")->dirty);
}

TEST(SessionStoreTest, KeepBakWithoutATargetMakesNoBackup) {
  TempDir dir;
  Harness h;
  h.ok("create_document", R"({"doc_id":"n"})");
  const std::string path = dir.file("new.docx");
  EXPECT_EQ(h.ok("save_document", R"({"doc_id":"n","keep_bak":true,"path":)" + quoted(path) + "}"),
            "Saved document to: " + path);
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
}

TEST(SessionStoreTest, ADirectoryTargetIsRefusedAndLeftInPlace) {
  TempDir dir;
  Harness h;
  std::filesystem::create_directory(dir.file("folder.docx"));
  h.ok("create_document", R"({"doc_id":"n"})");
  const std::string text =
      h.error("save_document", R"({"doc_id":"n","keep_bak":true,"path":)" + quoted(dir.file("folder.docx")) + "}");
  EXPECT_EQ(text, "Error: " + dir.file("folder.docx") + ": Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.docx")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("folder.docx.bak")));
  EXPECT_EQ(h.package.writes.load(), 0);
}

TEST(SessionStoreTest, CheckpointsKeepTheOriginalsModeAndHoldTheStateBeforeTheEdit) {
  TempDir dir;
  Harness h;
  const std::string path = dir.file("c.docx");
  spit(path, "FAKEDOCX\n");
  ::chmod(path.c_str(), 0600);
  h.ok("open_document", R"({"doc_id":"c","path":)" + quoted(path) + R"(,"autosave_every":1})");
  h.ok("insert_paragraph", R"({"doc_id":"c","text":"first"})");
  EXPECT_FALSE(std::filesystem::exists(path + ".autosave.docx"));  // the first edit writes none
  h.ok("insert_paragraph", R"({"doc_id":"c","text":"second"})");
  const auto& events = h.server.debugLog().events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event, "storeDocument.exit");
  EXPECT_EQ(events.back().keyValues, (DebugLog::Pairs{{"doc_id", "c"}, {"autosaveCounter", "2"}}));

  // Written in the background; the state tool waits for it.
  EXPECT_NE(h.ok("get_session_state", R"({"doc_id":"c"})").find("\n- autosave_detected: true\n"), std::string::npos);
  EXPECT_EQ(slurp(path + ".autosave.docx"), "FAKEDOCX\nfirst\n");
  EXPECT_EQ(modeOf(path + ".autosave.docx"), 0600u);
  EXPECT_EQ(h.server.sessions().find("c")->autosaveCounter, 2);
  EXPECT_EQ(events.back().event, "dispatchAutosaveCheckpoint.exit");
  ASSERT_EQ(events.back().keyValues.size(), 4u);
  EXPECT_EQ(events.back().keyValues[0], (std::pair<std::string, std::string>{"doc_id", "c"}));
  EXPECT_EQ(events.back().keyValues[1], (std::pair<std::string, std::string>{"autosavePath", path + ".autosave.docx"}));
  EXPECT_EQ(events.back().keyValues[2], (std::pair<std::string, std::string>{"counter", "1"}));
  EXPECT_EQ(events.back().keyValues[3].first, "elapsedMs");

  // An explicit checkpoint keeps the mode too and changes no session state.
  EXPECT_EQ(h.ok("checkpoint", R"({"doc_id":"c","path":)" + quoted(dir.file("x.docx")) + "}"),
            "Checkpoint written for 'c' to: " + dir.file("x.docx"));
  EXPECT_EQ(modeOf(dir.file("x.docx")), 0600u);
  EXPECT_TRUE(h.server.sessions().find("c")->dirty);

  // A save removes the checkpoint beside the path saved to and resets the counter.
  h.ok("save_document", R"({"doc_id":"c"})");
  EXPECT_FALSE(std::filesystem::exists(path + ".autosave.docx"));
  EXPECT_EQ(h.server.sessions().find("c")->autosaveCounter, 0);
}

TEST(SessionStoreTest, AFailedCheckpointWarnsAndTheEditGoesOn) {
  TempDir dir;
  Harness h;
  const std::string path = dir.file("w.docx");
  spit(path, "FAKEDOCX\n");
  h.ok("open_document", R"({"doc_id":"w","path":)" + quoted(path) + R"(,"autosave_every":1})");
  h.ok("insert_paragraph", R"({"doc_id":"w","text":"a"})");
  h.package.failWrites = true;
  EXPECT_EQ(h.ok("insert_paragraph", R"({"doc_id":"w","text":"b"})"), "Inserted paragraph at index 1");
  h.server.sessions().waitForCheckpoint("w");
  ASSERT_EQ(h.warnings.size(), 1u);
  EXPECT_EQ(h.warnings[0], "autosave checkpoint failed for 'w' at '" + path +
                               ".autosave.docx': Write error: disk full");
}

// A checkpoint is written in the background; each road that looks at the
// checkpoint file, or replaces it, sees the write finished first. The fake
// writer is slow, so a road that did not wait would see no file, or have its
// own result overwritten by the late checkpoint.
TEST(SessionStoreTest, RoadsToTheCheckpointFileWaitForTheOneBeingWritten) {
  struct Road {
    const char* tool;
    const char* arguments;
    std::string reply;  // a text the reply holds
    std::optional<std::string> fileAfter;
  };
  const std::vector<Road> roads = {
      {"get_session_state", "", "\n- autosave_detected: true\n", "FAKEDOCX\na\nb\nc\n"},
      {"recover_from_autosave", R"(,"discard_changes":true)", "Recovered document 'k' from autosave: ",
       "FAKEDOCX\na\nb\nc\n"},
      {"checkpoint", "", "Checkpoint written for 'k' to: ", "FAKEDOCX\na\nb\nc\nd\n"},
      {"save_document", "", "Saved document to original path: ", std::nullopt},
      {"finalize_document", "", "Finalized document 'k' to: ", std::nullopt},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.tool);
    TempDir dir;
    Harness h;
    const std::string path = openFake(h, dir, "k");
    h.package.writeDelay = std::chrono::milliseconds(40);
    // Quick edits: a checkpoint still waiting gives way to the newer one.
    for (const char* text : {"a", "b", "c", "d"}) {
      h.ok("insert_paragraph", std::string(R"({"doc_id":"k","text":")") + text + "\"}");
    }
    const std::string reply = h.ok(road.tool, std::string(R"({"doc_id":"k")") + road.arguments + "}");
    EXPECT_NE(reply.find(road.reply), std::string::npos) << reply;
    h.server.sessions().waitForCheckpoint("k");
    if (road.fileAfter) {
      EXPECT_EQ(slurp(path + ".autosave.docx"), *road.fileAfter);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path + ".autosave.docx"));
    }
    EXPECT_TRUE(h.warnings.empty());
  }
  // Recovery reads what the checkpoint holds: the state before the last edit.
  TempDir dir;
  Harness h;
  openFake(h, dir, "r");
  h.package.writeDelay = std::chrono::milliseconds(40);
  h.ok("insert_paragraph", R"({"doc_id":"r","text":"a"})");
  h.ok("insert_paragraph", R"({"doc_id":"r","text":"b"})");
  h.ok("recover_from_autosave", R"({"doc_id":"r","discard_changes":true})");
  EXPECT_EQ(h.server.sessions().find("r")->document.getText(), "a");
}

// A checkpoint asked for writes the state once: the edit after it does not
// write that state there again before its own, nor does a second call; the
// file holds what it held before, and a file changed by anyone else since
// is written again.
TEST(SessionStoreTest, AStateTheCheckpointFileHoldsIsNotWrittenThereAgain) {
  TempDir dir;
  Harness h;
  const std::string path = openFake(h, dir, "k");
  const std::string checkpoint = path + ".autosave.docx";
  const auto writesAfter = [&](const std::string& tool, const std::string& arguments) {
    const int before = h.package.writes;
    h.ok(tool, R"({"doc_id":"k")" + arguments + "}");
    h.server.sessions().waitForCheckpoint("k");
    return h.package.writes - before;
  };
  EXPECT_EQ(writesAfter("insert_paragraph", R"(,"text":"a")"), 0);  // the first edit writes none
  EXPECT_EQ(writesAfter("checkpoint", ""), 1);
  EXPECT_EQ(slurp(checkpoint), "FAKEDOCX\na\n");
  EXPECT_EQ(writesAfter("insert_paragraph", R"(,"text":"b")"), 0);  // its state before is on disk
  EXPECT_EQ(slurp(checkpoint), "FAKEDOCX\na\n");
  EXPECT_EQ(writesAfter("checkpoint", ""), 1);
  EXPECT_EQ(slurp(checkpoint), "FAKEDOCX\na\nb\n");
  EXPECT_EQ(writesAfter("checkpoint", ""), 0);
  // Another path is another file.
  EXPECT_EQ(writesAfter("checkpoint", R"(,"path":)" + quoted(dir.file("x.docx"))), 1);
  EXPECT_EQ(writesAfter("checkpoint", ""), 0);
  // Changed behind the session's back: written again, and so is the state
  // before the next edit.
  spit(checkpoint, "FAKEDOCX\nsomething else\n");
  EXPECT_EQ(writesAfter("checkpoint", ""), 1);
  EXPECT_EQ(slurp(checkpoint), "FAKEDOCX\na\nb\n");
  std::filesystem::remove(checkpoint);
  EXPECT_EQ(writesAfter("insert_paragraph", R"(,"text":"c")"), 1);
  EXPECT_EQ(slurp(checkpoint), "FAKEDOCX\na\nb\n");
  EXPECT_EQ(writesAfter("checkpoint", ""), 1);
  EXPECT_EQ(slurp(checkpoint), "FAKEDOCX\na\nb\nc\n");
  EXPECT_TRUE(h.warnings.empty());
}

// The library's own writer on the background thread while the session goes
// on editing the nodes it shares with the snapshot being written.
TEST(SessionStoreTest, ABackgroundCheckpointOfARealPackageHoldsTheStateBeforeTheLastEdit) {
  VELNOR_REQUIRE_CORPUS("large");
  TempDir dir;
  const std::string path = dir.file("large.docx");
  std::filesystem::copy_file(velnor::testing::corpusFolder("large") / "large-100.docx", path);
  ::chmod(path.c_str(), 0640);
  std::vector<std::string> warnings;
  WordMCPServer server(false, [](std::string_view) {}, PackageIO::library(),
                       [&](std::string_view m) { warnings.emplace_back(m); });
  ASSERT_FALSE(server.handleToolCall("open_document", Json::parse(R"({"doc_id":"l","path":)" + quoted(path) + "}")).isError);
  for (int i = 0; i < 6; ++i) {
    const auto edit = server.handleToolCall(
        "insert_paragraph", Json::parse(R"({"doc_id":"l","index":0,"text":"edit )" + std::to_string(i) + "\"}"));
    ASSERT_FALSE(edit.isError) << edit.text;
  }
  const auto state = server.handleToolCall("get_session_state", Json::parse(R"({"doc_id":"l"})"));
  EXPECT_NE(state.text.find("\n- autosave_detected: true\n"), std::string::npos) << state.text;
  EXPECT_EQ(modeOf(path + ".autosave.docx"), 0640u);
  tessaro::WordDocument checkpoint = tessaro::DocxReader::read(path + ".autosave.docx");
  EXPECT_EQ(checkpoint.getParagraphs().front()->getText(), "edit 4");
  EXPECT_EQ(checkpoint.getParagraphs().size() + 1, server.sessions().find("l")->document.getParagraphs().size());
  checkpoint.close();
  EXPECT_TRUE(warnings.empty());
}

// The main part of a saved package, inflated by zlib from its stored bytes
// (a marker when they are not exactly one deflate stream), and whether the
// CRC-32 the directory records is the text's.
std::string mainPartByZlib(const std::string& path, bool& crcMatches) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return "no archive";
  zip_stat_t stat;
  zip_stat_init(&stat);
  std::string compressed;
  if (zip_stat(archive, "word/document.xml", 0, &stat) == 0 && stat.comp_method == ZIP_CM_DEFLATE) {
    compressed.resize(stat.comp_size);
    zip_file_t* file = zip_fopen(archive, "word/document.xml", ZIP_FL_COMPRESSED);
    const zip_int64_t n = file != nullptr ? zip_fread(file, compressed.data(), compressed.size()) : -1;
    if (file != nullptr) zip_fclose(file);
    if (n != static_cast<zip_int64_t>(compressed.size())) compressed.clear();
  }
  zip_discard(archive);
  if (compressed.empty()) return "no deflated main part";
  const std::string out = velnor::testing::inflatedByZlib(compressed, stat.size);
  crcMatches = crc32(0, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())) == stat.crc;
  return out;
}

// Checkpoints and saves after an edit deflate only the pieces of the main
// part the edit changed: whatever was edited, the saved main part is one
// stream of exactly the text a full serialization gives, that zlib, unzip
// and the server itself read back; a save that fails changes nothing and
// the next one is right again.
TEST(SessionStoreTest, SavesAfterEditsHoldTheWholeMainPartAsOneStream) {
  TempDir dir;
  const std::string path =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "poi__bug59058.docx", dir.path);
  const std::string saved = dir.file("saved.docx");
  WordMCPServer server(false, [](std::string_view) {}, PackageIO::library(), [](std::string_view) {});
  const auto call = [&](const std::string& tool, const Json& args) {
    const auto result = server.handleToolCall(tool, args);
    EXPECT_FALSE(result.isError) << tool << " " << args.dump() << ": " << result.text;
    return result;
  };
  call("open_document", {{"doc_id", "d"}, {"path", path}, {"autosave_every", 1}});
  const auto count = [&] {
    return static_cast<std::int64_t>(server.sessions().find("d")->document.getParagraphs().size());
  };
  const auto update = [&](std::int64_t index, const std::string& text) {
    call("update_paragraph", {{"doc_id", "d"}, {"index", index}, {"text", text}});
  };
  ASSERT_GT(count(), 200);
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"first block", [&] { update(0, "A new first paragraph"); }},
      {"last block", [&] { update(count() - 1, "A new last paragraph"); }},
      {"middle block", [&] { call("insert_paragraph", {{"doc_id", "d"}, {"index", count() / 2}, {"text", "Middle"}}); }},
      {"many blocks",
       [&] {
         for (std::int64_t i = 0; i < 12; ++i) update(i * count() / 12, "Paragraph " + std::to_string(i));
       }},
      {"blocks deleted", [&] {
         for (int i = 0; i < 3; ++i) call("delete_paragraph", {{"doc_id", "d"}, {"index", count() / 3}});
       }},
      {"the whole body", [&] { call("replace_text", {{"doc_id", "d"}, {"find", "e"}, {"replace", "E"}}); }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    edit();
    call("save_document", {{"doc_id", "d"}, {"path", saved}});
    const std::string expected = tessaro::DocxWriter::documentXML(server.sessions().find("d")->document);
    bool crcMatches = false;
    EXPECT_EQ(mainPartByZlib(saved, crcMatches), expected);
    EXPECT_TRUE(crcMatches);
    call("open_document", {{"doc_id", "r"}, {"path", saved}, {"autosave_every", 0}});
    EXPECT_EQ(tessaro::DocxWriter::documentXML(server.sessions().find("r")->document), expected);
    call("close_document", {{"doc_id", "r"}, {"discard_changes", true}});
  }
  if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("unzip -tqq '" + saved + "' >/dev/null 2>&1").c_str()), 0);
  }

  // A save that cannot be written leaves the session with its edit; the
  // next save holds it.
  spit(dir.file("blocked"), "a file, not a folder");
  update(5, "Saved after a failure");
  const std::string before = slurp(saved);
  EXPECT_TRUE(server.handleToolCall("save_document", {{"doc_id", "d"}, {"path", dir.file("blocked/x.docx")}}).isError);
  EXPECT_EQ(slurp(saved), before);
  EXPECT_TRUE(server.sessions().find("d")->document.modifiedParts.count("word/document.xml"));
  call("save_document", {{"doc_id", "d"}, {"path", saved}});
  bool crcMatches = false;
  EXPECT_EQ(mainPartByZlib(saved, crcMatches),
            tessaro::DocxWriter::documentXML(server.sessions().find("d")->document));
  EXPECT_TRUE(crcMatches);

  // A checkpoint (written beside the saved file, of the state before the
  // second edit after the save) reads back the same way.
  update(7, "After the save");
  const std::string checkpointText = tessaro::DocxWriter::documentXML(server.sessions().find("d")->document);
  update(9, "And once more");
  call("get_session_state", {{"doc_id", "d"}});
  EXPECT_EQ(mainPartByZlib(saved + ".autosave.docx", crcMatches), checkpointText);
  EXPECT_TRUE(crcMatches);
  call("close_document", {{"doc_id", "d"}, {"discard_changes", true}});
}

// The library's reads and writes, with sessions opened by the plain read:
// no pieces of the main part are made beside it, so the open's preparation
// composes the text and makes the pieces from the file's stream itself (as
// for a part the read cannot make them of).
PackageIO withoutPiecesAsRead() {
  PackageIO io = PackageIO::library();
  io.readToEdit = nullptr;
  return io;
}

// A server holding a copy of poi__bug59058 (its checkpoint beside it) and
// the warnings it gave; call() expects success, update() edits session "d".
struct CheckpointedSession {
  explicit CheckpointedSession(PackageIO io = PackageIO::library())
      : server(false, [](std::string_view) {}, std::move(io), [this](std::string_view m) { warnings.emplace_back(m); }) {}
  TempDir dir;
  const std::string path =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "poi__bug59058.docx", dir.path);
  const std::string checkpoint = path + ".autosave.docx";
  std::vector<std::string> warnings;
  WordMCPServer server;
  void call(const std::string& tool, const Json& args) {
    const auto result = server.handleToolCall(tool, args);
    EXPECT_FALSE(result.isError) << tool << " " << args.dump() << ": " << result.text;
  }
  void update(std::int64_t index, const std::string& text) {
    call("update_paragraph", {{"doc_id", "d"}, {"index", index}, {"text", text}});
  }
};

// The open of a session makes its first write ready in the background (the
// main part deflated in pieces, held without their text until the first
// edit's preparation gives it back). The first checkpoint, of the state after an
// edit, is then one stream of its text, as is the next one; a checkpoint
// that cannot be written leaves the session's pieces and the next checkpoint
// right; a session closed while its preparation runs closes at once and
// cleanly.
TEST(SessionStoreTest, TheFirstCheckpointIsMadeFromPiecesPreparedAtTheOpen) {
  CheckpointedSession session(withoutPiecesAsRead());
  // References, not a structured binding: the lambdas below read them.
  const std::string& path = session.path;
  const std::string& checkpoint = session.checkpoint;
  std::vector<std::string>& warnings = session.warnings;
  WordMCPServer& server = session.server;
  const auto call = [&](const std::string& tool, const Json& args) { session.call(tool, args); };
  const auto update = [&](std::int64_t index, const std::string& text) { session.update(index, text); };
  const auto text = [&] { return tessaro::DocxWriter::documentXML(server.sessions().find("d")->document); };
  const auto soon = [&](bool (tessaro::IncrementalDeflate::*kept)() const) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(*server.sessions().find("d")->mainPartDeflate.*kept)() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return (*server.sessions().find("d")->mainPartDeflate.*kept)();
  };

  call("open_document", {{"doc_id", "d"}, {"path", path}, {"autosave_every", 1}});
  ASSERT_TRUE(soon(&tessaro::IncrementalDeflate::awaitsText)) << "pieces made from the open on, before any edit";
  EXPECT_FALSE(server.sessions().find("d")->mainPartDeflate->hasVersion()) << "their text is not held before an edit";
  update(3, "The first edit");
  ASSERT_TRUE(soon(&tessaro::IncrementalDeflate::hasVersion)) << "the text given back after the first edit";
  const std::string afterFirst = text();
  update(200, "The second edit");
  call("get_session_state", {{"doc_id", "d"}});
  bool crcMatches = false;
  EXPECT_EQ(mainPartByZlib(checkpoint, crcMatches), afterFirst);
  EXPECT_TRUE(crcMatches);

  // The checkpoint of the second edit's state cannot be written (its path is
  // a folder); the one after it holds the third edit's state.
  std::filesystem::remove(checkpoint);
  std::filesystem::create_directory(checkpoint);
  update(5, "The third edit");
  call("get_session_state", {{"doc_id", "d"}});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("autosave checkpoint failed for 'd'"), std::string::npos) << warnings[0];
  std::filesystem::remove(checkpoint);
  const std::string afterThird = text();
  update(0, "The fourth edit");
  call("get_session_state", {{"doc_id", "d"}});
  EXPECT_EQ(mainPartByZlib(checkpoint, crcMatches), afterThird);
  EXPECT_TRUE(crcMatches);
  if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("unzip -tqq '" + checkpoint + "' >/dev/null 2>&1").c_str()), 0);
  }
  call("close_document", {{"doc_id", "d"}, {"discard_changes", true}});

  // Closed while its preparation is waiting or running, with an edit or
  // right after the open.
  for (int i = 0; i < 6; ++i) {
    call("open_document", {{"doc_id", "c"}, {"path", path}, {"autosave_every", 1}});
    if (i % 2 == 0) call("update_paragraph", {{"doc_id", "c"}, {"index", i}, {"text", "Closed at once"}});
    if (i > 1) std::this_thread::sleep_for(std::chrono::milliseconds(i));
    call("close_document", {{"doc_id", "c"}, {"discard_changes", true}});
  }
  EXPECT_EQ(warnings.size(), 1u);
}

// A session quiet after its edits lets go of the main part's text it kept,
// keeping the pieces; the next checkpoint deflates only the pieces around
// the edits, composed from what the pieces keep, without the whole text:
// the checkpoint on disk opens and holds both edits, one stream of the
// whole text, and the session still holds no text.
TEST(SessionStoreTest, AQuietSessionLetsGoOfItsTextAndTheNextCheckpointHoldsEveryEdit) {
  CheckpointedSession session(withoutPiecesAsRead());
  // References, not a structured binding: the lambdas below read them.
  TempDir& dir = session.dir;
  const std::string& path = session.path;
  const std::string& checkpoint = session.checkpoint;
  std::vector<std::string>& warnings = session.warnings;
  WordMCPServer& server = session.server;
  const auto call = [&](const std::string& tool, const Json& args) { session.call(tool, args); };
  const auto update = [&](std::int64_t index, const std::string& text) { session.update(index, text); };
  const auto deflater = [&] { return server.sessions().find("d")->mainPartDeflate; };
  const auto soon = [&](const std::function<bool()>& holds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!holds() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return holds();
  };
  const auto letGo = [&] { return deflater()->textlessLayout() != nullptr; };

  call("open_document", {{"doc_id", "d"}, {"path", path}, {"autosave_every", 1}});
  update(3, "The first edit");
  ASSERT_TRUE(soon([&] { return deflater()->hasVersion(); }));
  ASSERT_TRUE(soon(letGo)) << "let go of in the quiet spell";
  EXPECT_TRUE(deflater()->awaitsText());
  update(200, "The second edit");
  const std::string afterSecond = tessaro::DocxWriter::documentXML(server.sessions().find("d")->document);
  update(0, "The third edit");  // its checkpoint holds the state before it
  call("get_session_state", {{"doc_id", "d"}});
  bool crcMatches = false;
  const std::string written = mainPartByZlib(checkpoint, crcMatches);
  EXPECT_EQ(written, afterSecond);
  EXPECT_TRUE(crcMatches);
  EXPECT_NE(written.find("The first edit"), std::string::npos);
  EXPECT_NE(written.find("The second edit"), std::string::npos);
  tessaro::WordDocument reopened = tessaro::DocxReader::read(checkpoint);
  EXPECT_EQ(tessaro::DocxWriter::documentXML(reopened), afterSecond);
  reopened.close();
  EXPECT_TRUE(deflater()->awaitsText()) << "the checkpoint deflated around the edits without the whole text";

  // Once more quiet: the text composed again from what the pieces keep is
  // the one they were made from (they take it), and a save after it holds
  // the whole text.
  ASSERT_TRUE(soon(letGo));
  EXPECT_TRUE(tessaro::writer::restoreLetGoText(*deflater()));
  EXPECT_TRUE(deflater()->hasVersion());
  const std::string saved = dir.file("saved.docx");
  call("save_document", {{"doc_id", "d"}, {"path", saved}});
  EXPECT_EQ(mainPartByZlib(saved, crcMatches), tessaro::DocxWriter::documentXML(server.sessions().find("d")->document));
  EXPECT_TRUE(crcMatches);
  call("close_document", {{"doc_id", "d"}, {"discard_changes", true}});
  EXPECT_TRUE(warnings.empty());
}

// An edit that comes right after the open, before, while or after the open's
// preparation runs, hands over to it: the first checkpoint holds the state
// after that edit, and the session then holds the text it wrote (the pieces
// made once, with their text).
TEST(SessionStoreTest, AnEditRightAfterTheOpenIsCheckpointedWhereverThePreparationStands) {
  TempDir dir;
  const std::string path =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "poi__bug59058.docx", dir.path);
  const std::string checkpoint = path + ".autosave.docx";
  WordMCPServer server(false, [](std::string_view) {}, withoutPiecesAsRead(), [](std::string_view) {});
  const auto call = [&](const std::string& tool, const Json& args) {
    const auto result = server.handleToolCall(tool, args);
    EXPECT_FALSE(result.isError) << tool << " " << args.dump() << ": " << result.text;
  };
  for (const int pause : {0, 1, 3, 8, 20, 60}) {
    SCOPED_TRACE(pause);
    call("open_document", {{"doc_id", "d"}, {"path", path}, {"autosave_every", 1}});
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    call("update_paragraph", {{"doc_id", "d"}, {"index", pause}, {"text", "Right after the open"}});
    const std::string afterFirst = tessaro::DocxWriter::documentXML(server.sessions().find("d")->document);
    call("update_paragraph", {{"doc_id", "d"}, {"index", 100}, {"text", "And the next one"}});
    call("get_session_state", {{"doc_id", "d"}});
    bool crcMatches = false;
    EXPECT_EQ(mainPartByZlib(checkpoint, crcMatches), afterFirst);
    EXPECT_TRUE(crcMatches);
    EXPECT_TRUE(server.sessions().find("d")->mainPartDeflate->hasVersion());
    call("close_document", {{"doc_id", "d"}, {"discard_changes", true}});
    std::filesystem::remove(checkpoint);
  }
}

// A session's open reads the main part's pieces from the file's stream
// beside the read, laid out without their text: an edit at once after the
// open, or after a pause, and the edits after it are deflated around, the
// text never composed. Each checkpoint holds the state before the edit that
// queued it (one stream of its text, which zlib and our reader read back),
// whatever was edited: the first block, the last, one in the middle, many,
// or the whole body.
TEST(SessionStoreTest, EditsRightAfterTheOpenAreCheckpointedWithoutComposingTheText) {
  VELNOR_REQUIRE_CORPUS("large");
  // (poi__bug59058's stream compresses less than ours: it is deflated anew;
  // large-100's part is near the length below which it is deflated whole.)
  TempDir dir;
  const std::string path =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("large") / "large-1000.docx", dir.path);
  const std::string checkpoint = path + ".autosave.docx";
  std::vector<std::string> warnings;
  WordMCPServer server(false, [](std::string_view) {}, PackageIO::library(),
                       [&](std::string_view m) { warnings.emplace_back(m); });
  const auto call = [&](const std::string& tool, const Json& args) {
    const auto result = server.handleToolCall(tool, args);
    EXPECT_FALSE(result.isError) << tool << " " << args.dump() << ": " << result.text;
  };
  const auto update = [&](std::int64_t index, const std::string& text) {
    call("update_paragraph", {{"doc_id", "d"}, {"index", index}, {"text", text}});
  };
  const auto state = [&] { return tessaro::DocxWriter::documentXML(server.sessions().find("d")->document); };
  const auto deflater = [&] { return server.sessions().find("d")->mainPartDeflate; };
  // The paragraphs of the body, as update_paragraph counts them.
  const auto blocks = [&] {
    std::int64_t paragraphs = 0;
    for (const auto& child : server.sessions().find("d")->document.body.children.get()) {
      paragraphs += child.kind() == tessaro::BodyChild::Kind::paragraph ? 1 : 0;
    }
    return paragraphs;
  };
  // The whole body: a letter replaced wherever it stands.
  const auto wholeBody = [&] { call("replace_text", {{"doc_id", "d"}, {"find", "e"}, {"replace", "E"}}); };
  using Edits = std::function<void()>;
  struct Case {
    const char* name;
    int pause;  // ms between the open and the first edit
    Edits edits;
  };
  const std::vector<Case> cases = {
      {"the first block at once", 0, [&] { update(0, "First"); }},
      {"the last block at once", 0, [&] { update(blocks() - 1, "Last"); }},
      {"a middle block after a pause", 40, [&] { update(blocks() / 2, "Middle"); }},
      {"many blocks", 0, [&] {
         for (std::int64_t k = 1; k < blocks(); k += blocks() / 9) update(k, "Many " + std::to_string(k));
       }},
      {"the whole body", 0, wholeBody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(checkpoint);
    call("open_document", {{"doc_id", "d"}, {"path", path}, {"autosave_every", 1}});
    std::this_thread::sleep_for(std::chrono::milliseconds(c.pause));
    c.edits();
    const std::string before = state();
    update(3, "The edit after them");
    call("get_session_state", {{"doc_id", "d"}});
    bool crcMatches = false;
    EXPECT_EQ(mainPartByZlib(checkpoint, crcMatches), before);
    EXPECT_TRUE(crcMatches);
    tessaro::WordDocument reopened = tessaro::DocxReader::read(checkpoint);
    EXPECT_EQ(tessaro::DocxWriter::documentXML(reopened), before);
    reopened.close();
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
      EXPECT_EQ(std::system(("unzip -tqq '" + checkpoint + "' >/dev/null 2>&1").c_str()), 0);
    }
    EXPECT_TRUE(deflater()->awaitsText() && deflater()->textlessLayout()) << "the text never composed";
    call("close_document", {{"doc_id", "d"}, {"discard_changes", true}});
  }
  EXPECT_TRUE(warnings.empty());
}

TEST(SessionStoreTest, AFailedWriteThroughSaysTheEditIsAlreadyApplied) {
  TempDir dir;
  Harness h;
  const std::string path = dir.file("auto.docx");
  spit(path, "FAKEDOCX\n");
  h.ok("open_document", R"({"doc_id":"a","path":)" + quoted(path) + R"(,"autosave":true,"autosave_every":0})");
  EXPECT_EQ(h.ok("insert_paragraph", R"({"doc_id":"a","text":"saved"})"), "Inserted paragraph at index 0");
  EXPECT_EQ(slurp(path), "FAKEDOCX\nsaved\n");
  EXPECT_FALSE(h.server.sessions().find("a")->dirty);

  h.package.failWrites = true;
  EXPECT_EQ(h.error("insert_paragraph", R"({"doc_id":"a","text":"kept"})"),
            "Error: The edit was applied in memory, but the autosave to '" + path +
                "' failed: Write error: disk full. The document keeps the edit with unsaved changes; do not repeat "
                "the edit, call save_document to retry the save.");
  const Session* s = h.server.sessions().find("a");
  EXPECT_TRUE(s->dirty);
  EXPECT_EQ(s->document.getParagraphs().size(), 2u);
  EXPECT_EQ(slurp(path), "FAKEDOCX\nsaved\n");
}

// Word refuses to save over a read-only file; so does every save road of a
// session, although renaming through a writable folder would succeed. Root is
// granted writing by access(2), so the mode bits decide too.
TEST(SessionStoreTest, AReadOnlyTargetIsRefusedOnEverySaveRoadAndNothingChanges) {
  for (const mode_t mode : {0444, 0400, 0555, 0040}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    Harness h;
    const std::string path = dir.file("r.docx");
    spit(path, "FAKEDOCX\none\n");
    openFake(h, dir, "r", R"(,"autosave_every":0)");
    h.ok("open_document", R"({"doc_id":"w","autosave":true,"autosave_every":0,"path":)" + quoted(path) + "}");
    h.ok("insert_paragraph", R"({"doc_id":"r","text":"two"})");
    ::chmod(path.c_str(), mode);
    const std::string refusal = "cannot save over the read-only file " + path + ": Permission denied";

    EXPECT_EQ(h.error("save_document", R"({"doc_id":"r","keep_bak":true})"), "Error: " + refusal);
    EXPECT_EQ(h.error("finalize_document", R"({"doc_id":"r"})"), "Error: " + refusal);
    // The write-through: the edit stays in the session, unsaved.
    EXPECT_EQ(h.error("insert_paragraph", R"({"doc_id":"w","text":"kept"})"),
              "Error: The edit was applied in memory, but the autosave to '" + path + "' failed: " + refusal +
                  ". The document keeps the edit with unsaved changes; do not repeat the edit, call save_document to "
                  "retry the save.");
    h.server.sessions().flushDirtyDocumentsOnShutdown();
    ASSERT_EQ(h.warnings.size(), 2u);
    EXPECT_EQ(h.warnings[0], "failed to flush 'r' to '" + path + "' during shutdown: " + refusal);
    EXPECT_EQ(h.warnings[1], "failed to flush 'w' to '" + path + "' during shutdown: " + refusal);

    EXPECT_EQ(h.package.writes.load(), 0);
    EXPECT_EQ(slurp(path), "FAKEDOCX\none\n");
    EXPECT_EQ(modeOf(path), mode);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    for (const char* id : {"r", "w"}) {
      const Session* s = h.server.sessions().find(id);
      ASSERT_NE(s, nullptr);
      EXPECT_TRUE(s->dirty);
      EXPECT_EQ(s->originalPath, path);
      EXPECT_EQ(s->document.getParagraphs().size(), 2u);
    }

    // Another path is fine, and so is the same one made writable again.
    const std::string copy = dir.file("copy.docx");
    EXPECT_EQ(h.ok("save_document", R"({"doc_id":"r","path":)" + quoted(copy) + "}"), "Saved document to: " + copy);
    EXPECT_EQ(slurp(copy), "FAKEDOCX\none\ntwo\n");
    ::chmod(path.c_str(), 0644);
    h.ok("save_document", R"({"doc_id":"w"})");
    EXPECT_EQ(slurp(path), "FAKEDOCX\none\nkept\n");
  }
}

// Every real save stores the document as saved (nothing left modified), so
// the next save regenerates only what later edits touch; a failed save keeps
// the session's document as it was, modified parts included.
TEST(SessionStoreTest, ASessionHoldsTheSavedStateAfterASaveAndItsOwnAfterAFailure) {
  TempDir dir;
  Harness h;
  const std::string path = openFake(h, dir, "s", R"(,"autosave_every":0)");
  openFake(h, dir, "t", R"(,"autosave":true,"autosave_every":0)");
  const auto modified = [&](const char* id) { return h.server.sessions().find(id)->document.modifiedParts; };
  h.ok("insert_paragraph", R"({"doc_id":"s","text":"a"})");
  const auto edited = modified("s");
  ASSERT_TRUE(edited.count("word/document.xml"));

  h.package.failWrites = true;
  const tessaro::WordDocument before = h.server.sessions().find("s")->document;
  h.error("save_document", R"({"doc_id":"s"})");
  h.error("insert_paragraph", R"({"doc_id":"t","text":"b"})");  // the write-through fails
  h.server.sessions().flushDirtyDocumentsOnShutdown();
  EXPECT_EQ(modified("s"), edited);
  EXPECT_TRUE(h.server.sessions().find("s")->document.body.children.sameList(before.body.children));
  EXPECT_TRUE(modified("t").count("word/document.xml"));

  h.package.failWrites = false;
  h.ok("save_document", R"({"doc_id":"s"})");
  EXPECT_TRUE(modified("s").empty());
  EXPECT_EQ(h.server.sessions().find("s")->document.getText(), "a");
  h.ok("insert_paragraph", R"({"doc_id":"t","text":"c"})");  // the write-through succeeds
  EXPECT_TRUE(modified("t").empty());
  EXPECT_EQ(slurp(dir.file("t.docx")), "FAKEDOCX\nb\nc\n");
  h.ok("insert_paragraph", R"({"doc_id":"s","text":"d"})");
  h.server.sessions().flushDirtyDocumentsOnShutdown();
  EXPECT_TRUE(modified("s").empty());
  EXPECT_EQ(slurp(path), "FAKEDOCX\na\nd\n");
}

TEST(SessionStoreTest, TrackingFollowsTheOpenRequestAndTheEnforcementFlag) {
  TempDir dir;
  Harness h;
  const std::string path = dir.file("t.docx");
  spit(path, "FAKEDOCX track\nx\n");
  h.ok("open_document", R"({"doc_id":"off","path":)" + quoted(path) + "}");
  EXPECT_FALSE(h.server.sessions().find("off")->document.revisions.settings.enabled);
  h.ok("insert_paragraph", R"({"doc_id":"off","text":"y"})");
  EXPECT_FALSE(h.server.sessions().find("off")->document.revisions.settings.enabled);
  EXPECT_EQ(h.ok("get_document_session_state", R"({"doc_id":"off"})"),
            "Document Session State (off):\n- Dirty: true\n- Autosave enabled: false\n- Track changes enabled: "
            "false\n- Track changes enforced by server: false\n- Original path: " +
                path +
                "\n- Save without explicit path available: true\n- Close without save allowed: false\n- Finalize "
                "without explicit path available: true");

  spit(dir.file("u.docx"), "FAKEDOCX\n");
  h.ok("open_document", R"({"doc_id":"on","track_changes":true,"path":)" + quoted(dir.file("u.docx")) + "}");
  const auto& settings = h.server.sessions().find("on")->document.revisions.settings;
  EXPECT_TRUE(settings.enabled);
  EXPECT_EQ(settings.author, "VelnorWordMCP");

  // A file whose own switch is on names no author: its tracked edits still
  // go under the server's name, not "Unknown".
  h.ok("open_document", R"({"doc_id":"file-on","track_changes":true,"path":)" + quoted(path) + "}");
  const auto& fromFile = h.server.sessions().find("file-on")->document.revisions.settings;
  EXPECT_TRUE(fromFile.enabled);
  EXPECT_EQ(fromFile.author, "VelnorWordMCP");
}

// A file whose settings switch tracking on, re-read by each road back to
// disk: tracking follows the session's open request as it did at opening.
TEST(SessionStoreTest, RereadingTheFileFollowsTheOpenRequestForTracking) {
  VELNOR_REQUIRE_CORPUS("public");
  struct Case {
    const char* tool;
    const char* arguments;
  };
  const Case cases[] = {
      {"revert_to_disk", ""},
      {"reload_from_disk", R"(,"force":true)"},
      {"recover_from_autosave", R"(,"discard_changes":true)"},
  };
  for (const Case& c : cases) {
    for (const bool track : {false, true}) {
      SCOPED_TRACE(std::string(c.tool) + (track ? " tracked" : " untracked"));
      TempDir dir;
      // Tracking on in its settings.
      const std::string path =
          ::velnor::testing::corpusCopy(::velnor::testing::corpusFolder("public") / "docx-rs__history.docx", dir.path);
      LibraryHarness h;
      h.ok("open_document", R"({"doc_id":"d","path":)" + quoted(path) +
                                (track ? R"(,"track_changes":true)" : R"(,"track_changes":false)") + "}");
      EXPECT_EQ(h.doc().revisions.settings.enabled, track);
      h.ok("insert_paragraph", R"({"doc_id":"d","text":"edit"})");
      h.ok("checkpoint", R"({"doc_id":"d"})");
      h.ok(c.tool, std::string(R"({"doc_id":"d")") + c.arguments + "}");
      EXPECT_EQ(h.doc().revisions.settings.enabled, track);
      h.ok("insert_paragraph", R"({"doc_id":"d","text":"after"})");
      EXPECT_EQ(h.doc().revisions.settings.enabled, track);
      const std::string state = h.ok("get_document_session_state", R"({"doc_id":"d"})");
      EXPECT_NE(state.find(std::string("- Track changes enabled: ") + (track ? "true" : "false")), std::string::npos)
          << state;
    }
  }
}

TEST(SessionStoreTest, ShutdownFlushSavesDirtySessionsInIdOrderAndWarnsForTheRest) {
  TempDir dir;
  Harness h;
  for (const char* id : {"b", "a", "B"}) {
    spit(dir.file(std::string(id) + "-file.docx"), "FAKEDOCX\n");
    h.ok("open_document", std::string(R"({"doc_id":")") + id + R"(","path":)" +
                              quoted(dir.file(std::string(id) + "-file.docx")) + "}");
    h.ok("insert_paragraph", std::string(R"({"doc_id":")") + id + R"(","text":")" + id + "\"}");
  }
  h.ok("create_document", R"({"doc_id":"new"})");
  h.ok("insert_paragraph", R"({"doc_id":"new","text":"n"})");
  h.ok("create_document", R"({"doc_id":"clean"})");
  std::filesystem::remove(dir.file("a-file.docx"));
  std::filesystem::create_directory(dir.file("a-file.docx"));

  h.server.sessions().flushDirtyDocumentsOnShutdown();
  EXPECT_EQ(slurp(dir.file("B-file.docx")), "FAKEDOCX\nB\n");
  EXPECT_EQ(slurp(dir.file("b-file.docx")), "FAKEDOCX\nb\n");
  ASSERT_EQ(h.warnings.size(), 2u);
  EXPECT_EQ(h.warnings[0], "failed to flush 'a' to '" + dir.file("a-file.docx") + "' during shutdown: " +
                               dir.file("a-file.docx") + ": Is a directory");
  EXPECT_EQ(h.warnings[1], "document 'new' has unsaved changes but no save path; shutdown flush skipped.");
  EXPECT_EQ(h.package.writes.load(), 2);
}

TEST(SessionStoreTest, IdsSortByCodePointOfTheirComposedForms) {
  Harness h;
  // "e" + combining acute composes to U+00E9, which sorts after "f".
  for (const char* id : {"f", "e\xCC\x81", "Doc2", "Doc10", "a"}) {
    h.ok("create_document", std::string(R"({"doc_id":")") + id + "\"}");
  }
  EXPECT_EQ(h.ok("list_open_documents", "{}"), "Open documents:\n- Doc10\n- Doc2\n- a\n- f\n- e\xCC\x81");
}

TEST(SessionStoreTest, DriftComparesBytesAndFullPrecisionTimes) {
  TempDir dir;
  Harness h;
  const std::string path = dir.file("d.docx");
  spit(path, "FAKEDOCX\n");
  h.ok("open_document", R"({"doc_id":"d","path":)" + quoted(path) + "}");
  const Session* s = h.server.sessions().find("d");
  ASSERT_TRUE(s->diskHash && s->diskMtime);
  EXPECT_EQ(s->diskHash->size(), 32u);
  const std::string t = tessaro::formatISO8601(*s->diskMtime, true);
  EXPECT_EQ(h.ok("check_disk_drift", R"({"doc_id":"d"})"), "Disk drift for 'd':\n- drifted: false\n- disk_mtime: " + t +
                                                              "\n- stored_mtime: " + t + "\n- disk_hash_matches: true");

  // Same bytes, a time one nanosecond later: drifted although both print alike.
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(s->diskMtime->time_since_epoch()).count() + 1;
  times[1].tv_sec = ns / 1'000'000'000;
  times[1].tv_nsec = ns % 1'000'000'000;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_NE(h.ok("check_disk_drift", R"({"doc_id":"d"})").find("- drifted: true\n"), std::string::npos);

  std::filesystem::remove(path);
  EXPECT_EQ(h.ok("check_disk_drift", R"({"doc_id":"d"})"),
            "Disk drift for 'd':\n- drifted: true\n- reason: source file unreadable (" + path +
                ": No such file or directory)");
  // A deleted file: revert fails naming it, the session stays.
  EXPECT_EQ(h.error("revert_to_disk", R"({"doc_id":"d"})"), "Error: File not found: " + path);
  EXPECT_TRUE(h.server.sessions().contains("d"));
}

// Overwrites the file with the bytes of `from`, its modification time put
// back as it was: only the bytes tell the two apart.
void overwriteKeepingTime(const std::string& path, const std::string& from) {
  struct stat before{};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::filesystem::copy_file(from, path, std::filesystem::copy_options::overwrite_existing);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A revert or reload serves the read the session keeps only while the file
// holds the very bytes it was read from; whatever else stands on disk, with
// the same time or not, is read.
TEST(SessionStoreTest, ARereadIsServedFromTheKeptReadOnlyWhileTheFileHoldsItsBytes) {
  VELNOR_REQUIRE_CORPUS("public");
  TempDir dir;
  const std::string path =
      ::velnor::testing::corpusCopy(::velnor::testing::corpusFolder("public") / "docx-rs__comment.docx", dir.path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string asOpened = dir.file("as-opened.docx");
  std::filesystem::copy_file(path, asOpened);
  const std::string other = dir.file("other.docx");
  {
    tessaro::WordDocument document = tessaro::DocxReader::read(path);
    document.appendParagraph(tessaro::Paragraph("Only in the other version"));
    tessaro::DocxWriter::write(document, other);
  }
  LibraryHarness h;
  h.ok("open_document", R"({"doc_id":"d","path":)" + quoted(path) + "}");
  const std::string opened = h.doc().getText();
  ASSERT_EQ(opened.find("Only in the other"), std::string::npos);
  EXPECT_TRUE(h.session().keptRead);
  struct Step {
    const char* tool;
    const char* arguments;
    const std::string* onDisk;  // null: the file left as it is
    bool otherVersion;
  };
  const Step steps[] = {
      {"revert_to_disk", "", nullptr, false},
      {"revert_to_disk", "", &other, true},
      {"reload_from_disk", R"(,"force":true)", nullptr, true},
      {"reload_from_disk", R"(,"force":true)", &asOpened, false},
      {"revert_to_disk", "", &other, true},
      {"revert_to_disk", "", &asOpened, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.tool) + (step.onDisk ? " over " + *step.onDisk : " unchanged"));
    h.ok("insert_paragraph", R"({"doc_id":"d","text":"An edit to discard"})");
    if (step.onDisk) overwriteKeepingTime(path, *step.onDisk);
    h.ok(step.tool, std::string(R"({"doc_id":"d")") + step.arguments + "}");
    const std::string text = h.doc().getText();
    EXPECT_EQ(text.find("An edit to discard"), std::string::npos);
    EXPECT_EQ(text.find("Only in the other version") != std::string::npos, step.otherVersion);
    if (!step.otherVersion) {
      EXPECT_EQ(text, opened);
    }
    EXPECT_FALSE(h.session().dirty);
    EXPECT_EQ(h.session().diskHash, SessionState::computeSHA256(path));
    EXPECT_EQ(h.session().diskMtime, SessionState::readMtime(path));
  }
  // After a save the file holds what was saved: that is what a revert gives.
  h.ok("insert_paragraph", R"({"doc_id":"d","text":"Saved edit"})");
  h.ok("save_document", R"({"doc_id":"d"})");
  EXPECT_FALSE(h.session().keptRead);
  h.ok("insert_paragraph", R"({"doc_id":"d","text":"An edit to discard"})");
  h.ok("revert_to_disk", R"({"doc_id":"d"})");
  EXPECT_NE(h.doc().getText().find("Saved edit"), std::string::npos);
  EXPECT_EQ(h.doc().getText().find("An edit to discard"), std::string::npos);
}

// The reader dates an undated comment or change by its clock: a read that
// may have done so is not kept, so a revert dates it anew as a read would.
TEST(SessionStoreTest, AReadThatDatedSomethingByItsClockIsNotKept) {
  VELNOR_REQUIRE_CORPUS("public");
  const tessaro::WordDocument read =
      tessaro::DocxReader::read((::velnor::testing::corpusFolder("public") / "docx-rs__comment.docx").string());
  ASSERT_FALSE(read.comments->comments.empty());
  const auto readStart = std::chrono::system_clock::now();
  struct Case {
    const char* name;
    std::optional<std::chrono::system_clock::time_point> commentDate;
    bool kept;
  };
  const Case cases[] = {
      {"as read", std::nullopt, true},
      {"dated by the read", readStart + std::chrono::milliseconds(1), false},
      {"dated in the file", readStart - std::chrono::hours(24 * 365), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tessaro::WordDocument document = read;
    if (c.commentDate) document.comments.edit().comments.front().date = *c.commentDate;
    Session session;
    SessionStore::keepRead(session, document, nullptr, readStart);
    EXPECT_EQ(session.keptRead.has_value(), c.kept);
  }
}

TEST(SessionStoreTest, WrongArgumentKindsAndOddIdsLeaveSessionsIntact) {
  TempDir dir;
  Harness h;
  const std::string id = "\xE2\x80\xAE\xF0\x9F\x98\x80 'x'\n\t\xEF\xBF\xBF";
  h.ok("create_document", R"({"doc_id":)" + quoted(id) + "}");
  h.ok("insert_paragraph", R"({"doc_id":)" + quoted(id) + R"(,"text":"p"})");
  EXPECT_EQ(h.error("close_document", R"({"doc_id":5})"), "Error: Missing required parameter: doc_id");
  EXPECT_EQ(h.error("update_paragraph", R"({"doc_id":)" + quoted(id) + R"(,"index":"0","text":"q"})"),
            "Error: Missing required parameter: index");
  EXPECT_EQ(h.error("delete_paragraph", R"({"doc_id":)" + quoted(id) + R"(,"index":0.0})"),
            "Error: Missing required parameter: index");
  EXPECT_EQ(h.error("get_document_info", R"({"doc_id":"nope"})"), "Error: Document not found: nope");
  EXPECT_EQ(h.ok("get_paragraphs", R"({"doc_id":)" + quoted(id) + "}"), "Paragraphs:\n[0] (Normal) p...\n");
  EXPECT_EQ(h.ok("close_document", R"({"doc_id":)" + quoted(id) + R"(,"discard_changes":true})"),
            "Closed document: " + id + " (changes discarded)");
  // A pathless dirty session with such an id warns with the id as given.
  h.ok("create_document", R"({"doc_id":)" + quoted(id) + "}");
  h.ok("insert_paragraph", R"({"doc_id":)" + quoted(id) + R"(,"text":"p"})");
  h.server.flushDirtyDocumentsOnShutdown();
  ASSERT_EQ(h.warnings.size(), 1u);
  EXPECT_EQ(h.warnings[0], "document '" + id + "' has unsaved changes but no save path; shutdown flush skipped.");
}

TEST(SessionStoreTest, SessionStateViewOfACreatedDocumentIsAbsent) {
  Harness h;
  h.ok("create_document", R"({"doc_id":"c"})");
  EXPECT_FALSE(h.server.sessions().sessionStateView("c"));
  EXPECT_EQ(h.error("get_session_state", R"({"doc_id":"c"})"), "Error: Document not found: c");
  EXPECT_EQ(h.ok("get_document_session_state", R"({"doc_id":"c"})"),
            "Document Session State (c):\n- Dirty: false\n- Autosave enabled: false\n- Track changes enabled: "
            "true\n- Track changes enforced by server: true\n- Original path: (none)\n- Save without explicit path "
            "available: false\n- Close without save allowed: true\n- Finalize without explicit path available: false");
  // Never saved: no write-through whatever the autosave flag, counter still grows.
  Harness g;
  g.ok("create_document", R"({"doc_id":"c","autosave":true})");
  g.ok("insert_paragraph", R"({"doc_id":"c","text":"x"})");
  EXPECT_EQ(g.package.writes.load(), 0);
  EXPECT_EQ(g.server.sessions().find("c")->autosaveCounter, 1);
}

}  // namespace session_store_test
}  // namespace velnor::server

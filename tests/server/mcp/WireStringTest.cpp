#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <thread>
#include <random>
#include <string>
#include <vector>

#include "server/mcp/JsonRpc.h"
#include "server/mcp/McpServer.h"
#include "server/mcp/WireString.h"

namespace velnor::mcp {
namespace wire_string_test {

std::string viaLibrary(const std::string& text) { return toWire(Json(text)); }

std::string viaFastPath(const std::string& text) {
  std::string out;
  appendWireString(out, text);
  return out;
}

std::string everyControl() {
  std::string s;
  for (int c = 0; c < 0x20; ++c) s += static_cast<char>(c);
  s += '\x7F';
  return s;
}

// Texts whose bytes the serializer treats specially, one family per line.
const std::vector<std::string>& trickyTexts() {
  static const std::vector<std::string> kTexts = {
      "",
      "plain ASCII, long enough to take the eight-byte path",
      everyControl(),
      std::string("a\0b", 3),
      "\"quoted\" \\back\\slash\\ /slash/ '\"'",
      "\b\f\n\r\t\x0B\x1F",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",            // 2, 3 and 4 bytes, U+10FFFF
      "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80",              // lowest and highest of each length
      "\xEF\xBF\xBE \xEF\xBF\xBF \xEF\xB7\x90",                                 // U+FFFE, U+FFFF, U+FDD0
      "\xC0\x80 \xC1\xBF \xE0\x80\x80 \xE0\x9F\xBF \xF0\x80\x80\x80 \xF0\x8F\xBF\xBF",  // overlong forms
      "\xED\xA0\x80 \xED\xBF\xBF \xED\xA0\xBD\xED\xB8\x80 \xED\x9F\xBF",          // surrogates, and the last scalar before
      "\xF4\x90\x80\x80 \xF5\x80\x80\x80 \xF8\x88\x80\x80\x80 \xFC\x84\x80\x80\x80\x80",  // beyond U+10FFFF
      "\xC3", "\xE2\x82", "\xF0\x9F\x98", "x\xC3", "x\xE2\x82", "x\xF0\x9F\x98",  // truncated at the end
      "\xC3 \xE2\x82 \xF0\x9F\x98 \xF0\x9F\"",                                    // truncated before more
      "\x80 \xBF \x80\x80\x80 a\x80" "b \xC3\xA9\xA9",                              // stray continuation bytes
      "\xFE\xFF \xFF\xFE \xFE \xFF",
      "\xE2\x28\xA1 \xE2\x82\x28 \xF0\x28\x8C\xBC \xF0\x90\x28\xBC \xF0\x90\x8C\x28",  // bad byte in each slot
      "\xE2\x82\n \xC3\\ \xF0\x9F\x98\x1F",                                       // broken before an escape
      std::string("\xF0\x9F\x98\0", 4),
  };
  return kTexts;
}

TEST(WireStringTest, GivesTheLibrarysBytesForTrickyTexts) {
  for (const std::string& text : trickyTexts()) {
    EXPECT_EQ(viaFastPath(text), viaLibrary(text)) << ::testing::PrintToString(text);
  }
}

TEST(WireStringTest, GivesTheLibrarysBytesAtEveryOffsetOfAWord) {
  // Each tricky text at each position against the eight-byte stride, and
  // joined with the next, so that every boundary of the fast path is crossed.
  const auto& texts = trickyTexts();
  for (std::size_t t = 0; t < texts.size(); ++t) {
    for (std::size_t pad = 0; pad < 17; ++pad) {
      const std::string text = std::string(pad, 'p') + texts[t] + std::string(pad % 9, 'q') +
                               texts[(t + 1) % texts.size()] + std::string(9, 'r');
      ASSERT_EQ(viaFastPath(text), viaLibrary(text)) << ::testing::PrintToString(text);
    }
  }
}

TEST(WireStringTest, GivesTheLibrarysBytesForRandomBytes) {
  // Bytes drawn mostly from the ones that matter, so that well-formed,
  // broken and escaped sequences meet in every order.
  static constexpr std::uint8_t kAlphabet[] = {'a', ' ', '"', '\\', '/', 0x00, 0x07, 0x0A, 0x1F, 0x7F,
                                               0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                               0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4,
                                               0xF5, 0xFE, 0xFF};
  std::mt19937 random(20261219);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 1);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::size_t n = length(random);
    for (std::size_t k = 0; k < n; ++k) {
      text += static_cast<char>(round % 4 == 0 ? anyByte(random) : kAlphabet[pick(random)]);
    }
    ASSERT_EQ(viaFastPath(text), viaLibrary(text)) << ::testing::PrintToString(text);
  }
}

TEST(WireStringTest, AppendsAfterWhatIsThere) {
  std::string out = "head:";
  appendWireString(out, "a\nb");
  EXPECT_EQ(out, "head:\"a\\nb\"");
}

// The response line of a tools/call is the one the protocol layer's JSON
// value would give, for a reply and for a failure.
TEST(WireStringTest, AToolCallLineEqualsTheDumpOfItsMessage) {
  for (const bool isError : {false, true}) {
    for (const std::string& text : trickyTexts()) {
      McpServer server({"s", "1", ""});
      server.setToolCallHandler([&](const std::string&, const Json&) { return ToolResult{text, isError}; });
      Json result = Json::object();
      result["content"] = Json::array({Json::object({{"type", "text"}, {"text", text}})});
      if (isError) result["isError"] = true;
      Json message = Json::object();
      message["jsonrpc"] = "2.0";
      message["id"] = "r-1";
      message["result"] = result;
      const auto line = server.handleLine(R"({"jsonrpc":"2.0","id":"r-1","method":"tools/call","params":{"name":"t"}})");
      ASSERT_TRUE(line.has_value());
      EXPECT_EQ(*line, toWire(message)) << ::testing::PrintToString(text) << " isError=" << isError;
    }
  }
}

// A text escaped piece after piece, cut where wireCutAtOrAfter puts a cut,
// gives the bytes it gives whole: every tricky text cut at every place.
TEST(WireStringTest, PiecesCutAtACutGiveTheWholeTextsBytes) {
  for (const std::string& text : trickyTexts()) {
    const std::string whole = viaFastPath(text);
    for (std::size_t at = 0; at <= text.size(); ++at) {
      const std::size_t cut = wireCutAtOrAfter(text, at);
      ASSERT_GE(cut, at);
      ASSERT_LE(cut, text.size());
      std::string pieces = "\"";
      appendWireChars(pieces, std::string_view(text).substr(0, cut));
      appendWireChars(pieces, std::string_view(text).substr(cut));
      pieces += '"';
      EXPECT_EQ(pieces, whole) << ::testing::PrintToString(text) << " cut at " << cut;
    }
  }
}

// A reply long enough to be escaped in pieces side by side reaches the
// client as the very line handleLine gives, line feed after it.
TEST(WireStringTest, ALongReplyServedInPiecesIsTheWholeLine) {
  std::string text;
  std::mt19937 random(7);
  for (const std::string& tricky : trickyTexts()) text += tricky;
  while (text.size() < 3 * 1024 * 1024) {
    text += "plain words and \xE5\xA0\xB1\xE5\x91\x8A, a \"quote\"\t";
    text += static_cast<char>(random() % 256);
  }
  for (const bool isError : {false, true}) {
    McpServer server({"s", "1", ""});
    server.setToolCallHandler([&](const std::string&, const Json&) { return ToolResult{text, isError}; });
    const std::string request = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"t"}})";
    const std::optional<std::string> whole = server.handleLine(request);
    ASSERT_TRUE(whole.has_value());
    int in[2];
    int out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const std::string input = request + "\n";
    ASSERT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(in[1]);
    std::string served;
    std::thread reader([&] {
      char buffer[65536];
      for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) served.append(buffer, static_cast<std::size_t>(n));
    });
    {
      LineReader lines(in[0]);
      LineWriter writer(out[1]);
      server.serve(lines, writer);
    }
    ::close(out[1]);
    reader.join();
    ::close(in[0]);
    ::close(out[0]);
    EXPECT_EQ(served.size(), whole->size() + 1);
    EXPECT_TRUE(served == *whole + "\n") << "isError=" << isError;
  }
}

}  // namespace wire_string_test
}  // namespace velnor::mcp

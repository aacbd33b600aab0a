// What holding a large document costs: large-1000.docx of the large corpus
// opened the way the server opens it (DocxReader::read), then
//   - the peak resident set (getrusage ru_maxrss) after opening, and the
//     resident set once opened (what holding the document costs), with the
//     heap in use (mallinfo2), each as a multiple of the package's XML,
//   - the time of one whole-document copy (what a handler takes),
//   - the time of one paragraph edit on such a copy,
//   - the peak resident set after that edit and a save to a temporary file;
// and, when the server binary is found beside this one, the peak and current
// resident sets (VmHWM, VmRSS) of a server holding a copy of the same document
// open through open_document, then after get_document_info, get_paragraphs
// and one insert_paragraph (with the server's start-up resident set, and
// once more after a quiet spell following the open, and one after the calls). The sizes of the main
// node types come first.
//
// The server is measured twice: from a bare start-up, and once more after it
// has opened and closed large-10.docx, so that what the code of a first open
// pages in (the same for any document) is in its start-up figures and what
// remains over them is what holding large-1000 costs.
//
// A resident set over start-up also counts the pages of code and libraries
// the read runs for the first time (file-backed, shared, given back under
// pressure): each resident figure over start-up is therefore also split
// into anonymous memory (RssAnon: what holding the document costs) and
// file-backed pages (RssFile).
//
// A plain program: it prints its numbers and exits 0. With "--open-only" it
// stops once the document is open, without freeing it (for a heap profiler:
// `heaptrack bench_memory --open-only`, then its leaks are the holders).
// The corpus is found through VELNOR_CORPUS_DIR, else beside the checkout
// (see BenchSupport.h).
#include <malloc.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "tessaro/models/WordDocument.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/writer/DocxWriter.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using velnor::bench::largeDocument;
using velnor::bench::Scratch;
using Clock = std::chrono::steady_clock;

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The heap in use (every malloc arena) and the heap the allocator holds
// from the system, in KiB: what the resident set is made of beside code.
std::pair<long, long> heapKiB() {
  const struct mallinfo2 info = mallinfo2();
  return {static_cast<long>((info.uordblks + info.hblkhd) / 1024), static_cast<long>((info.arena + info.hblkhd) / 1024)};
}

// Resident KiB as a multiple of the package's XML.
double ratioToXML(long kib, std::uint64_t xmlBytes) {
  return xmlBytes == 0 ? 0.0 : static_cast<double>(kib) * 1024.0 / static_cast<double>(xmlBytes);
}

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The mean time of `rounds` runs of `work`, in microseconds.
template <typename Work>
double meanMicroseconds(int rounds, Work&& work) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) work();
  return microsecondsSince(start) / rounds;
}

// A memory line of a process's status ("VmHWM:", "VmRSS:"), in KiB; -1
// when it cannot be read.
long statusKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
  }
  return -1;
}

// Sends one JSON-RPC request line and waits for its one-line answer.
bool exchange(int toServer, int fromServer, const std::string& request) {
  const std::string line = request + "\n";
  if (write(toServer, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  char c = 0;
  while (read(fromServer, &c, 1) == 1) {
    if (c == '\n') return true;
  }
  return false;
}

std::string toolCall(int id, const std::string& name, const std::string& arguments) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + name +
         R"(","arguments":)" + arguments + "}}";
}

// Starts the server, opens the document through JSON-RPC on its standard
// input, then asks what a client first asks of it and makes one edit; after
// each answer, the server's peak and current resident sets.
void measureServer(const fs::path& server, const fs::path& document, std::uint64_t xmlBytes,
                   const fs::path* warmUp = nullptr) {
  int toServer[2];
  int fromServer[2];
  if (pipe(toServer) != 0 || pipe(fromServer) != 0) return;
  const pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    dup2(toServer[0], 0);
    dup2(fromServer[1], 1);
    close(toServer[1]);
    close(fromServer[0]);
    execl(server.c_str(), server.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toServer[0]);
  close(fromServer[1]);
  const std::string initialize =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
      R"("clientInfo":{"name":"bench","version":"1"}}})";
  const std::pair<std::string, std::string> calls[] = {
      {"open_document", R"({"path":")" + document.string() + R"(","doc_id":"d"})"},
      {"get_document_info", R"({"doc_id":"d"})"},
      {"get_paragraphs", R"({"doc_id":"d"})"},
      {"insert_paragraph", R"({"doc_id":"d","text":"inserted","index":5})"},
  };
  const std::string label = warmUp ? "warm server" : "server";
  bool ready = exchange(toServer[1], fromServer[0], initialize);
  if (ready && warmUp) {
    ready = exchange(toServer[1], fromServer[0],
                     toolCall(90, "open_document", R"({"path":")" + warmUp->string() + R"(","doc_id":"w"})")) &&
            exchange(toServer[1], fromServer[0], toolCall(91, "close_document", R"({"doc_id":"w"})"));
    // A quiet spell, so that what the small read freed goes back first.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  if (ready) {
    const long startUp = statusKiB(pid, "VmRSS:");
    const long anonymousStartUp = statusKiB(pid, "RssAnon:");
    const long fileStartUp = statusKiB(pid, "RssFile:");
    std::printf("%s started: resident (VmRSS) %ld KiB\n", label.c_str(), startUp);
    int id = 2;
    for (const auto& [name, arguments] : calls) {
      if (!exchange(toServer[1], fromServer[0], toolCall(id++, name, arguments))) break;
      const long resident = statusKiB(pid, "VmRSS:");
      std::printf("%s after %s: peak resident set (VmHWM) %ld KiB, resident (VmRSS) %ld KiB (%.2fx the XML over "
                  "start-up)\n",
                  label.c_str(), name.c_str(), statusKiB(pid, "VmHWM:"), resident, ratioToXML(resident - startUp, xmlBytes));
      if (name == "open_document") {
        // A quiet spell after the open: what the read freed goes back.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const long quiet = statusKiB(pid, "VmRSS:");
        const long anonymous = statusKiB(pid, "RssAnon:") - anonymousStartUp;
        const long fileBacked = statusKiB(pid, "RssFile:") - fileStartUp;
        std::printf("%s quiet after open_document: resident (VmRSS) %ld KiB (%.2fx the XML over start-up): "
                    "anonymous %.2fx (%ld KiB), file-backed %.2fx (%ld KiB)\n",
                    label.c_str(), quiet, ratioToXML(quiet - startUp, xmlBytes), ratioToXML(anonymous, xmlBytes), anonymous,
                    ratioToXML(fileBacked, xmlBytes), fileBacked);
      }
    }
    // And once the server has been quiet after the edits for longer than a
    // client's run of calls (what the writes keep then goes too): what it
    // holds then, the read's reply and the edit's passing buffers given back.
    std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    const long held = statusKiB(pid, "VmRSS:");
    std::printf("%s quiet after the calls: resident (VmRSS) %ld KiB (%.2fx the XML over start-up): anonymous %.2fx\n",
                label.c_str(), held, ratioToXML(held - startUp, xmlBytes),
                ratioToXML(statusKiB(pid, "RssAnon:") - anonymousStartUp, xmlBytes));
  }
  close(toServer[1]);  // end of input: the server exits
  int status = 0;
  waitpid(pid, &status, 0);
  close(fromServer[0]);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path file = largeDocument();
  if (!fs::exists(file)) {
    std::printf("no %s\n", file.c_str());
    return 0;
  }
  std::printf("sizes: Run %zu, Paragraph %zu, ParagraphChild %zu, BodyChild %zu, RunProperties %zu, "
              "ParagraphProperties %zu, Hyperlink %zu, Table %zu, TableCell %zu, Drawing %zu bytes\n",
              sizeof(tessaro::Run), sizeof(tessaro::Paragraph), sizeof(tessaro::ParagraphChild),
              sizeof(tessaro::BodyChild), sizeof(tessaro::RunProperties), sizeof(tessaro::ParagraphProperties),
              sizeof(tessaro::Hyperlink), sizeof(tessaro::Table), sizeof(tessaro::TableCell), sizeof(tessaro::Drawing));
  std::printf("document: %s\n", file.c_str());
  const auto heapBefore = heapKiB();
  const long residentBefore = statusKiB(getpid(), "VmRSS:");
  const long anonymousBefore = statusKiB(getpid(), "RssAnon:");
  const long fileBefore = statusKiB(getpid(), "RssFile:");
  std::printf("before opening: peak resident set %ld KiB, resident now %ld KiB, heap in use %ld KiB\n", peakKiB(),
              residentBefore, heapBefore.first);

  auto start = Clock::now();
  tessaro::WordDocument document = tessaro::DocxReader::read(file.string());
  std::printf("open: %.1f ms, peak resident set %ld KiB, resident now %ld KiB\n", microsecondsSince(start) / 1000,
              peakKiB(), statusKiB(getpid(), "VmRSS:"));
  const auto heapOpen = heapKiB();
  const long residentOpen = statusKiB(getpid(), "VmRSS:");
  std::uint64_t xmlBytes = 0;
  if (document.packageArchive) {
    for (const std::string& name : document.packageArchive->fileNames()) {
      if (name.ends_with(".xml") || name.ends_with(".rels")) xmlBytes += document.packageArchive->read(name)->size();
    }
  }
  std::printf("XML in the package: %llu KiB; resident over start-up %.2fx it, heap in use over start-up %.2fx it\n",
              static_cast<unsigned long long>(xmlBytes / 1024), ratioToXML(residentOpen - residentBefore, xmlBytes),
              ratioToXML(heapOpen.first - heapBefore.first, xmlBytes));
  std::printf("held heap: %ld KiB in use over start-up, %ld KiB taken from the system\n",
              heapOpen.first - heapBefore.first, heapOpen.second - heapBefore.second);

  // What stays resident once every whole free page is given back, as the
  // server does after a quiet spell.
  malloc_trim(0);
  const long residentTrimmed = statusKiB(getpid(), "VmRSS:");
  const long anonymousGrowth = statusKiB(getpid(), "RssAnon:") - anonymousBefore;
  const long fileGrowth = statusKiB(getpid(), "RssFile:") - fileBefore;
  std::printf("after returning free pages: resident over start-up %.2fx the XML (%ld KiB): anonymous %.2fx "
              "(%ld KiB), file-backed %.2fx (%ld KiB)\n",
              ratioToXML(residentTrimmed - residentBefore, xmlBytes), residentTrimmed - residentBefore,
              ratioToXML(anonymousGrowth, xmlBytes), anonymousGrowth, ratioToXML(fileGrowth, xmlBytes), fileGrowth);

  // "--open-only" stops here, so a heap profiler's peak is that of opening.
  // exit() leaves the document held, so a heap profiler's list of what was
  // never freed is what holding it costs.
  if (argc > 1 && std::string(argv[1]) == "--open-only") std::exit(0);

  const double copy = meanMicroseconds(100, [&] {
    tessaro::WordDocument copy = document;
    (void)copy;
  });
  std::printf("whole-document copy: %.1f us\n", copy);

  const std::int64_t middle = static_cast<std::int64_t>(document.getParagraphs().size() / 2);
  const double edit = meanMicroseconds(20, [&] {
    tessaro::WordDocument copy = document;
    copy.updateParagraph(middle, "edited");
  });
  std::printf("one paragraph edit on a copy (copy included): %.1f us\n", edit);

  // The save and the server's copy go to a private folder, removed on return.
  const Scratch scratch{"memory"};
  if (scratch.dir().empty()) {
    std::printf("no scratch folder\n");
    return 0;
  }
  tessaro::WordDocument edited = document;
  edited.updateParagraph(middle, "edited");
  const fs::path target = scratch.dir() / "saved.docx";
  start = Clock::now();
  tessaro::DocxWriter::write(edited, target.string());
  std::printf("edit + save: %.1f ms, peak resident set %ld KiB\n", microsecondsSince(start) / 1000, peakKiB());
  edited.close();
  document.close();

  const fs::path server = fs::path(argv[0]).parent_path().parent_path() / "velnor-word-mcp";
  if (fs::exists(server)) {
    // The server edits a copy, never the corpus file.
    if (const auto copy = scratch.copyOf(file)) {
      measureServer(server, *copy, xmlBytes);
      const fs::path small = largeDocument("large-10.docx");
      if (const auto smallCopy = fs::exists(small) ? scratch.copyOf(small) : std::nullopt) {
        measureServer(server, *copy, xmlBytes, &*smallCopy);
      }
    }
  }
  return 0;
}

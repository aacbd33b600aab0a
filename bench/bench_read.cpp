// What reading a package costs: DocxReader::read of the largest documents of
// the shared corpus (the ten largest public files and the synthetic 10, 100
// and 1,000 page documents), next to opening the same file as a package
// archive alone (read into memory, every entry checked), so the share of the
// container in a read is visible.
//
// Memory: each benchmark also runs its operation once in a child process (this
// program started afresh) and reports the child's peak resident set (VmHWM)
// and how far it grew above the resident set the child started with.
//
// The corpus is found through VELNOR_CORPUS_DIR, else beside the checkout.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tessaro/reader/DocxReader.h"
#include "tessaro/zip/PackageArchive.h"

#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;

using velnor::bench::corpusDir;

std::vector<fs::path> docxFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".docx") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The ten largest public files, then the large ones.
std::vector<fs::path> benchmarkFiles() {
  std::vector<fs::path> publicFiles = docxFiles(corpusDir() / "public");
  std::sort(publicFiles.begin(), publicFiles.end(),
            [](const fs::path& a, const fs::path& b) { return fs::file_size(a) > fs::file_size(b); });
  if (publicFiles.size() > 10) publicFiles.resize(10);
  for (const auto& file : docxFiles(corpusDir() / "large")) publicFiles.push_back(file);
  return publicFiles;
}

// Resident set in KiB now.
long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The peak resident set in KiB of this process image (VmHWM: unlike
// ru_maxrss it starts afresh at exec, not at the forking parent's peak).
long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

struct Memory {
  double peakMiB = 0;
  double growthMiB = 0;
};

// The operations a child runs, named so that a fresh process can be told
// which one to run.
enum class ChildOperation { read, openArchive };

void runOperation(ChildOperation operation, const std::string& file) {
  if (operation == ChildOperation::read) {
    (void)tessaro::DocxReader::read(file);
  } else {
    (void)tessaro::PackageArchive::readFile(file);
  }
}

constexpr const char* kChildOperationVariable = "VELNOR_BENCH_READ_CHILD";

// Runs `operation` once in a child process and measures its memory there, so
// one benchmark's peak does not hide behind another's. The child is this
// program started afresh: a child that only forked would inherit the kept
// reading threads' locks and wait states without the threads, and a read
// that wakes them could wait forever.
Memory measureInChild(ChildOperation operation, const fs::path& file) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const std::string request = std::to_string(static_cast<int>(operation)) + ":" + std::to_string(pipeFds[1]) + ":" +
                              file.string();
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    ::setenv(kChildOperationVariable, request.c_str(), 1);
    ::execl("/proc/self/exe", "/proc/self/exe", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  long values[2] = {0, 0};
  const ssize_t got = read(pipeFds[0], values, sizeof values);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != static_cast<ssize_t>(sizeof values) || values[0] < 0) return {};
  return {values[0] / 1024.0, (values[0] - values[1]) / 1024.0};
}

// In a child started by measureInChild: runs its operation, writes the peak
// and starting resident sets to the pipe and ends. Nothing otherwise.
void serveChildRequest() {
  const char* request = std::getenv(kChildOperationVariable);
  if (request == nullptr) return;
  const std::string text = request;
  const std::size_t first = text.find(':');
  const std::size_t second = text.find(':', first + 1);
  if (first == std::string::npos || second == std::string::npos) _exit(2);
  const auto operation = static_cast<ChildOperation>(std::stoi(text.substr(0, first)));
  const int fd = std::stoi(text.substr(first + 1, second - first - 1));
  const std::string file = text.substr(second + 1);
  const long before = residentKiB();
  long peak = 0;
  try {
    runOperation(operation, file);
    peak = peakResidentKiB();
  } catch (...) {
    peak = -1;
  }
  const long values[2] = {peak, before};
  const ssize_t written = write(fd, values, sizeof values);
  _exit(written == static_cast<ssize_t>(sizeof values) ? 0 : 1);
}

void report(benchmark::State& state, const fs::path& file, const Memory& memory) {
  state.counters["file_KiB"] = static_cast<double>(fs::file_size(file)) / 1024.0;
  state.counters["peak_rss_MiB"] = memory.peakMiB;
  state.counters["rss_growth_MiB"] = memory.growthMiB;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(file)));
}

void readPackage(benchmark::State& state, const fs::path& file) {
  for (auto _ : state) {
    tessaro::WordDocument document = tessaro::DocxReader::read(file.string());
    benchmark::DoNotOptimize(document.body.children.size());
  }  // the document and its package go here, inside the timing
  report(state, file, measureInChild(ChildOperation::read, file));
}

void openArchive(benchmark::State& state, const fs::path& file) {
  for (auto _ : state) {
    const tessaro::PackageArchive archive = tessaro::PackageArchive::readFile(file.string());
    benchmark::DoNotOptimize(archive.bytes().size());
  }
  report(state, file, measureInChild(ChildOperation::openArchive, file));
}

const bool kRegistered = [] {
  for (const auto& file : benchmarkFiles()) {
    const std::string name = file.parent_path().filename().string() + "/" + file.filename().string();
    benchmark::RegisterBenchmark(("BM_Read/" + name).c_str(), readPackage, file)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_OpenArchive/" + name).c_str(), openArchive, file)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  serveChildRequest();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

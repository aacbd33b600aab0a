// velnor-word-mcp: an MCP server for Word documents on standard input and output.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "server/MemoryTuning.h"
#include "server/WordMCPServer.h"

int main() {
  velnor::server::tuneAllocator();
  // A client that has gone away must not kill us before unsaved work is flushed.
  std::signal(SIGPIPE, SIG_IGN);

  // The protocol owns standard output: keep a private handle on it and point
  // descriptor 1 at standard error, so a stray print from anywhere cannot
  // corrupt the stream.
  const int protocolOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (protocolOut < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::perror("velnor-word-mcp: cannot set up standard output");
    return 1;
  }
  try {
    velnor::server::WordMCPServer server(false);
    return server.run(STDIN_FILENO, protocolOut);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velnor-word-mcp: %s\n", e.what());
    return 1;
  }
}

#include "tessaro/threads/SideBySide.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tessaro {

namespace {

thread_local std::size_t stretchLimit = kMaxStretches;

}  // namespace

StretchLimit::StretchLimit(std::size_t stretches) : previous_(stretchLimit) {
  stretchLimit = std::max<std::size_t>(1, stretches);
}

StretchLimit::~StretchLimit() { stretchLimit = previous_; }

std::size_t stretchCount(std::size_t units, std::size_t unitsPerStretch) {
  const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
  const std::size_t wanted = units / std::max<std::size_t>(unitsPerStretch, 1);
  return std::max<std::size_t>(1, std::min({wanted, processors, kMaxStretches, stretchLimit}));
}

void runSideBySide(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::vector<std::exception_ptr> errors(count);
  const auto run = [&](std::size_t k) {
    try {
      work(k);
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> threads;
    for (std::size_t k = 1; k < count; ++k) {
      try {
        threads.emplace_back(run, k);
      } catch (const std::system_error&) {
        run(k);
      }
    }
    if (count > 0) run(0);
  }
  for (const auto& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace tessaro

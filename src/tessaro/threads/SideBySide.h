#pragma once

#include <cstddef>
#include <functional>

namespace tessaro {

// How many stretches a job of `units` is split into to run side by side: one
// per `unitsPerStretch`, at most one per processor and kMaxStretches; 1 when
// splitting is not worth it.
inline constexpr std::size_t kMaxStretches = 8;
std::size_t stretchCount(std::size_t units, std::size_t unitsPerStretch);

// While it lives, stretchCount() on this thread gives at most `stretches`
// (at least 1): for a thread that is itself one of several running side by
// side, so that together they do not ask for more threads than there are
// processors. Limits nest; the innermost holds.
class StretchLimit {
 public:
  explicit StretchLimit(std::size_t stretches);
  ~StretchLimit();
  StretchLimit(const StretchLimit&) = delete;
  StretchLimit& operator=(const StretchLimit&) = delete;

 private:
  std::size_t previous_;
};

// Runs work(0) to work(count - 1) side by side: the first on this thread,
// the others on threads kept for the purpose (here, when none is free), and
// returns when all are done. The first failure in stretch order is thrown
// again. A stretch may run stretches of its own. A limit stays with its
// thread: a stretch on a kept thread that wants one sets its own.
void runSideBySide(std::size_t count, const std::function<void(std::size_t)>& work);

// For a long stretch that runs in the background, between its units of
// work: runs one stretch of another call's that waits for a thread, so that
// a call made meanwhile is not left to run all its stretches alone. False
// when none waited. The stretch runs inside the caller's: the caller must
// hold nothing (a lock, a state others wait on) that such a stretch might
// wait for.
bool lendAHand();

// [0, units) cut into `stretches` stretches of about equal size, work(k,
// from, to) run for each side by side.
template <typename Work>
void runInStretches(std::size_t units, std::size_t stretches, Work&& work) {
  runSideBySide(stretches, [&](std::size_t k) { work(k, units * k / stretches, units * (k + 1) / stretches); });
}

}  // namespace tessaro

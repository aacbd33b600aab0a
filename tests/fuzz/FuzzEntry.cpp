// libFuzzer's entry point for one target, chosen when the fuzzer is built.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const velnor::fuzz::Target target = velnor::fuzz::targetNamed(VELNOR_FUZZ_TARGET);
  target(data, size);
  return 0;
}

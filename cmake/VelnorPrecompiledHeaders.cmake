# Precompiled headers: the standard library and the third-party headers that
# most files of a target include are parsed once per target instead of once
# per file. Only headers that never change with our code go in, so editing our
# code never rebuilds a precompiled header. They are seen by every file, so a
# missing standard include shows only with -DVELNOR_PCH=OFF.
# Off by default: at -O3 code generation, not parsing, is most of a file's
# cost, and a library file compiled about a tenth faster with them.
option(VELNOR_PCH "Precompile the standard and third-party headers" OFF)
# The unit tests can have them precompiled on their own (VELNOR_TEST_PCH).
# On by default: the tests are compiled in a few large batches (unity build),
# each of which reads the precompiled header once, and the test build takes
# about a sixth less processor time and a third less wall time with it.
# Compiled file by file, eight files at once each reading the large header
# took more time (system time above all) than parsing: hence off there.
if(VELNOR_UNITY)
  option(VELNOR_TEST_PCH "Precompile the standard and third-party headers of the unit tests" ON)
else()
  option(VELNOR_TEST_PCH "Precompile the standard and third-party headers of the unit tests" OFF)
endif()

set(VELNOR_PCH_STANDARD
  <algorithm> <array> <chrono> <cstddef> <cstdint> <filesystem> <functional> <map> <memory> <optional>
  <set> <stdexcept> <string> <string_view> <system_error> <utility> <variant> <vector>)

# g++ 12 forgets, for code it takes from a precompiled header, that it lies in
# a system header: the impossible sizes and bounds it then finds inside
# libstdc++'s string code once inlined (the kin of GCC bug 105329) are no
# longer kept quiet. They say nothing about our code.
if(VELNOR_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()

# ccache caches a compile that uses a precompiled header only when told to
# ignore what such a header cannot show it (its macros, __TIME__ and the like).
if((VELNOR_PCH OR VELNOR_TEST_PCH) AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# velnor_precompile_headers(<target> [header...]): the standard headers and
# the given ones, precompiled for the target.
function(velnor_precompile_headers target)
  if(VELNOR_PCH)
    target_precompile_headers(${target} PRIVATE ${VELNOR_PCH_STANDARD} ${ARGN})
  endif()
endfunction()

# velnor_precompile_test_headers(<target> [header...]): the same for a test
# target, also with VELNOR_TEST_PCH.
function(velnor_precompile_test_headers target)
  if(VELNOR_PCH OR VELNOR_TEST_PCH)
    target_precompile_headers(${target} PRIVATE ${VELNOR_PCH_STANDARD} ${ARGN})
  endif()
endfunction()

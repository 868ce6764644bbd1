# libFuzzer target for the key decoder (clang only). Include it from the top
# CMakeLists when RAVLOK_FUZZ is on:
#   include(tests/fuzz/KeyDecoderFuzz.cmake)
# then: cmake --build <dir> --target fuzz_keydecoder && <dir>/fuzz_keydecoder -max_total_time=60
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "fuzz_keydecoder needs clang; not built")
  return()
endif()

# The decoder's sources are compiled into the target itself so that libFuzzer
# sees their coverage; the decoder depends on nothing beyond them.
set(_ravlok_ui_dir ${CMAKE_CURRENT_LIST_DIR}/../../src/ui/core)
add_executable(fuzz_keydecoder
  ${CMAKE_CURRENT_LIST_DIR}/KeyDecoderFuzz.cpp
  ${_ravlok_ui_dir}/KeyDecoder.cpp
  ${_ravlok_ui_dir}/Keys.cpp
  ${_ravlok_ui_dir}/Glyphs.cpp)
target_include_directories(fuzz_keydecoder PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../src)
target_compile_features(fuzz_keydecoder PRIVATE cxx_std_20)
target_compile_options(fuzz_keydecoder PRIVATE -g -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_keydecoder PRIVATE -fsanitize=fuzzer,address,undefined)

# libFuzzer targets for the readers of outside input (see scripts/fuzz.sh). Each links only the
# game and engine libraries, never the renderer or SDL. Needs clang. GARRISON_FUZZ_SCOPE (top-level
# CMakeLists.txt): "all" builds the whole tree with coverage and the sanitizers, "readers" only
# the readers and the targets.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "GARRISON_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++-14)")
endif()

set(GARRISON_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
if(GARRISON_FUZZ_SCOPE STREQUAL "readers")
  # The rest of the tree is only linked in, so it is built as quickly as the build type allows.
  file(GLOB GARRISON_FUZZ_READERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/data/*.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/core/*.cpp)
  set_source_files_properties(${GARRISON_FUZZ_READERS} PROPERTIES
    COMPILE_OPTIONS "${GARRISON_FUZZ_FLAGS};-O1;-gline-tables-only")
  # The targets too: the readers' inline code they instantiate must not take unoptimised frames,
  # or deep but legal input overflows the 1 MB stack the runs are given.
  set(GARRISON_FUZZ_TARGET_FLAGS -O1 -gline-tables-only)
endif()

set(GARRISON_FUZZ_TARGETS json_codec saved_lists tables language templates)
foreach(target ${GARRISON_FUZZ_TARGETS})
  add_executable(fuzz_${target} ${CMAKE_SOURCE_DIR}/fuzz/${target}.cpp ${CMAKE_SOURCE_DIR}/src/app/AppBehaviours.cpp)
  target_link_libraries(fuzz_${target} PRIVATE garrison_game garrison_sandbox)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  target_compile_options(fuzz_${target} PRIVATE ${GARRISON_WARNINGS} ${GARRISON_FUZZ_FLAGS} ${GARRISON_FUZZ_TARGET_FLAGS})
  target_compile_definitions(fuzz_${target} PRIVATE GARRISON_ASSET_DIR="${CMAKE_SOURCE_DIR}/assets")
  set_target_properties(fuzz_${target} PROPERTIES OUTPUT_NAME ${target}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
list(TRANSFORM GARRISON_FUZZ_TARGETS PREPEND fuzz_ OUTPUT_VARIABLE GARRISON_FUZZ_TARGET_NAMES)
add_custom_target(fuzz_all)
add_dependencies(fuzz_all ${GARRISON_FUZZ_TARGET_NAMES})

# Shared build rules: warnings, sanitizers and the package/test/bench helpers.

set(VOK_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Woverloaded-virtual -Wnull-dereference)
if(VOK_WERROR)
  list(APPEND VOK_WARNINGS -Werror)
endif()

if(VOK_SANITIZE)
  set(VOK_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
  add_compile_options(${VOK_SAN_FLAGS})
  add_link_options(${VOK_SAN_FLAGS})
endif()

# The fuzz build instruments every library for coverage (fuzzer-no-link) and
# links libFuzzer's main only into the fuzz targets (vok_fuzz below).
if(VOK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VOK_FUZZ needs clang (the fuzz preset uses clang++-14)")
  endif()
  if(VOK_SANITIZE)
    message(FATAL_ERROR "VOK_FUZZ brings its own sanitizers; leave VOK_SANITIZE off")
  endif()
  set(VOK_FUZZ_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_compile_options(-fsanitize=fuzzer-no-link ${VOK_FUZZ_SAN_FLAGS})
  add_link_options(${VOK_FUZZ_SAN_FLAGS})
endif()

# vok_expose(<target> [HEADERS ...])
# Gives <target> an include folder holding links to its own headers only (all
# *.h of the current source folder unless HEADERS names them), laid out as
# "<folder under src>/x.h". Anything that links the target sees exactly those
# headers, so an include of a package that is not linked fails to compile.
function(vok_expose target)
  cmake_parse_arguments(E "" "" "HEADERS" ${ARGN})
  if(NOT E_HEADERS)
    file(GLOB E_HEADERS CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  # Built afresh, so a removed or renamed header does not linger.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS E_HEADERS)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# vok_package(NAME <pkg> SOURCES ... [HEADERS ...] [DEPS ...] [PUBLIC_DEPS ...])
# One static library per package, target vok_<pkg>, headers included as "<pkg>/x.h".
# DEPS are linked privately: their headers are visible to the package's own
# sources only. PUBLIC_DEPS are the packages its headers include.
function(vok_package)
  cmake_parse_arguments(P "" "NAME" "SOURCES;HEADERS;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(vok_${P_NAME} STATIC ${P_SOURCES})
  vok_expose(vok_${P_NAME} HEADERS ${P_HEADERS})
  target_compile_options(vok_${P_NAME} PRIVATE ${VOK_WARNINGS})
  target_link_libraries(vok_${P_NAME} PRIVATE ${P_DEPS} PUBLIC ${P_PUBLIC_DEPS})
endfunction()

# vok_test(NAME <pkg> SOURCES ... [DEPS ...])
# One GoogleTest executable per package, test_<pkg>, discovered into CTest. It
# sees the headers of the packages in DEPS and the helpers under tests/.
function(vok_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(test_${T_NAME} ${T_SOURCES})
  target_compile_options(test_${T_NAME} PRIVATE ${VOK_WARNINGS})
  target_include_directories(test_${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests that run the real program also need add_dependencies(test_<pkg> vok).
  target_compile_definitions(test_${T_NAME} PRIVATE
      VOK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
      VOK_BINARY="$<TARGET_FILE:vok>")
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator every start costs far more than a test: one run of
    # the whole program per package instead of one per test.
    add_test(NAME test_${T_NAME} COMMAND test_${T_NAME})
    set_tests_properties(test_${T_NAME} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(test_${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# vok_bench(NAME <name> SOURCES ... [DEPS ...])
function(vok_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${B_NAME} ${B_SOURCES})
  target_compile_options(bench_${B_NAME} PRIVATE ${VOK_WARNINGS})
  target_include_directories(bench_${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(bench_${B_NAME} PRIVATE ${B_DEPS} benchmark::benchmark)
endfunction()

# vok_fuzz(NAME <name> SOURCES ... [DEPS ...])
# One libFuzzer program, fuzz_<name>; scripts/fuzz.sh runs it on fuzz/corpus/<name>.
# Like a test, it sees the headers of the packages in DEPS and its own helpers.
function(vok_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${F_NAME} ${F_SOURCES})
  target_compile_options(fuzz_${F_NAME} PRIVATE ${VOK_WARNINGS})
  target_include_directories(fuzz_${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${F_NAME} PRIVATE ${F_DEPS})
  target_link_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers fuzz_${F_NAME})
endfunction()

# Imported targets for the system libraries, so packages link by name.
macro(vok_pkg name module)
  pkg_check_modules(vok_pc_${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(vok::${name} ALIAS PkgConfig::vok_pc_${name})
endmacro()

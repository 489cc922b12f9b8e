# Project-wide flags for our own targets only (third-party headers are SYSTEM includes).
add_library(lc_flags INTERFACE)
target_compile_options(lc_flags INTERFACE -Wall -Wextra -Werror)
# g++ 12's optimiser reports impossible sizes inside libstdc++'s string code (false positives
# of these checks at -O2 and above); they stay warnings so a real one is still seen.
target_compile_options(lc_flags INTERFACE -Wno-error=restrict -Wno-error=array-bounds
                                          -Wno-error=stringop-overflow -Wno-error=stringop-overread)
target_include_directories(lc_flags INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(LC_SANITIZE)
  target_compile_options(lc_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(lc_flags INTERFACE -fsanitize=address,undefined)
endif()
if(LC_TSAN)
  target_compile_options(lc_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(lc_flags INTERFACE -fsanitize=thread)
endif()

# lc_glob(OUT dir...) collects the .cpp files below each directory.
function(lc_glob out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# lc_test(name dir libs...) builds one GoogleTest executable from every .cpp in tests/<dir>.
function(lc_test name dir)
  lc_glob(srcs ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} lc_testkit GTest::gtest_main GTest::gmock lc_flags)
  # Shared fixtures are included as "support/test_world.h".
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE LC_ASSET_ROOT="${PROJECT_SOURCE_DIR}/assets"
                                             LC_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

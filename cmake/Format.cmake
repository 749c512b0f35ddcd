# One format for every source: `cmake --build build --target format` rewrites them, and the
# test Format.SourcesFollowClangFormat (run by CI with the rest) fails on any difference.
find_program(QUILLO_CLANG_FORMAT clang-format)
file(GLOB_RECURSE QUILLO_FORMAT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
  ${CMAKE_SOURCE_DIR}/player/*.cpp ${CMAKE_SOURCE_DIR}/player/*.h
  ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
  ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.h
  ${CMAKE_SOURCE_DIR}/fuzz/*.cpp ${CMAKE_SOURCE_DIR}/fuzz/*.h)
if(QUILLO_CLANG_FORMAT)
  add_custom_target(format COMMAND ${QUILLO_CLANG_FORMAT} -i ${QUILLO_FORMAT_SOURCES}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)
endif()

function(quillo_add_format_test)
  if(QUILLO_CLANG_FORMAT)
    add_test(NAME Format.SourcesFollowClangFormat
             COMMAND ${QUILLO_CLANG_FORMAT} --dry-run -Werror ${QUILLO_FORMAT_SOURCES}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  else()
    add_test(NAME Format.SourcesFollowClangFormat
             COMMAND ${CMAKE_COMMAND} -E echo "clang-format is missing: scripts/install-deps.sh installs it")
    set_tests_properties(Format.SourcesFollowClangFormat PROPERTIES WILL_FAIL FALSE
                         FAIL_REGULAR_EXPRESSION "clang-format is missing")
  endif()
endfunction()

# Read by CTest when it starts (see tests/CMakeLists.txt): the entries of one
# test program, one per test file, each running the tests the file defines
# through a --gtest_filter of their full names.
#
#   billwright_test_program(<program> <entry> <file> [<entry> <file>...] <rest entry>)
#
# The rest entry runs every test of the program that no file's filter named
# (say, one a macro of the file's own defines), so that none is ever left out.
function(billwright_test_program program)
  set(arguments ${ARGN})
  list(POP_BACK arguments rest_entry)
  set(suites)
  while(arguments)
    list(POP_FRONT arguments entry source)
    file(READ "${source}" text)
    # Comments may name tests that do not exist: a filter naming them matches nothing.
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])TEST(_F|_P)?[ \t\r\n]*\\([ \t\r\n]*[A-Za-z0-9_]+[ \t\r\n]*,[ \t\r\n]*[A-Za-z0-9_]+"
      definitions "${text}")
    set(patterns)
    foreach(definition IN LISTS definitions)
      string(REGEX REPLACE "^.*TEST(_F|_P)?[ \t\r\n]*\\([ \t\r\n]*([A-Za-z0-9_]+)[ \t\r\n]*,[ \t\r\n]*([A-Za-z0-9_]+)$"
        "\\2.\\3" name "${definition}")
      string(REGEX REPLACE "\\..*$" "" suite "${name}")
      if(definition MATCHES "TEST_P")
        # Value-parameterized tests run as <instantiation>/<suite>.<name>/<index>.
        list(APPEND patterns "*/${name}/*")
        list(APPEND suites "*/${suite}.*")
      else()
        list(APPEND patterns "${name}")
        list(APPEND suites "${suite}.*")
      endif()
    endforeach()
    if(patterns)
      list(REMOVE_DUPLICATES patterns)
      string(REPLACE ";" ":" filter "${patterns}")
      add_test(${entry} "${program}" "--gtest_filter=${filter}")
      set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${billwright_test_environment}" TIMEOUT 600)
      list(FIND billwright_display_tests ${entry} display)
      if(display GREATER -1)
        set_tests_properties(${entry} PROPERTIES LABELS display)
      endif()
    endif()
  endwhile()
  set(filter "*")
  if(suites)
    list(REMOVE_DUPLICATES suites)
    string(REPLACE ";" ":" filter "${suites}")
    set(filter "-${filter}")
  endif()
  add_test(${rest_entry} "${program}" "--gtest_filter=${filter}")
  set_tests_properties(${rest_entry} PROPERTIES ENVIRONMENT "${billwright_test_environment}" TIMEOUT 600)
endfunction()

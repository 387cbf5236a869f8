# Read by CTest when it starts (see tests/CMakeLists.txt): the entries of one
# test program.
#
#   billwright_test_program(<name> <program> <entry> <file> [<entry> <file>...])
#
# The program runs whole, in one process and in a shuffled order, as the entry
# <name>: its tests must hold whatever ran before them. The seed of the order
# is printed first; --gtest_random_seed=<seed> with --gtest_shuffle repeats it.
# A program named in billwright_zone_programs runs so a second time in another
# zone (billwright_second_zone), as <name>_zone. A file whose entry is named in
# billwright_display_tests runs in an entry of its own labelled display, and
# the whole run leaves its tests out. A program named in
# billwright_sharded_programs runs in parts (see below).
function(billwright_test_program name program)
  set(arguments ${ARGN})
  set(display_suites)
  while(arguments)
    list(POP_FRONT arguments entry source)
    list(FIND billwright_display_tests ${entry} display)
    if(display EQUAL -1)
      continue()
    endif()
    file(READ "${source}" text)
    # Comments may name tests that do not exist: a filter naming them matches nothing.
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])TEST(_F|_P)?[ \t\r\n]*\\([ \t\r\n]*[A-Za-z0-9_]+[ \t\r\n]*,"
      definitions "${text}")
    set(suites)
    foreach(definition IN LISTS definitions)
      string(REGEX REPLACE "^.*TEST(_F|_P)?[ \t\r\n]*\\([ \t\r\n]*([A-Za-z0-9_]+)[ \t\r\n]*,$" "\\2" suite
        "${definition}")
      if(definition MATCHES "TEST_P")
        # Value-parameterized tests run as <instantiation>/<suite>.<name>/<index>.
        list(APPEND suites "*/${suite}.*")
      else()
        list(APPEND suites "${suite}.*")
      endif()
    endforeach()
    if(suites)
      list(REMOVE_DUPLICATES suites)
      string(REPLACE ";" ":" filter "${suites}")
      add_test(${entry} "${program}" "--gtest_filter=${filter}")
      set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${billwright_test_environment}" TIMEOUT 600
        LABELS display)
      list(APPEND display_suites ${suites})
    endif()
  endwhile()

  set(run "${program}" --gtest_shuffle)
  if(display_suites)
    string(REPLACE ";" ":" filter "${display_suites}")
    list(APPEND run "--gtest_filter=-${filter}")
  endif()
  # A program named in billwright_sharded_programs (name, then how many
  # parts) runs as that many entries, <name>_part_<i>, each a share of its
  # tests in a shuffled order of their own (Google Test's sharding, which
  # shares the tests out before it shuffles them): side by side on a machine
  # of several cores, and each far within the limit beside busy loops on two.
  # The order check below still runs such a program whole.
  list(FIND billwright_sharded_programs ${name} sharded)
  set(parts 1)
  if(sharded GREATER -1)
    math(EXPR at "${sharded} + 1")
    list(GET billwright_sharded_programs ${at} parts)
  endif()
  # The limit only ends a program that hangs: the journeys walk every
  # control of the application, some 6 minutes on two cores and close to 26
  # beside four busy loops, which must not count as a hang.
  if(parts GREATER 1)
    math(EXPR last "${parts} - 1")
    foreach(part RANGE ${last})
      add_test(${name}_part_${part} ${run})
      set(environment ${billwright_test_environment} GTEST_TOTAL_SHARDS=${parts} GTEST_SHARD_INDEX=${part})
      set_tests_properties(${name}_part_${part} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 1800)
    endforeach()
  else()
    add_test(${name} ${run})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${billwright_test_environment}" TIMEOUT 1800)
  endif()
  # The order check (tests/run-in-orders): with BILLWRIGHT_TEST_SEEDS set
  # when CTest starts, the program runs once more in each of those orders,
  # as <name>_seed_<seed>, labelled orders (`ctest -L orders`), so that a
  # test leaving something behind meets the tests it can harm.
  if(DEFINED ENV{BILLWRIGHT_TEST_SEEDS})
    string(REGEX MATCHALL "[0-9]+" seeds "$ENV{BILLWRIGHT_TEST_SEEDS}")
    foreach(seed IN LISTS seeds)
      add_test(${name}_seed_${seed} ${run} --gtest_random_seed=${seed})
      set_tests_properties(${name}_seed_${seed} PROPERTIES ENVIRONMENT "${billwright_test_environment}" TIMEOUT 3600
        LABELS orders)
    endforeach()
  endif()
  list(FIND billwright_zone_programs ${name} zoned)
  if(zoned GREATER -1)
    set(environment ${billwright_test_environment})
    list(TRANSFORM environment REPLACE "^TZ=.*$" "TZ=${billwright_second_zone}")
    add_test(${name}_zone ${run})
    set_tests_properties(${name}_zone PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 1800)
  endif()
endfunction()

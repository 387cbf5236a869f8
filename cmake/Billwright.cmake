# Shared settings for every library and executable of our own code.
function(billwright_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(BILLWRIGHT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A library's or test program's sources compile in batches of files from one
# folder, each batch one compiler run, which cuts a clean build to a fraction
# of the time. The files of one folder therefore must not both define a
# file-local name (in an anonymous namespace, or static); a file that cannot
# share a batch is listed in BILLWRIGHT_UNITY_ALONE and compiles on its own.
# BILLWRIGHT_UNITY=OFF compiles every file on its own.
option(BILLWRIGHT_UNITY "Compile the sources of each library and test program in batches" ON)
set(BILLWRIGHT_UNITY_BATCH_SIZE 16 CACHE STRING "Most sources in one batch when BILLWRIGHT_UNITY is on")
set(BILLWRIGHT_UNITY_ALONE
  # Its big integers, inlined into a batch, trip a false maybe-uninitialized
  # warning inside Boost.
  platform/foundation/Decimal.cpp
  # These share file-local names with other files of their folder.
  platform/store/PersistentStore.cpp platform/store/SortDescriptor.cpp
  model/QVClient.cpp model/QVDatabase.cpp model/QVHistory.cpp model/QVInventory.cpp
  model/QVInvoice.cpp model/QVItem.cpp model/QVPayment.cpp model/QVProject.cpp)
function(billwright_unity target)
  if(NOT BILLWRIGHT_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  set(folders)
  foreach(src IN LISTS sources)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel IN_LIST BILLWRIGHT_UNITY_ALONE)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    get_filename_component(dir ${rel} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${dir}" folder)
    list(APPEND folder_${folder} ${src})
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  # The batches of a folder share its files out evenly, in name order.
  foreach(folder IN LISTS folders)
    list(LENGTH folder_${folder} count)
    math(EXPR batches "(${count} + ${BILLWRIGHT_UNITY_BATCH_SIZE} - 1) / ${BILLWRIGHT_UNITY_BATCH_SIZE}")
    set(index 0)
    foreach(src IN LISTS folder_${folder})
      math(EXPR batch "${index} * ${batches} / ${count}")
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${folder}_${batch})
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A class of a file may hold a type of the same file's anonymous namespace:
  # in a batch the file counts as included, which GCC would warn about (clang
  # has no such warning, nor the option).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# A static library made of every source below the given folders (new files are
# picked up at the next build, so adding a class never means editing CMake).
function(billwright_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  billwright_warnings(${name})
  billwright_unity(${name})
endfunction()

# What `cmake --install` puts where: the program in bin, its resources in
# share/billwright (where an installed copy looks for them, see
# platform/foundation/Resources), and what the desktop needs to list it, show
# its icon and open .qvdb documents with it.
install(TARGETS billwright RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The network and printer modules, where the program looks for them: lib/billwright beside
# the program's folder.
install(TARGETS billwright_network billwright_printer LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}/../lib/billwright)

# The resources of the source tree, less the seeds (the stores made of them
# are installed instead) and the desktop's files, which go to their own places.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${BILLWRIGHT_INSTALL_RESOURCE_DIR}
  PATTERN seeds EXCLUDE PATTERN desktop EXCLUDE PATTERN mime EXCLUDE)
# What the build made: the fonts copied from the system and the stock stores.
install(DIRECTORY ${BILLWRIGHT_FONT_DIR}/ DESTINATION ${BILLWRIGHT_INSTALL_RESOURCE_DIR}/fonts)
install(FILES ${CMAKE_BINARY_DIR}/resources/templates.qvdb ${CMAKE_BINARY_DIR}/resources/farthelTemplates.qvdb
  ${CMAKE_BINARY_DIR}/resources/Sample.qvdb DESTINATION ${BILLWRIGHT_INSTALL_RESOURCE_DIR})

# The desktop entry starts the installed program by its full path, so that it
# works also where the prefix's bin is not on the desktop's PATH (~/.local).
# The prefix is known only when installing; a prefix the entry could not
# carry as it is keeps the plain program name.
install(CODE "set(billwright_desktop_source \"${CMAKE_SOURCE_DIR}/resources/desktop/billwright.desktop\")
  set(billwright_bin_dir \"${CMAKE_INSTALL_BINDIR}\")
  set(billwright_applications_dir \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(CODE [[
  file(READ "${billwright_desktop_source}" entry)
  set(program "${CMAKE_INSTALL_PREFIX}/${billwright_bin_dir}/billwright")
  if(program MATCHES "^/[A-Za-z0-9/._+-]+$")
    string(REPLACE "\nExec=billwright " "\nExec=${program} " entry "${entry}")
    string(REPLACE "\nTryExec=billwright\n" "\nTryExec=${program}\n" entry "${entry}")
  endif()
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${billwright_applications_dir}/billwright.desktop")
  message(STATUS "Installing: ${target}")
  file(WRITE "${target}" "${entry}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
]])
install(FILES ${CMAKE_SOURCE_DIR}/resources/mime/billwright.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
set(icon_theme_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/billwright.svg DESTINATION ${icon_theme_dir}/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/application-x-billwright-document.svg
  DESTINATION ${icon_theme_dir}/scalable/mimetypes)
foreach(size IN LISTS BILLWRIGHT_ICON_SIZES)
  install(FILES ${BILLWRIGHT_ICON_THEME_DIR}/${size}x${size}/apps/billwright.png
    DESTINATION ${icon_theme_dir}/${size}x${size}/apps)
  install(FILES ${BILLWRIGHT_ICON_THEME_DIR}/${size}x${size}/mimetypes/application-x-billwright-document.png
    DESTINATION ${icon_theme_dir}/${size}x${size}/mimetypes)
endforeach()

# The desktop reads MIME types and the programs that open them from caches:
# brought up to date here when installing in place. A package build (DESTDIR
# set) leaves that to the package's own triggers.
install(CODE "set(billwright_data_dir \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    set(data_dir "${CMAKE_INSTALL_PREFIX}/${billwright_data_dir}")
    find_program(update_mime update-mime-database)
    if(update_mime)
      execute_process(COMMAND ${update_mime} "${data_dir}/mime" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(WARNING "update-mime-database ${data_dir}/mime failed")
      endif()
    endif()
    find_program(update_desktop update-desktop-database)
    if(update_desktop)
      execute_process(COMMAND ${update_desktop} "${data_dir}/applications" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(WARNING "update-desktop-database ${data_dir}/applications failed")
      endif()
    endif()
    # An icon theme with a cache shows only what the cache lists.
    find_program(update_icons gtk-update-icon-cache)
    if(update_icons AND EXISTS "${data_dir}/icons/hicolor/icon-theme.cache")
      execute_process(COMMAND ${update_icons} -q -t -f "${data_dir}/icons/hicolor")
    endif()
  endif()
]])

# The test of the installed copy installs the whole program, so it needs all
# of it built first. (Tests are made after this file is read: asked at the end.)
function(billwright_installed_copy_test_needs)
  if(TARGET test_app_InstalledCopyTest)
    add_dependencies(test_app_InstalledCopyTest billwright billwright_icons billwright_fonts billwright_stock_stores)
  endif()
endfunction()
cmake_language(DEFER CALL billwright_installed_copy_test_needs)

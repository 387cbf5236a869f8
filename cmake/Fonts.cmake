# The application's fonts: free substitutes for the fonts the system names,
# copied at build time from the installed Debian packages into the build's
# resource folder (resources/fonts), where the running program and the tests
# find them. They are not kept in the source tree.
set(BILLWRIGHT_FONT_DIR ${CMAKE_BINARY_DIR}/resources/fonts)
set(billwright_font_outputs)

# Copies the named files of one package's font folder.
function(billwright_copy_fonts package suffix)
  set(outputs ${billwright_font_outputs})
  foreach(file IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "BILLWRIGHT_FONT_${file}" var)
    find_file(${var} ${file} PATHS /usr/share/fonts /usr/local/share/fonts PATH_SUFFIXES ${suffix} NO_DEFAULT_PATH)
    if(NOT ${var})
      message(WARNING "Font ${file} not found: install the package ${package}")
      continue()
    endif()
    add_custom_command(OUTPUT ${BILLWRIGHT_FONT_DIR}/${file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${BILLWRIGHT_FONT_DIR}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${${var}} ${BILLWRIGHT_FONT_DIR}/${file}
      DEPENDS ${${var}}
      COMMENT "Copying font ${file}" VERBATIM)
    list(APPEND outputs ${BILLWRIGHT_FONT_DIR}/${file})
  endforeach()
  set(billwright_font_outputs ${outputs} PARENT_SCOPE)
endfunction()

billwright_copy_fonts(fonts-open-sans truetype/open-sans
  OpenSans-Regular.ttf OpenSans-Italic.ttf OpenSans-Semibold.ttf OpenSans-SemiboldItalic.ttf
  OpenSans-Bold.ttf OpenSans-BoldItalic.ttf)
billwright_copy_fonts(fonts-urw-base35 opentype/urw-base35
  NimbusSans-Regular.otf NimbusSans-Italic.otf NimbusSans-Bold.otf NimbusSans-BoldItalic.otf
  C059-Roman.otf C059-Italic.otf C059-Bold.otf C059-BdIta.otf)
billwright_copy_fonts(fonts-dejavu-core truetype/dejavu
  DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSerif.ttf DejaVuSerif-Bold.ttf)
billwright_copy_fonts(fonts-humor-sans truetype/humor-sans Humor-Sans.ttf)

add_custom_target(billwright_fonts ALL DEPENDS ${billwright_font_outputs})
if(TARGET platform_graphics)
  add_dependencies(platform_graphics billwright_fonts)
endif()

# What an installation holds, and the Debian package CPack makes of it
# (scripts/package). Generated files (icon sizes, the guide as HTML, compressed
# man pages) are built by the target package_files.
include(GNUInstallDirs)
set(KARVELL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/karvell)
set(KARVELL_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)
add_custom_target(package_files)

# Man pages are installed compressed, without a time stamp in the gzip header.
function(karvell_man_page page)
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${generated}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
    COMMAND sh -c "gzip -9nc '${page}' > '${generated}/${name}.gz'"
    DEPENDS ${page} ${ARGN} VERBATIM)
  add_custom_target(man_${name} DEPENDS ${generated}/${name}.gz)
  add_dependencies(package_files man_${name})
  install(FILES ${generated}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

if(TARGET karvell)
  add_dependencies(package_files karvell)
  install(TARGETS karvell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  karvell_man_page(${KARVELL_PACKAGING}/karvell.1)

  install(FILES ${KARVELL_PACKAGING}/karvell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${KARVELL_PACKAGING}/karvell-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME karvell.xml)
  install(FILES ${KARVELL_PACKAGING}/karvell.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # Menus and task bars pick the nearest size; small ones drawn from the SVG
  # look better than a large one shrunk on the fly.
  find_program(RSVG_CONVERT rsvg-convert)
  if(RSVG_CONVERT)
    set(icons "")
    foreach(size 16 22 24 32 48 64 128 256)
      set(png ${generated}/icons/${size}x${size}/karvell.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/icons/${size}x${size}
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${KARVELL_PACKAGING}/karvell.svg
        DEPENDS ${KARVELL_PACKAGING}/karvell.svg VERBATIM)
      list(APPEND icons ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(icons DEPENDS ${icons})
    add_dependencies(package_files icons)
  else()
    message(STATUS "rsvg-convert not found: an installation gets the scalable icon only")
  endif()
endif()

# karvell-cli comes from its own folder (src/cli); once it is part of the build,
# its program and a man page made from its help texts join the installation.
if(TARGET karvell-cli)
  add_dependencies(package_files karvell-cli)
  install(TARGETS karvell-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  find_program(HELP2MAN help2man)
  if(HELP2MAN)
    add_custom_command(OUTPUT ${generated}/karvell-cli.1
      COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
      COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:karvell-cli> -DHELP2MAN=${HELP2MAN}
              -DOUT=${generated}/karvell-cli.1 -P ${CMAKE_SOURCE_DIR}/cmake/cli_man_page.cmake
      DEPENDS karvell-cli ${CMAKE_SOURCE_DIR}/cmake/cli_man_page.cmake VERBATIM)
    karvell_man_page(${generated}/karvell-cli.1)
  else()
    message(STATUS "help2man not found: an installation gets no man page for karvell-cli")
  endif()
endif()

# The guide: the Markdown as written, an HTML page made from it when Python's
# markdown module is there, and the pictures both show.
install(FILES ${CMAKE_SOURCE_DIR}/docs/guide.md DESTINATION ${KARVELL_DOC_DIR})
file(GLOB guide_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${guide_pictures} DESTINATION ${KARVELL_DOC_DIR})
find_program(KARVELL_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(KARVELL_PYTHON)
  execute_process(COMMAND ${KARVELL_PYTHON} -c "import markdown" RESULT_VARIABLE no_markdown
                  OUTPUT_QUIET ERROR_QUIET)
endif()
if(KARVELL_PYTHON AND NOT no_markdown)
  add_custom_command(OUTPUT ${generated}/guide.html
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
    COMMAND ${KARVELL_PYTHON} ${CMAKE_SOURCE_DIR}/tools/guide_html.py
            ${CMAKE_SOURCE_DIR}/docs/guide.md ${generated}/guide.html
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/guide.md ${CMAKE_SOURCE_DIR}/tools/guide_html.py VERBATIM)
  add_custom_target(guide_html DEPENDS ${generated}/guide.html)
  add_dependencies(package_files guide_html)
  install(FILES ${generated}/guide.html DESTINATION ${KARVELL_DOC_DIR})
  install(FILES ${KARVELL_PACKAGING}/karvell-guide.doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base
          RENAME karvell-guide)
else()
  message(STATUS "No python3 with the markdown module: the guide is installed as Markdown only")
endif()

install(FILES ${KARVELL_PACKAGING}/copyright DESTINATION ${KARVELL_DOC_DIR})
add_custom_command(OUTPUT ${generated}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
  COMMAND sh -c "gzip -9nc '${KARVELL_PACKAGING}/changelog.Debian' > '${generated}/changelog.Debian.gz'"
  DEPENDS ${KARVELL_PACKAGING}/changelog.Debian VERBATIM)
add_custom_target(changelog DEPENDS ${generated}/changelog.Debian.gz)
add_dependencies(package_files changelog)
install(FILES ${generated}/changelog.Debian.gz DESTINATION ${KARVELL_DOC_DIR})
install(FILES ${KARVELL_PACKAGING}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME karvell)

set(CPACK_PACKAGE_NAME karvell)
set(CPACK_PACKAGE_VENDOR "Karvell map makers")
set(CPACK_PACKAGE_CONTACT "Karvell map makers <karvell@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-tile, turn and edit Subspace levels")
set(CPACK_PACKAGE_DESCRIPTION
  "Karvell re-tiles maps of the game Subspace. It reads a source level (*.lvl),
translates every tile code through a table, optionally turns or mirrors the
whole map, and writes the target level with a new tileset at its head. A small
map editor paints and erases cells.")
if(TARGET karvell-cli)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
karvell-cli re-tiles from the command line, one level or a whole collection
at a time.")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Help > "User guide" opens the guide through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

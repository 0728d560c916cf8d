# What the collection installs besides its programs and saver forms, and the Debian package of
# the whole: `cpack -G DEB` in the build folder, or ./effets package.

# Debian keeps manual pages and changelogs compressed, with no timestamp inside.
find_program(EFFETS_GZIP gzip REQUIRED)

set(EFFETS_PACKAGE_MAINTAINER "effets maintainers <maintainers@users.noreply.c-seed-b16830ff.example>"
  CACHE STRING "The Debian package's maintainer, as Name <address>")

# Each program's manual page, and its saver form's description for xscreensaver's settings,
# written from the table of programs.
set(described_programs)
set(manual_pages)
set(saver_descriptions)
foreach(program IN LISTS EFFETS_PROGRAMS)
  list(APPEND manual_pages ${CMAKE_BINARY_DIR}/man/${program}.6)
  if(EFFETS_SAVER_NAME_${program})
    list(APPEND described_programs ${program}:${EFFETS_SAVER_NAME_${program}})
    list(APPEND saver_descriptions ${CMAKE_BINARY_DIR}/xscreensaver/${EFFETS_SAVER_NAME_${program}}.xml)
  else()
    list(APPEND described_programs ${program})
  endif()
endforeach()
list(TRANSFORM manual_pages APPEND .gz OUTPUT_VARIABLE compressed_manual_pages)
string(REPLACE ";" "," described_programs "${described_programs}")
add_custom_command(OUTPUT ${compressed_manual_pages} ${saver_descriptions}
  COMMAND ${CMAKE_COMMAND} -DLIST_PROGRAM=$<TARGET_FILE:effets_list> -DPROGRAMS=${described_programs}
    -DVERSION=${PROJECT_VERSION} -DMAN_DIR=${CMAKE_BINARY_DIR}/man -DXML_DIR=${CMAKE_BINARY_DIR}/xscreensaver
    -P ${CMAKE_CURRENT_LIST_DIR}/describe_programs.cmake
  COMMAND ${EFFETS_GZIP} -9nf ${manual_pages}
  DEPENDS effets_list ${CMAKE_CURRENT_LIST_DIR}/describe_programs.cmake
  COMMENT "Writing the manual pages and the savers' descriptions"
  VERBATIM)

# The changelog Debian asks of every package, its version the project's.
string(TIMESTAMP EFFETS_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${EFFETS_GZIP} -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)

add_custom_target(effets_descriptions ALL
  DEPENDS ${compressed_manual_pages} ${saver_descriptions} ${CMAKE_BINARY_DIR}/packaging/changelog.gz)

install(FILES ${compressed_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(saver_descriptions)
  install(FILES ${saver_descriptions} DESTINATION ${EFFETS_SAVER_CONFIG_DIR})
endif()
# The README with its gallery and the pages it links to, where its links still lead.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/copyright
  ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. Its dependencies are those dpkg-shlibdeps finds in the programs: freeglut,
# Mesa's GL and GLU, Xlib and the C++ runtime.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME effets)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${EFFETS_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small real-time OpenGL visual effects and screensavers")
set(CPACK_PACKAGE_DESCRIPTION "Twenty-four small real-time OpenGL 1.1 effects, each its own GLUT program:
sixteen particle bursts, sprays, streaks and sparks (effet_r1 to effet_r16),
four effects that trace a curve without clearing the window (effet_nc1 to
effet_nc4) and four string-art figures (pointeur, disco, ovni, exotic).
.
Each effect also comes as a screensaver hack for xscreensaver (effets-r1 to
effets-pointeur), listed in its settings.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
include(CPack)

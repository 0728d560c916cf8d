# What the collection installs besides its programs and saver forms, and the Debian package of
# the whole: `cpack -G DEB` in the build folder, or ./effets package.

# Debian keeps manual pages and changelogs compressed, with no timestamp inside.
find_program(EFFETS_GZIP gzip REQUIRED)

set(EFFETS_PACKAGE_MAINTAINER "effets maintainers <maintainers@users.noreply.c-seed-b16830ff.example>"
  CACHE STRING "The Debian package's maintainer, as Name <address>")

# Each program's manual page, and its saver form's own page and description for xscreensaver's
# settings, written from the table of programs. The saver's default -delay is the one it runs
# with, read from its platform's header.
set(saver_header ${CMAKE_SOURCE_DIR}/platform/saver/saver.h)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${saver_header})
file(STRINGS ${saver_header} default_delay_line REGEX "kDefaultDelayMicroseconds = [0-9]+")
if(NOT default_delay_line MATCHES "kDefaultDelayMicroseconds = ([0-9]+)")
  message(FATAL_ERROR "${saver_header} defines no kDefaultDelayMicroseconds")
endif()
set(saver_default_delay ${CMAKE_MATCH_1})
set(described_programs)
set(manual_pages)
set(saver_descriptions)
foreach(program IN LISTS EFFETS_PROGRAMS)
  list(APPEND manual_pages ${CMAKE_BINARY_DIR}/man/${program}.6)
  if(EFFETS_SAVER_NAME_${program})
    list(APPEND described_programs ${program}:${EFFETS_SAVER_NAME_${program}})
    list(APPEND manual_pages ${CMAKE_BINARY_DIR}/man/${EFFETS_SAVER_NAME_${program}}.6)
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
    -DDEFAULT_DELAY=${saver_default_delay} -P ${CMAKE_CURRENT_LIST_DIR}/describe_programs.cmake
  COMMAND ${EFFETS_GZIP} -9nf ${manual_pages}
  DEPENDS effets_list ${CMAKE_CURRENT_LIST_DIR}/describe_programs.cmake ${saver_header}
  COMMENT "Writing the manual pages and the savers' descriptions"
  VERBATIM)

# The changelog Debian asks of every package, its version the project's.
string(TIMESTAMP EFFETS_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${EFFETS_GZIP} -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)

# effets-savers' own page, a user command's (section 1).
set(savers_command_page ${CMAKE_BINARY_DIR}/man/effets-savers.1.gz)
add_custom_command(OUTPUT ${savers_command_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${EFFETS_GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/effets-savers.1 > ${savers_command_page}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/effets-savers.1)

add_custom_target(effets_descriptions ALL
  DEPENDS ${compressed_manual_pages} ${saver_descriptions} ${CMAKE_BINARY_DIR}/packaging/changelog.gz)

install(FILES ${compressed_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(saver_descriptions)
  install(FILES ${saver_descriptions} DESTINATION ${EFFETS_SAVER_CONFIG_DIR})
endif()
# Everything the package holds, and nothing else (no tests): what ./effets package builds.
add_custom_target(effets_package_contents)
add_dependencies(effets_package_contents effets_descriptions ${EFFETS_PROGRAMS})
if(EFFETS_SAVER)
  list(TRANSFORM EFFETS_PROGRAMS APPEND _saver OUTPUT_VARIABLE package_savers)
  add_custom_target(effets_savers_page ALL DEPENDS ${savers_command_page})
  add_dependencies(effets_package_contents ${package_savers} effets_savers effets_savers_page)
  install(FILES ${savers_command_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# cpack installs what is built, as `cmake --install` does, instead of building everything
# (the tests too) first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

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
# The saver forms named in the order of the table of programs (shell/effect_shell.cpp), a
# numbered family as its first and last: "effets-r1 ... effets-r16, effets-nc1 ... effets-nc4,
# effets-pointeur, ...".
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/shell/effect_shell.cpp)
file(STRINGS ${CMAKE_SOURCE_DIR}/shell/effect_shell.cpp table_rows REGEX "\\.program = \"[^\"]+\"")
set(table_order)
foreach(row IN LISTS table_rows)
  string(REGEX MATCH "\\.program = \"([^\"]+)\"" unused "${row}")
  if(CMAKE_MATCH_1 IN_LIST EFFETS_PROGRAMS)
    list(APPEND table_order ${CMAKE_MATCH_1})
  endif()
endforeach()
foreach(program IN LISTS EFFETS_PROGRAMS)
  if(NOT program IN_LIST table_order)
    list(APPEND table_order ${program})
  endif()
endforeach()
set(saver_names_text "")
set(family "")
set(family_first "")
set(family_last "")
set(saver_groups)
# The group just ended, if any: "first ... last" for a family of several, or its one name.
macro(end_saver_group)
  if(family_first)
    if(family_last)
      list(APPEND saver_groups "${family_first} ... ${family_last}")
    else()
      list(APPEND saver_groups "${family_first}")
    endif()
  endif()
endmacro()
foreach(program IN LISTS table_order)
  set(name ${EFFETS_SAVER_NAME_${program}})
  if(NOT name)
    continue()
  endif()
  set(name_family "")
  if(name MATCHES "^(.*[^0-9])[0-9]+$")
    set(name_family ${CMAKE_MATCH_1})
  endif()
  if(name_family AND name_family STREQUAL family)
    set(family_last ${name})
    continue()
  endif()
  end_saver_group()
  set(family "${name_family}")
  set(family_first ${name})
  set(family_last "")
endforeach()
end_saver_group()
list(JOIN saver_groups ", " saver_names_text)
# Wrapped as a control file's lines are read: at most 72 characters.
set(saver_paragraph "Each effect also comes as a screensaver hack for xscreensaver (${saver_names_text}), listed in its settings under its title.")
# "first ... last" is kept on one line.
string(REPLACE " ... " "@...@" saver_paragraph "${saver_paragraph}")
string(REPLACE " " ";" words "${saver_paragraph}")
set(wrapped "")
set(line "")
foreach(word IN LISTS words)
  string(LENGTH "${line} ${word}" length)
  if(line AND length GREATER 72)
    string(APPEND wrapped "${line}\n")
    set(line "${word}")
  elseif(line)
    string(APPEND line " ${word}")
  else()
    set(line "${word}")
  endif()
endforeach()
string(APPEND wrapped "${line}")
string(REPLACE "@...@" " ... " wrapped "${wrapped}")
set(CPACK_PACKAGE_DESCRIPTION "Twenty-four small real-time OpenGL 1.1 effects, each its own GLUT program:
sixteen particle bursts, sprays, streaks and sparks (effet_r1 to effet_r16),
four effects that trace a curve without clearing the window (effet_nc1 to
effet_nc4) and four string-art figures (pointeur, disco, ovni, exotic).
.
${wrapped}")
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

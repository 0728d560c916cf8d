# Writes what describes each program outside its source, from the table of programs that
# effets_list prints (name, title and summary, tab-separated): its manual page (section 6), and
# for its saver form the description that xscreensaver's settings list. Run at build time:
#
#   cmake -DLIST_PROGRAM=bin/effets_list -DPROGRAMS=effet_r1:effets-r1,pointeur:effets-pointeur,...
#         -DVERSION=1.0 -DMAN_DIR=man -DXML_DIR=xscreensaver -P describe_programs.cmake
#
# PROGRAMS names each program built, with its saver form after a colon where there is one.
cmake_minimum_required(VERSION 3.18)

execute_process(COMMAND ${LIST_PROGRAM} OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${LIST_PROGRAM} failed: ${status}")
endif()

function(xml_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff prints it: backslashes and minus signs escaped, no line starting with a control
# character.
function(roff_escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(write_saver_description program saver title summary)
  xml_escape("${title}" title)
  xml_escape("${summary}" summary)
  # xscreensaver starts a hack with --root and names its window in the environment.
  file(WRITE ${XML_DIR}/${saver}.xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>

<screensaver name=\"${saver}\" _label=\"${title}\" gl=\"yes\">

  <command arg=\"--root\"/>

  <_description>
${summary}.

From the effets collection: the program ${program} drawn as a screensaver.
  </_description>
</screensaver>
")
endfunction()

function(write_manual_page program saver title summary)
  string(TOUPPER "${program}" heading)
  roff_escape("${program}" name)
  roff_escape("${title}" title)
  roff_escape("${summary}" summary)
  set(saver_section "")
  if(saver)
    roff_escape("${saver}" saver)
    set(saver_section ".SH SCREENSAVER
.B ${saver}
draws the same effect into a window it is given, as a screensaver hack; it is installed in
xscreensaver's folder of hacks and listed in its settings as \"${title}\".
.TP
.BI \\-window\\-id \" id\"
Draw into the window
.IR id ,
decimal or hexadecimal after 0x.
.TP
.B \\-root
Draw into the window named by
.BR XSCREENSAVER_WINDOW ,
or else the root window.
.TP
.BI \\-display \" name\"
The X display to use.
.PP
With neither option it draws into the window named by
.BR XSCREENSAVER_WINDOW .
It follows the window's size and ends on SIGTERM, SIGINT or the window's destruction.
")
  endif()
  file(WRITE ${MAN_DIR}/${program}.6 ".TH ${heading} 6 \"\" \"effets ${VERSION}\" \"Games Manual\"
.SH NAME
${name} \\- ${summary}
.SH SYNOPSIS
.B ${name}
.RI [ \"GLUT options\" ]
.SH DESCRIPTION
.B ${name}
opens the window \"${title}\" and draws its effect in it frame after frame until the window
is closed: ${summary}.
It reads no files, no settings and no input besides its command line.
.SH OPTIONS
Only GLUT's own, such as
.BI \\-display \" name\"
and
.BR \\-sync ;
the window opens at the effect's own size and place whatever
.B \\-geometry
asks.
${saver_section}.SH SEE ALSO
.BR xscreensaver (1)
")
endfunction()

string(REPLACE "," ";" entries "${PROGRAMS}")
file(MAKE_DIRECTORY ${MAN_DIR})
if(XML_DIR)
  file(MAKE_DIRECTORY ${XML_DIR})
endif()
string(REPLACE "\n" ";" rows "${table}")
foreach(entry IN LISTS entries)
  string(REPLACE ":" ";" names "${entry}")
  list(GET names 0 program)
  set(saver "")
  list(LENGTH names name_count)
  if(name_count GREATER 1)
    list(GET names 1 saver)
  endif()

  set(found FALSE)
  foreach(row IN LISTS rows)
    if(row STREQUAL "")
      continue()
    endif()
    string(REPLACE "\t" ";" fields "${row}")
    list(GET fields 0 name)
    if(name STREQUAL program)
      list(GET fields 1 title)
      list(GET fields 2 summary)
      set(found TRUE)
      break()
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "${program} is built but missing from the table of programs that ${LIST_PROGRAM} prints")
  endif()

  write_manual_page("${program}" "${saver}" "${title}" "${summary}")
  if(saver)
    # The table's line starts in lower case; a description is a sentence.
    string(SUBSTRING "${summary}" 0 1 first)
    string(SUBSTRING "${summary}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    write_saver_description("${program}" "${saver}" "${title}" "${first}${rest}")
  endif()
endforeach()

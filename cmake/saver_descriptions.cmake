# Writes the description of every saver form that xscreensaver's settings list, one XML file
# each, from the table of programs that effets_list prints (name, title and summary,
# tab-separated). Run at build time:
#   cmake -DLIST_PROGRAM=effets_list -DPROGRAMS=effet_r1,pointeur,... -DOUT_DIR=dir -P saver_descriptions.cmake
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

string(REPLACE "," ";" programs "${PROGRAMS}")
file(MAKE_DIRECTORY ${OUT_DIR})
string(REPLACE "\n" ";" rows "${table}")
set(described)
foreach(row IN LISTS rows)
  string(REPLACE "\t" ";" fields "${row}")
  list(LENGTH fields field_count)
  if(NOT field_count EQUAL 3)
    continue()
  endif()
  list(GET fields 0 program)
  list(GET fields 1 title)
  list(GET fields 2 summary)
  if(NOT program IN_LIST programs)
    continue()
  endif()
  string(REGEX REPLACE "^effet_" "" short_name ${program})
  set(saver effets-${short_name})
  xml_escape("${title}" title)
  xml_escape("${summary}" summary)
  # The table's line starts in lower case; a description is a sentence.
  string(SUBSTRING "${summary}" 0 1 first)
  string(SUBSTRING "${summary}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  set(summary "${first}${rest}")
  # Hacks are started with --root: they then draw into the window xscreensaver names.
  file(WRITE ${OUT_DIR}/${saver}.xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>

<screensaver name=\"${saver}\" _label=\"${title}\" gl=\"yes\">

  <command arg=\"--root\"/>

  <_description>
${summary}.

From the effets collection: the program ${program} drawn as a screensaver.
  </_description>
</screensaver>
")
  list(APPEND described ${program})
endforeach()

foreach(program IN LISTS programs)
  if(NOT program IN_LIST described)
    message(FATAL_ERROR "${program} is built but missing from the table of programs that ${LIST_PROGRAM} prints")
  endif()
endforeach()

# Writes what describes each program outside its source, from the table of programs that
# effets_list prints (name, title and summary, tab-separated; with --xscreensaver each saver's
# line in ~/.xscreensaver and what a frame costs without a graphics card): its manual page
# (section 6), and for its saver form a manual page of its own and the description that
# xscreensaver's settings list. Run at build time:
#
#   cmake -DLIST_PROGRAM=bin/effets_list -DPROGRAMS=effet_r1:effets-r1,pointeur:effets-pointeur,...
#         -DVERSION=1.0 -DMAN_DIR=man -DXML_DIR=xscreensaver -DDEFAULT_DELAY=16667 -P describe_programs.cmake
#
# PROGRAMS names each program built, with its saver form after a colon where there is one;
# DEFAULT_DELAY is the savers' default -delay in microseconds (platform/saver/saver.h).
cmake_minimum_required(VERSION 3.18)

if(NOT DEFAULT_DELAY MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "DEFAULT_DELAY must be the savers' default -delay in microseconds")
endif()
# As a rate, for the manual page: 16667 us is 60 frames a second.
math(EXPR default_rate "(1000000 + ${DEFAULT_DELAY} / 2) / ${DEFAULT_DELAY}")

execute_process(COMMAND ${LIST_PROGRAM} OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${LIST_PROGRAM} failed: ${status}")
endif()
execute_process(COMMAND ${LIST_PROGRAM} --xscreensaver OUTPUT_VARIABLE saver_table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${LIST_PROGRAM} --xscreensaver failed: ${status}")
endif()

# What a frame of the saver costs without a graphics card, as a sentence (empty where it was not
# measured).
function(cost_sentence ms slow out)
  set(text "")
  if(NOT ms STREQUAL "-")
    set(text "Without a graphics card, drawn by Mesa's software GL on a 1280x1024 screen, a frame takes about ${ms} ms of processor time")
    if(slow)
      string(APPEND text ": too much for 30 frames a second on one core, so it moves slowly on such a machine and keeps the processor busy")
    endif()
    string(APPEND text ".")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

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

function(write_saver_description program saver title summary cost)
  xml_escape("${title}" title)
  xml_escape("${summary}" summary)
  xml_escape("${cost}" cost)
  # xscreensaver starts a hack with --root and names its window in the environment; its
  # settings add --delay from the slider and --fps from the check box.
  file(WRITE ${XML_DIR}/${saver}.xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>

<screensaver name=\"${saver}\" _label=\"${title}\" gl=\"yes\">

  <command arg=\"--root\"/>

  <number id=\"delay\" type=\"slider\" arg=\"--delay %\"
          _label=\"Frame rate\" _low-label=\"Low\" _high-label=\"High\"
          low=\"0\" high=\"100000\" default=\"${DEFAULT_DELAY}\"
          convert=\"invert\"/>

  <boolean id=\"showfps\" _label=\"Show frame rate\" arg-set=\"--fps\"/>

  <!-- effets-savers add ${saver} puts it in the list of ~/.xscreensaver; its line there
       is in its manual page, ${saver}(6). -->

  <_description>
${summary}.

${cost}

From the effets collection: the program ${program} drawn as a screensaver.
  </_description>
</screensaver>
")
endfunction()

# The saver form's own page, which `man SAVER` (xscreensaver-settings' Documentation) finds:
# how it runs as a hack, its options, and the line that lists it in ~/.xscreensaver.
function(write_saver_manual_page program saver title summary entry cost)
  string(TOUPPER "${saver}" heading)
  roff_escape("${program}" program)
  roff_escape("${saver}" saver)
  roff_escape("${summary}" summary)
  roff_escape("${title}" title)
  roff_escape("${entry}" entry)
  roff_escape("${cost}" cost)
  file(WRITE ${MAN_DIR}/${SAVER_FILE} ".TH ${heading} 6 \"\" \"effets ${VERSION}\" \"Games Manual\"
.SH NAME
${saver} \\- ${summary}, as a screensaver hack
.SH SYNOPSIS
.B ${saver}
.RB [ \\-window\\-id
.IR id ]
.RB [ \\-root ]
.RB [ \\-delay
.IR microseconds ]
.RB [ \\-fps ]
.RB [ \\-display
.IR name ]
.SH DESCRIPTION
.B ${saver}
draws the effect of
.BR ${program} (6),
\"${title}\", into a window it is given instead of opening its own: a screensaver hack for
.BR xscreensaver (1).
It makes the same calls as the program and so draws the same picture, and follows the
window's size.
${cost}
.SH OPTIONS
Each option takes one dash or two.
.TP
.BI \\-window\\-id \" id\"
Draw into the window
.IR id ,
decimal or hexadecimal after 0x.
Given with
.BR \\-root ,
as
.BR xscreensaver\\-settings (1)
starts its preview,
.B \\-window\\-id
wins.
.TP
.B \\-root
Draw into the window named by
.BR XSCREENSAVER_WINDOW ,
or else the window manager's virtual root, or else the root window.
.TP
.BI \\-delay \" microseconds\"
The least time a frame takes: ${DEFAULT_DELAY} (${default_rate} frames a second) unless given; 0 draws as fast as it
can. Where GLX lets it, a buffer swap also waits for the display's next refresh.
While the window is unmapped or wholly covered, no frame is drawn at all.
.TP
.B \\-fps
Show the frame rate in the bottom-left corner.
.TP
.BI \\-display \" name\"
The X display to use.
.TP
.BR \\-install ,\\  \\-mono ,\\  \\-visual \\ \\fIid\\fR
Accepted and ignored: a GL hack draws in the visual of the window it is given.
.TP
.B \\-help
Print the usage and exit.
.PP
With neither
.B \\-window\\-id
nor
.B \\-root
it draws into the window named by
.BR XSCREENSAVER_WINDOW .
.SH XSCREENSAVER
Installed in xscreensaver's folder of hacks (Debian:
.IR /usr/libexec/xscreensaver )
with its description in its folder of settings, it is listed by
.BR xscreensaver\\-settings (1)
as \"${title}\" once the
.B programs:
entry of
.I ~/.xscreensaver
names it.
.PP
.nf
.RS 4
effets\\-savers add ${saver}
.RE
.fi
.PP
adds it there (and
.B effets\\-savers add
all of the collection's screensavers; see
.BR effets\\-savers (1)).
By hand, its line goes before the entry's last line; the quoted title is the name the
settings list it under, and
.B GL:
asks for a window that can show OpenGL:
.PP
.nf
.RS 4
programs: \\e
  ... \\en\\e
  ${entry} \\en\\e
  ...
.RE
.fi
.PP
A hack installed elsewhere is named by its full path.
.SH ENVIRONMENT
.TP
.B XSCREENSAVER_WINDOW
The window to draw into, as xscreensaver names it.
.TP
.B DISPLAY
The X display, unless
.B \\-display
names one.
.SH EXIT STATUS
0 when its window is destroyed. SIGTERM, SIGINT and SIGHUP end it by that same signal, after
the frame in progress, as they end a shell. 2 for a bad option or a window that does not exist,
1 for a display that cannot be opened or a window that cannot show OpenGL, each with one line
on standard error.
.SH SEE ALSO
.BR ${program} (6),
.BR xscreensaver (1),
.BR xscreensaver\\-settings (1),
.BR xscreensaver\\-command (1),
.BR effets\\-savers (1)
")
endfunction()

# What a person should know of a program besides its effect, where there is something: measured,
# as docs/profiles.md tells.
set(program_notes_pointeur "With Mesa's software GL (llvmpipe, what a machine without a graphics driver runs), its memory grows while it runs: it held 192 MB after 30 s and 488 MB after 3 minutes. Its dots each change the point size, and llvmpipe keeps another 36 MB scene each time its drawing threads fall behind. Started as LP_NUM_THREADS=0 pointeur, llvmpipe draws in the program's own thread and it stays at 112 MB, with the same picture; its saver form, effets-pointeur, does so by itself.")

function(write_manual_page program saver title summary)
  string(TOUPPER "${program}" heading)
  set(notes_section "")
  if(DEFINED program_notes_${program})
    roff_escape("${program_notes_${program}}" notes)
    set(notes_section ".SH NOTES\n${notes}\n")
  endif()
  roff_escape("${program}" name)
  roff_escape("${title}" title)
  roff_escape("${summary}" summary)
  set(saver_section "")
  set(see_also "")
  if(saver)
    roff_escape("${saver}" saver)
    set(saver_section ".SH SCREENSAVER
.B ${saver}
draws the same effect into a window it is given, as a screensaver hack; it is installed in
xscreensaver's folder of hacks and listed in its settings as \"${title}\".
.BR ${saver} (6)
tells how it runs and how to add it to
.IR ~/.xscreensaver .
")
    set(see_also ".BR ${saver} (6),\n")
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
${saver_section}${notes_section}.SH SEE ALSO
${see_also}.BR xscreensaver (1)
")
endfunction()

string(REPLACE "," ";" entries "${PROGRAMS}")
file(MAKE_DIRECTORY ${MAN_DIR})
if(XML_DIR)
  file(MAKE_DIRECTORY ${XML_DIR})
endif()
string(REPLACE "\n" ";" rows "${table}")
string(REPLACE "\n" ";" saver_rows "${saver_table}")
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
    set(found FALSE)
    foreach(row IN LISTS saver_rows)
      string(REPLACE "\t" ";" fields "${row}")
      list(GET fields 0 name)
      if(name STREQUAL program)
        list(GET fields 1 listed_saver)
        list(GET fields 2 entry)
        list(GET fields 3 ms)
        list(GET fields 4 slow)
        set(found TRUE)
        break()
      endif()
    endforeach()
    if(NOT found OR NOT listed_saver STREQUAL saver)
      message(FATAL_ERROR "${LIST_PROGRAM} --xscreensaver does not name ${saver} for ${program}")
    endif()
    cost_sentence("${ms}" "${slow}" cost)
    set(SAVER_FILE ${saver}.6)
    write_saver_manual_page("${program}" "${saver}" "${title}" "${summary}" "${entry}" "${cost}")
    # The table's line starts in lower case; a description is a sentence.
    string(SUBSTRING "${summary}" 0 1 first)
    string(SUBSTRING "${summary}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    write_saver_description("${program}" "${saver}" "${title}" "${first}${rest}" "${cost}")
  endif()
endforeach()

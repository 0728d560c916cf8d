# Run on each web program once it is linked: cmake -DPROGRAM=DIR/NAME.js -P this file.
#
# Every GL, GLU and GLUT call a program makes must be answered by this platform's layer. A call
# the layer lacks does not always fail to link: where Emscripten has a function of that name (its
# WebGL bindings have glFinish, glDepthMask ..., its GLUT glutTimerFunc ...), the loader script
# defines it and the call goes past the layer to a WebGL state the layer does not keep. Such a
# program is removed, so that the next build links it again and fails again, and the build fails.
if(NOT PROGRAM)
  message(FATAL_ERROR "usage: cmake -DPROGRAM=DIR/NAME.js -P layer_answers_every_call.cmake")
endif()
file(READ "${PROGRAM}" loader)
string(REGEX MATCHALL "function _(gl|glu|glut)[A-Z][A-Za-z0-9_]*" defined "${loader}")
if(defined)
  list(REMOVE_DUPLICATES defined)
  list(TRANSFORM defined REPLACE "^function _" "")
  list(JOIN defined ", " calls)
  string(REGEX REPLACE "\\.js$" ".wasm" wasm "${PROGRAM}")
  file(REMOVE "${PROGRAM}" "${wasm}")
  message(FATAL_ERROR "${PROGRAM}: the browser platform's layer does not answer ${calls}; Emscripten's own "
    "would, behind its back. Add the call to platform/web or leave it out of the program.")
endif()

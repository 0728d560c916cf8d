# The guard run on every web program once it is linked (platform/web/layer_answers_every_call.cmake),
# on loader scripts written as Emscripten writes them, minified or not: one whose GL calls all go
# to the layer's back end (Emscripten's emscripten_gl* bindings) is kept; one that defines any
# GL, GLU or GLUT function of Emscripten's own fails the build, names each, and is removed with
# its wasm so that the next build fails again.
#
#   cmake -DGUARD=.../layer_answers_every_call.cmake -DWORK_DIR=DIR -P this file
set(kept_loader [=[
function _emscripten_glClear(x0) { GLctx['clear'](x0) }
function _emscripten_glDrawElements(mode, count, type, indices) { GLctx.drawElements(mode, count, type, indices) }
var asmLibraryArg = { "emscripten_glClear": _emscripten_glClear };
]=])
set(minified_kept_loader [=[var a;function _emscripten_glClearColor(x0,x1,x2,x3){GLctx.clearColor(x0,x1,x2,x3)}var b;]=])
# What a program calling glFinish and glutTimerFunc, which the layer lacks, links to.
set(bypassing_loader [=[
function _emscripten_glClear(x0) { GLctx['clear'](x0) }
  function _glFinish() { GLctx['finish']() }
  function _glutTimerFunc(msec, func, value) {
  "glFinish": _glFinish,
  "glutTimerFunc": _glutTimerFunc,
]=])
set(minified_bypassing_loader [=[ontextHandle]=null}};function _glDepthMask(flag){GLctx.depthMask(!!flag)}function _gluOrtho2D(a,b,c,d){}var asmLibraryArg={"a":_glDepthMask}]=])

# Runs the guard on a loader with its wasm beside it; checks the verdict, what it names and
# whether both files are still there.
function(check name loader expect_pass expected_names)
  set(js "${WORK_DIR}/${name}.js")
  set(wasm "${WORK_DIR}/${name}.wasm")
  file(WRITE "${js}" "${loader}")
  file(WRITE "${wasm}" "wasm")
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${js} -P ${GUARD}
    RESULT_VARIABLE result ERROR_VARIABLE said OUTPUT_QUIET)
  set(problems "")
  if(expect_pass AND NOT result EQUAL 0)
    string(APPEND problems " failed: ${said};")
  endif()
  if(NOT expect_pass AND result EQUAL 0)
    string(APPEND problems " passed;")
  endif()
  foreach(call IN LISTS expected_names)
    string(FIND "${said}" "${call}" at)
    if(at EQUAL -1)
      string(APPEND problems " does not name ${call}: ${said};")
    endif()
  endforeach()
  if(NOT expect_pass)
    string(FIND "${said}" "emscripten_gl" at)
    if(NOT at EQUAL -1)
      string(APPEND problems " names the back end's own bindings: ${said};")
    endif()
  endif()
  foreach(file IN ITEMS "${js}" "${wasm}")
    if(expect_pass AND NOT EXISTS "${file}")
      string(APPEND problems " removed ${file};")
    endif()
    if(NOT expect_pass AND EXISTS "${file}")
      string(APPEND problems " left ${file};")
    endif()
  endforeach()
  if(problems)
    message(SEND_ERROR "${name}:${problems}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
check(kept "${kept_loader}" TRUE "")
check(minified_kept "${minified_kept_loader}" TRUE "")
check(bypassing "${bypassing_loader}" FALSE "glFinish;glutTimerFunc")
check(minified_bypassing "${minified_bypassing_loader}" FALSE "glDepthMask;gluOrtho2D")

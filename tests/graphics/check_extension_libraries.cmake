# SDL2_ttf and SDL2_image are loaded only by the first text drawn and the first frame saved,
# and a missing one is named once on standard error while the script goes on.
#   -DKOVREL=... -DWINDOW_SCRIPT=(draws, no text) -DTEXT_SCRIPT=(text and save_frame)
#   -DWORK_DIR=(scratch folder)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/missing)

function(run_script script out_status out_stdout out_stderr)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${KOVREL} ${script}
                  WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(${out_status} "${status}" PARENT_SCOPE)
  set(${out_stdout} "${stdout}" PARENT_SCOPE)
  set(${out_stderr} "${stderr}" PARENT_SCOPE)
endfunction()

run_script(${WINDOW_SCRIPT} status stdout trace LD_DEBUG=files)
if(NOT status EQUAL 0 OR NOT trace MATCHES "libSDL2-2")
  message(FATAL_ERROR "the window script failed or the trace does not work (${status})")
endif()
if(trace MATCHES "SDL2_ttf|SDL2_image")
  message(FATAL_ERROR "a script without text or saved frames loaded SDL2_ttf or SDL2_image")
endif()

run_script(${TEXT_SCRIPT} status stdout trace LD_DEBUG=files)
if(NOT trace MATCHES "libSDL2_ttf" OR NOT trace MATCHES "libSDL2_image")
  message(FATAL_ERROR "text and save_frame did not load their libraries")
endif()
if(NOT stdout STREQUAL "null\nnull\ntrue\ntrue\ndone\n")
  message(FATAL_ERROR "with the libraries: unexpected output\n${stdout}")
endif()

# Files of the libraries' names that are no libraries: the loader refuses them.
file(WRITE ${WORK_DIR}/missing/libSDL2_ttf-2.0.so.0 "")
file(WRITE ${WORK_DIR}/missing/libSDL2_image-2.0.so.0 "")
run_script(${TEXT_SCRIPT} status stdout stderr LD_LIBRARY_PATH=${WORK_DIR}/missing)
if(NOT status EQUAL 0 OR NOT stdout STREQUAL "null\nnull\nnull\nnull\ndone\n")
  message(FATAL_ERROR "without the libraries: status ${status}, output\n${stdout}")
endif()
set(expected "^text: SDL2_ttf is not available: [^\n]*libSDL2_ttf-2.0.so.0[^\n]*\n"
             "save_frame: SDL2_image is not available: [^\n]*libSDL2_image-2.0.so.0[^\n]*\n$")
string(JOIN "" expected ${expected})
if(NOT stderr MATCHES "${expected}")
  message(FATAL_ERROR "without the libraries: unexpected standard error\n${stderr}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

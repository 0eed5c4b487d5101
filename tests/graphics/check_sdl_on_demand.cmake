# SDL2 is loaded only when a script opens a window: the dynamic loader's file trace of a
# text-only run never names it, that of a run that opens a window does.
function(loaded_files script out_var)
  get_filename_component(dir ${script} DIRECTORY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files ${KOVREL} ${script}
                  WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE trace)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${script} ended with ${status}")
  endif()
  set(${out_var} "${trace}" PARENT_SCOPE)
endfunction()

loaded_files(${TEXT_SCRIPT} trace)
if(trace MATCHES "libSDL2")
  message(FATAL_ERROR "a script without a window loaded SDL2")
endif()
loaded_files(${WINDOW_SCRIPT} trace)
if(NOT trace MATCHES "libSDL2")
  message(FATAL_ERROR "opening a window did not load SDL2 (is the trace working?)")
endif()

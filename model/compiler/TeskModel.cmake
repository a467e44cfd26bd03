# tesk_compile_model(NAME SOURCE file.tesk [OUTPUT_DIRECTORY dir] [FILES file...]
#                    [RPATH paths])
#
# Builds the model library NAME.mdl from a model text with teskc, as part of
# the project's build (target NAME). FILES are copied beside the library
# (data files the model reads, its scenario template), and a change to one
# of them rebuilds the library (a CSV input is built into it). Inside the TESK
# build tree teskc is the build's own program; elsewhere it is found on the
# PATH or through TESKC_EXECUTABLE. RPATH tells the library where to find
# the runtime's shared libraries when it is loaded (teskc --rpath).
function(tesk_compile_model name)
  cmake_parse_arguments(M "" "SOURCE;OUTPUT_DIRECTORY;RPATH" "FILES" ${ARGN})
  if(NOT M_SOURCE)
    message(FATAL_ERROR "tesk_compile_model(${name}): SOURCE is missing")
  endif()
  if(NOT M_OUTPUT_DIRECTORY)
    if(DEFINED TESK_MODEL_OUTPUT_DIRECTORY)
      set(M_OUTPUT_DIRECTORY ${TESK_MODEL_OUTPUT_DIRECTORY})
    else()
      set(M_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
  endif()
  get_filename_component(source ${M_SOURCE} ABSOLUTE)
  if(TARGET teskc)
    set(teskc $<TARGET_FILE:teskc>)
    set(teskc_deps teskc teskrt osport stepio)
  else()
    if(NOT TESKC_EXECUTABLE)
      find_program(TESKC_EXECUTABLE teskc REQUIRED)
    endif()
    set(teskc ${TESKC_EXECUTABLE})
    set(teskc_deps)
  endif()
  set(output ${M_OUTPUT_DIRECTORY}/${name}.mdl)
  set(rpath_args)
  if(M_RPATH)
    set(rpath_args --rpath ${M_RPATH})
  endif()
  # The listed files are inputs of the compile too: a CSV file the text
  # reads is built into the library, so a changed one rebuilds it.
  set(data_deps)
  foreach(f IN LISTS M_FILES)
    get_filename_component(fabs ${f} ABSOLUTE)
    list(APPEND data_deps ${fabs})
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${M_OUTPUT_DIRECTORY}
    COMMAND ${teskc} ${source} -o ${output} ${rpath_args}
    DEPENDS ${source} ${teskc_deps} ${data_deps}
    COMMENT "Compiling the model ${name}.mdl from ${M_SOURCE}"
    VERBATIM)
  set(outputs ${output})
  foreach(f IN LISTS M_FILES)
    get_filename_component(fabs ${f} ABSOLUTE)
    get_filename_component(fname ${f} NAME)
    add_custom_command(OUTPUT ${M_OUTPUT_DIRECTORY}/${fname}
      COMMAND ${CMAKE_COMMAND} -E copy ${fabs} ${M_OUTPUT_DIRECTORY}/${fname}
      DEPENDS ${fabs}
      VERBATIM)
    list(APPEND outputs ${M_OUTPUT_DIRECTORY}/${fname})
  endforeach()
  add_custom_target(${name} ALL DEPENDS ${outputs})
  set_target_properties(${name} PROPERTIES TESK_MODEL_FILE ${output})
endfunction()

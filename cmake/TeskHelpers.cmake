# One helper per kind of target, so every library, model, program and test
# gets the same warnings and output places.

function(tesk_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TESK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# tesk_add_library(name SHARED|STATIC src...)
function(tesk_add_library name kind)
  add_library(${name} ${kind} ${ARGN})
  tesk_warnings(${name})
endfunction()

# tesk_add_program(name src...): a program in build/bin.
function(tesk_add_program name)
  add_executable(${name} ${ARGN})
  tesk_warnings(${name})
endfunction()

# tesk_add_model(name src...): a model library build/models/<name>.mdl,
# the model's own code linked with the static runtime.
function(tesk_add_model name)
  add_library(${name} MODULE ${ARGN})
  tesk_warnings(${name})
  # The whole runtime goes in, so every interface entry is exported by name
  # and the ordinal table finds all of them.
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,teskrt>")
  # A unique global symbol would pin the library in memory: dlclose must
  # truly unload a model, so that a reload starts it afresh.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".mdl"
    LIBRARY_OUTPUT_DIRECTORY ${TESK_MODEL_OUTPUT_DIRECTORY})
endfunction()

# tesk_add_test(name SOURCES src... [LIBS lib...] [GUI] [ENV VAR=value...]
#               [TIMEOUT seconds])
# A GoogleTest program registered with CTest, test by test. GUI tests run on
# Qt's offscreen platform, so no display is needed.
function(tesk_add_test name)
  if(NOT TESK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  tesk_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(env ${T_ENV} "TESK_BUILD_DIR=${CMAKE_BINARY_DIR}" "TESK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Test names carry the program's name (shell_tests.Options.Reads...), so
  # `ctest -R <subsystem>` selects a subsystem's tests.
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # gtest_discover_tests hands a list-valued property on as separate words,
  # which keeps only the first variable; a file read after the discovered
  # tests sets the whole environment on them.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

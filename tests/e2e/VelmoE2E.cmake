# velmo_e2e_test(NAME SCRIPT [NO_PLATFORM] [TESTENV opt...] [TARGETS target...] [ENV K=V...]
#                [ARGS arg...] [TIMEOUT seconds] [LABELS label...])
#
# Registers a Python (unittest) end-to-end script that runs inside tests/testenv, by default with
# the local test platform (--platform); TESTENV adds options such as --wm, --locked-keyring,
# --no-secret-service; ARGS go to the script (unittest: test names such as Class or
# Class.test_x). The test is called e2e.NAME (NAME as given when it holds a dot).
# The script gets:
#   PYTHONPATH             tests/e2e, so `import harness` works
#   VELMO_PELARINTH        the shell binary, when the velmo-pelarinth target exists
#   VELMO_BIN_<TARGET>     each TARGETS entry's file, upper case with '-' as '_'
#                          (velmo_smoke_browser -> VELMO_BIN_VELMO_SMOKE_BROWSER)
#   VELMO_E2E_ARTIFACTS    <build>/e2e-artifacts/NAME, kept after the run (screenshots, output)
#   VELMO_SOURCE_DIR, VELMO_BUILD_DIR
include_guard(GLOBAL)

function(velmo_e2e_test name script)
  # Paths from this file's own place, worked out on each call: any directory may include this
  # file, and only the first include runs (include_guard), so no variable set at include time
  # would reach the others.
  set(e2e_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  cmake_path(GET e2e_dir PARENT_PATH tests_dir)
  set(testenv ${tests_dir}/testenv)
  cmake_parse_arguments(E "NO_PLATFORM" "TIMEOUT" "TESTENV;TARGETS;ENV;ARGS;LABELS" ${ARGN})
  if(E_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velmo_e2e_test(${name}): unknown arguments ${E_UNPARSED_ARGUMENTS}")
  endif()
  if(name MATCHES "\\.")
    set(test ${name})
  else()
    set(test e2e.${name})
  endif()
  get_filename_component(script ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT E_TIMEOUT)
    set(E_TIMEOUT 120)
  endif()
  set(options ${E_TESTENV})
  if(NOT E_NO_PLATFORM)
    list(PREPEND options --platform)
  endif()
  set(env PYTHONPATH=${e2e_dir} PYTHONDONTWRITEBYTECODE=1
          VELMO_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts/${test}
          VELMO_SOURCE_DIR=${CMAKE_SOURCE_DIR} VELMO_BUILD_DIR=${CMAKE_BINARY_DIR} ${E_ENV})
  if(TARGET velmo-pelarinth)
    list(APPEND env VELMO_PELARINTH=$<TARGET_FILE:velmo-pelarinth>)
  endif()
  foreach(t ${E_TARGETS})
    string(TOUPPER "${t}" var)
    string(REPLACE "-" "_" var "${var}")
    list(APPEND env VELMO_BIN_${var}=$<TARGET_FILE:${t}>)
  endforeach()
  add_test(NAME ${test} COMMAND ${testenv} ${options} -- /usr/bin/python3 ${script}
                                 ${E_ARGS})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${E_TIMEOUT}
                                          LABELS "e2e;${E_LABELS}")
endfunction()

# Registration of tests that run inside the test sandbox (tests/sandbox): a private network,
# mount and process namespace with its own hosts file, CA, Xvfb, D-Bus session and keyring.
#
#   tolvo_sandbox_test(NAME <name> SCRIPT <file.py> [ARGS ...] [TIMEOUT <s>] [ENV k=v ...]
#                      [LABELS ...])
#   tolvo_sandbox_test(NAME <name> COMMAND <target-or-path> [ARGS ...] [TIMEOUT <s>] ...)
#
# SCRIPT runs `python3 <file.py> ARGS` (a relative path is taken from the current source
# folder) with the harness (tests/harness) on PYTHONPATH. COMMAND runs a built target (its
# file) or a program path. Each test gets TOLVO_BUILD_DIR, TOLVO_SOURCE_DIR, TOLVO_SHARED_DIR,
# TOLVO_BIN (the program's binary), the four host settings, and the ENV given. Status 77
# means skipped (no namespaces here, or the test skipped itself). Every sandbox is private,
# so these tests need no resource locks and run in parallel.

set(TOLVO_SANDBOX ${CMAKE_SOURCE_DIR}/tests/sandbox)
set(TOLVO_HARNESS_DIR ${CMAKE_SOURCE_DIR}/tests/harness)
set(TOLVO_SANDBOX_DEFAULT_TIMEOUT 120)

function(tolvo_sandbox_test)
  cmake_parse_arguments(PARSE_ARGV 0 T "" "NAME;SCRIPT;COMMAND;TIMEOUT"
                        "ARGS;ENV;LABELS")
  if(NOT T_NAME)
    message(FATAL_ERROR "tolvo_sandbox_test: NAME is required")
  endif()
  if(T_SCRIPT AND T_COMMAND)
    message(FATAL_ERROR "tolvo_sandbox_test(${T_NAME}): give SCRIPT or COMMAND, not both")
  endif()
  if(T_SCRIPT)
    cmake_path(ABSOLUTE_PATH T_SCRIPT BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set(run python3 ${T_SCRIPT})
  elseif(T_COMMAND)
    if(TARGET ${T_COMMAND})
      set(run $<TARGET_FILE:${T_COMMAND}>)
    else()
      set(run ${T_COMMAND})
    endif()
  else()
    message(FATAL_ERROR "tolvo_sandbox_test(${T_NAME}): SCRIPT or COMMAND is required")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${TOLVO_SANDBOX_DEFAULT_TIMEOUT})
  endif()

  add_test(NAME ${T_NAME} COMMAND ${TOLVO_SANDBOX} ${run} ${T_ARGS}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set(env
      PYTHONPATH=${TOLVO_HARNESS_DIR}
      PYTHONDONTWRITEBYTECODE=1
      PYTHONUNBUFFERED=1
      TOLVO_BUILD_DIR=${CMAKE_BINARY_DIR}
      TOLVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}
      TOLVO_SHARED_DIR=${TOLVO_SHARED_DIR}
      TOLVO_BIN=${CMAKE_BINARY_DIR}/tolvo-ormelith
      TOLVO_PANEL_HOST=${TOLVO_PANEL_HOST}
      TOLVO_SECOND_HOST=${TOLVO_SECOND_HOST}
      TOLVO_PLATFORM_DOMAIN=${TOLVO_PLATFORM_DOMAIN}
      TOLVO_SIGNIN_API_BASE=${TOLVO_SIGNIN_API_BASE}
      ${T_ENV})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "${env}"
    SKIP_RETURN_CODE 77
    TIMEOUT ${T_TIMEOUT}
    LABELS "sandbox;${T_LABELS}")
endfunction()

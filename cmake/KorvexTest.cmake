# Every test runs in a home of its own under the build tree: HOME and each XDG
# folder point there, so no test reads or writes the settings, session,
# recovery copies or caches of whoever runs the suite. The homes are emptied
# before each run by the korvex-test-homes fixture, which every test requires,
# so that nothing one run leaves behind changes the next.
set(KORVEX_TEST_HOMES ${CMAKE_BINARY_DIR}/test-homes)
add_test(NAME korvex-test-homes
  COMMAND ${CMAKE_COMMAND} -DHOMES=${KORVEX_TEST_HOMES} -P ${CMAKE_CURRENT_LIST_DIR}/ResetTestHomes.cmake)
set_tests_properties(korvex-test-homes PROPERTIES FIXTURES_SETUP korvex-test-homes)

# korvex_test_environment(NAME OUT): the environment of test NAME, in OUT: the
# offscreen platform, the testing marker and the home of its own.
function(korvex_test_environment NAME OUT)
  set(home ${KORVEX_TEST_HOMES}/${NAME})
  # Made here too, so that the reset finds every home, also the first time.
  file(MAKE_DIRECTORY ${home})
  set(${OUT}
    "QT_QPA_PLATFORM=offscreen"
    "KORVEX_TESTING=1"
    "HOME=${home}"
    "XDG_CONFIG_HOME=${home}/.config"
    "XDG_DATA_HOME=${home}/.local/share"
    "XDG_CACHE_HOME=${home}/.cache"
    "XDG_STATE_HOME=${home}/.local/state"
    "XDG_RUNTIME_DIR=${home}/.runtime"
    PARENT_SCOPE)
endfunction()

# korvex_test_properties(NAME ...): the environment above, the fixture and any
# further test properties.
function(korvex_test_properties NAME)
  korvex_test_environment(${NAME} environment)
  set_tests_properties(${NAME} PROPERTIES
    ENVIRONMENT "${environment}"
    FIXTURES_REQUIRED korvex-test-homes
    ${ARGN})
endfunction()

# korvex_add_test(NAME name SOURCES ... LIBS ... [GUI])
# Every test binary gets a main that creates the Qt application object (a
# QApplication for GUI suites, on the offscreen platform unless one is chosen),
# so that queues, timers and widgets work the way they do in the program.
function(korvex_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE KorvexGuiTestMain)
  else()
    target_link_libraries(${T_NAME} PRIVATE KorvexTestMain)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE KORVEX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Sanitizer builds run several times slower; only their limit is raised.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 4")
  endif()
  korvex_test_properties(${T_NAME} TIMEOUT ${T_TIMEOUT})
endfunction()

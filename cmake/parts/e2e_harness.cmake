# The end-to-end harness and the foundation's end-to-end tests.
target_sources(e2e_tests PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/e2e/harness.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/loopback_server.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/commands_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/main_window_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/overlay_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/private_display.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/startup_test.cpp)

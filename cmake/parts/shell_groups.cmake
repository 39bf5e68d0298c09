# The shell's own page-facing command groups and the program's three plugins.
target_sources(kalmora_shell PRIVATE
  ${CMAKE_SOURCE_DIR}/shell/groups/app_group.cpp
  ${CMAKE_SOURCE_DIR}/shell/groups/command_args.cpp
  ${CMAKE_SOURCE_DIR}/shell/groups/event_group.cpp
  ${CMAKE_SOURCE_DIR}/shell/groups/monitors.cpp
  ${CMAKE_SOURCE_DIR}/shell/groups/path_group.cpp
  ${CMAKE_SOURCE_DIR}/shell/groups/unsupported_groups.cpp
  ${CMAKE_SOURCE_DIR}/shell/groups/window_group.cpp
  ${CMAKE_SOURCE_DIR}/shell/plugins/dialog.cpp
  ${CMAKE_SOURCE_DIR}/shell/plugins/opener.cpp
  ${CMAKE_SOURCE_DIR}/shell/plugins/os.cpp)
target_sources(unit_tests PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/unit/opener_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/os_release_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/path_group_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/shell_groups_test.cpp)
target_sources(e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/e2e/capability_test.cpp)

# The shell's core, the core's spine and the application context.
target_sources(kalmora_shell PRIVATE
  ${CMAKE_SOURCE_DIR}/shell/app.cpp
  ${CMAKE_SOURCE_DIR}/shell/bridge.cpp
  ${CMAKE_SOURCE_DIR}/shell/context.cpp
  ${CMAKE_SOURCE_DIR}/shell/main_thread.cpp
  ${CMAKE_SOURCE_DIR}/shell/native_window.cpp
  ${CMAKE_SOURCE_DIR}/shell/overlay.cpp
  ${CMAKE_SOURCE_DIR}/shell/native_shape.cpp
  ${CMAKE_SOURCE_DIR}/shell/scheme.cpp
  ${CMAKE_SOURCE_DIR}/shell/shell_groups.cpp
  ${CMAKE_SOURCE_DIR}/shell/task_runtime.cpp
  ${CMAKE_SOURCE_DIR}/shell/webview.cpp
  ${CMAKE_SOURCE_DIR}/shell/window.cpp
  ${CMAKE_SOURCE_DIR}/shell/window_registry.cpp)

target_sources(kalmora_core PRIVATE
  ${CMAKE_SOURCE_DIR}/config/app_context.cpp
  ${CMAKE_SOURCE_DIR}/config/capability.cpp
  ${CMAKE_SOURCE_DIR}/config/window_icon.cpp
  ${CMAKE_SOURCE_DIR}/src/app_main.cpp
  ${CMAKE_SOURCE_DIR}/src/app_plugins.cpp
  ${CMAKE_SOURCE_DIR}/src/backend_commands.cpp
  ${CMAKE_SOURCE_DIR}/src/command_table.cpp
  ${CMAKE_SOURCE_DIR}/src/dispatcher.cpp
  ${CMAKE_SOURCE_DIR}/src/queries.cpp
  ${CMAKE_SOURCE_DIR}/src/records.cpp
  ${CMAKE_SOURCE_DIR}/src/setup_app.cpp
  ${CMAKE_SOURCE_DIR}/src/startup_hooks.cpp
  ${CMAKE_SOURCE_DIR}/src/timestamp.cpp)

target_sources(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit/records_test.cpp)

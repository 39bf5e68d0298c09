# Pure browser-core units: logger, engine choice and status, system figures,
# AI answers and argument taking.
target_sources(kalmora_core PRIVATE
  ${CMAKE_SOURCE_DIR}/src/args.cpp
  ${CMAKE_SOURCE_DIR}/src/ai_answers.cpp
  ${CMAKE_SOURCE_DIR}/src/logging.cpp
  ${CMAKE_SOURCE_DIR}/src/system_info.cpp
  ${CMAKE_SOURCE_DIR}/src/engine/engine_config.cpp
  ${CMAKE_SOURCE_DIR}/src/engine/engine_status.cpp)
target_sources(unit_tests PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/unit/args_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/ai_answers_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/logging_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/system_info_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/engine_config_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/engine_status_test.cpp)

# Script execution: the embedded interpreter and the display form of its values.
target_sources(kalmora_core PRIVATE
  ${CMAKE_SOURCE_DIR}/src/tivra.cpp
  ${CMAKE_SOURCE_DIR}/src/tivra_display.cpp)
target_sources(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit/tivra_test.cpp)

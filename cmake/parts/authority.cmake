target_sources(kalmora_shell PRIVATE ${CMAKE_SOURCE_DIR}/shell/authority.cpp)
target_sources(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit/authority_test.cpp)

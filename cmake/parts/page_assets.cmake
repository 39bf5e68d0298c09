target_sources(kalmora_core PRIVATE ${CMAKE_SOURCE_DIR}/src/page_assets.cpp)
target_sources(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit/page_assets_test.cpp)

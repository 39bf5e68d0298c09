# End-to-end tests of the built-in pages, driven through their DOM.
target_sources(e2e_tests PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/e2e/chrome_page_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/newtab_page_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/terms_page_test.cpp)

# Tab windows and their geometry, the tab lifecycle, navigation and the first tab.
target_sources(kalmora_core PRIVATE
  ${CMAKE_SOURCE_DIR}/src/first_tab.cpp
  ${CMAKE_SOURCE_DIR}/src/navigation.cpp
  ${CMAKE_SOURCE_DIR}/src/tab_geometry.cpp
  ${CMAKE_SOURCE_DIR}/src/tabs.cpp)
target_sources(unit_tests PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/unit/navigation_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/tab_geometry_test.cpp)
# The stacking test reads the window manager's stacking order and clicks
# through XTest.
pkg_check_modules(TABS_X11 REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(e2e_tests PRIVATE PkgConfig::TABS_X11)
target_sources(e2e_tests PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/e2e/navigation_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/tabs_test.cpp)

# Address normalisation, page resolution and the URL parser behind it.
target_sources(kalmora_core PRIVATE
  ${CMAKE_SOURCE_DIR}/src/address.cpp
  ${CMAKE_SOURCE_DIR}/src/url_encoding.cpp
  ${CMAKE_SOURCE_DIR}/src/url_host.cpp
  ${CMAKE_SOURCE_DIR}/src/url_idna.cpp
  ${CMAKE_SOURCE_DIR}/src/url_idna_tables.cpp
  ${CMAKE_SOURCE_DIR}/src/url_parser.cpp
  ${CMAKE_SOURCE_DIR}/src/url_punycode.cpp)
target_sources(unit_tests PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/unit/address_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/unit/url_parser_test.cpp)

#pragma once
// Names for the cases of a parameterised test table, so that the test list
// and a failure read "Paths/Lookup.Serves/3_about_html" rather than a number.
// gtest takes letters, digits and underscores only.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace kalmora {

// `text` with each run of other characters made one underscore, at most 48
// characters long; empty where nothing is left.
inline std::string clean_case_text(std::string_view text) {
  std::string name;
  for (char c : text) {
    if (name.size() == 48) break;
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

inline std::string case_name(std::string_view text) {
  std::string name = clean_case_text(text);
  return name.empty() ? "unnamed" : name;
}

// For tables whose rows may read alike once cleaned (code, JSON, addresses):
// the case's place in the table leads its name.
inline std::string numbered_case_name(std::size_t index, std::string_view text) {
  std::string name = clean_case_text(text);
  return std::to_string(index) + (name.empty() ? "" : "_" + name);
}

// Names each case after a field of its row that names it:
// INSTANTIATE_TEST_SUITE_P(..., NamedBy<&Case::name>{}).
template <auto field>
struct NamedBy {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return case_name(info.param.*field);
  }
};

// Names each case by its place and a field of its row that it is about.
template <auto field>
struct NumberedBy {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return numbered_case_name(info.index, info.param.*field);
  }
};

}  // namespace kalmora

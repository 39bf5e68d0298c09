#pragma once
// The records the application state holds and hands to pages as JSON.
//
// Record form (a record written directly) keeps the declaration order of the
// fields; map form (a record inside a free JSON object) has its keys in
// ascending byte order.

#include <nlohmann/json.hpp>
#include <string>

namespace kalmora {

struct TabInfo {
  std::string id;
  std::string url;
  std::string title;
  bool incognito = false;
};

struct Bookmark {
  std::string title;
  std::string url;
  std::string ts;
};

struct HistoryEntry {
  std::string title;
  std::string url;
  std::string ts;
};

nlohmann::ordered_json record_json(const TabInfo& tab);
nlohmann::ordered_json record_json(const Bookmark& b);
nlohmann::ordered_json record_json(const HistoryEntry& h);
nlohmann::json map_json(const TabInfo& tab);

// A list of records in record form.
template <class Record>
nlohmann::ordered_json record_list_json(const std::vector<Record>& records) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& r : records) out.push_back(record_json(r));
  return out;
}

}  // namespace kalmora

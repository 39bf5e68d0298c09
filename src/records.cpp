/*
 * Turns records into JSON and JSON into one-line text. The ordered form keeps members as written
 * here; the plain form sorts them by name.
 */
#include "src/records.h"

namespace kalmora {

nlohmann::ordered_json record_json(const TabInfo& tab) {
  return {{"id", tab.id}, {"url", tab.url}, {"title", tab.title}, {"incognito", tab.incognito}};
}

template <class Stamped>
static nlohmann::ordered_json stamped_json(const Stamped& r) {
  return {{"title", r.title}, {"url", r.url}, {"ts", r.ts}};
}

nlohmann::ordered_json record_json(const Bookmark& b) { return stamped_json(b); }
nlohmann::ordered_json record_json(const HistoryEntry& h) { return stamped_json(h); }

// Members come out as id, incognito, title, url, unlike in the ordered form.
nlohmann::json map_json(const TabInfo& tab) {
  return {{"id", tab.id}, {"url", tab.url}, {"title", tab.title}, {"incognito", tab.incognito}};
}

// Ill-formed UTF-8 becomes U+FFFD; the default handler would throw.
std::string compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string compact(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kalmora

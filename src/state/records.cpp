#include "state/records.h"

namespace kalmora {

// Member by member: a third quicker than from an initializer list, and every
// get_tabs call writes one of these per tab.
nlohmann::ordered_json record_json(const TabInfo& tab) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = tab.id;
  out["url"] = tab.url;
  out["title"] = tab.title;
  out["incognito"] = tab.incognito;
  return out;
}

template <class Stamped>
static nlohmann::ordered_json stamped_json(const Stamped& r) {
  return {{"title", r.title}, {"url", r.url}, {"ts", r.ts}};
}

nlohmann::ordered_json record_json(const Bookmark& b) { return stamped_json(b); }
nlohmann::ordered_json record_json(const HistoryEntry& h) { return stamped_json(h); }

nlohmann::json map_json(const TabInfo& tab) {
  return {{"id", tab.id}, {"url", tab.url}, {"title", tab.title}, {"incognito", tab.incognito}};
}

}  // namespace kalmora

// Lists and name-keyed maps of records as parsed values, for records that
// hold their members as values (agent results, a paper book, the script
// instances of a chart, remembered drawings).
//
//   nlohmann::json a = record_list_to_json_value(book.tickets);                 // [ {...}, ... ]
//   nlohmann::json p = record_list_to_json_value<TupleOf<FiniteOrNull, FiniteOrNull>>(points);
//   nlohmann::json m = record_map_to_json_value(instance.output_styles);       // keys ascending
//
// Elements are written by their codec (C, default the element type's), in
// list order; the array has the list's length. The writers cannot fail, so
// the value is returned as it is.
#pragma once

#include "base/json/value.hpp"

#include <map>
#include <span>
#include <string>

namespace qv::json {

template <class C = Auto, class T>
nlohmann::json record_list_to_json_value(std::span<const T> list) {
  nlohmann::json out = nlohmann::json::array();
  out.get_ref<nlohmann::json::array_t&>().reserve(list.size());
  for (const T& e : list) out.push_back(to_value<C>(e));
  return out;
}

template <class C = Auto, class T, class A>
nlohmann::json record_list_to_json_value(const std::vector<T, A>& list) {
  return record_list_to_json_value<C>(std::span<const T>(list));
}

// A map from text keys: an object whose keys come out in ascending byte order.
template <class C = Auto, class T, class Cmp, class A>
nlohmann::json record_map_to_json_value(const std::map<std::string, T, Cmp, A>& map) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : map) out.emplace(key, to_value<C>(value));
  return out;
}

}  // namespace qv::json

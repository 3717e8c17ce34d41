// The instrument taxonomy document carried inside the program: base symbol
// to its tag words (json::read<TaxonomyFile>). Other keys ("version") are
// not read.
#pragma once

#include "base/json/json.hpp"

#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace qv::market {

struct TaxonomyFile {
  std::unordered_map<std::string, std::vector<std::string>> symbols;  // a repeated symbol keeps its last list
  friend bool operator==(const TaxonomyFile&, const TaxonomyFile&) = default;
};

}  // namespace qv::market

template <>
struct qv::json::Record<qv::market::TaxonomyFile> {
  using T = qv::market::TaxonomyFile;
  static constexpr std::string_view name = "TaxonomyFile";
  static constexpr auto fields = std::make_tuple(required("symbols", &T::symbols));
};

// The envelope of Bybit's v5 kline reply (json::read<ApiResponse>(body)).
// Rows of the kline list are kept as raw JSON values for the adapter.
#pragma once

#include "base/json/json.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qv::market::bybit {

struct ApiResult {
  std::string symbol;
  std::string category;
  std::vector<std::vector<nlohmann::json>> list;
  friend bool operator==(const ApiResult&, const ApiResult&) = default;
};

struct ApiResponse {
  std::uint32_t ret_code = 0;
  std::string ret_msg;
  ApiResult result;
  friend bool operator==(const ApiResponse&, const ApiResponse&) = default;
};

}  // namespace qv::market::bybit

template <>
struct qv::json::Record<qv::market::bybit::ApiResult> {
  using T = qv::market::bybit::ApiResult;
  static constexpr std::string_view name = "ApiResult";
  static constexpr auto fields =
      std::make_tuple(required("symbol", &T::symbol), required("category", &T::category), required("list", &T::list));
};

template <>
struct qv::json::Record<qv::market::bybit::ApiResponse> {
  using T = qv::market::bybit::ApiResponse;
  static constexpr std::string_view name = "ApiResponse";
  static constexpr auto fields = std::make_tuple(required("retCode", &T::ret_code), required("retMsg", &T::ret_msg),
                                                 required("result", &T::result));
};

// Enumerations of the Lighter venue's records: the saved fill history and
// recovery audit (lower-case texts), the snapshots shared with other windows
// (capitalised texts), and the account and position modes, which keep the
// venue's code when it is none they know.
//
//   json::write(LighterTradingMode{LighterTradingMode::Unified{}})   // "Unified"
//   json::write(LighterPositionSide{LighterPositionSide::Unknown{-1}})  // {"Unknown":-1}
#pragma once

#include "base/json/enum.hpp"
#include "market/variant_member.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace qv::market {

// Liquidity role of a saved fill: "maker", "taker".
enum class LiquidityRole : std::uint8_t { Maker, Taker };
// Side of a saved fill: "buy", "sell".
enum class LighterHistorySide : std::uint8_t { Buy, Sell };
// Side of a shared order or fill snapshot: "Buy", "Sell".
enum class LighterSide : std::uint8_t { Buy, Sell };
// Liquidity role of a shared fill snapshot: "Maker", "Taker".
enum class LighterLiquidityRole : std::uint8_t { Maker, Taker };
// What recovery did with a journal entry: "abandoned_local_record".
enum class LighterRecoveryAction : std::uint8_t { AbandonedLocalRecord };

// A venue code that none of the named variants stands for.
struct LighterUnknownCode {
  std::int64_t code = 0;
  friend bool operator==(const LighterUnknownCode&, const LighterUnknownCode&) = default;
};

namespace lighter_enum {
struct Classic {
  friend bool operator==(const Classic&, const Classic&) = default;
};
struct Unified {
  friend bool operator==(const Unified&, const Unified&) = default;
};
struct Cross {
  friend bool operator==(const Cross&, const Cross&) = default;
};
struct Isolated {
  friend bool operator==(const Isolated&, const Isolated&) = default;
};
struct Long {
  friend bool operator==(const Long&, const Long&) = default;
};
struct Short {
  friend bool operator==(const Short&, const Short&) = default;
};
struct Flat {
  friend bool operator==(const Flat&, const Flat&) = default;
};
}  // namespace lighter_enum

// A named mode, or the venue's code kept as Unknown: written "Name" or
// {"Unknown": code}.
struct LighterTradingMode {
  using Classic = lighter_enum::Classic;
  using Unified = lighter_enum::Unified;
  using Unknown = LighterUnknownCode;
  std::variant<Classic, Unified, Unknown> value;
  friend bool operator==(const LighterTradingMode&, const LighterTradingMode&) = default;
};
struct LighterMarginMode {
  using Cross = lighter_enum::Cross;
  using Isolated = lighter_enum::Isolated;
  using Unknown = LighterUnknownCode;
  std::variant<Cross, Isolated, Unknown> value;
  friend bool operator==(const LighterMarginMode&, const LighterMarginMode&) = default;
};
struct LighterPositionSide {
  using Long = lighter_enum::Long;
  using Short = lighter_enum::Short;
  using Flat = lighter_enum::Flat;
  using Unknown = LighterUnknownCode;
  std::variant<Long, Short, Flat, Unknown> value;
  friend bool operator==(const LighterPositionSide&, const LighterPositionSide&) = default;
};

}  // namespace qv::market

namespace qv::json {

template <>
struct Enum<qv::market::LiquidityRole> {
  static constexpr std::string_view name = "LiquidityRole";
  static constexpr std::array<std::string_view, 2> names{"maker", "taker"};
};
template <>
struct Enum<qv::market::LighterHistorySide> {
  static constexpr std::string_view name = "LighterHistorySide";
  static constexpr std::array<std::string_view, 2> names{"buy", "sell"};
};
template <>
struct Enum<qv::market::LighterSide> {
  static constexpr std::string_view name = "LighterSide";
  static constexpr std::array<std::string_view, 2> names{"Buy", "Sell"};
};
template <>
struct Enum<qv::market::LighterLiquidityRole> {
  static constexpr std::string_view name = "LighterLiquidityRole";
  static constexpr std::array<std::string_view, 2> names{"Maker", "Taker"};
};
template <>
struct Enum<qv::market::LighterRecoveryAction> {
  static constexpr std::string_view name = "LighterRecoveryAction";
  static constexpr std::array<std::string_view, 1> names{"abandoned_local_record"};
};

// The code of an Unknown variant as its payload.
struct LighterCode {
  template <class Src>
  static bool read(Src& s, qv::market::LighterUnknownCode& out) {
    return read_with<Auto>(s, out.code);
  }
  template <class W>
  static void write(W& w, const qv::market::LighterUnknownCode& v) {
    w.i64(v.code);
  }
};

template <>
struct Variant<decltype(qv::market::LighterTradingMode::value)> {
  static constexpr std::string_view name = "LighterTradingMode";
  static constexpr auto alternatives = std::make_tuple(unit("Classic"), unit("Unified"), newtype<LighterCode>("Unknown"));
};
template <>
struct Variant<decltype(qv::market::LighterMarginMode::value)> {
  static constexpr std::string_view name = "LighterMarginMode";
  static constexpr auto alternatives = std::make_tuple(unit("Cross"), unit("Isolated"), newtype<LighterCode>("Unknown"));
};
template <>
struct Variant<decltype(qv::market::LighterPositionSide::value)> {
  static constexpr std::string_view name = "LighterPositionSide";
  static constexpr auto alternatives =
      std::make_tuple(unit("Long"), unit("Short"), unit("Flat"), newtype<LighterCode>("Unknown"));
};

template <>
struct Codec<qv::market::LighterTradingMode> : VariantMember {};
template <>
struct Codec<qv::market::LighterMarginMode> : VariantMember {};
template <>
struct Codec<qv::market::LighterPositionSide> : VariantMember {};

}  // namespace qv::json

// Text forms of small enumerations that live-trading, agent, workspace and
// backtest messages print, the short labels of non-time bar bases, and the
// text inputs of a placed script.
#pragma once

#include <fmt/format.h>

#include "base/json/enum.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::market {

enum class LighterNetwork : std::uint8_t { Testnet, Mainnet };
enum class ResearchJobStatus : std::uint8_t { Queued, Loading, Complete, Partial, Cancelled, Failed };
enum class TemplateSaveStrategy : std::uint8_t { ReplaceCurrent, CreateUnique };
enum class OrderEventKind : std::uint8_t { Accepted, Modified, Canceled, Filled, Rejected };

// The value's name ("Mainnet", "Cancelled", "CreateUnique", "Canceled").
std::string_view to_string(LighterNetwork v);
std::string_view to_string(ResearchJobStatus v);
std::string_view to_string(TemplateSaveStrategy v);
std::string_view to_string(OrderEventKind v);

// Short labels of the non-time bar bases: "100T", "4R", "12RK", "TR 20-10".
std::string tick_count_label(std::uint16_t trades);
std::string range_label(std::uint32_t ticks);
std::string renko_label(std::uint32_t brick_ticks);
std::string trend_reversal_label(std::uint32_t trend_ticks, std::uint32_t reversal_ticks);

// One declared input of a placed script: its name, kind number and own text.
struct ScriptInputText {
  std::string_view name;
  std::uint8_t kind = 0;
  std::string_view text;
};

// The text inputs (kinds 3 to 11) in declaration order, each with the
// table's text for its name when the table holds one, else its own text.
template <class Table>
std::vector<std::pair<std::string, std::string>> text_input_values(std::span<const ScriptInputText> inputs,
                                                                   const Table& texts) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& in : inputs) {
    if (in.kind < 3 || in.kind > 11) continue;
    auto it = texts.find(typename Table::key_type(in.name));
    out.emplace_back(std::string(in.name), it != texts.end() ? std::string(it->second) : std::string(in.text));
  }
  return out;
}

}  // namespace qv::market

template <class E>
  requires std::is_same_v<E, qv::market::LighterNetwork> || std::is_same_v<E, qv::market::ResearchJobStatus> ||
           std::is_same_v<E, qv::market::TemplateSaveStrategy> || std::is_same_v<E, qv::market::OrderEventKind>
struct fmt::formatter<E> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(E v, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(qv::market::to_string(v), ctx);
  }
};

// The JSON texts of the saved and shared Lighter records: "testnet", "mainnet".
template <>
struct qv::json::Enum<qv::market::LighterNetwork> {
  static constexpr std::string_view name = "LighterNetwork";
  static constexpr std::array<std::string_view, 2> names{"testnet", "mainnet"};
};

// The persisted form of a paper account's book: switches, working tickets,
// positions, open and closed trades, running statistics, the activity log and
// the balance log. The account stores the book as a parsed JSON value under
// "book" (so its keys are written in ascending order); restoring reads that
// value back into a BookPersist, in the object or the array form.
//
//   nlohmann::json stored = book_to_value(book);            // what the account keeps
//   StoredBook slot = StoredBook::restore(stored, "paper_account.book");
//   if (const BookPersist* b = slot.get()) rebuild(*b);    // else the value is kept as read
//
// Side, hedge side, kind, tags and notes are texts the paper engine writes and
// interprets; the records carry them unchanged. Every float reads null as 0.0
// (earlier writers wrote a non-finite float as null) and is never written
// non-finite.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/glue.hpp"
#include "base/json/json.hpp"
#include "base/json/stored.hpp"
#include "market/ticker.hpp"

namespace qv::domain {

struct ExecutionCosts {
  double commission = 0;
  double spread = 0;
  double slippage = 0;
  double funding = 0;
  bool operator==(const ExecutionCosts&) const;
};

struct PosPersist {
  market::Ticker ticker;
  double qty = 0;
  double avg = 0;
  std::optional<std::string> hedge_side;
  bool operator==(const PosPersist&) const;
};

struct OpenTradePersist {
  market::Ticker ticker;
  std::optional<std::string> hedge_side;
  std::uint64_t id = 0;
  std::uint64_t opened_at_ms = 0;
  std::string side;
  double qty = 0;
  double reference_avg = 0;
  double high = 0;
  double low = 0;
  ExecutionCosts costs;
  std::uint64_t last_funding_time_ms = 0;
  double leverage = 0;
  double settled_pnl = 0;
  bool operator==(const OpenTradePersist&) const;
};

// A working order. The field order is the array form's: `filled` stands
// after the stop and target fields.
struct TicketPersist {
  market::Ticker ticker;
  std::uint64_t id = 0;
  std::string side;
  double price = 0;
  double qty = 0;
  double stop = 0;
  double target = 0;
  double armed_stop = 0;
  double armed_target = 0;
  bool stop_locked = false;
  bool target_locked = false;
  bool filled = false;
  bool confirm_pending = false;
  bool reduce_only = false;
  bool hedge = false;
  double leverage = 0;
  double tick = 0;
  bool operator==(const TicketPersist&) const;
};

struct ClosedPersist {
  std::uint64_t trade_id = 0;
  market::Ticker ticker;
  std::string side;
  double qty = 0;
  double entry = 0;
  double exit = 0;
  double pnl = 0;
  double gross_pnl = 0;
  ExecutionCosts costs;
  std::uint64_t opened_at_ms = 0;
  std::uint64_t closed_at_ms = 0;
  double mae = 0;
  double mfe = 0;
  std::string tags;
  std::string note;
  std::string kind;
  bool operator==(const ClosedPersist&) const;
};

struct BalancePersist {
  double realized = 0;
  std::string note;
  bool operator==(const BalancePersist&) const;
};

struct BookPersist {
  bool commission_separate_from_price = false;
  bool round_trip_stats = false;
  std::vector<TicketPersist> tickets;
  std::vector<PosPersist> positions;
  double realized = 0;
  std::uint32_t wins = 0;
  std::uint32_t losses = 0;
  std::uint32_t breakevens = 0;
  double sum_win = 0;
  double sum_loss = 0;
  std::vector<ClosedPersist> closed;
  std::vector<std::string> activity;
  std::vector<BalancePersist> balance_log;
  std::vector<OpenTradePersist> open_trades;
  std::uint64_t next_trade_id = 0;
  bool operator==(const BookPersist&) const;
};

// The book as a parsed value (every key, keys ascending when written).
nlohmann::json book_to_value(const BookPersist& book);

// A book as its account stores it: the book read from the stored value, or,
// when that value cannot be read, the value itself, kept as read so that
// saving writes it back unchanged instead of an empty book (base/json/stored.hpp).
using StoredBook = json::Stored<BookPersist>;

}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::ExecutionCosts> {
  using T = qv::domain::ExecutionCosts;
  static constexpr std::string_view name = "ExecutionCosts";
  static constexpr auto fields = std::make_tuple(
      defaulted<NullAsZero>("commission", &T::commission), defaulted<NullAsZero>("spread", &T::spread),
      defaulted<NullAsZero>("slippage", &T::slippage), defaulted<NullAsZero>("funding", &T::funding));
};

template <>
struct qv::json::Record<qv::domain::PosPersist> {
  using T = qv::domain::PosPersist;
  static constexpr std::string_view name = "PosPersist";
  static constexpr auto fields =
      std::make_tuple(required("ticker", &T::ticker), required<NullAsZero>("qty", &T::qty),
                      required<NullAsZero>("avg", &T::avg), optional("hedge_side", &T::hedge_side));
};

template <>
struct qv::json::Record<qv::domain::OpenTradePersist> {
  using T = qv::domain::OpenTradePersist;
  static constexpr std::string_view name = "OpenTradePersist";
  static constexpr auto fields = std::make_tuple(
      required("ticker", &T::ticker), optional("hedge_side", &T::hedge_side), required("id", &T::id),
      required("opened_at_ms", &T::opened_at_ms), required("side", &T::side), required<NullAsZero>("qty", &T::qty),
      required<NullAsZero>("reference_avg", &T::reference_avg), required<NullAsZero>("high", &T::high),
      required<NullAsZero>("low", &T::low), defaulted("costs", &T::costs),
      defaulted("last_funding_time_ms", &T::last_funding_time_ms), defaulted<NullAsZero>("leverage", &T::leverage),
      defaulted<NullAsZero>("settled_pnl", &T::settled_pnl));
};

template <>
struct qv::json::Record<qv::domain::TicketPersist> {
  using T = qv::domain::TicketPersist;
  static constexpr std::string_view name = "TicketPersist";
  static constexpr auto fields = std::make_tuple(
      required("ticker", &T::ticker), required("id", &T::id), required("side", &T::side),
      required<NullAsZero>("price", &T::price), required<NullAsZero>("qty", &T::qty),
      defaulted<NullAsZero>("stop", &T::stop), defaulted<NullAsZero>("target", &T::target),
      defaulted<NullAsZero>("armed_stop", &T::armed_stop), defaulted<NullAsZero>("armed_target", &T::armed_target),
      defaulted("stop_locked", &T::stop_locked), defaulted("target_locked", &T::target_locked),
      required("filled", &T::filled), defaulted("confirm_pending", &T::confirm_pending),
      defaulted("reduce_only", &T::reduce_only), defaulted("hedge", &T::hedge),
      defaulted<NullAsZero>("leverage", &T::leverage), defaulted<NullAsZero>("tick", &T::tick));
};

template <>
struct qv::json::Record<qv::domain::ClosedPersist> {
  using T = qv::domain::ClosedPersist;
  static constexpr std::string_view name = "ClosedPersist";
  static constexpr auto fields = std::make_tuple(
      defaulted("trade_id", &T::trade_id), required("ticker", &T::ticker), required("side", &T::side),
      required<NullAsZero>("qty", &T::qty), required<NullAsZero>("entry", &T::entry),
      required<NullAsZero>("exit", &T::exit), required<NullAsZero>("pnl", &T::pnl),
      defaulted<NullAsZero>("gross_pnl", &T::gross_pnl), defaulted("costs", &T::costs),
      defaulted("opened_at_ms", &T::opened_at_ms), defaulted("closed_at_ms", &T::closed_at_ms),
      defaulted<NullAsZero>("mae", &T::mae), defaulted<NullAsZero>("mfe", &T::mfe), defaulted("tags", &T::tags),
      defaulted("note", &T::note), required("kind", &T::kind));
};

template <>
struct qv::json::Record<qv::domain::BalancePersist> {
  using T = qv::domain::BalancePersist;
  static constexpr std::string_view name = "BalancePersist";
  static constexpr auto fields =
      std::make_tuple(required<NullAsZero>("realized", &T::realized), required("note", &T::note));
};

template <>
struct qv::json::Record<qv::domain::BookPersist> {
  using T = qv::domain::BookPersist;
  static constexpr std::string_view name = "BookPersist";
  static constexpr auto fields = std::make_tuple(
      defaulted("commission_separate_from_price", &T::commission_separate_from_price),
      defaulted("round_trip_stats", &T::round_trip_stats), defaulted("tickets", &T::tickets),
      defaulted("positions", &T::positions), defaulted<NullAsZero>("realized", &T::realized),
      defaulted("wins", &T::wins), defaulted("losses", &T::losses), defaulted("breakevens", &T::breakevens),
      defaulted<NullAsZero>("sum_win", &T::sum_win), defaulted<NullAsZero>("sum_loss", &T::sum_loss),
      defaulted("closed", &T::closed), defaulted("activity", &T::activity),
      defaulted("balance_log", &T::balance_log), defaulted("open_trades", &T::open_trades),
      defaulted("next_trade_id", &T::next_trade_id));
};

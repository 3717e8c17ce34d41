// The price alert records ("price_alerts" in saved-state.json, "price" of the
// shared alert state): the defaults new lines take, the alert lines, the
// trigger history, the notices and the id counter.
//
//   auto alerts = json::read<PriceAlertsState>(text);   // {} gives PriceAlertsState{}
//   std::string pretty = json::write(*alerts, json::Style::Pretty);
//   load_webhook_urls(store, *alerts);                  // the WeCom addresses live in the credential store
//
// Coded values (condition, trigger, status, line style) are bytes kept as
// read, any value 0..255. Colours are four bytes, straight alpha. Floats are
// never written non-finite: a line's price and width and the defaults' width
// write their default (0, 1.5, 1.5) and read null as it; triggered_price is
// written null and reads back as absent.
//
// Ids: next_id hands out the ids of lines and trigger records alike; reading
// raises it above every stored line and record id, so an id is never handed
// out twice.
//
// The WeCom webhook address carries the robot's key: it is a SecretString,
// never written (the key "wecom_webhook_url" always holds null) and kept in
// the credential store instead. An address read from an older file is kept
// in the record until the next save_webhook_urls moves it into the store.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json/finite.hpp"
#include "base/json/json.hpp"
#include "base/secret.hpp"
#include "market/proxy_scheme.hpp"

namespace qv::domain {

class SecretStore;

using AlertColor = std::array<std::uint8_t, 4>;  // red, green, blue, alpha (straight)

enum class PriceAlertCondition : std::uint8_t { Touch = 0 };
enum class PriceAlertTrigger : std::uint8_t { Once = 0, EveryTime = 1, OncePerBar = 2 };
enum class PriceAlertStatus : std::uint8_t { Active = 0, Triggered = 1 };
enum class PriceAlertLineStyle : std::uint8_t { Solid = 0, Dashed = 1, Dotted = 2 };

inline constexpr std::string_view kDefaultAlertSound = "chirp";
inline constexpr AlertColor kDefaultAlertLineColor{168, 85, 247, 255};
inline constexpr float kDefaultAlertLineWidth = 1.5f;

// The address of a WeCom group robot: read from text or null, written null.
struct WebhookUrlCodec {
  static bool read(json::Source& s, SecretString& out);
  static void write(json::Writer& w, const SecretString& v);
};

struct PriceAlertDelivery {
  bool play_sound = true;
  std::string sound_id{kDefaultAlertSound};
  std::uint32_t duration_sec = 3;
  bool channel_desktop = true;
  bool channel_wecom = false;
  SecretString wecom_webhook_url;
  bool operator==(const PriceAlertDelivery&) const = default;
};

struct PriceAlertDefaults {
  std::uint8_t condition = 0;
  std::uint8_t trigger = 0;
  bool play_sound = true;
  std::string sound_id{kDefaultAlertSound};
  std::uint32_t duration_sec = 3;
  bool channel_desktop = true;
  bool channel_wecom = false;
  SecretString wecom_webhook_url;
  AlertColor line_color = kDefaultAlertLineColor;
  float line_width = kDefaultAlertLineWidth;
  std::uint8_t line_style = 0;

  // The six delivery settings, copied.
  PriceAlertDelivery delivery() const;
  bool operator==(const PriceAlertDefaults&) const;
};

struct PriceAlertLine {
  std::uint64_t id = 0;
  std::string symbol;
  double price = 0.0;
  bool locked = false;
  bool enabled = true;
  std::uint8_t status = 0;
  AlertColor color = kDefaultAlertLineColor;
  float stroke_width = kDefaultAlertLineWidth;
  std::uint8_t line_style = 0;
  std::uint8_t condition = 0;
  std::uint8_t trigger = 0;
  std::optional<PriceAlertDelivery> delivery;
  std::optional<std::uint64_t> bar_timeframe_ms;
  std::uint64_t created_at_ms = 0;
  std::optional<std::uint64_t> triggered_at_ms;
  std::optional<double> triggered_price;
  bool operator==(const PriceAlertLine&) const;
};

// One firing, with its texts ready for display.
struct TriggeredAlertRecord {
  std::uint64_t id = 0;
  std::uint64_t alert_id = 0;
  std::uint64_t rule_id = 0;
  std::string symbol;
  std::string condition;
  std::string triggered_price;
  std::string target_price;
  std::string time;
  std::uint64_t triggered_at_ms = 0;
  bool operator==(const TriggeredAlertRecord&) const = default;
};

struct PriceAlertNoticeState {
  std::uint64_t alert_id = 0;
  std::uint8_t trigger = 0;
  std::uint64_t latest_record_id = 0;
  std::uint64_t acknowledged_record_id = 0;
  std::uint32_t trigger_count = 0;
  std::optional<std::uint64_t> snoozed_until_ms;
  bool operator==(const PriceAlertNoticeState&) const = default;
};

struct PriceAlertsState {
  PriceAlertDefaults defaults;
  std::vector<PriceAlertLine> lines;
  std::vector<TriggeredAlertRecord> triggered;
  std::vector<PriceAlertNoticeState> notices;  // left out when empty
  std::uint64_t next_id = 1;

  // next_id raised to one above the largest line or record id (saturating).
  void raise_next_id();
  bool operator==(const PriceAlertsState&) const;
};

// Reads the record, then raises next_id above the stored ids.
struct PriceAlertsStateCodec {
  static bool read(json::Source& s, PriceAlertsState& out);
  static void write(json::Writer& w, const PriceAlertsState& v);
};

// Where the webhook addresses are kept: one credential-store entry holding
// {"defaults": address, "lines": {"<line id>": address}} of the non-empty ones.
inline constexpr std::string_view kWebhookSecretKey = "wecom_webhooks";
inline constexpr std::string_view kWebhookSecretService = "quorvane.alerts.wecom";
inline constexpr std::string_view kWebhookSecretAccount = "webhooks";

// What the entry holds: the defaults' address (empty: none) and the lines'
// addresses by line id.
struct WebhookPayload {
  SecretString defaults;
  std::map<std::string, SecretString> lines;
};

// The entry's text for `state` (empty when no address is set).
SecretString webhook_secret_payload(const PriceAlertsState& state);
// Gives the defaults and each line's delivery the address the payload holds
// for it, where the record holds none. A payload that does not read is ignored.
void apply_webhook_secret_payload(PriceAlertsState& state, std::string_view payload);
// Stores the addresses of `state` (deletes the entry when there is none).
void save_webhook_urls(SecretStore& store, const PriceAlertsState& state);
// Fills the addresses from the store.
void load_webhook_urls(SecretStore& store, PriceAlertsState& state);

}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::PriceAlertDelivery> {
  using T = qv::domain::PriceAlertDelivery;
  static constexpr std::string_view name = "PriceAlertDelivery";
  static constexpr auto fields = std::make_tuple(
      defaulted("play_sound", &T::play_sound), defaulted("sound_id", &T::sound_id),
      defaulted("duration_sec", &T::duration_sec), defaulted("channel_desktop", &T::channel_desktop),
      defaulted("channel_wecom", &T::channel_wecom),
      defaulted<qv::domain::WebhookUrlCodec>("wecom_webhook_url", &T::wecom_webhook_url));
};

template <>
struct qv::json::Record<qv::domain::PriceAlertDefaults> {
  using T = qv::domain::PriceAlertDefaults;
  static constexpr std::string_view name = "PriceAlertDefaults";
  static constexpr auto fields = std::make_tuple(
      defaulted("condition", &T::condition), defaulted("trigger", &T::trigger),
      defaulted("play_sound", &T::play_sound), defaulted("sound_id", &T::sound_id),
      defaulted("duration_sec", &T::duration_sec), defaulted("channel_desktop", &T::channel_desktop),
      defaulted("channel_wecom", &T::channel_wecom),
      defaulted<qv::domain::WebhookUrlCodec>("wecom_webhook_url", &T::wecom_webhook_url),
      defaulted("line_color", &T::line_color), defaulted("line_width", &T::line_width),
      defaulted("line_style", &T::line_style));
};

template <>
struct qv::json::Record<qv::domain::PriceAlertLine> {
  using T = qv::domain::PriceAlertLine;
  static constexpr std::string_view name = "PriceAlertLine";
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), required("symbol", &T::symbol), required<FiniteFloat<0.0>>("price", &T::price),
      required("locked", &T::locked), required("enabled", &T::enabled), required("status", &T::status),
      required("color", &T::color),
      required<FiniteFloat<qv::domain::kDefaultAlertLineWidth>>("stroke_width", &T::stroke_width),
      required("line_style", &T::line_style), defaulted("condition", &T::condition),
      required("trigger", &T::trigger), omitted_at_default("delivery", &T::delivery),
      omitted_at_default("bar_timeframe_ms", &T::bar_timeframe_ms), required("created_at_ms", &T::created_at_ms),
      omitted_at_default("triggered_at_ms", &T::triggered_at_ms),
      omitted_at_default("triggered_price", &T::triggered_price));
};

template <>
struct qv::json::Record<qv::domain::TriggeredAlertRecord> {
  using T = qv::domain::TriggeredAlertRecord;
  static constexpr std::string_view name = "TriggeredAlertRecord";
  static constexpr auto fields = std::make_tuple(
      required("id", &T::id), defaulted("alert_id", &T::alert_id), defaulted("rule_id", &T::rule_id),
      required("symbol", &T::symbol), required("condition", &T::condition),
      required("triggered_price", &T::triggered_price), required("target_price", &T::target_price),
      required("time", &T::time), required("triggered_at_ms", &T::triggered_at_ms));
};

template <>
struct qv::json::Record<qv::domain::PriceAlertNoticeState> {
  using T = qv::domain::PriceAlertNoticeState;
  static constexpr std::string_view name = "PriceAlertNoticeState";
  static constexpr auto fields = std::make_tuple(
      defaulted("alert_id", &T::alert_id), defaulted("trigger", &T::trigger),
      defaulted("latest_record_id", &T::latest_record_id),
      defaulted("acknowledged_record_id", &T::acknowledged_record_id),
      defaulted("trigger_count", &T::trigger_count), omitted_at_default("snoozed_until_ms", &T::snoozed_until_ms));
};

template <>
struct qv::json::Record<qv::domain::PriceAlertsState> {
  using T = qv::domain::PriceAlertsState;
  static constexpr std::string_view name = "PriceAlertsState";
  static constexpr auto fields =
      std::make_tuple(defaulted("defaults", &T::defaults), defaulted("lines", &T::lines),
                      defaulted("triggered", &T::triggered), omitted_at_default("notices", &T::notices),
                      defaulted("next_id", &T::next_id));
};

template <>
struct qv::json::Codec<qv::domain::PriceAlertsState> : qv::domain::PriceAlertsStateCodec {};

template <>
struct qv::json::Record<qv::domain::WebhookPayload> {
  using T = qv::domain::WebhookPayload;
  static constexpr std::string_view name = "WebhookPayload";
  static constexpr auto fields =
      std::make_tuple(omitted_at_default<SecretText>("defaults", &T::defaults),
                      omitted_at_default<MapOf<SecretText>>("lines", &T::lines));
};

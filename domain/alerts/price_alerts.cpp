#include "domain/alerts/price_alerts.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "domain/secrets.hpp"

QV_JSON_RECORD(::qv::domain::PriceAlertDelivery);
QV_JSON_RECORD(::qv::domain::PriceAlertDefaults);
QV_JSON_RECORD(::qv::domain::PriceAlertLine);
QV_JSON_RECORD(::qv::domain::TriggeredAlertRecord);
QV_JSON_RECORD(::qv::domain::PriceAlertNoticeState);
QV_JSON_RECORD(::qv::domain::PriceAlertsState);
QV_JSON_RECORD(::qv::domain::WebhookPayload);

namespace qv::domain {
namespace {

std::uint64_t id_after(std::uint64_t id) {
  return id == std::numeric_limits<std::uint64_t>::max() ? id : id + 1;
}

}  // namespace

bool WebhookUrlCodec::read(json::Source& s, SecretString& out) {
  if (s.peek() == json::Kind::Null) {
    if (!s.read_null()) return false;
    out = SecretString();
    return true;
  }
  std::string text;
  if (!s.read_string(text)) return false;
  out = SecretString(std::move(text));
  return true;
}

void WebhookUrlCodec::write(json::Writer& w, const SecretString&) { w.null(); }

PriceAlertDelivery PriceAlertDefaults::delivery() const {
  return PriceAlertDelivery{play_sound, sound_id, duration_sec, channel_desktop, channel_wecom, wecom_webhook_url};
}

bool PriceAlertDefaults::operator==(const PriceAlertDefaults& o) const { return json::record_equal(*this, o); }
bool PriceAlertLine::operator==(const PriceAlertLine& o) const { return json::record_equal(*this, o); }
bool PriceAlertsState::operator==(const PriceAlertsState& o) const { return json::record_equal(*this, o); }

void PriceAlertsState::raise_next_id() {
  for (const auto& line : lines) next_id = std::max(next_id, id_after(line.id));
  for (const auto& record : triggered) next_id = std::max(next_id, id_after(record.id));
}

bool PriceAlertsStateCodec::read(json::Source& s, PriceAlertsState& out) {
  if (!json::RecordCodec<PriceAlertsState>::read(s, out)) return false;
  out.raise_next_id();
  return true;
}

void PriceAlertsStateCodec::write(json::Writer& w, const PriceAlertsState& v) {
  json::RecordCodec<PriceAlertsState>::write(w, v);
}

SecretString webhook_secret_payload(const PriceAlertsState& state) {
  WebhookPayload payload;
  payload.defaults = state.defaults.wecom_webhook_url;
  for (const auto& line : state.lines) {
    if (line.delivery && !line.delivery->wecom_webhook_url.empty()) {
      payload.lines.emplace(fmt::format("{}", line.id), line.delivery->wecom_webhook_url);
    }
  }
  if (payload.defaults.empty() && payload.lines.empty()) return SecretString();
  return SecretString(json::write(payload));
}

void apply_webhook_secret_payload(PriceAlertsState& state, std::string_view payload) {
  auto read = json::read<WebhookPayload>(payload);
  if (!read) {
    // The reader's message may quote the stored text, so it is not logged.
    QV_LOG_WARN(log_target::kDomain, "the stored WeCom webhook addresses cannot be read");
    return;
  }
  auto take = [](const SecretString& from, SecretString& into) {
    if (into.empty()) into = from;
  };
  take(read->defaults, state.defaults.wecom_webhook_url);
  for (auto& line : state.lines) {
    if (!line.delivery) continue;
    if (auto hit = read->lines.find(fmt::format("{}", line.id)); hit != read->lines.end()) {
      take(hit->second, line.delivery->wecom_webhook_url);
    }
  }
}

void save_webhook_urls(SecretStore& store, const PriceAlertsState& state) {
  const SecretString payload = webhook_secret_payload(state);
  if (payload.empty()) {
    store.delete_secret(kWebhookSecretKey, kWebhookSecretService, kWebhookSecretAccount);
  } else {
    store.store_secret(kWebhookSecretKey, kWebhookSecretService, kWebhookSecretAccount, payload.expose());
  }
}

void load_webhook_urls(SecretStore& store, PriceAlertsState& state) {
  if (auto payload = store.load_secret(kWebhookSecretKey, kWebhookSecretService, kWebhookSecretAccount)) {
    apply_webhook_secret_payload(state, payload->expose());
  }
}

}  // namespace qv::domain

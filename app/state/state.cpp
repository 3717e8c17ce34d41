#include "app/state/state.hpp"
#include "app/state/state_key_table.hpp"

#include <algorithm>
#include <bitset>
#include <cmath>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/json/equal.hpp"
#include "base/json/finite.hpp"
#include "base/json/value_source.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "domain/saved_state.hpp"
#include "domain/secrets.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kStateLogTarget = log_target::kAppState;

using detail::StateKeyEntry;

// Declaration order: the written order and the positions of the array form.
const std::array<StateKeyEntry, 41>& entries() {
  static const std::array<StateKeyEntry, 41> kAll = [] {
    std::array<StateKeyEntry, 41> all{};
    const auto& front = detail::front_state_keys();
    const auto& back = detail::back_state_keys();
    std::copy(front.begin(), front.end(), all.begin());
    std::copy(back.begin(), back.end(), all.begin() + front.size());
    return all;
  }();
  return kAll;
}

constexpr std::size_t kSafetyIndex = 36;
constexpr std::size_t kJournalIndex = 37;

// --- reading ---------------------------------------------------------------------

class SalvagingReader {
 public:
  explicit SalvagingReader(std::string_view text) : s_(text) {}

  std::expected<StateRead, json::ReadError> run() {
    const json::Kind k = s_.peek();
    bool ok = false;
    if (k == json::Kind::Object) {
      ok = read_object();
    } else if (k == json::Kind::Array) {
      ok = read_array();
    } else if (k != json::Kind::Error) {
      s_.fail_type(k, "struct State");
    }
    if (!ok || !s_.finish()) return std::unexpected(s_.take_error());
    for (std::size_t i = 0; i < entries().size(); ++i) {
      if (failed_[i]) entries()[i].reset(out_.state);
    }
    return std::move(out_);
  }

 private:
  bool read_object() {
    if (!s_.begin_object()) return false;
    for (bool first = true;; first = false) {
      bool has = false;
      std::string_view key;
      if (!s_.next_key(has, key, first)) return false;
      if (!has) return true;
      const int index = state_field_index(key);
      if (index < 0) {
        std::string name(key);
        nlohmann::json value;
        if (!json::read_free(s_, value)) return false;
        keep_other(std::move(name), std::move(value));
      } else if (seen_[index]) {
        issue(static_cast<std::size_t>(index), json::msg::duplicate_field(key));
        if (!s_.skip_value()) return false;
      } else {
        seen_[index] = true;
        if (!read_key(static_cast<std::size_t>(index))) return false;
      }
    }
  }

  bool read_array() {
    if (!s_.begin_array()) return false;
    for (std::size_t i = 0;; ++i) {
      bool has = false;
      if (!s_.next_element(has, i == 0)) return false;
      if (!has) return true;
      if (i == entries().size()) return json::fail_surplus(s_, i);
      if (!read_key(i)) return false;
    }
  }

  // One value: a failure that leaves well-formed JSON behind costs this key
  // only; malformed text fails the read.
  bool read_key(std::size_t index) {
    const auto mark = s_.mark();
    s_.hold();
    const bool ok = entries()[index].read(s_, out_.state);
    s_.release();
    if (ok) return true;
    json::ReadError why = s_.take_error();
    s_.reset(mark);
    s_.clear_error();
    if (!s_.skip_value()) return false;
    issue(index, why.to_string());
    return true;
  }

  void issue(std::size_t index, std::string error) {
    failed_[index] = true;
    QV_LOG_WARN(kStateLogTarget, "saved state: `{}` cannot be read and takes its default: {}", entries()[index].key, error);
    out_.issues.push_back({std::string(entries()[index].key), std::move(error)});
  }

  void keep_other(std::string key, nlohmann::json value) {
    auto& others = out_.state.other_keys;
    auto kept = std::find_if(others.begin(), others.end(), [&](const auto& e) { return e.first == key; });
    if (kept != others.end()) {
      kept->second = std::move(value);
    } else {
      others.emplace_back(std::move(key), std::move(value));
    }
  }

  json::TextSource s_;
  StateRead out_;
  std::bitset<41> seen_;
  std::bitset<41> failed_;
};

// --- loading ---------------------------------------------------------------------

std::string joined_issue_keys(const std::vector<StateKeyIssue>& issues) {
  std::string out;
  for (const auto& i : issues) {
    if (out.find(i.key) != std::string::npos) continue;
    if (!out.empty()) out += "、";
    out += i.key;
  }
  return out;
}

std::string state_load_notice(const StateLoad& load) {
  std::string text;
  if (load.outcome == StateLoad::Outcome::Salvaged) {
    text = fmt::format("保存的状态中有内容无法读取，以下项目已恢复为默认值：{}。", joined_issue_keys(load.reset_keys));
  } else {
    text = "保存的状态文件无法读取，已按默认设置启动。";
  }
  if (load.backup) {
    text += fmt::format("原文件已备份到 {}。", load.backup->string());
  } else {
    text += "原文件未能备份，本次运行不会覆盖它。";
  }
  if (load.kill_switch_engaged) text += "为安全起见，实盘熔断已开启，确认前不会发送任何实盘指令。";
  return text;
}

}  // namespace

std::vector<market::Timeframe> default_quick_timeframes() {
  using market::Timeframe;
  return {Timeframe::M1, Timeframe::M5, Timeframe::M15, Timeframe::H1, Timeframe::H4, Timeframe::D1};
}

std::vector<std::string> default_favorite_drawing_tools() {
  return {"trend_line", "horizontal_line", "fibonacci", "ray"};
}

const std::array<std::string_view, 41> kStateKeyOrder = [] {
  std::array<std::string_view, 41> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = entries()[i].key;
  return keys;
}();

int state_field_index(std::string_view key) {
  for (std::size_t i = 0; i < entries().size(); ++i) {
    if (entries()[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

const nlohmann::json* State::other(std::string_view key) const {
  for (const auto& [k, v] : other_keys) {
    if (k == key) return &v;
  }
  return nullptr;
}

bool operator==(const State& a, const State& b) {
  for (const StateKeyEntry& e : entries()) {
    if (!e.equal(a, b)) return false;
  }
  if (a.other_keys.size() != b.other_keys.size()) return false;
  for (std::size_t i = 0; i < a.other_keys.size(); ++i) {
    if (a.other_keys[i].first != b.other_keys[i].first) return false;
    if (!json::value_equal(a.other_keys[i].second, b.other_keys[i].second)) return false;
  }
  return true;
}

std::expected<StateRead, json::ReadError> read_state_salvaging(std::string_view text) {
  return SalvagingReader(text).run();
}

std::expected<State, std::string> read_state_text(std::string_view text) {
  auto read = read_state_salvaging(text);
  if (!read) return std::unexpected(read.error().to_string());
  if (!read->issues.empty()) return std::unexpected(read->issues.front().error);
  return std::move(read->state);
}

std::string write_state_text(const State& state) {
  std::string out;
  {
    json::TextWriter w(json::StringSink{&out}, json::Style::Pretty);
    w.begin_object();
    for (const StateKeyEntry& e : entries()) {
      if (e.omitted(state)) continue;
      w.key(e.key);
      e.write(w, state);
    }
    for (const auto& [key, value] : state.other_keys) {
      w.key(key);
      json::write_free(w, value);
    }
    w.end_object();
    w.finish();
  }
  return out;
}

void engage_kill_switch(State& state, std::uint64_t now_ms) {
  auto& safety = state.lighter_trading_safety;
  if (!safety.kill_switch_engaged || !safety.engaged_at_ms) safety.engaged_at_ms = now_ms;
  safety.kill_switch_engaged = true;
}

StateLoad load_saved_state_file(const fs::path& data_dir, std::uint64_t now_ms) {
  StateLoad load;
  const fs::path path = data_dir / kSavedStateFile;
  auto bytes = domain::read_saved_state_bytes(path);
  std::optional<StateRead> read;
  if (!bytes) {
    if (bytes.error().first_start()) return load;
    QV_LOG_WARN(kStateLogTarget, "saved state not used: {}", bytes.error().to_string());
    load.backup = bytes.error().backup;
  } else if (auto parsed = read_state_salvaging(*bytes); !parsed) {
    QV_LOG_WARN(kStateLogTarget, "saved state not used: {}", parsed.error().to_string());
    auto moved = domain::back_up_unreadable(path);
    if (moved) load.backup = *moved;
  } else {
    read = std::move(*parsed);
  }

  if (!read) {
    load.outcome = StateLoad::Outcome::Unreadable;
    load.kill_switch_engaged = true;
  } else if (read->issues.empty()) {
    load.outcome = StateLoad::Outcome::Read;
    load.state = std::move(read->state);
    return load;
  } else {
    load.outcome = StateLoad::Outcome::Salvaged;
    load.state = std::move(read->state);
    load.reset_keys = std::move(read->issues);
    for (const auto& issue : load.reset_keys) {
      if (issue.key == entries()[kSafetyIndex].key || issue.key == entries()[kJournalIndex].key) {
        load.kill_switch_engaged = true;
      }
    }
    auto copied = domain::copy_to_backup(path);
    if (copied) load.backup = *copied;
  }
  load.writes_blocked = !load.backup.has_value();
  if (load.writes_blocked) {
    QV_LOG_ERROR(kStateLogTarget, "the saved state could not be kept aside; it will not be replaced in this run");
  }
  if (load.kill_switch_engaged) {
    engage_kill_switch(load.state, now_ms);
    QV_LOG_WARN(kStateLogTarget, "the Lighter kill switch is engaged: its saved safety records were not recovered");
  }
  load.notice = state_load_notice(load);
  return load;
}

std::expected<void, std::string> write_saved_state_file(const fs::path& data_dir, const State& state) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  auto written = atomic_replace(data_dir / kSavedStateFile, write_state_text(state));
  if (!written) return std::unexpected(written.error().to_string());
  return {};
}

bool move_legacy_proxy_auth(const State& state, domain::SecretStore& secrets) {
  const auto& proxy = state.network.proxy;
  if (!proxy || !proxy->auth) return false;
  secrets.save_proxy_auth(*proxy);
  if (secrets.load_proxy_auth(*proxy) == proxy->auth) {
    QV_LOG_INFO(kStateLogTarget, "proxy credentials of {} moved from the saved state to the credential store", *proxy);
  } else {
    QV_LOG_WARN(kStateLogTarget, "proxy credentials of {} could not be stored; they are kept for this run only", *proxy);
  }
  return true;
}

bool move_legacy_webhook_urls(const State& state, domain::SecretStore& secrets) {
  if (domain::webhook_secret_payload(state.price_alerts).empty()) return false;
  domain::PriceAlertsState merged = state.price_alerts;
  domain::load_webhook_urls(secrets, merged);  // fills only what the file left empty
  domain::save_webhook_urls(secrets, merged);
  QV_LOG_INFO(kStateLogTarget, "WeCom webhook addresses moved from the saved state to the credential store");
  return true;
}

}  // namespace qv::app

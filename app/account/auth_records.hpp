// The JSON bodies of the account service's sign-in calls, and the account
// records the account dialog shows. Replies ignore keys they do not declare.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"
#include "base/secret.hpp"
#include "market/proxy_scheme.hpp"

namespace qv::app {

enum class AccountStatus : std::uint8_t { PendingVerification, Active, Suspended, Disabled };

// Values 0-6 are product rights, 7-16 management rights.
enum class AccountPermission : std::uint8_t {
  FeedLiveRead,
  MarketGatewayRead,
  ArchiveHistoryRead,
  ArchiveMetricsRead,
  OrderBookChangesRead,
  CommunityIndicatorsPublish,
  AccountAccessCodesCreate,
  DataQualityRead,
  DataTicksAudit,
  DataTicksRepair,
  DataDerivedRebuild,
  DataServiceReconnect,
  ClientCollectorModeUse,
  ClientBrandCustomize,
  ClientKlineDataManage,
  ClientCacheDataManage,
  ClientLocalDataManage,
};

struct UserProfile {
  std::string id;
  std::string email;
  std::string display_name;
  std::optional<std::string> avatar_url;
  bool email_verified = false;
  AccountStatus status = AccountStatus::PendingVerification;
  std::vector<AccountPermission> permissions;
  std::uint64_t authz_version = 0;
  bool operator==(const UserProfile&) const = default;
};

struct PasswordLoginRequest {
  std::string username;
  SecretString password;
  std::string device_id;
};

struct TokenResponse {
  SecretString access_token;
  SecretString refresh_token;
  std::uint64_t expires_in = 0;
  std::string username;
  bool replaced = false;
  std::optional<UserProfile> user;
};

// One device session of the account.
struct UserSessionInfo {
  std::string session_id;
  std::string device_id;
  std::uint64_t created_ms = 0;
  std::uint64_t last_seen_ms = 0;
  std::uint64_t expires_ms = 0;
  bool current = false;
};

// One issued login token (access code).
struct AccessCodeInfo {
  std::string id;
  std::uint64_t created_ms = 0;
  std::uint64_t expires_ms = 0;
  std::uint32_t max_uses = 0;
  std::uint32_t uses = 0;
};

}  // namespace qv::app

template <>
struct qv::json::Enum<qv::app::AccountStatus> {
  static constexpr std::string_view name = "AccountStatus";
  static constexpr std::array<std::string_view, 4> names{"pending_verification", "active", "suspended", "disabled"};
};

template <>
struct qv::json::Enum<qv::app::AccountPermission> {
  using P = qv::app::AccountPermission;
  static constexpr std::string_view name = "AccountPermission";
  static constexpr std::array<std::string_view, 17> names{
      "feed.live.read",           "market.gateway.read",        "archive.history.read",
      "archive.metrics.read",     "order_book_changes.read",    "community.indicators.publish",
      "account.access_codes.create", "data.quality.read",       "data.ticks.audit",
      "data.ticks.repair",        "data.derived.rebuild",       "data.service.reconnect",
      "client.collector_mode.use", "client.brand.customize",    "client.kline_data.manage",
      "client.cache_data.manage", "client.local_data.manage"};
  static constexpr std::array<Alias<P>, 1> aliases{Alias<P>{"account.sessions.manage", P::AccountAccessCodesCreate}};
};

template <>
struct qv::json::Record<qv::app::UserProfile> {
  using T = qv::app::UserProfile;
  static constexpr std::string_view name = "UserProfile";
  static constexpr auto fields =
      std::make_tuple(required("id", &T::id), required("email", &T::email), required("display_name", &T::display_name),
                      optional("avatar_url", &T::avatar_url), required("email_verified", &T::email_verified),
                      required("status", &T::status), defaulted("permissions", &T::permissions),
                      defaulted("authz_version", &T::authz_version));
};

template <>
struct qv::json::Record<qv::app::PasswordLoginRequest> {
  using T = qv::app::PasswordLoginRequest;
  static constexpr std::string_view name = "PasswordLoginRequest";
  static constexpr auto fields =
      std::make_tuple(required("username", &T::username), required<qv::json::SecretText>("password", &T::password),
                      required("device_id", &T::device_id));
};

template <>
struct qv::json::Record<qv::app::TokenResponse> {
  using T = qv::app::TokenResponse;
  static constexpr std::string_view name = "TokenResponse";
  static constexpr auto fields = std::make_tuple(
      required<qv::json::SecretText>("access_token", &T::access_token),
      required<qv::json::SecretText>("refresh_token", &T::refresh_token), required("expires_in", &T::expires_in),
      required("username", &T::username), required("replaced", &T::replaced), optional("user", &T::user));
};

template <>
struct qv::json::Record<qv::app::UserSessionInfo> {
  using T = qv::app::UserSessionInfo;
  static constexpr std::string_view name = "UserSessionInfo";
  static constexpr auto fields = std::make_tuple(
      defaulted("session_id", &T::session_id), required("device_id", &T::device_id),
      defaulted("created_ms", &T::created_ms), required("last_seen_ms", &T::last_seen_ms),
      required("expires_ms", &T::expires_ms), required("current", &T::current));
};

template <>
struct qv::json::Record<qv::app::AccessCodeInfo> {
  using T = qv::app::AccessCodeInfo;
  static constexpr std::string_view name = "AccessCodeInfo";
  static constexpr auto fields =
      std::make_tuple(required("id", &T::id), defaulted("created_ms", &T::created_ms),
                      required("expires_ms", &T::expires_ms), required("max_uses", &T::max_uses),
                      required("uses", &T::uses));
};

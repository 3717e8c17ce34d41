#include "protocol/asset_icons.hpp"
#include "base/json/record_table.hpp"

#include "base/panic.hpp"
#include "base/text.hpp"

#include <algorithm>

namespace qv::protocol {
namespace {

// Icon sources are added with the icon service; until then icons come only
// from the icon folder next to the program and the disk cache.
constexpr std::string_view kBuiltinManifest = R"({
  "version": 1,
  "sources": [],
  "aliases": {
    "1000BONK": "BONK", "1000FLOKI": "FLOKI", "1000LUNC": "LUNC", "1000PEPE": "PEPE",
    "1000RATS": "RATS", "1000SATS": "SATS", "1000SHIB": "SHIB", "1000XEC": "XEC",
    "1000000MOG": "MOG"
  },
  "overrides": {},
  "local_only": ["XAU", "XAG", "USOIL", "NAS100", "SPX500"]
})";

}  // namespace

std::expected<AssetIconManifest, json::ReadError> AssetIconManifest::from_json(std::string_view text) {
  return json::read<AssetIconManifest>(text);
}

AssetIconManifest normalize_icon_manifest(AssetIconManifest manifest) {
  AssetIconManifest out;
  out.version = manifest.version;
  out.sources = std::move(manifest.sources);
  for (auto& [key, target] : manifest.aliases) out.aliases.insert_or_assign(ascii_upper(key), ascii_upper(target));
  for (auto& [key, entry] : manifest.overrides) out.overrides.insert_or_assign(ascii_upper(key), std::move(entry));
  for (const auto& key : manifest.local_only) out.local_only.insert(ascii_upper(key));
  return out;
}

AssetIconManifest bundled_icon_manifest_from(std::string_view text) {
  auto manifest = AssetIconManifest::from_json(text);
  if (!manifest) panic("bundled asset icon manifest must be valid");
  return std::move(*manifest);
}

AssetIconManifest builtin_icon_manifest() { return bundled_icon_manifest_from(kBuiltinManifest); }

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

}  // namespace

bool is_icon_key(std::string_view key) {
  if (key.empty() || key.size() > 24) return false;
  return std::ranges::all_of(key, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string resolve_icon_alias(const AssetIconManifest& manifest, std::string_view key) {
  std::string k = ascii_upper(key);
  for (int step = 0; step < 4; ++step) {
    auto it = manifest.aliases.find(k);
    if (it == manifest.aliases.end() || it->second == k) break;
    k = it->second;
  }
  return k;
}

std::optional<AssetIconOverride> icon_override_for(const AssetIconManifest& manifest, std::string_view key) {
  auto it = manifest.overrides.find(ascii_upper(key));
  if (it == manifest.overrides.end()) return std::nullopt;
  return it->second;
}

bool icon_fetch_allowed(const AssetIconManifest& manifest, std::string_view key) {
  return !manifest.local_only.contains(ascii_upper(key));
}

std::optional<std::string> icon_source_url(const AssetIconSource& source, std::string_view key) {
  if (!is_icon_key(key)) return std::nullopt;
  const std::string upper = ascii_upper(key), lower = ascii_lower(key);
  std::string url = source.url_template;
  replace_all(url, "{symbol_upper}", upper);
  replace_all(url, "{symbol_lower}", lower);
  replace_all(url, "{symbol}", upper);
  return url;
}

}  // namespace qv::protocol

// Record tables.
QV_JSON_RECORD(::qv::protocol::AssetIconSource);
QV_JSON_RECORD(::qv::protocol::AssetIconOverride);
QV_JSON_RECORD(::qv::protocol::AssetIconManifest);

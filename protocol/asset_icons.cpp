#include "protocol/asset_icons.hpp"
#include "base/json/record_table.hpp"

#include "base/panic.hpp"
#include "base/text.hpp"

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

}  // namespace qv::protocol

// Record tables.
QV_JSON_RECORD(::qv::protocol::AssetIconSource);
QV_JSON_RECORD(::qv::protocol::AssetIconOverride);
QV_JSON_RECORD(::qv::protocol::AssetIconManifest);

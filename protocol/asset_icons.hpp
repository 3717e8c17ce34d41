// The asset-icon manifest: where coin and asset logos come from. The program
// carries one built in; the market server may hand out a newer one.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"

namespace qv::protocol {

enum class AssetIconFormat : std::uint8_t { png = 0, svg = 1 };

// One place icons are downloaded from; the template holds "{symbol}",
// "{symbol_upper}" or "{symbol_lower}".
struct AssetIconSource {
  std::string id;
  std::string url_template;
  AssetIconFormat format = AssetIconFormat::png;
  bool operator==(const AssetIconSource&) const = default;
};

// A fixed URL for one icon key, tried before the sources.
struct AssetIconOverride {
  std::string url;
  AssetIconFormat format = AssetIconFormat::png;
  bool operator==(const AssetIconOverride&) const = default;
};

struct AssetIconManifest {
  std::uint32_t version = 0;
  std::vector<AssetIconSource> sources;               // tried in order
  std::map<std::string, std::string> aliases;         // key -> key
  std::map<std::string, AssetIconOverride> overrides;  // key -> fixed URL
  std::set<std::string> local_only;                   // keys never downloaded
  bool operator==(const AssetIconManifest&) const = default;

  static std::expected<AssetIconManifest, json::ReadError> from_json(std::string_view text);
};

// The manifest with every alias key and target, override key and local-only
// key upper-cased (ASCII); version and sources unchanged.
AssetIconManifest normalize_icon_manifest(AssetIconManifest manifest);

// Whether `key` can name an icon file, texture or download: 1 to 24
// characters, each an ASCII letter, digit, "_" or "-".
bool is_icon_key(std::string_view key);

// The key upper-cased and followed through the aliases, at most four steps.
std::string resolve_icon_alias(const AssetIconManifest& manifest, std::string_view key);
// The override of the upper-cased key, if any.
std::optional<AssetIconOverride> icon_override_for(const AssetIconManifest& manifest, std::string_view key);
// False when the upper-cased key is local-only (never downloaded).
bool icon_fetch_allowed(const AssetIconManifest& manifest, std::string_view key);
// The source's URL for a key: "{symbol_upper}", then "{symbol_lower}", then
// "{symbol}" (upper case) replaced; none for a key that is no icon key.
std::optional<std::string> icon_source_url(const AssetIconSource& source, std::string_view key);

// The manifest built into the program. It always reads: a failure is a broken
// invariant (see bundled_icon_manifest_from).
AssetIconManifest builtin_icon_manifest();
// Reads `text` as the built-in manifest; panics with "bundled asset icon
// manifest must be valid" when it does not read.
AssetIconManifest bundled_icon_manifest_from(std::string_view text);

namespace detail {
// A set of texts, written and read as a JSON list.
struct TextSet {
  template <class Src>
  static bool read(Src& s, std::set<std::string>& out) {
    std::vector<std::string> items;
    if (!json::read_with<json::ListOf<>>(s, items)) return false;
    out = std::set<std::string>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return true;
  }
  template <class W>
  static void write(W& w, const std::set<std::string>& v) {
    json::ListOf<>::write(w, v);
  }
};
}  // namespace detail

}  // namespace qv::protocol

template <>
struct qv::json::Enum<qv::protocol::AssetIconFormat> {
  static constexpr std::string_view name = "AssetIconFormat";
  static constexpr std::array<std::string_view, 2> names{"png", "svg"};
};

template <>
struct qv::json::Record<qv::protocol::AssetIconSource> {
  using T = qv::protocol::AssetIconSource;
  static constexpr std::string_view name = "AssetIconSource";
  static constexpr auto fields = std::make_tuple(required("id", &T::id), required("url_template", &T::url_template),
                                                 required("format", &T::format));
};

template <>
struct qv::json::Record<qv::protocol::AssetIconOverride> {
  using T = qv::protocol::AssetIconOverride;
  static constexpr std::string_view name = "AssetIconOverride";
  static constexpr auto fields = std::make_tuple(required("url", &T::url), required("format", &T::format));
};

template <>
struct qv::json::Record<qv::protocol::AssetIconManifest> {
  using T = qv::protocol::AssetIconManifest;
  static constexpr std::string_view name = "AssetIconManifest";
  static constexpr auto fields = std::make_tuple(
      required("version", &T::version), required("sources", &T::sources), defaulted("aliases", &T::aliases),
      defaulted("overrides", &T::overrides), defaulted<qv::protocol::detail::TextSet>("local_only", &T::local_only));
};

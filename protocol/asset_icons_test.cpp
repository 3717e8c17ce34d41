#include "protocol/asset_icons.hpp"

#include <gtest/gtest.h>

#include "base/panic.hpp"

namespace qv::protocol {
namespace {

TEST(AssetIconManifestTest, BuiltInManifestReads) {
  const AssetIconManifest m = builtin_icon_manifest();
  EXPECT_EQ(m.version, 1u);
  EXPECT_TRUE(m.overrides.empty());
  EXPECT_EQ(m.aliases.size(), 9u);
  EXPECT_EQ(m.aliases.at("1000PEPE"), "PEPE");
  EXPECT_EQ(m.aliases.at("1000000MOG"), "MOG");
  EXPECT_EQ(m.local_only, (std::set<std::string>{"NAS100", "SPX500", "USOIL", "XAG", "XAU"}));
  EXPECT_EQ(normalize_icon_manifest(m), m) << "the built-in keys are upper case already";
}

TEST(AssetIconManifestTest, ReadsEveryPartInObjectOrListForm) {
  const auto m = AssetIconManifest::from_json(R"({
    "local_only": ["XAU", "XAU"],
    "version": 7,
    "sources": [{"format": "svg", "id": "a", "url_template": "https://a.example/{symbol_upper}.svg"},
                ["b", "https://b.example/{symbol_lower}.png", "png"]],
    "overrides": {"ABC": {"url": "https://c.example/abc.png", "format": "png"}},
    "unknown": {"skipped": true}
  })");
  ASSERT_TRUE(m.has_value()) << m.error().to_string();
  EXPECT_EQ(m->version, 7u);
  EXPECT_EQ(m->sources, (std::vector<AssetIconSource>{{"a", "https://a.example/{symbol_upper}.svg", AssetIconFormat::svg},
                                                       {"b", "https://b.example/{symbol_lower}.png", AssetIconFormat::png}}));
  EXPECT_EQ(m->overrides.at("ABC"), (AssetIconOverride{"https://c.example/abc.png", AssetIconFormat::png}));
  EXPECT_TRUE(m->aliases.empty());
  EXPECT_EQ(m->local_only, std::set<std::string>{"XAU"});
}

TEST(AssetIconManifestTest, UnreadableManifestsFailAndBundledOnesPanic) {
  struct Case {
    std::string_view text;
    std::string_view error;  // part of the reader's message
  };
  for (const Case& c : {
           Case{"", "EOF"},
           Case{R"({"version": 1})", "missing field `sources`"},
           Case{R"({"version": -1, "sources": []})", "invalid value"},
           Case{R"({"version": 1, "version": 1, "sources": []})", "duplicate field `version`"},
           Case{R"({"version": 1, "sources": [{"id": "a", "url_template": "u", "format": "gif"}]})", "unknown variant"},
           Case{R"({"version": 1, "sources": [], "local_only": "XAU"})", "invalid type"},
           Case{R"({"version": 1, "sources": []} x)", "trailing"},
       }) {
    const auto m = AssetIconManifest::from_json(c.text);
    ASSERT_FALSE(m.has_value()) << c.text;
    EXPECT_NE(m.error().to_string().find(c.error), std::string::npos) << c.text << ": " << m.error().to_string();
    try {
      bundled_icon_manifest_from(c.text);
      ADD_FAILURE() << "no panic for " << c.text;
    } catch (const Panic& p) {
      EXPECT_EQ(p.message(), "bundled asset icon manifest must be valid");
    }
  }
}

TEST(AssetIconManifestTest, NormalizingUpperCasesEveryKeyOnly) {
  AssetIconManifest m;
  m.version = 3;
  m.sources = {{"Src", "https://x.example/{symbol}", AssetIconFormat::png}};
  m.aliases = {{"1000pepe", "pepe"}};
  m.overrides = {{"abc-1_x", {"https://x.example/Abc.png", AssetIconFormat::svg}}};
  m.local_only = {"xau", "XAG"};
  const AssetIconManifest n = normalize_icon_manifest(m);
  EXPECT_EQ(n.version, 3u);
  EXPECT_EQ(n.sources, m.sources);
  EXPECT_EQ(n.aliases, (std::map<std::string, std::string>{{"1000PEPE", "PEPE"}}));
  EXPECT_EQ(n.overrides, (std::map<std::string, AssetIconOverride>{
                             {"ABC-1_X", {"https://x.example/Abc.png", AssetIconFormat::svg}}}));
  EXPECT_EQ(n.local_only, (std::set<std::string>{"XAG", "XAU"}));
}

TEST(AssetIconManifestTest, KeysAliasesAndSourceUrls) {
  for (std::string_view key : {"BTC", "a", "1000PEPE", "x_y-z", "ABCDEFGHIJKLMNOPQRSTUVWX"}) {
    EXPECT_TRUE(is_icon_key(key)) << key;
  }
  for (std::string_view key : {"", "ABCDEFGHIJKLMNOPQRSTUVWXY", "a/b", "a.b", "a b", "币"}) {
    EXPECT_FALSE(is_icon_key(key)) << key;
  }
  AssetIconManifest m;
  m.aliases = {{"A", "B"}, {"B", "C"}, {"C", "D"}, {"D", "E"}, {"E", "F"}, {"LOOP", "LOOP"}};
  m.local_only = {"XAU"};
  m.overrides = {{"BTC", {"https://x.example/b.svg", AssetIconFormat::svg}}};
  EXPECT_EQ(resolve_icon_alias(m, "a"), "E") << "at most four steps";
  EXPECT_EQ(resolve_icon_alias(m, "loop"), "LOOP");
  EXPECT_EQ(resolve_icon_alias(m, "eth"), "ETH");
  EXPECT_FALSE(icon_fetch_allowed(m, "xau"));
  EXPECT_TRUE(icon_fetch_allowed(m, "xag"));
  EXPECT_EQ(icon_override_for(m, "btc")->url, "https://x.example/b.svg");
  EXPECT_FALSE(icon_override_for(m, "eth"));
  const AssetIconSource src{"s", "https://x.example/{symbol_upper}/{symbol_lower}/{symbol}.png", AssetIconFormat::png};
  EXPECT_EQ(icon_source_url(src, "Btc"), "https://x.example/BTC/btc/BTC.png");
  EXPECT_EQ(icon_source_url(src, "../etc"), std::nullopt) << "a key that is no icon key never reaches a URL";
}

}  // namespace
}  // namespace qv::protocol

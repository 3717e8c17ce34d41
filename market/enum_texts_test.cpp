#include "market/enum_texts.hpp"
#include "market/proxy_scheme.hpp"

#include "base/json/json.hpp"
#include "base/json/value.hpp"

#include <gtest/gtest.h>

#include <map>
#include <unordered_map>

namespace {

using namespace qv::market;
namespace json = qv::json;

TEST(EnumTexts, NamesAndLabels) {
  EXPECT_EQ(fmt::format("{}", LighterNetwork::Testnet), "Testnet");
  EXPECT_EQ(fmt::format("{}", LighterNetwork::Mainnet), "Mainnet");
  EXPECT_EQ(fmt::format("{}", TemplateSaveStrategy::CreateUnique), "CreateUnique");
  EXPECT_EQ(fmt::format("{}", TemplateSaveStrategy::ReplaceCurrent), "ReplaceCurrent");
  // Two spellings on purpose: the job status has two l, the order event one.
  EXPECT_EQ(fmt::format("{}", ResearchJobStatus::Cancelled), "Cancelled");
  EXPECT_EQ(fmt::format("{}", OrderEventKind::Canceled), "Canceled");
  EXPECT_EQ(fmt::format("history research job '{}' is {}", "j1", ResearchJobStatus::Queued),
            "history research job 'j1' is Queued");
  EXPECT_EQ(to_string(OrderEventKind::Rejected), "Rejected");
  EXPECT_EQ(to_string(ResearchJobStatus::Failed), "Failed");

  EXPECT_EQ(tick_count_label(100), "100T");
  EXPECT_EQ(tick_count_label(65535), "65535T");
  EXPECT_EQ(range_label(4), "4R");
  EXPECT_EQ(renko_label(12), "12RK");
  EXPECT_EQ(trend_reversal_label(20, 10), "TR 20-10");
  EXPECT_EQ(range_label(4294967295u), "4294967295R");
}

TEST(EnumTexts, ProxySchemeReading) {
  EXPECT_EQ(*json::read<ProxyScheme>(R"("Socks5h")"), ProxyScheme::Socks5h);
  EXPECT_EQ(*json::read<ProxyScheme>(" \n\t{ \"Socks5h\" : null }\r "), ProxyScheme::Socks5h);
  EXPECT_EQ(*json::read<ProxyScheme>("  \"Http\""), ProxyScheme::Http);
  EXPECT_EQ(*json::read_value<ProxyScheme>(nlohmann::json::parse(R"({"Https":null})")), ProxyScheme::Https);
  EXPECT_EQ(json::write(ProxyScheme::Socks5), "\"Socks5\"");

  const char* unknown = "unknown variant `socks5`, expected one of `Http`, `Https`, `Socks5`, `Socks5h`";
  EXPECT_EQ(json::read<ProxyScheme>(R"("socks5")").error().message, unknown);
  for (const char* bad : {"1", R"(["Http"])", R"({"Http": null)", "", R"({"Http": 1})", R"({"Http":null,"Https":null})"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(json::read<ProxyScheme>(bad));
  }
}

TEST(EnumTexts, SecretTextsAreWholeJsonStrings) {
  struct Auth {
    qv::SecretString username;
    qv::SecretString password;
  };
  Auth a{qv::SecretString("us\"er"), qv::SecretString("p:w\\\n\x01")};
  std::string out;
  json::TextWriter w(json::StringSink{&out});
  w.begin_object();
  w.key("username");
  json::write_with<json::SecretText>(w, a.username);
  w.key("password");
  json::write_with<json::SecretText>(w, a.password);
  w.end_object();
  w.finish();
  EXPECT_EQ(out, R"({"username":"us\"er","password":"p:w\\\n\u0001"})");

  json::TextSource s(R"("p:w\\\n\u0001")");
  qv::SecretString back;
  ASSERT_TRUE(json::read_with<json::SecretText>(s, back));
  EXPECT_EQ(back, a.password);
}

TEST(EnumTexts, TextInputValues) {
  const ScriptInputText inputs[] = {
      {"length", 2, "14"}, {"source", 3, "close"}, {"label", 11, "own"}, {"color", 12, "#fff"}, {"mode", 7, "a"},
  };
  std::map<std::string, std::string> empty;
  auto own = text_input_values(inputs, empty);
  ASSERT_EQ(own.size(), 3u);
  EXPECT_EQ(own[0], (std::pair<std::string, std::string>{"source", "close"}));
  EXPECT_EQ(own[1], (std::pair<std::string, std::string>{"label", "own"}));
  EXPECT_EQ(own[2], (std::pair<std::string, std::string>{"mode", "a"}));

  std::unordered_map<std::string, std::string> saved{{"label", "saved"}, {"length", "99"}, {"gone", "x"}};
  auto merged = text_input_values(inputs, saved);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[1], (std::pair<std::string, std::string>{"label", "saved"}));
  EXPECT_EQ(merged[0].second, "close");
}

}  // namespace

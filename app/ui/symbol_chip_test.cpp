// Symbol keys, chip colours and ticker texts.
#include "app/ui/symbol_chip.hpp"

#include <gtest/gtest.h>

#include "renderer/ui/frame_driver_test_support.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::app {
namespace {

using market::Exchange;
using market::Ticker;

TEST(SymbolIconKey, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"btcusdt", "BTC"},
      {"BTC_PERP", "BTC"},
      {"  BTCUSDT \t", "BTC"},
      {" btc_perp ", "BTC"},
      {"XAUUSD", "XAU"},
      {"XAGUSD_CFD", "XAG"},
      {"WIFUSDT", "WIF"},
      {"PENGUBUSD", "PENGU"},
      {"1000PEPEUSDT", "1000PEPE"},
      {"ABCDEFGHIJ", "ABCDEFGH"},
      {"USD", "USD"},
      {"", ""},
      {"   ", ""},
      {"OPUSDT", "OP"},
      {"OPENUSDT", "OPEN"},
      {"BTCDOMUSDT", "BTCDOM"},
      {"\u3000ethusdc\u00a0", "ETH"},
      {"狗狗币USDT", "狗狗币"},
      {"_PERP", ""},
  };
  for (auto [symbol, key] : cases) EXPECT_EQ(symbol_icon_key(symbol), key) << symbol;
}

TEST(SymbolIconKey, SplitsBaseAndQuote) {
  EXPECT_EQ(split_symbol_quote("BTCUSDT"), (SymbolSplit{"BTC", "usdt"}));
  EXPECT_EQ(split_symbol_quote("ETH"), (SymbolSplit{"ETH", std::nullopt}));
  EXPECT_EQ(split_symbol_quote("XAUUSD_CFD"), (SymbolSplit{"XAU", "usd"}));
}

TEST(SymbolChip, ColoursLettersAndSizes) {
  EXPECT_EQ(chip_base_color("XAG"), renderer::rgba(176, 184, 196));
  EXPECT_EQ(chip_fill_color("XAG"), renderer::rgba(155, 162, 172, 224));
  EXPECT_EQ(chip_base_color("btc"), renderer::rgba(247, 147, 26)) << "the table is matched upper-cased";
  // Empty key: hue 0 → (0.396 + 0.324) * 255 = 183, then 0.324 * 255 = 82.
  EXPECT_EQ(chip_base_color(""), renderer::rgba(183, 82, 82));
  // "A" hashes to 65: hue 65 → (x, 0.396, 0) with x = 0.396 * (1 - |65/60 mod 2 - 1|).
  const double x = 0.396 * (1 - std::fabs(std::fmod(65.0 / 60.0, 2.0) - 1));
  EXPECT_EQ(chip_base_color("A"), renderer::rgba(static_cast<std::uint32_t>((x + 0.324) * 255), 183, 82));
  EXPECT_EQ(chip_letters("1000PEPE"), "100");
  EXPECT_EQ(chip_letters("OP"), "OP");
  EXPECT_EQ(chip_letters("狗狗币"), "狗狗币");
  EXPECT_FLOAT_EQ(chip_letter_size(10), 8);
  EXPECT_FLOAT_EQ(chip_letter_size(30), 10.2f);
  EXPECT_FLOAT_EQ(chip_corner_radius(30), 15);
  EXPECT_FLOAT_EQ(chip_corner_radius(1000), 255);
}

TEST(TickerTexts, ChipTextAndHover) {
  EXPECT_EQ(ticker_chip_text(Ticker("btcusdt", Exchange::BinanceLinear)), "BTCUSDT-P");
  EXPECT_EQ(ticker_chip_text(Ticker("btcusdt", Exchange::BinanceSpot)), "BTCUSDT");
  EXPECT_EQ(ticker_hover_text(Ticker("BTCUSDT", Exchange::BybitInverse)),
            "BTC · BTCUSDT\nBybit Inverse · 币本位\nBybit Inverse:BTCUSDT");
}

TEST(TickerTexts, MarketKindQuery) {
  const Ticker linear("BTCUSDT", Exchange::BinanceLinear);
  const Ticker inverse("BTCUSD", Exchange::OkexInverse);
  const Ticker spot("BTCUSDT", Exchange::MexcSpot);
  const Ticker cfd("XAUUSD", Exchange::BitgetTradFi);
  struct Case {
    const char* query;
    bool linear, inverse, spot, cfd;
  };
  const Case cases[] = {
      {"", true, true, true, true},          {"永续", false, false, false, false},
      {"合约", true, false, false, false},   {"PERP", true, false, false, false},
      {"linear", true, false, false, false}, {"inverse", false, true, false, false},
      {"币本", false, true, false, false},   {"spot", false, false, true, true},
      {"现", false, false, true, true},      {"CFD", false, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_market_kind_query(c.query, linear), c.linear) << c.query;
    EXPECT_EQ(matches_market_kind_query(c.query, inverse), c.inverse) << c.query;
    EXPECT_EQ(matches_market_kind_query(c.query, spot), c.spot) << c.query;
    EXPECT_EQ(matches_market_kind_query(c.query, cfd), c.cfd) << c.query;
  }
}

TEST(SymbolChip, DrawsTheLetterDiscOrTheLogo) {
  renderer::testing::FrameDriver ui;
  std::vector<std::string> asked;
  const IconResolver none = [&](std::string_view key) -> std::optional<ImTextureID> {
    asked.emplace_back(key);
    return std::nullopt;
  };
  renderer::Response r;
  ImDrawList* dl = nullptr;
  int before = 0;
  ui.in_window(ImVec2(-1, -1), false, [&] {
    dl = ImGui::GetWindowDrawList();
    before = dl->VtxBuffer.Size;
    r = symbol_icon_chip("  xagusd_cfd ", 30, none);
    // The disc's fill bytes are used as they are: (155, 162, 172) at 224.
    bool disc = false;
    for (int v = before; v < dl->VtxBuffer.Size; ++v) disc = disc || dl->VtxBuffer[v].col == IM_COL32(155, 162, 172, 224);
    EXPECT_TRUE(disc);
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"XAG"}));
  EXPECT_FLOAT_EQ(r.max.x - r.min.x, 30);
  EXPECT_FLOAT_EQ(r.max.y - r.min.y, 30);
  const IconResolver logo = [](std::string_view) -> std::optional<ImTextureID> {
    return reinterpret_cast<ImTextureID>(std::intptr_t{42});
  };
  ui.in_window(ImVec2(-1, -1), false, [&] {
    symbol_icon_chip("BTCUSDT", 20, logo);
    bool image = false;
    for (const ImDrawCmd& cmd : ImGui::GetWindowDrawList()->CmdBuffer) {
      image = image || cmd.TextureId == reinterpret_cast<ImTextureID>(std::intptr_t{42});
    }
    EXPECT_TRUE(image) << "the logo drawn with its texture";
  });
}

}  // namespace
}  // namespace qv::app

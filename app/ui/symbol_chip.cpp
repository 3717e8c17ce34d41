#include "app/ui/symbol_chip.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/text.hpp"
#include "renderer/ui/visuals.hpp"

namespace qv::app {
namespace {

constexpr std::array<std::string_view, 9> kChipQuotes{"USDT", "USDC", "BUSD", "FDUSD", "USD",
                                                      "EUR",  "JPY",  "AUD",  "GBP"};
constexpr std::array<std::string_view, 5> kChipFirstBases{"XAU", "XAG", "USOIL", "NAS100", "SPX500"};
constexpr std::array<std::string_view, 23> kChipSecondBases{
    "BTC", "ETH", "SOL", "BNB", "DOGE", "XRP", "ADA",  "AVAX", "DOT", "LINK", "MATIC", "ATOM",
    "LTC", "UNI", "APT", "ARB", "OP",   "SUI", "PEPE", "SHIB", "TRX", "TON",  "NEAR"};

struct ChipKnownColor {
  std::string_view key;
  std::uint8_t r, g, b;
};
constexpr std::array<ChipKnownColor, 10> kChipColors{{
    {"BTC", 247, 147, 26},
    {"ETH", 98, 126, 234},
    {"SOL", 153, 71, 255},
    {"BNB", 243, 186, 47},
    {"DOGE", 194, 166, 51},
    {"XAU", 212, 160, 23},
    {"XAG", 176, 184, 196},
    {"USOIL", 61, 61, 61},
    {"NAS100", 41, 98, 255},
    {"SPX500", 8, 154, 129},
}};

// The character at `i` and its byte length (a byte that starts no
// well-formed sequence counts as one character).
char32_t chip_decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  const std::optional<Utf8Char> c = decode_utf8(s.substr(i));
  len = c ? c->length : 1;
  return c ? c->code_point : 0xFFFD;
}

// Trimmed, upper-cased, without a "_PERP" or "_CFD" ending.
std::string chip_normalized_symbol(std::string_view symbol) {
  std::string s = ascii_upper(trim_white_space(symbol));
  if (s.size() >= 5 && s.ends_with("_PERP")) {
    s.resize(s.size() - 5);
  } else if (s.size() >= 4 && s.ends_with("_CFD")) {
    s.resize(s.size() - 4);
  }
  return s;
}

// The first n characters of s.
std::string chip_first_chars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) {
    std::size_t len = 1;
    chip_decode_at(s, i, len);
    i += len;
  }
  return std::string(s.substr(0, i));
}

std::string chip_key_of_normalized(const std::string& s) {
  for (const auto* table : {static_cast<const std::string_view*>(kChipFirstBases.data()), kChipSecondBases.data()}) {
    const std::size_t n = table == kChipFirstBases.data() ? kChipFirstBases.size() : kChipSecondBases.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view base = table[i];
      if (s == base) return std::string(base);
      if (s.starts_with(base) &&
          std::ranges::find(kChipQuotes, std::string_view(s).substr(base.size())) != kChipQuotes.end()) {
        return std::string(base);
      }
    }
  }
  for (std::string_view q : kChipQuotes) {
    if (s.size() > q.size() && s.ends_with(q)) return s.substr(0, s.size() - q.size());
  }
  return chip_first_chars(s, 8);
}

}  // namespace

std::string symbol_icon_key(std::string_view symbol) { return chip_key_of_normalized(chip_normalized_symbol(symbol)); }

SymbolSplit split_symbol_quote(std::string_view symbol) {
  const std::string s = chip_normalized_symbol(symbol);
  SymbolSplit out{chip_key_of_normalized(s), std::nullopt};
  if (s != out.base && s.starts_with(out.base))
    out.quote = ascii_lower(std::string_view(s).substr(out.base.size()));
  return out;
}

std::uint32_t chip_base_color(std::string_view key) {
  const std::string upper = ascii_upper(key);
  for (const ChipKnownColor& c : kChipColors) {
    if (upper == c.key) return renderer::rgba(c.r, c.g, c.b);
  }
  std::uint32_t h = 0;
  for (unsigned char b : key) h = h * 31u + b;
  const double hue = static_cast<double>(h % 360u);
  const double x = 0.396 * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (hue < 60) {
    r = 0.396, g = x;
  } else if (hue < 120) {
    r = x, g = 0.396;
  } else if (hue < 180) {
    g = 0.396, b = x;
  } else if (hue < 240) {
    g = x, b = 0.396;
  } else if (hue < 300) {
    r = x, b = 0.396;
  } else {
    r = 0.396, b = x;
  }
  auto ch = [](double c) { return static_cast<std::uint32_t>(std::clamp((c + 0.324) * 255.0, 0.0, 255.0)); };
  return renderer::rgba(ch(r), ch(g), ch(b));
}

std::uint32_t chip_fill_color(std::string_view key) {
  return renderer::with_alpha(renderer::scale_color(chip_base_color(key), 0.88f), 224);
}

std::string chip_letters(std::string_view key) { return key.size() <= 3 ? std::string(key) : chip_first_chars(key, 3); }

float chip_letter_size(float size) { return std::max(size * 0.34f, 8.0f); }

float chip_corner_radius(float size) { return std::clamp(std::round(size * 0.5f), 0.0f, 255.0f); }

std::pair<std::string, bool> ticker_display_label(const market::Ticker& ticker) {
  return {std::string(ticker.display_str()), market::market_kind(ticker.exchange()) != market::MarketKind::Spot};
}

std::string ticker_chip_text(const market::Ticker& ticker) {
  auto [label, perpetual] = ticker_display_label(ticker);
  std::string out = ascii_upper(label);
  if (perpetual) out += "-P";
  return out;
}

std::string_view market_kind_word(market::Exchange exchange) {
  if (exchange == market::Exchange::BitgetTradFi) return "CFD";
  switch (market::market_kind(exchange)) {
    case market::MarketKind::LinearPerps:
      return "合约";
    case market::MarketKind::InversePerps:
      return "币本位";
    case market::MarketKind::Spot:
      return "现货";
  }
  return "现货";
}

std::string ticker_hover_text(const market::Ticker& ticker) {
  const std::string label = ticker_display_label(ticker).first;
  return fmt::format("{} · {}\n{} · {}\n{}:{}", symbol_icon_key(label), label, market::to_string(ticker.exchange()),
                     market_kind_word(ticker.exchange()), market::to_string(ticker.exchange()), ticker.as_str());
}

bool matches_market_kind_query(std::string_view query, const market::Ticker& ticker) {
  if (query.empty()) return true;
  const std::string_view word = market_kind_word(ticker.exchange());
  if (word.find(query) != std::string_view::npos || query.find(word) != std::string_view::npos) return true;
  const std::string q = ascii_lower(query);
  auto has = [](std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; };
  const market::Exchange e = ticker.exchange();
  switch (market::market_kind(e)) {
    case market::MarketKind::Spot:
      return has(q, "spot") || has(query, "现");
    case market::MarketKind::LinearPerps:
      return has(q, "perp") || has(q, "linear") || has(query, "合约");
    case market::MarketKind::InversePerps:
      return has(q, "inv") || has(query, "币本");
  }
  return false;
}

renderer::Response symbol_icon_chip(std::string_view symbol, float size, const IconResolver& resolve) {
  const std::string key = symbol_icon_key(symbol);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + size, min.y + size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::Dummy(ImVec2(size, size));
  renderer::Response r = renderer::last_item_response(false);
  if (std::optional<ImTextureID> texture = resolve ? resolve(key) : std::nullopt) {
    dl->AddImageRounded(*texture, min, max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, chip_corner_radius(size));
    return r;
  }
  const ImVec2 centre(min.x + size * 0.5f, min.y + size * 0.5f);
  // The fill's bytes are used as they are (no premultiplying step).
  const std::uint32_t fill = chip_fill_color(key);
  dl->AddCircleFilled(centre, size * 0.5f, fill, 32);
  const std::string letters = chip_letters(key);
  ImFont* mono = renderer::mono_font();
  const float letter = chip_letter_size(size);
  const ImVec2 ts = renderer::text_size(letters, letter, mono);
  dl->AddText(mono, letter, ImVec2(centre.x - ts.x * 0.5f, centre.y - ts.y * 0.5f), IM_COL32(0, 0, 0, 210),
              letters.data(), letters.data() + letters.size());
  return r;
}

void ticker_chip_label(const market::Ticker& ticker, std::uint32_t color, float size) {
  renderer::sized_label(ticker_chip_text(ticker), size, color);
}

}  // namespace qv::app

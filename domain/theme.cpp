#include "domain/theme.hpp"
#include "base/json/record_table.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/text.hpp"

namespace qv::domain {
namespace {

constexpr std::string_view kPortableFormat = "zeltrix-theme";
constexpr std::uint32_t kPortableVersion = 1;

struct PortableColors {
  std::string background, text, accent, border, up, down, warning;
};

struct PortableTheme {
  std::string format;
  std::uint32_t version = 0;
  std::string name;
  PortableColors colors;
  float border_width = 1.0f;
};

// The colour keys as read: "primary", "success" and "danger" stand for
// "accent", "up" and "down".
struct PortableColorsIn {
  std::optional<std::string> background, text, accent, primary, border, up, success, down, danger, warning;
};

struct PortableThemeIn {
  std::string format;
  std::uint32_t version = 0;
  std::string name;
  PortableColorsIn colors;
  float border_width = 1.0f;
};

}  // namespace
}  // namespace qv::domain

template <>
struct qv::json::Record<qv::domain::PortableColors> {
  using T = qv::domain::PortableColors;
  static constexpr std::string_view name = "PortableThemeColors";
  static constexpr auto fields =
      std::make_tuple(required("background", &T::background), required("text", &T::text),
                      required("accent", &T::accent), required("border", &T::border), required("up", &T::up),
                      required("down", &T::down), required("warning", &T::warning));
};
template <>
struct qv::json::Record<qv::domain::PortableTheme> {
  using T = qv::domain::PortableTheme;
  static constexpr std::string_view name = "PortableTheme";
  static constexpr auto fields =
      std::make_tuple(required("format", &T::format), required("version", &T::version), required("name", &T::name),
                      required("colors", &T::colors), required("border_width", &T::border_width));
};
template <>
struct qv::json::Record<qv::domain::PortableColorsIn> {
  using T = qv::domain::PortableColorsIn;
  static constexpr std::string_view name = "PortableThemeColors";
  static constexpr auto fields = std::make_tuple(
      optional("background", &T::background), optional("text", &T::text), optional("accent", &T::accent),
      optional("primary", &T::primary), optional("border", &T::border), optional("up", &T::up),
      optional("success", &T::success), optional("down", &T::down), optional("danger", &T::danger),
      optional("warning", &T::warning));
};
template <>
struct qv::json::Record<qv::domain::PortableThemeIn> {
  using T = qv::domain::PortableThemeIn;
  static constexpr std::string_view name = "PortableTheme";
  static constexpr auto fields =
      std::make_tuple(required("format", &T::format), required("version", &T::version), defaulted("name", &T::name),
                      required("colors", &T::colors), defaulted("border_width", &T::border_width));
};

namespace qv::domain {
namespace {

struct PresetRow {
  std::uint32_t background, text, primary, success, danger, warning, border;
};

constexpr std::array<PresetRow, 6> kPresets{{
    {0x080510, 0xF4EEFA, 0xC484FC, 0x2EE6A6, 0xFF4F7A, 0xF5B942, 0x5C3A80},
    {0x030E18, 0xE8F4FF, 0x22D3EE, 0x2DD4BF, 0xFB7185, 0xFBBF24, 0x164E6C},
    {0x100F0F, 0xDCD8D2, 0xB4B0AA, 0x34D399, 0xF87171, 0xFBBF24, 0x3A3634},
    {0x242933, 0xE5E9F0, 0x88C0D0, 0xA3BE8C, 0xBF616A, 0xEBCB8B, 0x434C5E},
    {0x12121B, 0xC0CAF5, 0x7AA2F7, 0x9ECE6A, 0xF7768E, 0xE0AF68, 0x363A59},
    {0xF7F5F0, 0x1C1917, 0x2563EB, 0x059669, 0xE11D48, 0xD97706, 0xD6D3CD},
}};

constexpr std::array<std::string_view, 7> kDisplayNames{"VIOLET", "OCEAN", "GRAPHITE", "NORD",
                                                        "RURAR",  "PAPER", "CUSTOM"};
constexpr std::array<std::string_view, 7> kSavedNames{"violet", "ocean", "graphite", "nord",
                                                      "rurar",  "paper", "custom"};

Color rgb(std::uint32_t v) { return Color::from_rgb8((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

Color mix(const Color& a, float wa, const Color& b, float wb) {
  return {a.r * wa + b.r * wb, a.g * wa + b.g * wb, a.b * wa + b.b * wb, a.a * wa + b.a * wb};
}

std::uint8_t channel_byte(float c) {
  if (!(c >= 0.0f)) return 0;  // below 0 (and NaN)
  if (c > 1.0f) return 255;
  return static_cast<std::uint8_t>(std::clamp(std::round(c * 255.0f), 0.0f, 255.0f));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string portable_text(const Palette& p, std::string_view name) {
  PortableTheme t{std::string(kPortableFormat),
                  kPortableVersion,
                  theme_export_name(name),
                  {color_to_hex(p.background), color_to_hex(p.text), color_to_hex(p.primary),
                   color_to_hex(p.effective_border()), color_to_hex(p.success), color_to_hex(p.danger),
                   color_to_hex(p.warning)},
                  p.clamped_border_width()};
  return json::write(t, json::Style::Pretty);
}

// One colour key of an import: the key itself or its other name, not both.
std::expected<std::string, std::string> pick(const std::optional<std::string>& main,
                                             const std::optional<std::string>& other, std::string_view key) {
  if (main && other) return std::unexpected(fmt::format("duplicate field `{}`", key));
  if (main) return *main;
  if (other) return *other;
  return std::unexpected(fmt::format("missing field `{}`", key));
}

std::expected<UserTheme, std::string> import_portable(const nlohmann::json& value) {
  auto read = json::read_value<PortableThemeIn>(value);
  if (!read) return std::unexpected(fmt::format("主题字段错误：{}", read.error().to_string()));
  const auto& c = read->colors;
  // Every colour key must be present (under either name) before any is parsed.
  std::array<std::pair<std::string_view, std::string>, 7> colors;
  const std::array<std::tuple<std::string_view, const std::optional<std::string>*, const std::optional<std::string>*>,
                   7>
      keys{{{"background", &c.background, nullptr},
            {"text", &c.text, nullptr},
            {"accent", &c.accent, &c.primary},
            {"up", &c.up, &c.success},
            {"down", &c.down, &c.danger},
            {"warning", &c.warning, nullptr},
            {"border", &c.border, nullptr}}};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto [key, main, other] = keys[i];
    auto text = pick(*main, other != nullptr ? *other : std::optional<std::string>{}, key);
    if (!text) return std::unexpected(fmt::format("主题字段错误：{}", text.error()));
    colors[i] = {key, std::move(*text)};
  }
  if (read->format != kPortableFormat) {
    return std::unexpected(fmt::format("不支持的主题格式：{}（应为 {}）", read->format, kPortableFormat));
  }
  if (read->version != kPortableVersion) {
    return std::unexpected(fmt::format("不支持的主题版本：{}（当前支持 {}）", read->version, kPortableVersion));
  }
  std::array<Color, 7> parsed;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    auto color = parse_hex_color(colors[i].second);
    if (!color) {
      return std::unexpected(
          fmt::format("颜色 {} 无效：{}，请使用 #RRGGBB 或 #RRGGBBAA", colors[i].first, colors[i].second));
    }
    parsed[i] = *color;
  }
  Palette p{parsed[0], parsed[1], parsed[2], parsed[3], parsed[4], parsed[5], parsed[6], read->border_width};
  return UserTheme::create(read->name, Theme::custom(p));
}

}  // namespace

Color Palette::effective_border() const {
  if (border.a < 0.04f) return mix(text, 0.18f, background, 0.82f);
  return border;
}

float Palette::clamped_border_width() const {
  if (border_width <= 0.0f) return 1.0f;
  return std::clamp(border_width, 0.5f, 3.0f);
}

std::string_view display_name(ThemePreset preset) { return kDisplayNames.at(static_cast<std::size_t>(preset)); }
std::string_view saved_name(ThemePreset preset) { return kSavedNames.at(static_cast<std::size_t>(preset)); }

std::optional<ThemePreset> preset_from_name(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, ThemePreset>, 17> kNames{{
      {"violet", ThemePreset::VIOLET},
      {"zeltrix_violet", ThemePreset::VIOLET},
      {"ocean", ThemePreset::OCEAN},
      {"zeltrix", ThemePreset::OCEAN},
      {"graphite", ThemePreset::GRAPHITE},
      {"dark", ThemePreset::GRAPHITE},
      {"lanternwick", ThemePreset::GRAPHITE},
      {"nord", ThemePreset::NORD},
      {"rurar", ThemePreset::RURAR},
      {"rurar_night", ThemePreset::RURAR},
      {"dracula", ThemePreset::RURAR},
      {"solarized_dark", ThemePreset::RURAR},
      {"catppuccino_mocha", ThemePreset::RURAR},
      {"paper", ThemePreset::PAPER},
      {"light", ThemePreset::PAPER},
      {"solarized_light", ThemePreset::PAPER},
      {"custom", ThemePreset::CUSTOM},
  }};
  for (auto [text, preset] : kNames) {
    if (text == name) return preset;
  }
  return std::nullopt;
}

Theme Theme::preset_theme(ThemePreset preset) {
  // CUSTOM starts from the VIOLET colours.
  const auto& row = preset == ThemePreset::CUSTOM ? kPresets[0] : kPresets.at(static_cast<std::size_t>(preset));
  Palette p{rgb(row.background), rgb(row.text),    rgb(row.primary), rgb(row.success),
            rgb(row.danger),     rgb(row.warning), rgb(row.border),  1.0f};
  return {p, preset};
}

Theme Theme::custom(const Palette& palette) {
  Palette p = palette;
  p.border = palette.effective_border();
  p.border_width = palette.clamped_border_width();
  return {p, ThemePreset::CUSTOM};
}

SerTheme SerTheme::from_theme(const Theme& theme) {
  if (theme.preset == ThemePreset::CUSTOM) return {"custom", theme.palette, true};
  return {std::string(saved_name(theme.preset)), std::nullopt, false};
}

std::expected<Theme, std::string> SerTheme::into_theme() const {
  auto preset = preset_from_name(name);
  if (!preset) return std::unexpected(fmt::format("Invalid theme: {}", name));
  if (*preset == ThemePreset::CUSTOM && palette.has_value()) return Theme::custom(*palette);
  if (*preset == ThemePreset::CUSTOM && object_form) {
    return std::unexpected(std::string("Custom theme missing palette data"));
  }
  return Theme::preset_theme(*preset);
}

bool StoredTheme::read(json::Source& s, SerTheme& out) {
  const auto at = s.here();
  SerTheme theme;
  if (s.is_text()) {
    json::OwnedValue value;
    if (!json::read_free(s, value.get())) return false;
    json::ValueSource tree(value.get(), true);
    if (!json::read_with<json::Auto>(tree, theme)) return s.fail_at(at, tree.take_error().message);
  } else if (!json::read_with<json::Auto>(s, theme)) {
    return false;
  }
  if (auto checked = theme.into_theme(); !checked) return s.fail_at(at, checked.error());
  out = std::move(theme);
  return true;
}

UserTheme UserTheme::create(std::string_view name, const Theme& theme) {
  return {theme_export_name(name), SerTheme::from_theme(theme)};
}

std::string color_to_hex(const Color& c) {
  const std::uint8_t a = channel_byte(c.a);
  std::string out = fmt::format("#{:02X}{:02X}{:02X}", channel_byte(c.r), channel_byte(c.g), channel_byte(c.b));
  if (a != 255) out += fmt::format("{:02X}", a);
  return out;
}

std::optional<Color> parse_hex_color(std::string_view text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  std::array<float, 4> bytes{0, 0, 0, 255};
  for (std::size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
    const int hi = hex_digit(text[i]);
    const int lo = hex_digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[k] = static_cast<float>(hi * 16 + lo);
  }
  return Color{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

std::string theme_export_name(std::string_view name) {
  const std::string_view trimmed = trim_white_space(name);
  if (trimmed.empty()) return "CUSTOM";
  std::string out;
  std::string_view rest = trimmed;
  for (std::size_t n = 0; n < kThemeNameMaxChars && !rest.empty(); ++n) {
    auto ch = decode_utf8(rest);
    const std::size_t len = ch ? ch->length : 1;
    out.append(rest.substr(0, len));
    rest.remove_prefix(len);
  }
  return out;
}

std::string export_theme(const Palette& palette, std::string_view name) { return portable_text(palette, name); }

std::string export_preset_theme(const Theme& theme) {
  return portable_text(theme.palette, display_name(theme.preset));
}

std::string export_user_theme(const UserTheme& theme) {
  auto t = theme.theme.into_theme();
  const Palette p = t ? t->palette : Theme::preset_theme(ThemePreset::CUSTOM).palette;
  return portable_text(p, theme.name);
}

std::expected<UserTheme, std::string> import_theme(std::string_view bytes) {
  auto value = json::read<nlohmann::json>(bytes);
  if (!value) return std::unexpected(fmt::format("JSON 格式错误：{}", value.error().to_string()));
  if (value->is_object() && value->contains("format")) return import_portable(*value);
  auto ser = json::read_value<SerTheme>(*value);
  if (!ser) return std::unexpected(fmt::format("主题格式错误：{}", ser.error().to_string()));
  auto theme = ser->into_theme();
  if (!theme) return std::unexpected(fmt::format("主题格式错误：{}", theme.error()));
  return UserTheme::create("CUSTOM", Theme::custom(theme->palette));
}

}  // namespace qv::domain

// Record tables.
QV_JSON_RECORD(::qv::domain::Color);
QV_JSON_RECORD(::qv::domain::Palette);
QV_JSON_RECORD(::qv::domain::detail::SerThemeObject);
QV_JSON_RECORD(::qv::domain::UserTheme);

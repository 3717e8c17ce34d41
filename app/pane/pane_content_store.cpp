#include "app/pane/pane_content_store.hpp"

#include <fmt/format.h>

#include <cmath>

#include <unordered_set>

namespace qv::app {
namespace {

template <class Map, class Key>
std::optional<typename Map::mapped_type> take_entry(Map& map, const Key& key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  auto value = std::move(it->second);
  map.erase(it);
  return value;
}

std::string_view settings_kind_text(std::size_t index) {
  constexpr std::array<ContentKind, 7> kinds{ContentKind::Ladder,       ContentKind::OrderBook,
                                             ContentKind::OrderBookChanges, ContentKind::HeatmapChart,
                                             ContentKind::ShaderHeatmap, ContentKind::TimeAndSales,
                                             ContentKind::TradeTicket};
  return pane_kind_row(kinds[index]).settings_kind;
}

template <std::size_t... I>
std::optional<renderer::PaneKindSettings> settings_of_text(std::string_view text, std::index_sequence<I...>) {
  std::optional<renderer::PaneKindSettings> out;
  ((settings_kind_text(I) == text ? (void)(out = renderer::PaneKindSettings{std::in_place_index<I>}) : (void)0), ...);
  return out;
}

}  // namespace

std::size_t PanePathHash::operator()(const PanePath& p) const noexcept {
  std::size_t h = 0xcbf29ce484222325ull ^ p.size();
  for (std::uint8_t step : p) h = (h ^ step) * 0x100000001b3ull;
  return h;
}

std::optional<renderer::PaneKindSettings> pane_kind_settings_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) return std::nullopt;
  auto out = settings_of_text(kind->get_ref<const std::string&>(),
                              std::make_index_sequence<std::variant_size_v<renderer::PaneKindSettings>>{});
  if (out && std::holds_alternative<renderer::LadderPaneSettings>(*out)) {
    const auto qty = value.find("order_qty");
    if (qty != value.end() && qty->is_number() && std::isfinite(qty->get<double>()) && qty->get<double>() > 0) {
      std::get<renderer::LadderPaneSettings>(*out).order_qty = qty->get<double>();
    }
  }
  return out;
}

nlohmann::json pane_kind_settings_to_json(const renderer::PaneKindSettings& settings) {
  nlohmann::json out = nlohmann::json::object();
  out["kind"] = settings_kind_text(settings.index());
  if (const auto* ladder = std::get_if<renderer::LadderPaneSettings>(&settings)) out["order_qty"] = ladder->order_qty;
  return out;
}

renderer::PaneContent& PaneContentStore::ensure(const PanePath& path, ContentKind kind, const std::string& title,
                                                const std::string& basis_label, const nlohmann::json* saved_drawings,
                                                const nlohmann::json* saved_settings,
                                                const nlohmann::json* remembered_ladder) {
  auto it = by_path.find(path);
  if (it != by_path.end() && it->second.kind == kind && it->second.body) {
    it->second.title = title;
    it->second.basis_label = basis_label;
    return *it->second.body;
  }
  PaneContentEntry entry{title, basis_label, kind, make_pane_content(kind, title), false};
  renderer::PaneContent& body = *entry.body;
  bool fed = false;
  if (saved_drawings != nullptr && !saved_drawings->is_null()) {
    renderer::DrawingsSnapshot drawings;
    if (saved_drawings->is_object()) {
      if (auto items = saved_drawings->find("items"); items != saved_drawings->end() && items->is_array()) {
        drawings.items = *items;
      }
      if (auto next = saved_drawings->find("next_id"); next != saved_drawings->end() && next->is_number_unsigned()) {
        drawings.next_id = next->get<std::uint64_t>();
      }
    }
    body.set_drawings(std::move(drawings));
    fed = true;
  }
  bool settings_applied = false;
  if (saved_settings != nullptr && !saved_settings->is_null()) {
    if (auto s = pane_kind_settings_from_json(*saved_settings)) {
      body.apply_settings(*s);
      settings_applied = true;
    }
    fed = true;
  }
  if (!settings_applied && kind == ContentKind::Ladder && remembered_ladder != nullptr) {
    auto s = pane_kind_settings_from_json(*remembered_ladder);
    if (s && std::holds_alternative<renderer::LadderPaneSettings>(*s)) {
      std::get<renderer::LadderPaneSettings>(*s).order_qty = 0.001;
      body.apply_settings(*s);
    }
  }
  entry.needs_pane_state = !fed;
  if (it != by_path.end()) {
    it->second = std::move(entry);
  } else {
    it = by_path.emplace(path, std::move(entry)).first;
  }
  return *it->second.body;
}

PaneContentEntry* PaneContentStore::find(const PanePath& path) {
  auto it = by_path.find(path);
  return it == by_path.end() ? nullptr : &it->second;
}

std::optional<nlohmann::json> PaneContentStore::settings_json(const PanePath& path) const {
  auto it = by_path.find(path);
  if (it == by_path.end() || !it->second.body) return std::nullopt;
  auto s = it->second.body->settings_snapshot();
  if (!s) return std::nullopt;
  return pane_kind_settings_to_json(*s);
}

void PaneContentStore::swap(const PanePath& a, const PanePath& b) {
  if (a == b) return;
  auto ea = take_entry(by_path, a);
  auto eb = take_entry(by_path, b);
  if (ea) by_path.emplace(b, std::move(*ea));
  if (eb) by_path.emplace(a, std::move(*eb));
}

void PaneContentStore::rekey(std::span<const domain::PaneEntry> before, std::span<const domain::PaneEntry> after) {
  std::unordered_map<std::uint64_t, const PanePath*> new_path;
  for (const auto& e : after) {
    if (e.pane_id != 0) new_path.emplace(e.pane_id, &e.path);
  }
  if (new_path.empty()) return;
  std::unordered_map<PanePath, PaneContentEntry, PanePathHash> holding;
  for (const auto& e : before) {
    if (e.pane_id == 0) continue;
    auto it = new_path.find(e.pane_id);
    if (it == new_path.end() || *it->second == e.path) continue;
    if (auto entry = take_entry(by_path, e.path)) holding.insert_or_assign(*it->second, std::move(*entry));
  }
  for (auto& [path, entry] : holding) by_path.insert_or_assign(path, std::move(entry));
}

void PaneContentStore::apply_layout_change(std::span<const domain::PaneEntry> before,
                                           std::span<const domain::PaneEntry> after,
                                           std::span<const domain::Pane> parked_panes) {
  std::unordered_set<std::uint64_t> parked_ids;
  for (const domain::Pane& p : parked_panes) domain::pane_tree_collect_pane_ids(p, parked_ids);
  for (const auto& e : before) {
    if (e.pane_id == 0 || !parked_ids.contains(e.pane_id)) continue;
    if (auto entry = take_entry(by_path, e.path)) parked.insert_or_assign(e.pane_id, std::move(*entry));
  }
  rekey(before, after);
  for (const auto& e : after) {
    if (e.pane_id == 0) continue;
    if (auto entry = take_entry(parked, e.pane_id)) by_path.insert_or_assign(e.path, std::move(*entry));
  }
}

void PaneContentStore::retain_tree(const domain::Pane& root) {
  std::set<PanePath> paths;
  domain::pane_tree_collect_node_paths(root, paths);
  std::erase_if(by_path, [&](const auto& kv) { return !paths.contains(kv.first); });
}

std::string pane_leaf_title(const domain::PaneLeaf& leaf) {
  if (leaf.kind == domain::PaneKind::TradeTicket) return "交易";
  if (leaf.kind == domain::PaneKind::Starter || leaf.stream_type.empty()) return "—";
  return std::string(leaf.stream_type.front().ticker().display_str());
}

std::string pane_title(const domain::Pane& node) {
  const domain::PaneLeaf* leaf = node.as_leaf();
  return leaf ? pane_leaf_title(*leaf) : "—";
}

void pane_tree_labels(const domain::Pane& root, std::vector<std::pair<PanePath, std::string>>& out) {
  domain::pane_tree_for_each_leaf(root, [&](const PanePath& path, const domain::PaneLeaf& leaf) {
    out.emplace_back(path, fmt::format("{} · {}", pane_leaf_title(leaf), pane_kind_row(domain::content_kind_of(leaf)).label));
  });
}

}  // namespace qv::app

#include "app/pane/pane_edit.hpp"

#include "domain/pane_paths.hpp"
#include "domain/pane_tree_edit.hpp"

namespace qv::app {
namespace {

template <class... F>
struct EditVisitor : F... {
  using F::operator()...;
};

}  // namespace

void pane_tree_apply_edit(domain::Pane& root, const renderer::PaneAction& action,
                          const domain::FootprintSettings& fp) {
  using namespace renderer;
  std::visit(EditVisitor{
                 [&](const SplitPane& a) { domain::pane_tree_split(root, a.path, a.axis, a.kind, a.new_first, fp); },
                 [&](const ReplacePane& a) { domain::pane_tree_replace_at(root, a.path, a.kind, fp); },
                 [&](const ClosePane& a) { domain::pane_tree_close(root, a.path); },
                 [&](const SetTabTicker& a) { domain::pane_tree_set_ticker_all(root, a.ticker); },
                 [&](const SetPaneTicker& a) {
                   if (domain::Pane* n = domain::pane_at_path(root, a.path)) domain::pane_set_ticker(*n, a.ticker);
                 },
                 [&](const SetFirstChartTimeframe& a) {
                   if (auto p = domain::pane_tree_first_chart_path(root)) {
                     domain::pane_set_basis(*domain::pane_at_path(root, *p), domain::Basis{a.timeframe});
                   }
                 },
                 [&](const AddPane& a) { domain::pane_tree_add_content(root, a.kind, fp); },
                 [&](const SetPaneTimeframe& a) {
                   if (domain::Pane* n = domain::pane_at_path(root, a.path)) domain::pane_set_basis(*n, domain::Basis{a.timeframe});
                 },
                 [&](const SetFirstKlineBasis& a) {
                   if (auto p = domain::pane_tree_first_kline_path(root)) {
                     domain::pane_set_basis(*domain::pane_at_path(root, *p), a.basis);
                   }
                 },
                 [&](const SetPaneBasis& a) {
                   if (domain::Pane* n = domain::pane_at_path(root, a.path)) domain::pane_set_basis(*n, a.basis);
                 },
                 [&](const SwapPanes& a) { domain::pane_tree_swap(root, a.dragged, a.target); },
                 [&](const DockPane& a) { domain::pane_tree_move(root, a.dragged, a.target, a.side); },
                 [](const auto&) {},
             },
             action);
}

bool apply_pane_action(domain::Dashboard& dashboard, PaneContentStore& store, std::optional<PanePath>& focused,
                       std::uint64_t& next_pane_id, const renderer::PaneAction& action,
                       const domain::FootprintSettings& fp) {
  if (const auto* f = std::get_if<renderer::FocusPane>(&action)) {
    if (domain::pane_at_path(dashboard.pane, f->path) != nullptr) focused = f->path;
    return false;
  }
  if (!renderer::is_tree_edit(action) && !std::holds_alternative<renderer::ApplyLayout>(action)) return false;
  domain::dashboard_assign_pane_ids(dashboard, next_pane_id);
  const std::vector<domain::PaneEntry> before = domain::pane_tree_leaf_entries(dashboard.pane);
  const domain::Pane old_root = dashboard.pane;
  if (const auto* layout = std::get_if<renderer::ApplyLayout>(&action)) {
    domain::dashboard_apply_layout(dashboard, layout->mode);
  } else if (const auto* swap = std::get_if<renderer::SwapPanes>(&action)) {
    if (domain::pane_tree_swap(dashboard.pane, swap->dragged, swap->target)) store.swap(swap->dragged, swap->target);
  } else {
    pane_tree_apply_edit(dashboard.pane, action, fp);
  }
  if (dashboard.pane == old_root) return false;
  domain::dashboard_assign_pane_ids(dashboard, next_pane_id);
  const std::vector<domain::PaneEntry> after = domain::pane_tree_leaf_entries(dashboard.pane);
  if (std::holds_alternative<renderer::ApplyLayout>(action)) {
    store.apply_layout_change(before, after, dashboard.parked);
  } else if (!std::holds_alternative<renderer::SwapPanes>(action)) {
    store.rekey(before, after);
  }
  if (std::holds_alternative<renderer::SwapPanes>(action)) {
    // The focus follows the dragged pane.
    const auto& s = std::get<renderer::SwapPanes>(action);
    if (focused == s.dragged) focused = s.target;
    else if (focused == s.target) focused = s.dragged;
  } else {
    focused = domain::pane_path_translate(before, after, focused);
  }
  store.retain_tree(dashboard.pane);
  return true;
}

}  // namespace qv::app

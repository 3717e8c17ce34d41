#include "app/workspace_ui/pane_frame_step.hpp"

#include "app/pane/chart_snapshot.hpp"

namespace qv::app {
namespace {

// The pane's saved drawings, when its presentation holds any.
const nlohmann::json* saved_drawings(const domain::PaneLeaf& leaf) {
  const auto& p = leaf.settings.presentation;
  return p && !p->overlay_drawings.is_null() ? &p->overlay_drawings : nullptr;
}

void hand_pane_state(renderer::PaneContent& body, const domain::PaneLeaf& leaf) {
  if (const nlohmann::json* d = saved_drawings(leaf)) {
    renderer::DrawingsSnapshot drawings;
    if (auto items = d->find("items"); d->is_object() && items != d->end() && items->is_array()) drawings.items = *items;
    body.set_drawings(std::move(drawings));
  }
}

}  // namespace

renderer::PaneFeed pane_feed_for(const domain::PaneLeaf& leaf, std::string_view title, const PaneFrameInput& frame) {
  renderer::PaneFeed feed;
  feed.title = title;
  feed.time_zone = frame.time_zone;
  feed.basis = leaf.settings.selected_basis;
  feed.replay.time_ms = frame.replay_cut_ms;
  feed.replay.active = frame.replay_cut_ms.has_value();
  if (leaf.kind == domain::PaneKind::Starter || leaf.stream_type.empty()) return feed;
  const market::Ticker& ticker = leaf.stream_type.front().ticker();
  feed.ticker = ticker;
  std::optional<market::Timeframe> tf;
  for (const auto& e : leaf.stream_type) {
    if (const auto* k = std::get_if<market::PersistKline>(&e.value)) {
      tf = k->timeframe;
      break;
    }
  }
  if (tf) feed.timeframe = *tf;
  if (frame.store == nullptr) return feed;
  const ChartSnapshot snap = pane_chart_snapshot(*frame.store, ticker, feed.timeframe, frame.replay_cut_ms);
  if (tf) {
    feed.klines = snap.klines;
    feed.kline_revision = snap.kline_revision;
    feed.footprint_revision = snap.footprint_revision;
  }
  feed.trades = snap.trades;
  feed.trades_revision = snap.trades_revision;
  if (!snap.trades.empty()) feed.latest_trade = renderer::LatestTrade{snap.trades.back().time, snap.trades.back().price.to_f64()};
  feed.has_data = !feed.klines.empty() || !feed.trades.empty();
  return feed;
}

renderer::PaneViewport pane_frame_step(PaneContentStore& store, const PaneLeafView& view, const PaneFrameInput& frame,
                                       PaneViewOutput& out) {
  renderer::PaneContent& body =
      store.ensure(view.path, view.kind, view.title, view.basis_label, saved_drawings(view.leaf), nullptr, nullptr);
  if (PaneContentEntry* entry = store.find(view.path); entry != nullptr && entry->needs_pane_state) {
    // Built elsewhere without saved state: it gets the pane's state now.
    hand_pane_state(body, view.leaf);
    entry->needs_pane_state = false;
  }
  body.update(pane_feed_for(view.leaf, view.title, frame));
  body.show(view.rect);
  renderer::PaneViewport viewport = body.viewport_report();

  if (body.take_clicked() && !view.focused) out.actions.push_back(renderer::FocusPane{view.path});
  if (body.take_tool_released()) out.actions.push_back(renderer::ReleaseDrawingTool{});
  while (auto action = body.take_pending_action()) out.actions.push_back(std::move(*action));
  if (body.take_settings_changed()) out.actions.push_back(renderer::SaveKindSettings{view.path});
  // A clicked price goes to the trade tickets.
  if (viewport.price_pick && !view.leaf.stream_type.empty()) {
    out.actions.push_back(renderer::SyncTradePrice{view.leaf.stream_type.front().ticker(), *viewport.price_pick});
  }
  return viewport;
}

}  // namespace qv::app

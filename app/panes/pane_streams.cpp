#include "app/panes/pane_streams.hpp"

namespace qv::app {

namespace {
namespace spec = domain::stream_spec;

domain::StreamSpec depth_of(const market::PersistDepth& d) {
  return spec::Depth{d.ticker, d.depth_aggr, d.push_freq};
}

void append_leaf_streams(const domain::PaneLeaf& leaf, std::vector<domain::StreamSpec>& out) {
  for (const auto& stream : leaf.stream_type) {
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, market::PersistKline>) {
            out.push_back(spec::Kline{s.ticker, s.timeframe});
          } else if constexpr (std::is_same_v<S, market::PersistDepth>) {
            out.push_back(depth_of(s));
          } else if constexpr (std::is_same_v<S, market::PersistTrades>) {
            out.push_back(spec::Trades{s.ticker});
          } else {
            static_assert(std::is_same_v<S, market::PersistDepthAndTrades>);
            out.push_back(depth_of(s.value));
            out.push_back(spec::Trades{s.value.ticker});
          }
        },
        stream.value);
  }
}
}  // namespace

void collect_pane_streams(const domain::Pane& node, std::vector<domain::StreamSpec>& out) {
  if (const auto* split = node.as_split()) {
    if (split->a) collect_pane_streams(*split->a, out);
    if (split->b) collect_pane_streams(*split->b, out);
    return;
  }
  const domain::PaneLeaf& leaf = *node.as_leaf();
  if (leaf.kind == domain::PaneKind::Starter) return;
  append_leaf_streams(leaf, out);
}

}  // namespace qv::app

#include "market/rest/probe.hpp"

#include <fmt/ranges.h>

#include "market/rest/port_async.hpp"

namespace qv::market::rest {

std::string probe_via(const std::optional<net::Proxy>& proxy) {
  if (!proxy) return "direct";
  return fmt::format("{}://{}:{}", net::as_str(proxy->scheme), proxy->host, proxy->port);
}

Awaitable<void> probe_exchanges(std::string via, std::vector<Venue> venues, RequestPortClient client,
                                Sender<ProbeEvent> events) {
  // Named first: g++ 12 mishandles temporaries inside co_await expressions.
  ProbeEvent start{ProbeEvent::Kind::Status, fmt::format("probe: ping exchanges via {}…", via)};
  (void)co_await events.send(std::move(start));
  std::vector<std::string> reached;
  std::vector<std::string> skipped;
  for (Venue venue : venues) {
    std::vector<MarketKind> markets{MarketKind::LinearPerps, MarketKind::Spot};
    auto got = co_await client.fetch_ticker_info(venue, std::move(markets));
    if (got) {
      std::size_t with_info = 0;
      for (const auto& [ticker, info] : *got) with_info += info.has_value();
      reached.push_back(fmt::format("{} {}", display_name(venue), with_info));
    } else {
      skipped.push_back(fmt::format("{}: {}", display_name(venue), got.error()));
    }
  }
  ProbeEvent summary;
  if (!reached.empty()) {
    summary.text = fmt::format("probe ok via {}: {}", via, fmt::join(reached, ", "));
    if (!skipped.empty()) summary.text += fmt::format(" · skip {}", fmt::join(skipped, "; "));
  } else {
    summary = {ProbeEvent::Kind::Error, fmt::format("probe failed via {}: {}", via, fmt::join(skipped, "; "))};
  }
  (void)co_await events.send(std::move(summary));
}

}  // namespace qv::market::rest

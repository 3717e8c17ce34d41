// Building the venue handles and the request-port client: each venue's
// LimitedClient (the shared HTTP client and the venue's limiter), its worker
// or workers, and the handle that holds their ports.
//
// The venue operations come from a venue set: a type whose members binance(),
// bybit(), hyperliquid(), lighter() and okx() give each venue's fetch object
// (a VenueFetchDefaults-derived type, see worker.hpp). Include only where
// workers are started: it pulls in Asio.
#pragma once

#include <expected>
#include <memory>
#include <optional>

#include "market/rest/client.hpp"
#include "market/rest/worker.hpp"

namespace qv::market::rest {

struct SetupContext {
  Runtime* runtime;
  std::shared_ptr<const net::http::HttpClient> http;
  std::optional<net::Proxy> proxy;
  Clock* clock = &system_clock();
};

template <class V>
VenueHandle single_port_handle(const SetupContext& ctx, V venue, http::Limiter limiter, std::string name) {
  http::LimitedClient client{ctx.http, std::move(limiter), ctx.clock};
  VenueHandle handle{ctx.proxy, {}};
  handle.ports.push_back(spawn_venue_worker(*ctx.runtime, std::move(venue), std::move(client), std::move(name)));
  return handle;
}

template <class V>
VenueHandle build_bybit_limited_client(const SetupContext& ctx, V venue) {
  return single_port_handle(ctx, std::move(venue), http::bybit_limiter(*ctx.clock), "bybit-rest");
}
template <class V>
VenueHandle build_hyperliquid_limited_client(const SetupContext& ctx, V venue) {
  return single_port_handle(ctx, std::move(venue), http::hyperliquid_limiter(*ctx.clock), "hyperliquid-rest");
}
template <class V>
VenueHandle okx_request_handle(const SetupContext& ctx, V venue) {
  return single_port_handle(ctx, std::move(venue), http::okx_limiter(*ctx.clock), "okx-rest");
}
template <class V>
VenueHandle lighter_request_handle(const SetupContext& ctx, V venue) {
  return single_port_handle(ctx, std::move(venue), http::lighter_limiter(*ctx.clock), "lighter-rest");
}
// One Binance worker with the used-weight limiter of its market.
template <class V>
RequestPort binance_worker(const SetupContext& ctx, V venue, MarketKind market) {
  http::LimitedClient client{ctx.http, http::binance_limiter(*ctx.clock, market), ctx.clock, market};
  return spawn_venue_worker(*ctx.runtime, std::move(venue), std::move(client), "binance-rest");
}
// Three workers: Spot, LinearPerps, InversePerps, in this order.
template <class V>
VenueHandle binance_request_handle(const SetupContext& ctx, const V& venue) {
  VenueHandle handle{ctx.proxy, {}};
  for (MarketKind m : {MarketKind::Spot, MarketKind::LinearPerps, MarketKind::InversePerps}) {
    handle.ports.push_back(binance_worker(ctx, venue, m));
  }
  return handle;
}

// Builds the venue's handle and stores it in its slot, replacing the one
// there; MEXC and Bitget CFD have no adapter.
template <class Venues>
std::expected<void, AdapterError> spawn_venue_adapter(RequestPortClient& client, const SetupContext& ctx,
                                                      const Venues& venues, Venue venue) {
  std::optional<VenueHandle> handle;
  switch (venue) {
    case Venue::Binance: handle = binance_request_handle(ctx, venues.binance()); break;
    case Venue::Bybit: handle = build_bybit_limited_client(ctx, venues.bybit()); break;
    case Venue::Hyperliquid: handle = build_hyperliquid_limited_client(ctx, venues.hyperliquid()); break;
    case Venue::Lighter: handle = lighter_request_handle(ctx, venues.lighter()); break;
    case Venue::Okex: handle = okx_request_handle(ctx, venues.okx()); break;
    case Venue::Mexc:
    case Venue::BitgetTradFi: return std::unexpected(adapter_unavailable(venue));
  }
  *client.slot(venue) = std::move(handle);
  return {};
}

void log_spawn_failure(Venue venue, const AdapterError& error);

// Starts the seven workers (Binance's three first) on ctx.runtime; a venue
// that cannot be set up is logged and its slot left empty.
template <class Venues>
RequestPortClient build_request_port_client(const SetupContext& ctx, const Venues& venues) {
  RequestPortClient client;
  for (Venue v : {Venue::Binance, Venue::Bybit, Venue::Okex, Venue::Hyperliquid, Venue::Lighter}) {
    if (auto r = spawn_venue_adapter(client, ctx, venues, v); !r) log_spawn_failure(v, r.error());
  }
  return client;
}

}  // namespace qv::market::rest

#include "market/stream/stream_settings.hpp"

#include <nlohmann/json.hpp>

namespace qv::market {

StreamSettings venue_stream_settings(Venue venue, StreamList streams) {
  using net::Heartbeat;
  StreamSettings s{{Heartbeat::Kind::Text, {}}, std::move(streams), std::nullopt};
  switch (venue) {
    case Venue::Lighter:
      s.heartbeat.payload = R"({"type":"ping"})";
      s.text_ping = net::TextPing{R"({"type":"ping"})", R"({"type":"pong"})"};
      break;
    case Venue::Okex: s.heartbeat.payload = "ping"; break;
    case Venue::Bybit: s.heartbeat.payload = R"({"op":"ping"})"; break;
    case Venue::Hyperliquid: s.heartbeat.payload = R"({"method":"ping"})"; break;
    case Venue::Binance:
    default:
      s.heartbeat = Heartbeat{Heartbeat::Kind::Ping, "fs"};
      break;
  }
  return s;
}

std::uint8_t okx_depth_size_mode(Exchange exchange) {
  if (exchange == Exchange::BitgetTradFi) return 0;
  return market_kind(exchange) == MarketKind::Spot ? 0 : 2;
}

std::string okx_depth_subscription(const Ticker& ticker) {
  nlohmann::json request;  // keys in sorted order: "args" before "op"
  request["op"] = "subscribe";
  request["args"] = nlohmann::json::array({{{"channel", "books"}, {"instId", std::string(ticker.as_str())}}});
  return request.dump();
}

}  // namespace qv::market

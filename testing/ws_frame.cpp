#include "testing/ws_peer.hpp"

namespace qv::testing {

std::string_view to_string(WsEvent::Kind kind) {
  switch (kind) {
    case WsEvent::Kind::Text: return "text";
    case WsEvent::Kind::Binary: return "binary";
    case WsEvent::Kind::Ping: return "ping";
    case WsEvent::Kind::Pong: return "pong";
    case WsEvent::Kind::Close: return "close";
    case WsEvent::Kind::Error: return "error";
  }
  return "?";
}

std::string ws_frame(std::uint8_t opcode, std::string_view payload, bool fin,
                     std::optional<std::uint32_t> mask) {
  std::string out;
  out += static_cast<char>((fin ? 0x80 : 0x00) | (opcode & 0x0F));
  const char mask_bit = mask ? char(0x80) : char(0x00);
  const std::uint64_t len = payload.size();
  if (len < 126) {
    out += static_cast<char>(mask_bit | static_cast<char>(len));
  } else if (len <= 0xFFFF) {
    out += static_cast<char>(mask_bit | 126);
    out += static_cast<char>(len >> 8);
    out += static_cast<char>(len & 0xFF);
  } else {
    out += static_cast<char>(mask_bit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((len >> shift) & 0xFF);
  }
  if (!mask) return out.append(payload);
  const char key[4] = {char(*mask >> 24), char(*mask >> 16), char(*mask >> 8), char(*mask)};
  out.append(key, 4);
  for (std::size_t i = 0; i < payload.size(); ++i) out += static_cast<char>(payload[i] ^ key[i % 4]);
  return out;
}

}  // namespace qv::testing

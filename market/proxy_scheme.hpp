// The scheme of the user's network proxy, and the JSON form of the proxy
// credentials as the credential store keeps them.
#pragma once

#include "base/json/codec.hpp"
#include "base/json/enum.hpp"
#include "base/secret.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::market {

enum class ProxyScheme : std::uint8_t { Http, Https, Socks5, Socks5h };

}  // namespace qv::market

// JSON form: "Http", "Https", "Socks5", "Socks5h" (or {"Socks5": null}).
template <>
struct qv::json::Enum<qv::market::ProxyScheme> {
  static constexpr std::string_view name = "ProxyScheme";
  static constexpr std::array<std::string_view, 4> names{"Http", "Https", "Socks5", "Socks5h"};
};

namespace qv::json {

// A secret text as a JSON string holding the whole text (standard escaping).
// Reading takes the text over into the secret; the reader's own scratch
// buffer is not ours to wipe, so secrets are read only from sources that the
// caller wipes (the credential store's payload).
struct SecretText {
  template <class Src>
  static bool read(Src& s, SecretString& out) {
    std::string text;
    if (!s.read_string(text)) return false;
    out = SecretString(std::move(text));
    return true;
  }
  template <class W>
  static void write(W& w, const SecretString& v) {
    w.string(v.expose());
  }
};

}  // namespace qv::json

// The entry of the payload record readers: one JSON text in, the whole record
// or one failure out. Field kinds used by the venue records: FloatText (a
// decimal float in a JSON string), U64Text (a decimal unsigned integer in a
// JSON string), FloatOrText (a number or a decimal float text) from
// base/json/codec.hpp, and DepthOrder (market/depth_order.hpp).
#pragma once

#include "base/json/json.hpp"

#include <expected>
#include <string_view>

namespace qv::market {

template <class T>
std::expected<T, json::ReadError> read_stream_record(std::string_view text) {
  return json::read<T>(text);
}

// Payloads that come wrapped ({"stream": ..., "data": {record}}) or bare: the
// text is read as the envelope first and its `data` member taken; when that
// fails, the same text is read as the bare record, and a failure then is the
// bare read's.
template <class Envelope, class Bare>
std::expected<Bare, json::ReadError> read_envelope_or_bare(std::string_view text, Bare Envelope::*data) {
  if (auto wrapped = json::read<Envelope>(text)) return std::move((*wrapped).*data);
  return json::read<Bare>(text);
}

}  // namespace qv::market

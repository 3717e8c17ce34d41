// qv_market_types: the market's value types and units, the files at the top
// of market/. Venues and exchanges, tickers and instrument information
// (TickerInfo), timeframes, prices, quantities and decimals, klines and
// trades, depth levels and books, stream kinds, data kinds, and the small
// records other folders keep of them (persisted streams, signals, record
// keys), each with its JSON form; the adapters' error value (AdapterError)
// too. It links base and net's value types only: no sockets, TLS, HTTP or
// archives, so domain/ and storage/ use it without the exchange machinery of
// the subfolders (rest/, stream/, venues/, payload/, http/: qv_market). The
// layering check keeps these files from including the subfolders.
//
//   #include "market/types.hpp"
//   TickerInfo info = TickerInfo::make(Ticker("BTCUSDT", Exchange::BinanceLinear), 0.1f, 0.001f, {});
//   StreamKind trades{StreamKind::Trades{info}};
//   Kline bar{.time = 1'700'000'000'000, .close = Price::from_f64(42'000.5)};
#pragma once

#include "market/adapter_error.hpp"
#include "market/decimal.hpp"
#include "market/depth_book.hpp"
#include "market/exchange.hpp"
#include "market/kline.hpp"
#include "market/price.hpp"
#include "market/stream_kind.hpp"
#include "market/ticker.hpp"
#include "market/ticker_info.hpp"
#include "market/timeframe.hpp"

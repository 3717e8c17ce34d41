// net/: the generic transport, below the market; it knows nothing of venues
// or market data. Two libraries:
//
// qv_net_types, the files at the top of net/ (this header gathers them):
// URLs (parsing, redaction), the user's proxy record with its checks and text
// forms, and the transport's error values: NetError (a failed connection:
// route, TLS, websocket upgrade) and ClientError (a failed HTTP request, with
// its failure class). It links base only, so a folder that keeps a proxy or
// a URL (domain/) does not link the transport.
//
// qv_net, the subfolders: ws/ opens byte streams to a host (directly, or
// through an HTTP CONNECT, HTTPS or SOCKS5 proxy), runs TLS and the
// websocket upgrade over them (ws/ws_connection.hpp) and pumps one websocket
// into a bounded queue (ws/io_task.hpp); http/ is the one HTTP client
// (http/http_client.hpp: libcurl, HTTP/1.1 and 2, TLS, compressed and
// streamed bodies, proxies). The layering check keeps the top level from
// including them.
//
//   #include "net/types.hpp"
//   auto proxy = Proxy::validate(ProxyScheme::Socks5h, "127.0.0.1", 1080, std::nullopt);
//   auto ws = co_await connect_websocket(clock, "stream.example.com", url, {}, *proxy);
//   if (!ws) co_return fail(to_string(ws.error()));  // "Stream: ...", "Invalid request: ..."
#pragma once

#include "net/client_error.hpp"
#include "net/net_error.hpp"
#include "net/proxy.hpp"
#include "net/url.hpp"

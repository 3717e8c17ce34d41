// A blocking libcurl client for tests that check the test peers with a real
// client. Header-only on purpose: only test executables (which link
// CURL::libcurl) include it.
#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/http_message.hpp"

namespace qv::testing {

struct CurlOptions {
  std::string method = "GET";
  std::string body;                  // sent when not empty (or when method is POST/PUT)
  std::vector<std::string> headers;  // "Name: value"
  std::filesystem::path ca_file;     // trusted CA (empty: curl's default)
  std::string proxy;                 // "http://127.0.0.1:port", "socks5h://..."
  std::string proxy_userpwd;         // "user:password"
  bool proxy_tunnel = false;         // CONNECT also for http:// targets
  bool follow_redirects = false;
  bool accept_gzip = false;          // advertise and decode gzip
  long timeout_ms = 10000;
};

struct CurlResult {
  CURLcode code = CURLE_OK;
  long status = 0;
  long connect_code = 0;  // the proxy's answer to CONNECT
  long proxy_error = 0;   // CURLPX_* after CURLE_PROXY
  Headers headers;        // of the last response
  std::string body;
  std::string error;
  double start_transfer_s = 0;
  double total_s = 0;
};

// One curl handle: requests through the same session reuse connections.
class CurlSession {
 public:
  CurlSession() : curl_(curl_easy_init()) {}
  ~CurlSession() { curl_easy_cleanup(curl_); }
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  CurlResult fetch(const std::string& url, const CurlOptions& o = {}) {
    CurlResult r;
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const std::string& h : o.headers) headers = curl_slist_append(headers, h.c_str());

    CURL* c = curl_;
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, o.timeout_ms);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, o.method.c_str());
    if (o.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    if (!o.body.empty() || o.method == "POST" || o.method == "PUT") {
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.body.size()));
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, o.body.data());
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    if (!o.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, o.ca_file.c_str());
    if (!o.proxy.empty()) curl_easy_setopt(c, CURLOPT_PROXY, o.proxy.c_str());
    else curl_easy_setopt(c, CURLOPT_PROXY, "");  // ignore proxy variables of the environment
    if (!o.proxy_userpwd.empty()) curl_easy_setopt(c, CURLOPT_PROXYUSERPWD, o.proxy_userpwd.c_str());
    if (o.proxy_tunnel) curl_easy_setopt(c, CURLOPT_HTTPPROXYTUNNEL, 1L);
    if (o.follow_redirects) curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    if (o.accept_gzip) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CurlSession::on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &CurlSession::on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r.headers);

    r.code = curl_easy_perform(c);
    r.error = error;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &r.connect_code);
    curl_easy_getinfo(c, CURLINFO_PROXY_ERROR, &r.proxy_error);
    curl_easy_getinfo(c, CURLINFO_STARTTRANSFER_TIME, &r.start_transfer_s);
    curl_easy_getinfo(c, CURLINFO_TOTAL_TIME, &r.total_s);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return r;
  }

 private:
  static size_t on_body(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
  }
  static size_t on_header(char* data, size_t size, size_t n, void* out) {
    auto* headers = static_cast<Headers*>(out);
    std::string line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.starts_with("HTTP/")) {
      headers->clear();  // a new response (after a redirect or a proxy's answer)
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
      std::size_t v = colon + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      headers->push_back({line.substr(0, colon), line.substr(v)});
    }
    return size * n;
  }

  CURL* curl_;
};

inline CurlResult curl_fetch(const std::string& url, const CurlOptions& options = {}) {
  CurlSession session;
  return session.fetch(url, options);
}

}  // namespace qv::testing

#include "net/http/http_client.hpp"

#include <curl/curl.h>

#include <mutex>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/offline.hpp"
#include "net/proxy.hpp"
#include "net/tls/trust_store.hpp"

namespace qv::net::http {
namespace {

constexpr std::string_view kTarget = log_target::kMarketAdapterHttp;

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whether this libcurl can carry the proxy at all; the reason when not.
std::optional<std::string> check_proxy(const net::Proxy& proxy) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (proxy.scheme == net::ProxyScheme::Https && !(info->features & CURL_VERSION_HTTPS_PROXY)) {
    return std::string("https proxies are not supported");
  }
  CURLU* u = curl_url();
  std::string url = proxy.plain_url();
  CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  curl_url_cleanup(u);
  if (rc != CURLUE_OK) return std::string(curl_url_strerror(rc));
  return std::nullopt;
}

struct Transfer {
  const HttpClient::OnHead* on_head = nullptr;
  const HttpClient::OnBody* on_body = nullptr;  // null: the body is kept in `out->body`
  Outcome* out = nullptr;
  CURL* curl = nullptr;
  std::vector<std::pair<std::string, std::string>> headers;
  std::uint64_t cap = 0;
  std::uint64_t received = 0;
  bool head_done = false;
  bool too_large = false;
  bool stopped = false;  // `on_body` returned false

  // Runs once, when the final head is known.
  bool take_head() {
    head_done = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    out->head = ResponseHead{static_cast<std::uint16_t>(status), std::move(headers)};
    if (on_head && *on_head && (*on_head)(*out->head) == HeadDecision::Drop) {
      out->dropped = true;
      return false;
    }
    return true;
  }
};

std::size_t take_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    t->headers.clear();  // a new response (an interim one or a redirect came before)
    return size * n;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return size * n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  t->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return size * n;
}

std::size_t take_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t bytes = size * n;
  if (!t->head_done && !t->take_head()) return 0;
  if (bytes > t->cap - t->received) {
    t->too_large = true;
    return 0;
  }
  t->received += bytes;
  if (t->on_body) {
    if ((*t->on_body)(std::string_view(data, bytes))) return bytes;
    t->stopped = true;
    return 0;
  }
  t->out->body.append(data, bytes);
  return bytes;
}

}  // namespace

std::optional<std::string_view> ResponseHead::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (ascii_iequal(k, name)) return std::string_view(v);
  }
  return std::nullopt;
}

ClientError client_error_from_curl(int curl_code, bool after_head, std::string_view detail,
                                   std::optional<std::string_view> url) {
  auto code = static_cast<CURLcode>(curl_code);
  ClientError e;
  e.text = detail.empty() ? std::string(curl_easy_strerror(code))
                          : fmt::format("{}: {}", curl_easy_strerror(code), detail);
  if (url) e.url = std::string(*url);
  ErrorCause cause;
  cause.text = e.text;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      e.category = after_head ? ClientErrorCategory::Body : ClientErrorCategory::Request;
      e.is_timeout = cause.is_timeout = true;
      break;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_LOGIN_DENIED:
      e.category = ClientErrorCategory::Request;
      e.is_connect = cause.is_connect = true;
      break;
    case CURLE_BAD_CONTENT_ENCODING:
      e.category = ClientErrorCategory::Decode;
      break;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      e.category = ClientErrorCategory::Builder;
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      e.category = ClientErrorCategory::Redirect;
      break;
    default:
      // Receive, write, framing and stream errors: the body's when the head
      // had arrived, else the request's.
      e.category = after_head ? ClientErrorCategory::Body : ClientErrorCategory::Request;
      break;
  }
  e.causes.push_back(std::move(cause));
  return e;
}

namespace {

// A request refused before any transfer: a request-category error with the
// same text as its one cause.
Outcome refused_request(std::string text, const std::string& url, bool is_connect) {
  ClientError e;
  e.text = std::move(text);
  e.category = ClientErrorCategory::Request;
  e.is_connect = is_connect;
  e.url = url;
  ErrorCause cause;
  cause.text = e.text;
  cause.is_connect = is_connect;
  e.causes.push_back(std::move(cause));
  Outcome out;
  out.error = std::move(e);
  return out;
}

// "host:port" of a request URL, as a CONNECT to the proxy names it.
std::string connect_target(const std::string& url) {
  CURLU* u = curl_url();
  std::string out;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      out = fmt::format("{}:{}", host, port);
    }
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return out;
}

// A failure at the proxy, as the websocket route words a CONNECT refusal:
// the proxy's status and the target. nullopt: not the proxy's doing.
std::optional<ClientError> proxy_failure(CURL* c, CURLcode rc, const std::string& url, const char* errbuf) {
  long connect_code = 0;
  curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connect_code);
  ClientError e;
  if (connect_code != 0 && (connect_code < 200 || connect_code > 299)) {
    auto status = static_cast<std::uint16_t>(connect_code);
    e.text = fmt::format("Proxy CONNECT failed: HTTP {} ({}) for {}", status,
                         status == 407 ? std::string("proxy auth required") : fmt::format("status={}", status),
                         connect_target(url));
    e.status = status;
  } else if (rc == CURLE_PROXY) {
    e.text = fmt::format("Proxy failed: {}", *errbuf ? errbuf : curl_easy_strerror(rc));
  } else {
    return std::nullopt;
  }
  e.category = ClientErrorCategory::Proxy;
  e.is_connect = true;
  e.url = url;
  ErrorCause cause;
  cause.text = e.text;
  cause.is_connect = true;
  e.causes.push_back(std::move(cause));
  return e;
}

}  // namespace

struct HttpClient::Pool {
  std::mutex mutex;
  std::vector<CURL*> idle;  // each keeps its own connection cache
  ~Pool() {
    for (CURL* c : idle) curl_easy_cleanup(c);
  }
  CURL* take() {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        CURL* c = idle.back();
        idle.pop_back();
        curl_easy_reset(c);
        return c;
      }
    }
    return curl_easy_init();
  }
  void give_back(CURL* c) {
    std::lock_guard lock(mutex);
    idle.push_back(c);
  }
};

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)), pool_(std::make_unique<Pool>()) {}
HttpClient::~HttpClient() = default;

std::shared_ptr<HttpClient> HttpClient::create(HttpClientOptions options) {
  global_init();
  std::shared_ptr<HttpClient> client(new HttpClient(std::move(options)));
  client->trust_ = system_trust_paths();
  if (client->options_.proxy) {
    if (auto refused = check_proxy(*client->options_.proxy)) {
      QV_LOG_WARN(kTarget, "Proxy {} refused by the HTTP client: {}; requests will fail", *client->options_.proxy,
                  *refused);
      client->proxy_refused_ = std::move(refused);
    }
  }
  return client;
}

Outcome HttpClient::send(const Request& request, const OnHead& on_head) const {
  return perform(request, on_head, nullptr);
}

Outcome HttpClient::stream(const Request& request, const OnHead& on_head, const OnBody& on_body) const {
  return perform(request, on_head, &on_body);
}

Outcome HttpClient::perform(const Request& request, const OnHead& on_head, const OnBody* on_body) const {
  if (network_offline()) return refused_request(std::string(kOfflineRefusal), request.url, false);
  if (proxy_refused_) {
    return refused_request(fmt::format("proxy {} refused by the HTTP client: {}", *options_.proxy, *proxy_refused_),
                           request.url, true);
  }
  Outcome out;
  CURL* c = pool_->take();
  if (!c) {
    out.error = client_error_from_curl(CURLE_FAILED_INIT, false, "", request.url);
    return out;
  }
  Transfer t;
  t.on_head = &on_head;
  t.on_body = on_body;
  t.out = &out;
  t.curl = c;
  t.cap = on_body ? options_.max_stream_bytes : options_.max_body_bytes;
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;

  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, options_.follow_redirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // every encoding this libcurl decodes
  if (!options_.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, options_.user_agent.c_str());
  std::chrono::milliseconds connect_timeout = options_.connect_timeout;
  if (on_body && options_.timeout.count() > 0) {
    // A long body may take any time as long as it keeps coming: fail when
    // fewer than one byte a second arrived over the time-out.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((options_.timeout.count() + 999) / 1000));
    if (connect_timeout.count() == 0) connect_timeout = options_.timeout;
  } else {
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
  }
  if (connect_timeout.count() > 0) {
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
  }
  if (options_.max_idle_age.count() > 0) curl_easy_setopt(c, CURLOPT_MAXAGE_CONN, static_cast<long>(options_.max_idle_age.count()));
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &take_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &take_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  if (!options_.ca_file.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, options_.ca_file.c_str());
  } else if (trust_) {
    curl_easy_setopt(c, CURLOPT_CAINFO, trust_->file.empty() ? nullptr : trust_->file.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, trust_->dir.empty() ? nullptr : trust_->dir.c_str());
  } else {
    // No system store: the roots built into the program, as for websockets.
    std::string_view roots = built_in_root_certificates();
    curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
  }
  std::string proxy_url;
  if (options_.proxy) {
    const net::Proxy& p = *options_.proxy;
    proxy_url = p.plain_url();  // credentials go separately, never inside a URL
    curl_easy_setopt(c, CURLOPT_PROXY, proxy_url.c_str());
    if (!net::is_socks(p.scheme)) curl_easy_setopt(c, CURLOPT_HTTPPROXYTUNNEL, 1L);
    if (p.auth) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, p.auth->username.c_str());
      std::string password(p.auth->password.expose());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, password.c_str());  // libcurl keeps its own copy
      zeroize_string(password);
    }
  } else {
    // The configured proxy is the only proxy: none means none, whatever
    // http_proxy and its kin say (websockets never read them either).
    curl_easy_setopt(c, CURLOPT_PROXY, "");
  }
  curl_easy_setopt(c, CURLOPT_NOPROXY, "");  // and no_proxy exempts nothing from it
  if (request.method != "GET") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.json_body) {
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json_body->size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.json_body->data());
  }

  CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) {
    if (!t.head_done) t.take_head();
  } else if (t.stopped) {
    out.stopped = true;
  } else if (!out.dropped) {
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    bool after_head = t.head_done;
    if (!after_head && status >= 200) {
      after_head = true;
      t.take_head();
    }
    if (!out.dropped) {
      std::string detail = t.too_large ? fmt::format("response body larger than {} bytes", t.cap) : errbuf;
      std::optional<ClientError> at_proxy;
      if (options_.proxy && !after_head && !t.too_large) at_proxy = proxy_failure(c, rc, request.url, errbuf);
      ClientError e = at_proxy ? std::move(*at_proxy)
                               : client_error_from_curl(t.too_large ? CURLE_WRITE_ERROR : rc, after_head, detail,
                                                        request.url);
      if (t.too_large) e.category = ClientErrorCategory::Body;
      long os_errno = 0;
      curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &os_errno);
      if (os_errno != 0 && !e.causes.empty()) e.causes.front().io = io_error_from_errno(static_cast<int>(os_errno));
      out.error = std::move(e);
      if (!after_head) out.head.reset();
      out.body.clear();
    }
  }
  if (out.dropped) out.body.clear();
  curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, "");
  curl_slist_free_all(headers);
  pool_->give_back(c);
  return out;
}

}  // namespace qv::net::http

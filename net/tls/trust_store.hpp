// Where the program's TLS clients (websockets and the HTTP client alike) find
// the root certificates they trust: the system's store as OpenSSL finds it
// (SSL_CERT_FILE and SSL_CERT_DIR when set, otherwise OpenSSL's default file
// and folder, which Debian's ca-certificates fills), so that a company CA
// installed system-wide is trusted by both. The roots built into the program
// serve only where no system store exists.
//
//   if (auto paths = system_trust_paths()) SSL_CTX_load_verify_locations(ctx, file_or_null, dir_or_null);
//   else add the PEM text of built_in_root_certificates();
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::net {

struct TrustPaths {
  std::string file;  // a PEM bundle; empty: none
  std::string dir;   // OpenSSL's hashed folder(s), ':'-separated; empty: none
};

// The system store, looked up now; nullopt when neither the file holds a
// certificate nor a folder holds a hashed certificate name.
std::optional<TrustPaths> system_trust_paths();

// The root certificates compiled into the program (PEM).
std::string_view built_in_root_certificates();

}  // namespace qv::net

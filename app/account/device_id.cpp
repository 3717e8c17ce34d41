#include "app/account/device_id.hpp"

#include "base/files.hpp"
#include "base/text.hpp"
#include "domain/secrets.hpp"
#include "platform/device_id.hpp"

namespace qv::app {

std::string load_or_create_device_id(domain::SecretStore& store) {
  constexpr std::size_t kMaxFileBytes = 4096;
  if (auto bytes = read_file(store.data_dir() / "device_id", kMaxFileBytes)) {
    std::string_view id = trim_white_space(*bytes);
    if (id.starts_with("dev_")) return std::string(id);
  }
  if (auto stored = store.load_secret(domain::kDeviceKey, domain::kDeviceService, domain::kDeviceAccount)) {
    std::string_view id = stored->expose();
    if (id.starts_with("dev_") && id.size() >= 9) {
      domain::write_device_id_file(store.data_dir(), id);
      return std::string(id);
    }
  }
  std::string id = platform::make_device_id();
  domain::write_device_id_file(store.data_dir(), id);
  store.store_secret(domain::kDeviceKey, domain::kDeviceService, domain::kDeviceAccount, id);
  return id;
}

}  // namespace qv::app

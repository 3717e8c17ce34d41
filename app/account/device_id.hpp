// The installation's device identity, sent with every sign-in. Kept in the
// file "device_id" of the store's data directory and in the credential store entry
// ("lanternwick.device", "id").
#pragma once

#include <string>

namespace qv::domain {
class SecretStore;
}

namespace qv::app {

// The file's trimmed text when it begins with "dev_"; else the stored entry
// when it begins with "dev_" and has at least 9 bytes (then written back to
// the file); else a new id, written to both. Write errors are ignored.
std::string load_or_create_device_id(domain::SecretStore& store);

}  // namespace qv::app

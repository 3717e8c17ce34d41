#include "app/account/device_id.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "domain/secrets.hpp"
#include "platform/credential_store.hpp"
#include "platform/device_id.hpp"
#include "testing/file_text.hpp"
#include "testing/switches.hpp"
#include "testing/temp_dir.hpp"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

class DeviceIdTest : public ::testing::Test {
 protected:
  std::string file_text() { return testing::file_text(dir.path() / "device_id"); }
  std::optional<std::string> stored() { return backend.peek(domain::kDeviceService, domain::kDeviceAccount); }

  testing::TempDir dir;
  platform::MemoryCredentialBackend backend;
  domain::SecretStore store{backend, testing::data_switches(dir.path())};
};

TEST_F(DeviceIdTest, NewIdsAre128RandomBitsInHex) {
  std::set<std::string> ids;
  for (int i = 0; i < 64; ++i) {
    const std::string id = platform::make_device_id();
    EXPECT_TRUE(std::regex_match(id, std::regex("dev_[0-9a-f]{32}"))) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 64u);
}

TEST_F(DeviceIdTest, MadeOnceThenKeptInFileAndStore) {
  const std::string id = load_or_create_device_id(store);
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(file_text(), id);
  EXPECT_EQ(stored(), id);
  EXPECT_EQ(load_or_create_device_id(store), id);
}

TEST_F(DeviceIdTest, FileWinsAndIsTrimmed) {
  std::ofstream(dir.path() / "device_id") << "dev_00ff\n";
  ASSERT_TRUE(backend.write(domain::kDeviceService, domain::kDeviceAccount, "dev_other").has_value());
  EXPECT_EQ(load_or_create_device_id(store), "dev_00ff");
}

TEST_F(DeviceIdTest, EmptyOrForeignFileFallsThroughToTheStore) {
  ASSERT_TRUE(backend.write(domain::kDeviceService, domain::kDeviceAccount, "dev_12345").has_value());
  for (const char* text : {"", "device-7"}) {
    std::ofstream(dir.path() / "device_id") << text;
    EXPECT_EQ(load_or_create_device_id(store), "dev_12345");
    EXPECT_EQ(file_text(), "dev_12345") << "the stored id is written back";
  }
}

TEST_F(DeviceIdTest, ShortStoredIdIsReplaced) {
  ASSERT_TRUE(backend.write(domain::kDeviceService, domain::kDeviceAccount, "dev_1234").has_value());  // 8 bytes
  const std::string id = load_or_create_device_id(store);
  EXPECT_NE(id, "dev_1234");
  EXPECT_EQ(stored(), id);
}

}  // namespace
}  // namespace qv::app

#include "base/secret.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <new>
#include <string_view>
#include <type_traits>

namespace {

static_assert(!std::is_convertible_v<qv::SecretString, std::string>);
static_assert(!std::is_convertible_v<qv::SecretString, std::string_view>);
static_assert(!std::is_convertible_v<std::string, qv::SecretString>);

// Whether the whole buffer of a string (up to its capacity) is zero.
bool buffer_is_zero(const char* data, size_t capacity) {
  return std::all_of(data, data + capacity, [](char c) { return c == 0; });
}

TEST(Secret, NeverPrintsItsText) {
  qv::SecretString key("api-key-123");
  EXPECT_EQ(fmt::format("{}", key), "[redacted]");
  EXPECT_EQ(fmt::format("key={:>12}", key), "key=  [redacted]");
  std::ostringstream out;
  out << key;
  EXPECT_EQ(out.str(), "[redacted]");
  EXPECT_EQ(::testing::PrintToString(key), "[redacted]");
  EXPECT_EQ(key.expose(), "api-key-123");
}

TEST(Secret, ZeroizeWipesTheWholeBuffer) {
  for (std::string s : {std::string("short"), std::string(100, 'k')}) {
    s.resize(2);  // the bytes beyond the size are still in the buffer
    const char* data = s.data();
    size_t capacity = s.capacity();
    qv::zeroize_string(s);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.data(), data);  // wiped in place, not reallocated
    EXPECT_TRUE(buffer_is_zero(data, capacity));
  }
}

TEST(Secret, TakingOverAStringWipesTheSource) {
  for (std::string source : {std::string("inline"), std::string(64, 's')}) {
    std::string expected = source;
    const char* data = source.data();
    size_t capacity = source.capacity();
    qv::SecretString secret(std::move(source));
    EXPECT_EQ(secret.expose(), expected);
    // A short string's inline bytes were copied, not moved: they must be gone.
    if (data != secret.expose().data()) {
      EXPECT_TRUE(buffer_is_zero(data, capacity));
    }
  }
}

TEST(Secret, CopyMoveAssignCompare) {
  qv::SecretString a("alpha"), b(std::string_view("beta"));
  qv::SecretString c = a;
  EXPECT_EQ(c, a);
  EXPECT_FALSE(a == b);
  c = b;
  EXPECT_EQ(c.expose(), "beta");
  qv::SecretString moved = std::move(c);
  EXPECT_EQ(moved.expose(), "beta");
  EXPECT_TRUE(c.empty());  // NOLINT(bugprone-use-after-move): wiped on move
  moved = qv::SecretString(std::string(40, 'x'));
  EXPECT_EQ(moved.size(), 40u);
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_FALSE(qv::SecretString("ab") == qv::SecretString("abc"));
}

// A record holding a short secret keeps it inside its own bytes (the
// string's inline buffer): releasing or moving the record must leave none of
// those bytes behind.
TEST(Secret, ReleasedRecordLeavesNoInlineCopy) {
  struct Credential {
    std::string account = "main";
    qv::SecretString key;
  };
  const std::string secret = "k3y-s3cr3t";
  auto holds_secret = [&](const unsigned char* bytes) {
    std::string_view all(reinterpret_cast<const char*>(bytes), sizeof(Credential));
    return all.find(secret) != std::string_view::npos;
  };

  alignas(Credential) unsigned char a[sizeof(Credential)];
  alignas(Credential) unsigned char b[sizeof(Credential)];
  auto* first = new (a) Credential{"main", qv::SecretString(secret)};
  ASSERT_TRUE(holds_secret(a));
  auto* second = new (b) Credential(std::move(*first));
  EXPECT_EQ(second->key.expose(), secret);
  EXPECT_FALSE(holds_secret(a));  // the moved-from record
  first->~Credential();
  second->~Credential();
  EXPECT_FALSE(holds_secret(b));  // the released record
}

}  // namespace

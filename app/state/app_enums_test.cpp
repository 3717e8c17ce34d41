#include "app/state/app_enums.hpp"

#include <gtest/gtest.h>

#include "testing/enum_texts.hpp"

namespace qv::app {
namespace {

TEST(AppEnums, Texts) {
  testing::expect_enum_texts<BrandWatermarkMode>({"mark", "text", "image"});
  testing::expect_enum_texts<Visibility>({"public_source", "public_protected", "private"});
}

// The old texts read as the variants that replaced them and are never written.
TEST(AppEnums, VisibilityAliases) {
  testing::expect_reads<Visibility>(R"("public")", Visibility::PublicSource);
  testing::expect_reads<Visibility>(R"({"unlisted": null})", Visibility::PublicProtected);
  EXPECT_EQ(json::write(*json::read<Visibility>(R"("unlisted")")), R"("public_protected")");
  testing::expect_fails<Visibility>(
      R"("Public")",
      "unknown variant `Public`, expected one of `public`, `public_source`, `public_protected`, `unlisted`, `private`");
}

}  // namespace
}  // namespace qv::app

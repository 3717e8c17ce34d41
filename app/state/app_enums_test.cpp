#include "app/state/app_enums.hpp"

#include <gtest/gtest.h>

#include "testing/enum_texts.hpp"

namespace qv::app {
namespace {

TEST(AppEnums, Texts) {
  testing::expect_enum_texts<BrandWatermarkMode>({"mark", "text", "image"});
  testing::expect_enum_texts<Visibility>({"public_source", "public_protected", "private"});
  testing::expect_enum_texts<SidebarPosition>({"Left", "Right"});
  testing::expect_enum_texts<SizeCurrency>({"Base", "Quote"});
  EXPECT_EQ(fmt::format("{} {}", SidebarPosition::Right, SizeCurrency::Base), "Right Base");
}

// Names are exact: "left" is no side of the sidebar, and an index is no name.
TEST(AppEnums, NamesAreExact) {
  testing::expect_reads<SidebarPosition>(R"({"Left": null})", SidebarPosition::Left);
  testing::expect_reads<SizeCurrency>(R"({"Base": null})", SizeCurrency::Base);
  for (const char* text : {R"("left")", "0", "true", "null", "{}", R"("")", R"({"Left": true})",
                           R"({"Left": null, "Right": null})"}) {
    EXPECT_FALSE(json::read<SidebarPosition>(text)) << text;
  }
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

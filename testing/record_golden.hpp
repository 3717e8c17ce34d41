// Test support for JSON records: golden texts and mutated inputs.
//
//   expect_golden(FootprintSettings{}, "domain/config/testdata/footprint_settings_default");
//   expect_mutations_safe<FootprintSettings>(file_text(source_path("...pretty.json")), 7, 2000);
//
// expect_golden checks one value against <stem>.pretty.json and
// <stem>.compact.json (paths from the source tree's root) byte for byte, that
// nlohmann parses both, that the counting writer gives the compact length, and
// that the value read back from the text and from the parsed value equals the
// original. When a golden file is missing, the text written is saved beside
// it as <file>.new and the check fails: review the .new file and rename it.
//
// expect_mutations_safe reads `count` fixed-seed mutations of `text` (bytes
// flipped, deleted, duplicated, JSON punctuation inserted). Nothing may crash
// (the sanitizers watch); every mutation that reads is written, read back
// from the written text, and must give an equal record and the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/json.hpp"
#include "base/json/value.hpp"
#include "testing/file_text.hpp"

namespace qv::testing {

// A path inside the source tree, from its root ("domain/config/testdata/x.json").
std::filesystem::path source_path(std::string_view relative);

// One mutation of `text`, chosen by `rng`.
std::string mutate_json_text(std::string_view text, std::mt19937& rng);

template <class T>
void expect_golden(const T& value, std::string_view stem) {
  const std::string pretty = json::write(value, json::Style::Pretty);
  const std::string compact = json::write(value);
  for (const auto& [suffix, text] : {std::pair{".pretty.json", &pretty}, std::pair{".compact.json", &compact}}) {
    const auto path = source_path(std::string(stem) + suffix);
    if (!std::filesystem::exists(path)) {
      std::ofstream(path.string() + ".new", std::ios::binary) << *text;
      ADD_FAILURE() << "no golden file " << path << "; wrote " << path.string() << ".new";
      continue;
    }
    EXPECT_EQ(*text, file_text(path)) << "golden file " << path;
    EXPECT_FALSE(nlohmann::json::parse(*text, nullptr, false).is_discarded()) << path;
  }
  EXPECT_EQ(json::written_length(value), compact.size()) << stem;
  auto from_text = json::read<T>(pretty);
  ASSERT_TRUE(from_text.has_value()) << stem << ": " << from_text.error().to_string();
  EXPECT_TRUE(*from_text == value) << stem << ": read back from text";
  auto from_value = json::read_value<T>(nlohmann::json::parse(compact));
  ASSERT_TRUE(from_value.has_value()) << stem << ": " << from_value.error().to_string();
  EXPECT_TRUE(*from_value == value) << stem << ": read back from the parsed value";
  EXPECT_EQ(json::to_value(value), nlohmann::json::parse(compact)) << stem;
}

template <class T>
void expect_mutations_safe(std::string_view text, std::uint32_t seed, int count) {
  std::mt19937 rng(seed);
  int accepted = 0;
  for (int i = 0; i < count; ++i) {
    const std::string input = mutate_json_text(text, rng);
    auto read = json::read<T>(input);
    if (!read) continue;
    ++accepted;
    const std::string written = json::write(*read);
    auto again = json::read<T>(written);
    ASSERT_TRUE(again.has_value()) << "written text does not read back: " << written;
    EXPECT_TRUE(*again == *read) << "mutation " << i << " changed on the way round: " << input;
    EXPECT_EQ(json::write(*again), written);
    EXPECT_EQ(json::written_length(*read), written.size());
  }
  ::testing::Test::RecordProperty("accepted_mutations", accepted);
}

}  // namespace qv::testing

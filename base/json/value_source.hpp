// The parsed-value side of the record layer, usable with only the forward
// declaration of nlohmann::json (the implementations live in value.cpp):
//
//   ValueSource   the pull interface of TextSource over an nlohmann::json tree
//                 (objects visit their keys in ascending byte order, keys are
//                 unique, no positions in errors)
//   ValueWriter   the writing interface of writer.hpp, building a tree
//   OwnedValue    an nlohmann::json on the heap (tolerant fields read from
//                 text parse their sub-value into one)
//   read_free / write_free   free-form values (Codec<nlohmann::json>)
#pragma once

#include "base/json/error.hpp"
#include "base/json/source.hpp"
#include "base/json/text_source.hpp"
#include "base/json/writer.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::json {

class ValueSource final : public Source {
 public:
  // movable: the tree may be consumed (strings are moved out of it).
  explicit ValueSource(const nlohmann::json& root, bool movable = false);
  ~ValueSource() override;

  bool is_text() const noexcept override { return false; }

  Kind peek() override;
  bool read_null() override;
  bool read_bool(bool& out, std::string_view expected = "a boolean") override;
  bool read_unsigned(std::uint64_t& out, std::string_view expected) override;
  bool read_signed(std::int64_t& out, std::string_view expected) override;
  bool read_f64(double& out, std::string_view expected = "f64") override;
  bool read_f32(float& out, std::string_view expected = "f32") override;
  bool read_number(Number& out) override;
  bool read_string(std::string& out, std::string_view expected = "a string") override;
  bool read_str(std::string_view& out, std::string_view expected = "a string") override;
  bool begin_array() override;
  bool next_element(bool& has, bool first) override;
  bool begin_object() override;
  bool next_key(bool& has, std::string_view& key, bool first) override;
  bool skip_value() override { return true; }
  bool fail_type(Kind k, std::string_view expected) override;
  Anchor anchor() const noexcept override { return nullptr; }
  Anchor here() noexcept override { return nullptr; }
  bool fail_at(Anchor, std::string message) override;
  Mark mark() const noexcept override { return {cur_, frames_.size(), depth_}; }
  void reset(Mark m) override;
  void clear_error() noexcept override {
    failed_ = false;
    message_.clear();
  }
  bool failed() const noexcept override { return failed_; }
  bool finish() override { return true; }
  ReadError take_error() override;
  void hold() noexcept override { ++hold_; }
  void release() noexcept override { --hold_; }

 private:
  struct Frame {
    const nlohmann::json* node;
    std::size_t index;  // arrays: next element
    alignas(void*) unsigned char it[sizeof(void*)];  // objects: next member (map iterator)
  };

  const nlohmann::json* cur_;
  std::vector<Frame> frames_;
  int depth_ = 0;
  int hold_ = 0;
  bool movable_;
  bool failed_ = false;
  std::string message_;
};

class ValueWriter final : public Writer {
 public:
  explicit ValueWriter(nlohmann::json& root);
  ~ValueWriter() override;

  void null() override;
  void boolean(bool b) override;
  void u64(std::uint64_t v) override;
  void i64(std::int64_t v) override;
  void f64(double v) override;
  void f32(float v) override;
  void string(std::string_view s) override;
  void begin_array() override;
  void end_array() override;
  void begin_object() override;
  void key(std::string_view k) override;
  void end_object() override;

 private:
  nlohmann::json& slot();
  nlohmann::json& root_;
  std::vector<nlohmann::json*> stack_;
  std::string key_;
};

class OwnedValue {
 public:
  OwnedValue();
  ~OwnedValue();
  OwnedValue(const OwnedValue&) = delete;
  OwnedValue& operator=(const OwnedValue&) = delete;
  nlohmann::json& get() const noexcept { return *p_; }

 private:
  nlohmann::json* p_;
};

// Free-form values: reading copies the value into a tree (text: object keys
// sorted, the last of repeated keys kept; depth limit as everywhere); writing
// emits the tree as it is (object keys in the tree's ascending order; a
// non-finite float as null, which a free-form reader accepts).
bool read_free(Source& s, nlohmann::json& out);
void write_free(Writer& w, const nlohmann::json& v);

// Appends the text with each byte that is not part of well-formed UTF-8
// replaced by U+FFFD.
void append_valid_utf8(std::string& out, std::string_view s);

}  // namespace qv::json

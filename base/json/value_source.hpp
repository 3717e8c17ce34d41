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
#include "base/json/text_source.hpp"
#include "base/json/writer.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::json {

class ValueSource {
 public:
  static constexpr bool kIsText = false;
  struct Mark {
    const nlohmann::json* cur;
    std::size_t frames;
    int depth;
  };
  using Anchor = int;

  // movable: the tree may be consumed (strings are moved out of it).
  explicit ValueSource(const nlohmann::json& root, bool movable = false);
  ~ValueSource();
  ValueSource(const ValueSource&) = delete;
  ValueSource& operator=(const ValueSource&) = delete;

  Kind peek();
  bool read_null();
  bool read_bool(bool& out, std::string_view expected = "a boolean");
  bool read_unsigned(std::uint64_t& out, std::string_view expected);
  bool read_signed(std::int64_t& out, std::string_view expected);
  bool read_f64(double& out, std::string_view expected = "f64");
  bool read_f32(float& out, std::string_view expected = "f32");
  bool read_number(Number& out);
  bool read_string(std::string& out, std::string_view expected = "a string");
  bool read_str(std::string_view& out, std::string_view expected = "a string");
  bool begin_array();
  bool next_element(bool& has, bool first);
  bool begin_object();
  bool next_key(bool& has, std::string_view& key, bool first);
  bool skip_value() { return true; }
  bool fail_type(Kind k, std::string_view expected);
  bool fail(std::string message) { return fail_at(0, std::move(message)); }
  Anchor anchor() const noexcept { return 0; }
  Anchor here() const noexcept { return 0; }
  bool fail_at(Anchor, std::string message);
  Mark mark() const noexcept { return {cur_, frames_.size(), depth_}; }
  void reset(Mark m);
  void clear_error() noexcept {
    failed_ = false;
    message_.clear();
  }
  bool failed() const noexcept { return failed_; }
  bool finish() const noexcept { return true; }
  ReadError take_error();
  // Between hold() and release() values are read tentatively and may be read
  // again after reset(): strings are copied, never moved out of the tree.
  void hold() noexcept { ++hold_; }
  void release() noexcept { --hold_; }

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

class ValueWriter {
 public:
  explicit ValueWriter(nlohmann::json& root);
  ~ValueWriter();
  ValueWriter(const ValueWriter&) = delete;
  ValueWriter& operator=(const ValueWriter&) = delete;

  void null();
  void boolean(bool b);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f64(double v);
  void f32(float v);
  void string(std::string_view s);
  void begin_array();
  void end_array();
  void begin_object();
  void key(std::string_view k);
  void end_object();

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
bool read_free(TextSource& s, nlohmann::json& out);
bool read_free(ValueSource& s, nlohmann::json& out);
void write_free(TextWriter& w, const nlohmann::json& v);
void write_free(CountingWriter& w, const nlohmann::json& v);
void write_free(ValueWriter& w, const nlohmann::json& v);

// Appends the text with each byte that is not part of well-formed UTF-8
// replaced by U+FFFD.
void append_valid_utf8(std::string& out, std::string_view s);

}  // namespace qv::json

#include "base/json/value_source.hpp"

#include "base/json/utf8.hpp"
#include "base/numbers.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace qv::json {

using Json = nlohmann::json;
using ObjectIter = Json::object_t::const_iterator;
static_assert(sizeof(ObjectIter) == sizeof(void*) && std::is_trivially_copyable_v<ObjectIter>,
              "ValueSource stores object iterators in a pointer-sized slot");

namespace {

ObjectIter load_iter(const unsigned char* slot) {
  ObjectIter it;
  std::memcpy(static_cast<void*>(&it), slot, sizeof it);
  return it;
}

void store_iter(unsigned char* slot, ObjectIter it) { std::memcpy(slot, static_cast<const void*>(&it), sizeof it); }

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
      return msg::describe_unsigned(v.get<std::uint64_t>());
    case Json::value_t::number_integer:
      return msg::describe_signed(v.get<std::int64_t>());
    case Json::value_t::number_float:
      return msg::describe_float(v.get<double>());
    case Json::value_t::string:
      return msg::describe_string(v.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
    case Json::value_t::discarded:
      break;
  }
  return "discarded value";
}

}  // namespace

// --- ValueSource ---------------------------------------------------------------

ValueSource::ValueSource(const Json& root, bool movable) : cur_(&root), movable_(movable) {}
ValueSource::~ValueSource() = default;

bool ValueSource::fail_at(Anchor, std::string message) {
  if (failed_) return false;
  failed_ = true;
  message_ = std::move(message);
  return false;
}

ReadError ValueSource::take_error() {
  ReadError e{failed_ ? std::move(message_) : std::string("read failed without a message"), std::nullopt};
  clear_error();
  return e;
}

void ValueSource::reset(Mark m) {
  cur_ = static_cast<const Json*>(m.at);
  frames_.resize(m.frames);
  depth_ = m.depth;
}

Kind ValueSource::peek() {
  switch (cur_->type()) {
    case Json::value_t::null:
      return Kind::Null;
    case Json::value_t::boolean:
      return Kind::Bool;
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer:
    case Json::value_t::number_float:
      return Kind::Number;
    case Json::value_t::string:
      return Kind::String;
    case Json::value_t::array:
      return Kind::Array;
    case Json::value_t::object:
      return Kind::Object;
    case Json::value_t::binary:
    case Json::value_t::discarded:
      break;
  }
  fail(fmt::format("unsupported JSON value: {}", describe(*cur_)));
  return Kind::Error;
}

bool ValueSource::fail_type(Kind k, std::string_view expected) {
  if (k == Kind::Error) return false;
  return fail(msg::invalid_type(describe(*cur_), expected));
}

bool ValueSource::read_null() { return true; }

bool ValueSource::read_bool(bool& out, std::string_view expected) {
  if (!cur_->is_boolean()) return fail_type(peek(), expected);
  out = cur_->get<bool>();
  return true;
}

bool ValueSource::read_unsigned(std::uint64_t& out, std::string_view expected) {
  switch (cur_->type()) {
    case Json::value_t::number_unsigned:
      out = cur_->get<std::uint64_t>();
      return true;
    case Json::value_t::number_integer: {
      auto v = cur_->get<std::int64_t>();
      if (v < 0) return fail(msg::invalid_value(msg::describe_signed(v), expected));
      out = static_cast<std::uint64_t>(v);
      return true;
    }
    default:
      return fail_type(peek(), expected);
  }
}

bool ValueSource::read_signed(std::int64_t& out, std::string_view expected) {
  switch (cur_->type()) {
    case Json::value_t::number_unsigned: {
      auto v = cur_->get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return fail(msg::invalid_value(msg::describe_unsigned(v), expected));
      }
      out = static_cast<std::int64_t>(v);
      return true;
    }
    case Json::value_t::number_integer:
      out = cur_->get<std::int64_t>();
      return true;
    default:
      return fail_type(peek(), expected);
  }
}

bool ValueSource::read_f64(double& out, std::string_view expected) {
  switch (cur_->type()) {
    case Json::value_t::number_unsigned:
      out = static_cast<double>(cur_->get<std::uint64_t>());
      return true;
    case Json::value_t::number_integer:
      out = static_cast<double>(cur_->get<std::int64_t>());
      return true;
    case Json::value_t::number_float:
      out = cur_->get<double>();
      return true;
    default:
      return fail_type(peek(), expected);
  }
}

bool ValueSource::read_f32(float& out, std::string_view expected) {
  switch (cur_->type()) {
    case Json::value_t::number_unsigned:
      out = static_cast<float>(cur_->get<std::uint64_t>());
      return true;
    case Json::value_t::number_integer:
      out = static_cast<float>(cur_->get<std::int64_t>());
      return true;
    case Json::value_t::number_float: {
      // Beyond the f32 range: an invalid value (an infinite f32 could not be
      // written back).
      const double d = cur_->get<double>();
      out = narrow_to_f32(d);
      if (std::isinf(out)) return fail(msg::invalid_value(msg::describe_float(d), expected));
      return true;
    }
    default:
      return fail_type(peek(), expected);
  }
}

bool ValueSource::read_number(Number& out) {
  switch (cur_->type()) {
    case Json::value_t::number_unsigned:
      out.type = Number::Type::Unsigned;
      out.u = cur_->get<std::uint64_t>();
      return true;
    case Json::value_t::number_integer: {
      auto v = cur_->get<std::int64_t>();
      if (v >= 0) {
        out.type = Number::Type::Unsigned;
        out.u = static_cast<std::uint64_t>(v);
      } else {
        out.type = Number::Type::Signed;
        out.i = v;
      }
      return true;
    }
    case Json::value_t::number_float:
      out.type = Number::Type::Float;
      out.f = cur_->get<double>();
      return true;
    default:
      return fail_type(peek(), "a number");
  }
}

bool ValueSource::read_string(std::string& out, std::string_view expected) {
  if (!cur_->is_string()) return fail_type(peek(), expected);
  if (movable_ && hold_ == 0) {
    out = std::move(const_cast<Json*>(cur_)->get_ref<std::string&>());
  } else {
    out = cur_->get_ref<const std::string&>();
  }
  return true;
}

bool ValueSource::read_str(std::string_view& out, std::string_view expected) {
  if (!cur_->is_string()) return fail_type(peek(), expected);
  out = cur_->get_ref<const std::string&>();
  return true;
}

bool ValueSource::begin_array() {
  if (++depth_ >= kDepthLimit) return fail("recursion limit exceeded");
  Frame f{cur_, 0, {}};
  frames_.push_back(f);
  return true;
}

bool ValueSource::next_element(bool& has, bool) {
  Frame& f = frames_.back();
  const auto& arr = f.node->get_ref<const Json::array_t&>();
  if (f.index < arr.size()) {
    cur_ = &arr[f.index++];
    has = true;
    return true;
  }
  frames_.pop_back();
  --depth_;
  has = false;
  return true;
}

bool ValueSource::begin_object() {
  if (++depth_ >= kDepthLimit) return fail("recursion limit exceeded");
  Frame f{cur_, 0, {}};
  store_iter(f.it, cur_->get_ref<const Json::object_t&>().begin());
  frames_.push_back(f);
  return true;
}

bool ValueSource::next_key(bool& has, std::string_view& key, bool) {
  Frame& f = frames_.back();
  const auto& obj = f.node->get_ref<const Json::object_t&>();
  ObjectIter it = load_iter(f.it);
  if (it != obj.end()) {
    key = it->first;
    cur_ = &it->second;
    store_iter(f.it, std::next(it));
    has = true;
    return true;
  }
  frames_.pop_back();
  --depth_;
  has = false;
  return true;
}

// --- ValueWriter ---------------------------------------------------------------

void append_valid_utf8(std::string& out, std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p != end) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      out.push_back(*p++);
      continue;
    }
    std::size_t n = detail::utf8_sequence(p, end);
    if (n == 0) {
      out.append("\xEF\xBF\xBD");
      ++p;
    } else {
      out.append(p, n);
      p += n;
    }
  }
}

ValueWriter::ValueWriter(Json& root) : root_(root) {}
ValueWriter::~ValueWriter() = default;

Json& ValueWriter::slot() {
  if (stack_.empty()) return root_;
  Json& top = *stack_.back();
  if (top.is_array()) {
    top.push_back(nullptr);
    return top.back();
  }
  return top[key_];
}

void ValueWriter::null() { slot() = nullptr; }
void ValueWriter::boolean(bool b) { slot() = b; }
void ValueWriter::u64(std::uint64_t v) { slot() = v; }
void ValueWriter::i64(std::int64_t v) { slot() = v; }
void ValueWriter::f64(double v) { slot() = finite_or_clamped(v); }
void ValueWriter::f32(float v) {
  // The double of the f32's own shortest text, so that the tree prints "0.62".
  char buf[kFloatTextMax];
  std::size_t n = write_float_text(buf, finite_or_clamped(v));
  auto d = read_f64(std::string_view(buf, n));
  slot() = d ? *d : static_cast<double>(v);
}
void ValueWriter::string(std::string_view s) {
  std::string text;
  text.reserve(s.size());
  append_valid_utf8(text, s);
  slot() = std::move(text);
}
void ValueWriter::begin_array() {
  Json& s = slot();
  s = Json::array();
  stack_.push_back(&s);
}
void ValueWriter::end_array() { stack_.pop_back(); }
void ValueWriter::begin_object() {
  Json& s = slot();
  s = Json::object();
  stack_.push_back(&s);
}
void ValueWriter::key(std::string_view k) {
  key_.clear();
  append_valid_utf8(key_, k);
}
void ValueWriter::end_object() { stack_.pop_back(); }

// --- OwnedValue ------------------------------------------------------------------

OwnedValue::OwnedValue() : p_(new Json()) {}
OwnedValue::~OwnedValue() { delete p_; }

// --- free-form values ------------------------------------------------------------

namespace {

template <class Src>
bool read_free_impl(Src& s, Json& out) {
  Kind k = s.peek();
  switch (k) {
    case Kind::Error:
      return false;
    case Kind::Null:
      if (!s.read_null()) return false;
      out = nullptr;
      return true;
    case Kind::Bool: {
      bool b = false;
      if (!s.read_bool(b)) return false;
      out = b;
      return true;
    }
    case Kind::Number: {
      Number n;
      if (!s.read_number(n)) return false;
      switch (n.type) {
        case Number::Type::Unsigned:
          out = n.u;
          break;
        case Number::Type::Signed:
          out = n.i;
          break;
        case Number::Type::Float:
          out = n.f;
          break;
      }
      return true;
    }
    case Kind::String: {
      std::string text;
      if (!s.read_string(text)) return false;
      out = std::move(text);
      return true;
    }
    case Kind::Array: {
      if (!s.begin_array()) return false;
      out = Json::array();
      auto& arr = out.get_ref<Json::array_t&>();
      for (bool first = true;; first = false) {
        bool has = false;
        if (!s.next_element(has, first)) return false;
        if (!has) return true;
        arr.emplace_back();
        if (!read_free_impl(s, arr.back())) return false;
      }
    }
    case Kind::Object: {
      if (!s.begin_object()) return false;
      out = Json::object();
      auto& obj = out.get_ref<Json::object_t&>();
      for (bool first = true;; first = false) {
        bool has = false;
        std::string_view key;
        if (!s.next_key(has, key, first)) return false;
        if (!has) return true;
        // The last of repeated keys wins.
        if (!read_free_impl(s, obj[std::string(key)])) return false;
      }
    }
  }
  return false;
}

template <class W>
void write_free_impl(W& w, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
      w.null();
      return;
    case Json::value_t::boolean:
      w.boolean(v.get<bool>());
      return;
    case Json::value_t::number_unsigned:
      w.u64(v.get<std::uint64_t>());
      return;
    case Json::value_t::number_integer:
      w.i64(v.get<std::int64_t>());
      return;
    case Json::value_t::number_float: {
      double d = v.get<double>();
      if (std::isfinite(d)) {
        w.f64(d);
      } else {
        w.null();
      }
      return;
    }
    case Json::value_t::string:
      w.string(v.get_ref<const std::string&>());
      return;
    case Json::value_t::array:
      w.begin_array();
      for (const auto& e : v.get_ref<const Json::array_t&>()) write_free_impl(w, e);
      w.end_array();
      return;
    case Json::value_t::object:
      w.begin_object();
      for (const auto& [k, e] : v.get_ref<const Json::object_t&>()) {
        w.key(k);
        write_free_impl(w, e);
      }
      w.end_object();
      return;
  }
}

}  // namespace

// The concrete source and writer are called directly (no virtual dispatch
// per token): free-form values can be large.
bool read_free(Source& s, Json& out) {
  if (auto* text = dynamic_cast<TextSource*>(&s)) return read_free_impl(*text, out);
  if (auto* value = dynamic_cast<ValueSource*>(&s)) return read_free_impl(*value, out);
  return read_free_impl(s, out);
}

void write_free(Writer& w, const Json& v) {
  if (auto* text = dynamic_cast<TextWriter*>(&w)) return write_free_impl(*text, v);
  if (auto* count = dynamic_cast<CountingWriter*>(&w)) return write_free_impl(*count, v);
  if (auto* value = dynamic_cast<ValueWriter*>(&w)) return write_free_impl(*value, v);
  write_free_impl(w, v);
}

}  // namespace qv::json

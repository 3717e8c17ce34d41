// A record that its holder keeps as a parsed value (a paper account's book, a
// chart's script instances), read back when restored. When the stored value
// cannot be read as the record, the value itself is kept as read and written
// back unchanged, so one save never turns an unreadable value into an empty
// one; the failure is logged as a warning naming where the value was.
//
//   using StoredBook = json::Stored<BookPersist>;
//   StoredBook slot = StoredBook::restore(value, "paper_account.book");
//   if (const BookPersist* b = slot.get()) rebuild(*b);
//   nlohmann::json out = slot.to_value();        // the record's value, or the kept one
//
// As a record field (Codec<Stored<T>>) it reads any well-formed value and
// writes it as a parsed value would be written (keys ascending). The members
// are defined in stored_impl.hpp: the .cpp of T includes it and instantiates
// `template class qv::json::Stored<T>;`.
#pragma once

#include "base/json/codec.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace qv::json {

template <class T>
class Stored {
 public:
  Stored() : value_(std::in_place) {}
  explicit Stored(T value) : value_(std::move(value)) {}

  // Never fails: an unreadable value is kept (and logged with `path`).
  static Stored restore(const nlohmann::json& stored, std::string_view path);

  // The record, or null when the stored value could not be read.
  const T* get() const { return value_ ? &*value_ : nullptr; }
  // The value to store: the record's parsed value, or the kept value as read.
  nlohmann::json to_value() const;

  // Records by their own equality; kept values type-strictly.
  bool operator==(const Stored& o) const;

 private:
  std::optional<T> value_;
  std::shared_ptr<const nlohmann::json> kept_;  // set when value_ is not
};

template <class T>
struct Codec<Stored<T>> {
  static bool read(Source& s, Stored<T>& out);
  static void write(Writer& w, const Stored<T>& v);
};

}  // namespace qv::json

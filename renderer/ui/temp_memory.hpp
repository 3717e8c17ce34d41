// Widget state that outlives one frame but is never saved: popup open flags,
// search texts, dialog tabs, textures decoded once. One TempMemory per ImGui
// context, created on first use and dropped with the context.
//
//   TempMemory& mem = temp_memory();
//   const TempId id = temp_id("indicator_catalog_search");
//   std::string search = mem.get<std::string>(id).value_or("");
//   mem.insert(id, search);
//
// An entry is keyed by (id, value type): one id may hold a bool and a string
// side by side. Values are copied out by get(); find() lends the stored value
// for types that should not be copied every frame (textures).
//
// UI thread only: the memory belongs to its context, which belongs to the UI
// thread, so there is no lock.
#pragma once

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>

struct ImGuiContext;

namespace qv::renderer {

// A 64-bit id, never 0.
using TempId = std::uint64_t;

// The id of a fixed name (64-bit FNV-1a; 0 becomes 1).
TempId temp_id(std::string_view name);
// An id derived from a parent (a widget's or dialog's id) and a name.
TempId temp_id(TempId parent, std::string_view name);

class TempMemory {
 public:
  template <class T>
  std::optional<T> get(TempId id) const {
    auto it = entries_.find(Key{id, typeid(T)});
    if (it == entries_.end()) return std::nullopt;
    return std::any_cast<const T&>(it->second);
  }
  template <class T>
  T get_or(TempId id, T fallback) const {
    std::optional<T> v = get<T>(id);
    return v ? std::move(*v) : std::move(fallback);
  }
  // The stored value in place; null when absent. Valid until the entry is
  // replaced or removed.
  template <class T>
  T* find(TempId id) {
    auto it = entries_.find(Key{id, typeid(T)});
    return it == entries_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  // Stores or replaces the entry of (id, T).
  template <class T>
  void insert(TempId id, T value) {
    entries_.insert_or_assign(Key{id, typeid(T)}, std::any(std::move(value)));
  }
  template <class T>
  void remove(TempId id) {
    entries_.erase(Key{id, typeid(T)});
  }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Key {
    TempId id;
    std::type_index type;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept { return k.id ^ (k.type.hash_code() * 0x9E3779B97F4A7C15ull); }
  };
  std::unordered_map<Key, std::any, KeyHash> entries_;
};

// The memory of `ctx` (the current context when null). It is released when
// the context is destroyed.
TempMemory& temp_memory(ImGuiContext* ctx = nullptr);

// The seven quick editors of the timeframe quick bar, in the order the
// any-open test reads them.
inline constexpr std::array<std::string_view, 7> kQuickEditors{"tf",    "tick",           "volume",  "range",
                                                               "renko", "trend_reversal", "lookback"};

// "quick_{editor}_editor_open", "quick_{editor}_draft", "quick_{editor}_err".
TempId quick_editor_open_id(std::string_view editor);
TempId quick_editor_draft_id(std::string_view editor);
TempId quick_editor_error_id(std::string_view editor);

// True at the first quick editor whose open flag is stored and true.
bool any_quick_editor_open(const TempMemory& mem);

// One editor's state at the end of the quick bar's frame: the open flag and
// the draft are stored; the error entry is kept only while the editor is
// open with an error.
void write_back_quick_editor(TempMemory& mem, std::string_view editor, bool open, std::string draft,
                             std::optional<std::string> error);

}  // namespace qv::renderer

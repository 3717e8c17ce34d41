// Logging facade over spdlog.
//
// Every target gets one interned entry that lives until the process ends. The
// entry caches the filter's decision for that target (the console level and
// which levels the hook wants), stamped with a generation that set_filter and
// set_hook advance, so enabled() is a lock-free table probe and two atomic
// loads once a target has been seen. The entry also owns the target's spdlog
// logger, created on its first console record. The loggers are not registered
// in spdlog's registry: we filter ourselves, and every logger writes to one
// shared standard-error sink in spdlog's default layout with the target as the
// logger name.
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/switches.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/ansicolor_sink.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/text.hpp"

namespace qv::log {
namespace {

using Sink = spdlog::sinks::ansicolor_stderr_sink_mt;

constexpr std::string_view kSelfTarget = log_target::kLog;

// The parsed console filter.
struct Filter {
  struct Directive {
    std::string target;
    Level level;
  };
  Level default_level = Level::Warn;
  std::vector<Directive> directives;  // longest target first

  Level level_for(std::string_view target) const {
    for (const Directive& d : directives) {
      if (target.starts_with(d.target) &&
          (target.size() == d.target.size() || target.substr(d.target.size()).starts_with("::"))) {
        return d.level;
      }
    }
    return default_level;
  }
};

std::optional<Level> parse_level(std::string_view name) {
  static constexpr std::array<Level, 6> kLevels = {Level::Off,  Level::Error, Level::Warn,
                                                   Level::Info, Level::Debug, Level::Trace};
  for (Level level : kLevels) {
    std::string_view candidate = to_string(level);
    if (candidate.size() == name.size() &&
        std::equal(name.begin(), name.end(), candidate.begin(),
                   [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == b; })) {
      return level;
    }
  }
  return std::nullopt;
}

bool valid_target(std::string_view target) {
  return !target.empty() && std::none_of(target.begin(), target.end(), [](char c) {
    return c == '=' || static_cast<unsigned char>(c) <= ' ';
  });
}

// Parses the directives; the malformed ones are appended to `rejected`.
Filter parse_filter(std::string_view spec, std::vector<std::string>& rejected) {
  Filter filter;
  std::optional<Level> default_level;
  auto add = [&](std::string_view target, Level level) {
    // A later directive for the same target replaces an earlier one.
    std::erase_if(filter.directives, [&](const Filter::Directive& d) { return d.target == target; });
    filter.directives.push_back({std::string(target), level});
  };
  while (!spec.empty()) {
    size_t comma = std::min(spec.find(','), spec.size());
    std::string_view part = trim_white_space(spec.substr(0, comma));
    spec.remove_prefix(std::min(comma + 1, spec.size()));
    if (part.empty()) continue;
    size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      if (auto level = parse_level(part)) {
        default_level = level;
      } else if (valid_target(part)) {
        add(part, Level::Trace);  // a bare target admits everything from it
      } else {
        rejected.emplace_back(part);
      }
    } else {
      std::string_view target = trim_white_space(part.substr(0, eq));
      auto level = parse_level(trim_white_space(part.substr(eq + 1)));
      if (level && valid_target(target)) {
        add(target, *level);
      } else {
        rejected.emplace_back(part);
      }
    }
  }
  bool any = default_level || !filter.directives.empty();
  filter.default_level = default_level.value_or(any ? Level::Off : Level::Error);
  std::stable_sort(filter.directives.begin(), filter.directives.end(),
                   [](const auto& a, const auto& b) { return a.target.size() > b.target.size(); });
  return filter;
}

spdlog::level::level_enum spdlog_level(Level level) {
  switch (level) {
    case Level::Error:
      return spdlog::level::err;
    case Level::Warn:
      return spdlog::level::warn;
    case Level::Info:
      return spdlog::level::info;
    case Level::Debug:
      return spdlog::level::debug;
    case Level::Trace:
      return spdlog::level::trace;
    case Level::Off:
      break;
  }
  return spdlog::level::off;
}

unsigned level_bit(Level level) { return 1u << (static_cast<unsigned>(level) - 1); }

// A cached decision: bits 0-2 console level, bits 3-7 the levels the hook
// wants, the rest the generation it was computed for (0 = never computed).
struct Decision {
  std::uint64_t bits;
  std::uint64_t generation() const { return bits >> 8; }
  Level console() const { return static_cast<Level>(bits & 7u); }
  bool admits(Level level) const { return level != Level::Off && level <= console(); }
  bool hook_wants(Level level) const { return level != Level::Off && ((bits >> 3) & level_bit(level)) != 0; }
};

struct Target {
  explicit Target(std::string_view n) : name(n) {}
  const std::string name;
  std::atomic<std::uint64_t> decision{0};
  std::atomic<spdlog::logger*> logger{nullptr};
  std::shared_ptr<spdlog::logger> logger_owner;  // set once, under State::mutex
};

class State {
 public:
  State() : sink_(std::make_shared<Sink>(spdlog::color_mode::automatic)) {
    std::vector<std::string> rejected;
    filter_ = parse_filter(kDefaultFilter, rejected);
  }

  // The interned entry of `name`; lock-free once the name is in the table.
  Target& find(std::string_view name) {
    size_t h = std::hash<std::string_view>{}(name);
    for (size_t i = 0; i < kSlots; ++i) {
      Target* t = slots_[(h + i) & (kSlots - 1)].load(std::memory_order_acquire);
      if (t == nullptr) break;
      if (t->name == name) return *t;
    }
    return intern(name, h);
  }

  Decision decision(Target& t) {
    Decision d{t.decision.load(std::memory_order_acquire)};
    if (d.generation() == generation_.load(std::memory_order_acquire)) return d;
    return refresh(t);
  }

  void set_filter(Filter filter) {
    std::lock_guard lock(mutex_);
    filter_ = std::move(filter);
    generation_.fetch_add(1, std::memory_order_acq_rel);
  }

  std::shared_ptr<RecordHook> exchange_hook(std::shared_ptr<RecordHook> hook) {
    std::lock_guard lock(mutex_);
    std::swap(hook, hook_);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    return hook;
  }

  std::shared_ptr<RecordHook> hook() {
    std::lock_guard lock(mutex_);
    return hook_;
  }

  spdlog::logger& logger(Target& t) {
    if (spdlog::logger* l = t.logger.load(std::memory_order_acquire)) return *l;
    std::lock_guard lock(mutex_);
    if (!t.logger_owner) {
      t.logger_owner = std::make_shared<spdlog::logger>(t.name, sink_);
      t.logger_owner->set_level(spdlog::level::trace);  // the filter is ours
      t.logger.store(t.logger_owner.get(), std::memory_order_release);
    }
    return *t.logger_owner;
  }

  Sink& sink() { return *sink_; }

 private:
  static constexpr size_t kSlots = 1024;

  Target& intern(std::string_view name, size_t h) {
    std::lock_guard lock(mutex_);
    auto it = all_.find(name);
    if (it != all_.end()) return *it->second;
    auto owned = std::make_unique<Target>(name);
    Target& t = *owned;
    all_.emplace(t.name, std::move(owned));
    // Beyond three quarters full the table stops growing: later targets are
    // found under the mutex instead, which is slower but still correct.
    if (in_table_ < kSlots / 4 * 3) {
      for (size_t i = 0;; ++i) {
        auto& slot = slots_[(h + i) & (kSlots - 1)];
        if (slot.load(std::memory_order_relaxed) == nullptr) {
          slot.store(&t, std::memory_order_release);
          ++in_table_;
          break;
        }
      }
    }
    return t;
  }

  Decision refresh(Target& t) {
    std::uint64_t generation;
    Level console;
    std::shared_ptr<RecordHook> hook;
    {
      std::lock_guard lock(mutex_);
      generation = generation_.load(std::memory_order_relaxed);
      console = filter_.level_for(t.name);
      hook = hook_;
    }
    // The hook is asked outside the lock: it may log.
    std::uint64_t wanted = 0;
    if (hook) {
      for (Level level : {Level::Error, Level::Warn, Level::Info, Level::Debug, Level::Trace}) {
        if (hook->wants(level, t.name)) wanted |= level_bit(level);
      }
    }
    // A racing refresh may store an older generation over a newer one; the
    // next call then simply computes again.
    Decision d{generation << 8 | wanted << 3 | static_cast<std::uint64_t>(console)};
    t.decision.store(d.bits, std::memory_order_release);
    return d;
  }

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  std::mutex mutex_;
  Filter filter_;
  std::shared_ptr<RecordHook> hook_;
  std::atomic<std::uint64_t> generation_{1};
  std::array<std::atomic<Target*>, kSlots> slots_{};
  size_t in_table_ = 0;
  std::unordered_map<std::string_view, std::unique_ptr<Target>, NameHash, std::equal_to<>> all_;
  std::shared_ptr<Sink> sink_;
};

// Never destroyed, so that records written while the process shuts down
// (static destructors, detached threads) still find the facade.
State& state() {
  static State* s = new State;
  return *s;
}

// Sends a record to the console (when `to_console`) and to the hook (when it
// wants the record).
void deliver(Target& t, bool to_console, Level level, std::string_view target, std::string_view text) {
  State& st = state();
  if (to_console) st.logger(t).log(spdlog_level(level), text);
  if (st.decision(t).hook_wants(level)) {
    std::shared_ptr<RecordHook> hook = st.hook();
    if (hook && hook->wants(level, target)) hook->on_record(Record{target, level, text});
  }
}

// A message of the facade itself that the console shows whatever its filter.
void self_warning(std::string_view text) {
  deliver(state().find(kSelfTarget), true, Level::Warn, kSelfTarget, text);
}

}  // namespace

std::string_view to_string(Level level) {
  switch (level) {
    case Level::Off:
      return "off";
    case Level::Error:
      return "error";
    case Level::Warn:
      return "warn";
    case Level::Info:
      return "info";
    case Level::Debug:
      return "debug";
    case Level::Trace:
      return "trace";
  }
  return "?";
}

void init_from_switches(const Switches& switches) {
  set_filter(switches.spdlog_level ? std::string_view(*switches.spdlog_level) : kDefaultFilter);
  std::string_view s = switches.spdlog_style ? std::string_view(*switches.spdlog_style) : "auto";
  if (s == "auto") {
    state().sink().set_color_mode(spdlog::color_mode::automatic);
  } else if (s == "always") {
    state().sink().set_color_mode(spdlog::color_mode::always);
  } else if (s == "never") {
    state().sink().set_color_mode(spdlog::color_mode::never);
  } else {
    self_warning(fmt::format("SPDLOG_STYLE: unknown style {:?} (expected auto, always or never)", s));
  }
}

void set_filter(std::string_view spec) {
  std::vector<std::string> rejected;
  state().set_filter(parse_filter(spec, rejected));
  if (!rejected.empty()) {
    std::string list;
    for (const std::string& r : rejected) list += fmt::format("{}{:?}", list.empty() ? "" : ", ", r);
    self_warning(fmt::format("ignoring malformed log filter directive(s): {}", list));
  }
}

bool console_admits(std::string_view target, Level level) {
  State& st = state();
  return st.decision(st.find(target)).admits(level);
}

void set_hook(std::shared_ptr<RecordHook> hook) { state().exchange_hook(std::move(hook)); }

std::shared_ptr<RecordHook> current_hook() { return state().hook(); }

std::shared_ptr<RecordHook> exchange_hook(std::shared_ptr<RecordHook> hook) {
  return state().exchange_hook(std::move(hook));
}

bool enabled(std::string_view target, Level level) {
  State& st = state();
  Decision d = st.decision(st.find(target));
  return d.admits(level) || d.hook_wants(level);
}

void write(std::string_view target, Level level, std::string_view text) {
  State& st = state();
  Target& t = st.find(target);
  deliver(t, st.decision(t).admits(level), level, target, text);
}

}  // namespace qv::log

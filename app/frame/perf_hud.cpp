#include "app/frame/perf_hud.hpp"

#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "platform/data_dirs.hpp"
#include "platform/log_files.hpp"

namespace qv::app {

namespace fs = std::filesystem;

namespace {

double seconds_between(Clock::Instant from, Clock::Instant to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

// ---------------------------------------------------------------------------
// Timing rings

TimingRing::TimingRing() : values_(kCapacity, 0.0), scratch_(kCapacity, 0.0) {}

void TimingRing::push(double value) {
  if (count_ < kCapacity) {
    values_[(head_ + count_) % kCapacity] = value;
    ++count_;
  } else {
    values_[head_] = value;
    head_ = (head_ + 1) % kCapacity;
  }
}

PercentileSet ring_percentiles(TimingRing& ring) {
  const std::size_t n = ring.count_;
  if (n == 0) return {};
  for (std::size_t i = 0; i < n; ++i) ring.scratch_[i] = ring.at(i);
  const auto first = ring.scratch_.begin();
  std::sort(first, first + static_cast<std::ptrdiff_t>(n));
  auto quantile = [&](double q) {
    const double rank = std::ceil(q * static_cast<double>(n));
    const std::size_t index = std::clamp<std::size_t>(static_cast<std::size_t>(rank), 1, n) - 1;
    return ring.scratch_[index];
  };
  return {quantile(0.5), quantile(0.95), quantile(0.99), ring.scratch_[n - 1]};
}

// ---------------------------------------------------------------------------
// Texts and CSV format

namespace perf_hud {

const std::string_view kCsvHeader =
    "timestamp_ms,sample_seconds,fps,frame_interval_p50_ms,frame_interval_p95_ms,frame_interval_p99_ms,"
    "frame_interval_max_ms,frame_work_p50_ms,frame_work_p95_ms,frame_work_p99_ms,logic_p95_ms,ui_p95_ms,"
    "cpu_percent,rss_bytes,ticks_per_second,messages_per_second,depth_updates_per_second,max_drain_batch,"
    "book_to_ui_p50_ms,book_to_ui_p95_ms,book_to_ui_p99_ms\n";

std::string format_byte_size(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  const double b = static_cast<double>(bytes);
  if (bytes >= kGiB) return fmt::format("{:.1f} GB", b / static_cast<double>(kGiB));
  if (bytes >= kMiB) return fmt::format("{:.0f} MB", b / static_cast<double>(kMiB));
  if (bytes < kKiB) return fmt::format("{} B", bytes);
  return fmt::format("{:.0f} KB", b / static_cast<double>(kKiB));
}

std::string format_rate(double r) {
  if (r >= 1'000'000) return fmt::format("{:.1f}m", r / 1e6);
  if (r >= 1000) return fmt::format("{:.1f}k", r / 1000);
  return fmt::format("{:.0f}", r);
}

std::string csv_row(const PerfSample& s, std::int64_t unix_ms) {
  std::string row;
  row.reserve(320);
  auto out = std::back_inserter(row);
  fmt::format_to(out, "{},{:.3f},{:.2f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},", unix_ms,
                 s.window_seconds, s.fps, s.frame_interval.p50, s.frame_interval.p95, s.frame_interval.p99,
                 s.frame_interval.max, s.frame_work.p50, s.frame_work.p95, s.frame_work.p99, s.logic.p95, s.ui.p95);
  if (s.cpu_valid) fmt::format_to(out, "{:.2f}", s.cpu_percent);
  row += ',';
  if (s.rss_valid) fmt::format_to(out, "{}", s.rss_bytes);
  fmt::format_to(out, ",{:.2f},{:.2f},{:.2f},{},{:.3f},{:.3f},{:.3f}", s.trades_per_second, s.messages_per_second,
                 s.depth_updates_per_second, s.max_drain_batch, s.book_to_ui.p50, s.book_to_ui.p95,
                 s.book_to_ui.p99);
  return row;
}

std::optional<fs::path> choose_csv_path(const std::optional<std::string>& baseline_env, bool local_set,
                                        const fs::path& data_dir, const std::optional<fs::path>& working_dir,
                                        std::string_view local_stamp) {
  if (!baseline_env) return data_dir / "perf-health.csv";
  const std::string_view value = trim_white_space(*baseline_env);
  if (value.empty() || value == "0" || value == "off" || value == "false") return std::nullopt;
  if (value == "1" || value == "on" || value == "true") {
    const std::string name = fmt::format("perf-baseline-{}.csv", local_stamp);
    if (!local_set) return data_dir / name;
    if (!working_dir) return std::nullopt;
    return *working_dir / name;
  }
  return fs::path(std::string(value));
}

std::optional<fs::path> csv_path_from_switches(const Switches& switches, const Clock& clock) {
  std::optional<std::string> baseline;
  if (const auto& v = switches.perf_baseline; v && is_valid_utf8(*v)) baseline = v;
  const bool local_set = switches.local.has_value();
  std::optional<fs::path> working_dir;
  std::error_code ec;
  if (fs::path cwd = fs::current_path(ec); !ec) working_dir = std::move(cwd);
  // Whole seconds, truncated.
  const std::string stamp = platform::local_time_text(clock.unix_millis() / 1000 * 1000, "%Y%m%d-%H%M%S", false);
  return choose_csv_path(baseline, local_set, platform::data_path(switches), working_dir, stamp);
}

fs::path rotated_path(const fs::path& csv) {
  fs::path out = csv;
  out.replace_extension("csv.1");
  return out;
}

namespace {

std::optional<double> read_cpu_seconds() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
  auto secs = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6; };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

std::optional<std::uint64_t> read_rss_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size_pages = 0, resident_pages = 0;
  if (!(statm >> size_pages >> resident_pages)) return std::nullopt;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return std::nullopt;
  return resident_pages * static_cast<std::uint64_t>(page);
}

}  // namespace

ProcessProbe real_process_probe() { return {&read_cpu_seconds, &read_rss_bytes}; }

}  // namespace perf_hud

// ---------------------------------------------------------------------------
// The CSV file: a stdio stream over a buffer of its own.

struct PerfHud::CsvFile {
  std::FILE* file = nullptr;
  std::unique_ptr<char[]> buffer;

  // Opens `path` ("a" appends, "w" truncates); nullptr on failure.
  static std::unique_ptr<CsvFile> open(const fs::path& path, const char* mode) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f) return nullptr;
    auto csv = std::make_unique<CsvFile>();
    csv->file = f;
    csv->buffer = std::make_unique<char[]>(perf_hud::kCsvBufferBytes);
    std::setvbuf(f, csv->buffer.get(), _IOFBF, perf_hud::kCsvBufferBytes);
    return csv;
  }
  bool write(std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(); }
  void flush() { std::fflush(file); }
  ~CsvFile() {
    if (file) std::fclose(file);
  }
};

namespace {

// Moves the CSV aside to its rotated name (replacing an older one).
void rotate_file(const fs::path& path, std::error_code& ec) {
  const fs::path rotated = perf_hud::rotated_path(path);
  fs::remove(rotated, ec);
  fs::rename(path, rotated, ec);
}

}  // namespace

// ---------------------------------------------------------------------------
// The record

PerfHud::PerfHud(Clock& clock, std::optional<fs::path> csv_path, perf_hud::ProcessProbe probe)
    : clock_(&clock),
      probe_(probe),
      summary_text_("perf warming up"),
      details_text_("性能统计正在收集首个 1 秒窗口") {
  const std::optional<double> cpu = probe_.cpu_seconds();
  cpu_valid_ = cpu.has_value();
  cpu_seconds_ = cpu.value_or(0.0);
  const Instant now = clock_->now();
  last_csv_write_ = now;
  last_sample_at_ = now;
  if (csv_path) open_csv(*csv_path);
}

PerfHud::PerfHud(const Switches& switches)
    : PerfHud(system_clock(), perf_hud::csv_path_from_switches(switches, system_clock())) {}

PerfHud::~PerfHud() = default;

void PerfHud::open_csv(const fs::path& path) {
  std::error_code ec;
  if (const fs::path parent = path.parent_path(); !parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) return;
  }
  if (const auto size = fs::file_size(path, ec); !ec && size >= perf_hud::kCsvRotateBytes) rotate_file(path, ec);
  std::uint64_t size = fs::file_size(path, ec);
  if (ec) size = 0;
  auto csv = CsvFile::open(path, "a");
  if (!csv) return;
  if (size == 0) {
    csv->write(perf_hud::kCsvHeader);
    csv->flush();
    size = perf_hud::kCsvHeader.size();
  }
  csv_ = std::move(csv);
  csv_path_ = path;
  csv_bytes_ = size;
  QV_LOG_INFO(log_target::kPerformance, "performance baseline -> {}", path.string());
}

void perf_hud_record_frame(PerfHud& hud, bool recording) {
  const PerfHud::Instant now = hud.clock_->now();
  hud.enabled_ = recording;
  if (!recording) {
    hud.frame_start_.reset();
    hud.logic_start_.reset();
    hud.last_frame_.reset();
    hud.pending_book_ts_.reset();
    return;
  }
  const std::optional<PerfHud::Instant> previous = hud.last_frame_;
  hud.last_frame_ = now;
  if (previous) PerfHud::push_elapsed(hud.frame_interval_, *previous, now);
  hud.frame_start_ = now;
  hud.logic_start_ = now;
  hud.frames_ = saturating_add(hud.frames_, 1);
}

void PerfHud::push_elapsed(TimingRing& ring, Instant from, Instant to) {
  const double ms = fractional_ms(from, to);
  if (std::isfinite(ms)) ring.push(ms);
}

void PerfHud::note_drain(std::uint64_t batch_len) {
  if (!enabled_) return;
  messages_ = saturating_add(messages_, batch_len);
  max_drain_batch_ = std::max(max_drain_batch_, batch_len);
}

void PerfHud::note_logic_end(const StoreTotals& totals) {
  if (enabled_ && last_trade_total_ && totals.trade_total >= *last_trade_total_) {
    trades_ = saturating_add(trades_, totals.trade_total - *last_trade_total_);
  }
  last_trade_total_ = totals.trade_total;
  if (enabled_ && last_depth_total_ && totals.depth_update_total > *last_depth_total_) {
    depth_updates_ = saturating_add(depth_updates_, totals.depth_update_total - *last_depth_total_);
    if (totals.newest_depth_ts) {
      pending_book_ts_ = std::max(pending_book_ts_.value_or(0), *totals.newest_depth_ts);
    }
  }
  last_depth_total_ = totals.depth_update_total;
  push_logic_duration();
}

void PerfHud::push_logic_duration() {
  const std::optional<Instant> start = std::exchange(logic_start_, std::nullopt);
  if (start) push_elapsed(logic_, *start, clock_->now());
}

void PerfHud::note_ui_start() {
  if (frame_start_) ui_start_ = clock_->now();
}

void PerfHud::finish_frame() {
  const Instant now = clock_->now();
  if (const auto start = std::exchange(ui_start_, std::nullopt)) push_elapsed(ui_, *start, now);
  if (const auto start = std::exchange(frame_start_, std::nullopt)) {
    push_elapsed(frame_work_, *start, now);
    if (const auto book_ts = std::exchange(pending_book_ts_, std::nullopt)) {
      const std::int64_t wall = std::max<std::int64_t>(clock_->unix_millis(), 0);
      const std::uint64_t now_ms = static_cast<std::uint64_t>(wall);
      book_to_ui_.push(now_ms > *book_ts ? static_cast<double>(now_ms - *book_ts) : 0.0);
    }
  }
  if (now - last_sample_at_ < std::chrono::seconds(1)) return;

  const std::optional<double> cpu = probe_.cpu_seconds();
  if (frames_ == 0) {
    cpu_valid_ = cpu.has_value();
    cpu_seconds_ = cpu.value_or(0.0);
    reset_window(now);
    return;
  }

  PerfSample s;
  const double window = std::max(seconds_between(last_sample_at_, now), 0.000001);
  s.window_seconds = window;
  s.cpu_valid = cpu_valid_ && cpu.has_value();
  if (s.cpu_valid) s.cpu_percent = std::max(0.0, (*cpu - cpu_seconds_) / window * 100.0);
  cpu_valid_ = cpu.has_value();
  cpu_seconds_ = cpu.value_or(0.0);
  s.fps = static_cast<double>(frames_) / window;
  s.frame_interval = ring_percentiles(frame_interval_);
  s.frame_work = ring_percentiles(frame_work_);
  s.logic = ring_percentiles(logic_);
  s.ui = ring_percentiles(ui_);
  s.book_to_ui = ring_percentiles(book_to_ui_);
  if (const auto rss = probe_.rss_bytes()) {
    s.rss_valid = true;
    s.rss_bytes = *rss;
  }
  s.trades_per_second = static_cast<double>(trades_) / window;
  s.messages_per_second = static_cast<double>(messages_) / window;
  s.depth_updates_per_second = static_cast<double>(depth_updates_) / window;
  s.max_drain_batch = max_drain_batch_;
  last_sample_ = s;

  rebuild_texts();
  if (csv_) {
    if (now - last_csv_write_ >= std::chrono::seconds(10)) write_csv_row(now);
    details_text_ += fmt::format("\nCSV: {}", csv_path_->string());
  }
  reset_window(now);
}

void PerfHud::reset_window(Instant now) {
  trades_ = messages_ = depth_updates_ = max_drain_batch_ = frames_ = 0;
  for (TimingRing* ring : {&frame_interval_, &frame_work_, &logic_, &ui_, &book_to_ui_}) ring->clear();
  last_sample_at_ = now;
}

void PerfHud::rebuild_texts() {
  using perf_hud::format_byte_size;
  using perf_hud::format_rate;
  const PerfSample& s = last_sample_;
  const long fps = static_cast<long>(std::clamp(std::round(s.fps), 0.0, 999.0));
  const std::string cpu = s.cpu_valid ? fmt::format("{:.0f}%", s.cpu_percent) : "--";
  const std::string rss = s.rss_valid ? format_byte_size(s.rss_bytes) : "--";
  const std::string latency = s.book_to_ui.p95 > 0 ? fmt::format(" · L95 {:.0f}ms", s.book_to_ui.p95) : "";
  summary_text_ = fmt::format("{} FPS · F95 {:.1f}ms · CPU {} · {} · {}/s{}", fps, s.frame_work.p95, cpu, rss,
                              format_rate(s.trades_per_second), latency);

  const std::string cpu_detail = s.cpu_valid ? fmt::format("{:.1f}%", s.cpu_percent) : "--";
  details_text_ = fmt::format(
      "帧间隔 p50/p95/p99/max: {:.1f}/{:.1f}/{:.1f}/{:.1f} ms\n"
      "主线程帧工作 p50/p95/p99/max: {:.1f}/{:.1f}/{:.1f}/{:.1f} ms\n"
      "Logic/UI p95: {:.1f}/{:.1f} ms\n"
      "进程 CPU/RSS: {}/{}\n"
      "tick/消息/盘口吞吐: {}/{}/{} 每秒（最大 drain 批量 {}）\n"
      "盘口时间戳→UI 帧 p50/p95/p99: {:.1f}/{:.1f}/{:.1f} ms",
      s.frame_interval.p50, s.frame_interval.p95, s.frame_interval.p99, s.frame_interval.max, s.frame_work.p50,
      s.frame_work.p95, s.frame_work.p99, s.frame_work.max, s.logic.p95, s.ui.p95, cpu_detail, rss,
      format_rate(s.trades_per_second), format_rate(s.messages_per_second), format_rate(s.depth_updates_per_second),
      s.max_drain_batch, s.book_to_ui.p50, s.book_to_ui.p95, s.book_to_ui.p99);
}

void PerfHud::write_csv_row(Instant now) {
  last_csv_write_ = now;
  const std::string row = perf_hud::csv_row(last_sample_, clock_->unix_millis());
  const std::uint64_t needed = saturating_add(csv_bytes_, saturating_add(row.size(), 1));
  if (needed > perf_hud::kCsvRotateBytes) {
    csv_->flush();
    std::error_code ec;
    rotate_file(*csv_path_, ec);
    // Also when the rename failed: the old file is then truncated.
    auto fresh = CsvFile::open(*csv_path_, "w");
    if (!fresh) return;  // keep the old writer; rotation is tried again next time
    csv_ = std::move(fresh);
    csv_->write(perf_hud::kCsvHeader);
    csv_bytes_ = perf_hud::kCsvHeader.size();
  }
  if (csv_->write(row) && csv_->write("\n")) csv_bytes_ = saturating_add(csv_bytes_, saturating_add(row.size(), 1));
  csv_->flush();
}

}  // namespace qv::app

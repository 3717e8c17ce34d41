// The application's performance record: frame intervals, the time spent in
// the update and drawing steps, the delay from an order-book update's
// exchange time to the frame that shows it, the process's CPU share and
// working set, and the market-data throughput. Once per second the record
// condenses them into a sample and two texts (a one-line summary and a
// details text); every ten seconds it appends the latest sample to the
// performance CSV.
//
// UI thread only. Every buffer the per-frame operations touch is allocated
// when the record is built: a frame costs one clock reading per stamp and one
// store per ring, and the once-per-second percentile pass sorts in place.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/switches.hpp"

namespace qv::app {

struct PercentileSet {
  double p50 = 0;
  double p95 = 0;
  double p99 = 0;
  double max = 0;
  friend bool operator==(const PercentileSet&, const PercentileSet&) = default;
};

// The newest 1200 timings (ms) of one kind, with a sort buffer of the same
// room. Pushing into a full ring drops its oldest value.
class TimingRing {
 public:
  static constexpr std::size_t kCapacity = 1200;

  TimingRing();
  void push(double value);
  void clear() { head_ = count_ = 0; }
  std::size_t size() const { return count_; }
  // Oldest first.
  double at(std::size_t index) const { return values_[(head_ + index) % kCapacity]; }

 private:
  friend PercentileSet ring_percentiles(TimingRing& ring);
  std::vector<double> values_;
  std::vector<double> scratch_;
  std::size_t head_ = 0;  // index of the oldest value
  std::size_t count_ = 0;
};

// p50, p95, p99 and max of the ring: the q-quantile of n sorted values is the
// value at index clamp(ceil(q × n), 1, n) − 1. An empty ring gives zeros.
PercentileSet ring_percentiles(TimingRing& ring);

struct PerfSample {
  bool cpu_valid = false;
  double cpu_percent = 0;
  bool rss_valid = false;
  std::uint64_t rss_bytes = 0;
  double fps = 0;
  PercentileSet frame_interval;
  PercentileSet frame_work;
  PercentileSet logic;
  PercentileSet ui;
  double trades_per_second = 0;
  double messages_per_second = 0;
  double depth_updates_per_second = 0;
  std::uint64_t max_drain_batch = 0;
  PercentileSet book_to_ui;
  // The window the sample describes, in seconds (written to the CSV).
  double window_seconds = 0;
};

namespace perf_hud {

// "1023 B", "2 KB", "5 MB", "3.0 GB" (binary units).
std::string format_byte_size(std::uint64_t bytes);
// "999", "1.0k", "2.5m".
std::string format_rate(double per_second);

// The CSV header line, "\n" included (351 bytes).
extern const std::string_view kCsvHeader;
inline constexpr std::uint64_t kCsvRotateBytes = 8'388'608;
inline constexpr std::size_t kCsvBufferBytes = 8192;

// The CSV row of a sample taken at `unix_ms` (without its line end).
std::string csv_row(const PerfSample& sample, std::int64_t unix_ms);

// Where the CSV goes, from the value of QUORVANE_PERF_BASELINE (none when
// unset or not valid UTF-8), whether QUORVANE_LOCAL is set, the data folder,
// the working folder (none when unknown) and the local time as
// "%Y%m%d-%H%M%S". None: no CSV.
std::optional<std::filesystem::path> choose_csv_path(const std::optional<std::string>& baseline_env,
                                                     bool local_set, const std::filesystem::path& data_dir,
                                                     const std::optional<std::filesystem::path>& working_dir,
                                                     std::string_view local_stamp);

// choose_csv_path with the switches, their data folder, this process's
// working folder and the local time on `clock`.
std::optional<std::filesystem::path> csv_path_from_switches(const Switches& switches, const Clock& clock);

// The rotated name of a CSV: its extension replaced by "csv.1".
std::filesystem::path rotated_path(const std::filesystem::path& csv);

// The process figures the record reads once per second.
struct ProcessProbe {
  // Kernel + user CPU time of the process in seconds.
  std::optional<double> (*cpu_seconds)();
  // The process's resident set in bytes.
  std::optional<std::uint64_t> (*rss_bytes)();
};
// getrusage and /proc/self/statm.
ProcessProbe real_process_probe();

}  // namespace perf_hud

// Running totals of the market snapshot store that the end of every update
// step hands over.
struct StoreTotals {
  std::uint64_t trade_total = 0;
  std::uint64_t depth_update_total = 0;
  std::optional<std::uint64_t> newest_depth_ts;  // Unix ms
};

class PerfHud {
 public:
  // Takes the first CPU reading and opens the CSV at `csv_path` (none: no
  // CSV). A CSV that cannot be opened is simply absent.
  PerfHud(Clock& clock, std::optional<std::filesystem::path> csv_path,
          perf_hud::ProcessProbe probe = perf_hud::real_process_probe());
  // The CSV chosen by the switches, on the real clock.
  explicit PerfHud(const Switches& switches);
  ~PerfHud();
  PerfHud(const PerfHud&) = delete;
  PerfHud& operator=(const PerfHud&) = delete;

  // Start of every update step (after an isolated window's stop check);
  // `recording` is false while the main window is minimized.
  friend void perf_hud_record_frame(PerfHud& hud, bool recording);
  // After the frame's market events were drained.
  void note_drain(std::uint64_t batch_len);
  // End of the update step.
  void note_logic_end(const StoreTotals& totals);
  // End of an update step that the locked application cut short: only the
  // update duration is recorded.
  void push_logic_duration();
  // Start of the drawing step.
  void note_ui_start();
  // Last statement of the drawing step; samples once per second.
  void finish_frame();

  const std::string& summary_text() const { return summary_text_; }
  const std::string& details_text() const { return details_text_; }
  const PerfSample& last_sample() const { return last_sample_; }
  const std::optional<std::filesystem::path>& csv_path() const { return csv_path_; }
  bool has_csv() const { return csv_ != nullptr; }
  std::uint64_t csv_bytes() const { return csv_bytes_; }
  bool enabled() const { return enabled_; }

  // Read-only views for the status bar and tests.
  const TimingRing& frame_interval() const { return frame_interval_; }
  const TimingRing& frame_work() const { return frame_work_; }
  const TimingRing& logic() const { return logic_; }
  const TimingRing& ui() const { return ui_; }
  const TimingRing& book_to_ui() const { return book_to_ui_; }

 private:
  struct CsvFile;
  using Instant = Clock::Instant;

  void open_csv(const std::filesystem::path& path);
  void write_csv_row(Instant now);
  void rebuild_texts();
  void reset_window(Instant now);
  static void push_elapsed(TimingRing& ring, Instant from, Instant to);

  Clock* clock_;
  perf_hud::ProcessProbe probe_;
  bool cpu_valid_ = false;
  double cpu_seconds_ = 0;
  std::optional<std::uint64_t> last_trade_total_;
  std::optional<std::uint64_t> last_depth_total_;
  std::optional<std::uint64_t> pending_book_ts_;
  PerfSample last_sample_;
  TimingRing frame_interval_;
  TimingRing frame_work_;
  TimingRing logic_;
  TimingRing ui_;
  TimingRing book_to_ui_;
  std::string summary_text_;
  std::string details_text_;
  std::unique_ptr<CsvFile> csv_;
  std::optional<std::filesystem::path> csv_path_;
  Instant last_csv_write_;
  std::uint64_t csv_bytes_ = 0;
  Instant last_sample_at_;
  std::optional<Instant> frame_start_;
  std::optional<Instant> logic_start_;
  std::optional<Instant> ui_start_;
  std::optional<Instant> last_frame_;
  std::uint64_t frames_ = 0;
  std::uint64_t trades_ = 0;
  std::uint64_t messages_ = 0;
  std::uint64_t depth_updates_ = 0;
  std::uint64_t max_drain_batch_ = 0;
  bool enabled_ = false;
};

void perf_hud_record_frame(PerfHud& hud, bool recording);

// The status-bar label: the summary text, with the details text as its hover
// text. Draws into the current ImGui window and returns when the next frame
// is wanted so the texts stay current without input (250 ms).
std::chrono::milliseconds draw_perf_label(const PerfHud& hud);

}  // namespace qv::app

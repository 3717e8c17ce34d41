// A body that stands in for a pane kind whose chart is not built yet: it
// draws the kind's name centred in the pane, with the pane's title below,
// in the theme's text colours, and keeps the settings and drawings it is
// given so that nothing of the pane is lost while it stands in.
#pragma once

#include "renderer/pane/pane_content.hpp"

#include <string>

namespace qv::renderer {

class PlaceholderPane final : public PaneContent {
 public:
  PlaceholderPane(ContentKind kind, std::string kind_label, std::string title);

  void update(const PaneFeed& feed) override;
  PaneResponse show(const PaneRect& area) override;
  bool take_clicked() override;

  DrawingsSnapshot drawings() const override { return drawings_; }
  void set_drawings(DrawingsSnapshot d) override { drawings_ = std::move(d); }
  void clear_drawings() override { drawings_ = {}; }
  bool has_drawings() const override { return !drawings_.items.empty(); }
  std::optional<PaneKindSettings> settings_snapshot() const override { return settings_; }
  void apply_settings(const PaneKindSettings& s) override;

  ContentKind kind() const { return kind_; }
  const std::string& title() const { return title_; }
  const std::string& kind_label() const { return kind_label_; }
  std::size_t frames_fed() const { return frames_fed_; }
  std::size_t bars_seen() const { return bars_seen_; }

 private:
  ContentKind kind_;
  std::string kind_label_;
  std::string title_;
  DrawingsSnapshot drawings_;
  std::optional<PaneKindSettings> settings_;
  std::size_t frames_fed_ = 0;
  std::size_t bars_seen_ = 0;
  bool clicked_ = false;
};

}  // namespace qv::renderer

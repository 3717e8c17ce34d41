// The body kinds of the pane tree as the application shows and builds them:
// one row per ContentKind with the kind's name in pane labels and menus, the
// settings alternative its body keeps, and the builder of its body. The
// factory, the pane catalogue and the kind settings read this table; a chart
// that gets its real body replaces the builder of its row.
//
//   const PaneKindRow& row = pane_kind_row(ContentKind::Ladder);   // "DOM 梯子"
//   std::unique_ptr<renderer::PaneContent> body = row.build("BTCUSDT");
#pragma once

#include "domain/content_kind.hpp"
#include "renderer/pane/pane_content.hpp"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv::app {

using domain::ContentKind;

struct PaneKindRow {
  ContentKind kind;
  std::string_view label;          // the kind's name in pane labels and menus
  std::string_view settings_kind;  // the "kind" text of its saved settings; empty: none
  std::unique_ptr<renderer::PaneContent> (*build)(ContentKind kind, std::string title);
};

const std::array<PaneKindRow, domain::kContentKindCount>& pane_kind_rows();
const PaneKindRow& pane_kind_row(ContentKind kind);

// A new body of `kind` with `title` as its label. Never fails.
std::unique_ptr<renderer::PaneContent> make_pane_content(ContentKind kind, std::string title);

// The kinds a user can open from the pane menus, in menu order.
std::span<const ContentKind> pane_catalogue();

}  // namespace qv::app

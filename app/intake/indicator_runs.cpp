#include "app/intake/indicator_runs.hpp"

namespace qv::app {

std::uint8_t script_change_kind(const ScriptDataContext& p, const ScriptDataContext& c, bool source_changed) {
  if (source_changed) return 6;
  if (p.data_version == 0) return 0;
  if (c.series_mark == p.series_mark) {
    if (p.live == 0) return 0;
    return c.is_live() && c.bar_mark == p.bar_mark ? 3 : 2;
  }
  if (!c.is_live()) return p.is_live() ? 2 : 0;
  return p.is_live() && c.bar_mark != p.bar_mark ? 2 : 0;
}

bool script_change_runs(std::uint8_t kind, CalcOn calc_on) {
  switch (kind) {
    case 2:
      return calc_on == CalcOn::BarClose || calc_on == CalcOn::BarUpdate || calc_on == CalcOn::Tick;
    case 3:
      return calc_on == CalcOn::BarUpdate || calc_on == CalcOn::Tick;
    default:
      return true;
  }
}

}  // namespace qv::app

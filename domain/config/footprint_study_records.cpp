// The study sections of the footprint settings: cell profile, point of
// control, value area, imbalances, zero prints and absorption.
#include "domain/config/footprint_settings.hpp"

#include "base/json/record_table.hpp"
#include "base/numbers.hpp"

namespace qv::domain {

bool FootprintProfile::operator==(const FootprintProfile& o) const noexcept {
  return render_profile == o.render_profile && profile_type == o.profile_type &&
         delta_positive_color == o.delta_positive_color && delta_negative_color == o.delta_negative_color &&
         volume_color == o.volume_color && nan_equal(cell_padding_pct, o.cell_padding_pct) &&
         nan_equal(bar_width_pct, o.bar_width_pct) && nan_equal(bar_height_pct, o.bar_height_pct) &&
         nan_equal(scale_power, o.scale_power);
}

bool FootprintImbalance::operator==(const FootprintImbalance& o) const noexcept {
  return show == o.show && threshold == o.threshold && highlight_color == o.highlight_color &&
         min_volume == o.min_volume && ignore_zeros == o.ignore_zeros && ratio_color == o.ratio_color &&
         nan_equal(ratio, o.ratio) && stacked == o.stacked && buy_color == o.buy_color && sell_color == o.sell_color &&
         outline == o.outline && extend == o.extend && line_style == o.line_style;
}

}  // namespace qv::domain

QV_JSON_RECORD(::qv::domain::FootprintProfile);
QV_JSON_RECORD(::qv::domain::FootprintPOC);
QV_JSON_RECORD(::qv::domain::FootprintValueArea);
QV_JSON_RECORD(::qv::domain::FootprintImbalance);
QV_JSON_RECORD(::qv::domain::FootprintZeroPrints);
QV_JSON_RECORD(::qv::domain::FootprintAbsorption);

// Keys 0 to 27 of the root record's key table.
#include "app/state/state_key_table.hpp"

#include "app/state/display_records.hpp"
#include "domain/alerts/order_flow_alerts.hpp"
#include "domain/alerts/price_alerts.hpp"
#include "domain/layouts.hpp"
#include "domain/lighter/lighter_records.hpp"
#include "domain/paper/paper_account.hpp"

namespace qv::app::detail {

const std::array<StateKeyEntry, 28>& front_state_keys() {
  static const std::array<StateKeyEntry, 28> kKeys{{
    state_key<&State::layout_manager>("layout_manager"),
    state_key<&State::selected_theme, KeyOmit::Never, domain::StoredTheme>("selected_theme"),
    state_key<&State::user_themes, KeyOmit::WhenEmpty>("user_themes"),
    state_key<&State::custom_theme, KeyOmit::Never, json::OptionalOf<domain::StoredTheme>>("custom_theme"),
    state_key<&State::main_window>("main_window"),
    state_key<&State::timezone>("timezone"),
    state_key<&State::sidebar>("sidebar"),
    state_key<&State::scale_factor, KeyOmit::Never, json::FiniteFloat<1.0f>>("scale_factor"),
    state_key<&State::ui_scale_auto>("ui_scale_auto"),
    state_key<&State::audio_cfg>("audio_cfg"),
    state_key<&State::network>("network"),
    state_key<&State::size_in_quote_ccy>("size_in_quote_ccy"),
    state_key<&State::cache_market_metadata>("cache_market_metadata"),
    state_key<&State::watchlist, KeyOmit::WhenNone>("watchlist"),
    state_key<&State::quick_timeframes, KeyOmit::Never, QuickTimeframes>("quick_timeframes"),
    state_key<&State::brand>("brand"),
    state_key<&State::chart_appearance>("chart_appearance"),
    state_key<&State::favorite_indicators, KeyOmit::Never, KeptList>("favorite_indicators"),
    state_key<&State::favorite_drawing_tools>("favorite_drawing_tools"),
    state_key<&State::favorite_drawing_bar_offset, KeyOmit::Never, json::ArrayOf<json::FiniteFloat<0.0f>>>(
        "favorite_drawing_bar_offset"),
    state_key<&State::favorite_drawing_bar_docked>("favorite_drawing_bar_docked"),
    state_key<&State::last_indicator_settings, KeyOmit::WhenNothing, KeptFreeValue>("last_indicator_settings"),
    state_key<&State::last_subplot_settings, KeyOmit::WhenNothing, KeptFreeValue>("last_subplot_settings"),
    state_key<&State::last_drawing_settings, KeyOmit::WhenNothing, KeptFreeValue>("last_drawing_settings"),
    state_key<&State::last_footprint_settings, KeyOmit::WhenNone>("last_footprint_settings"),
    state_key<&State::last_ladder_settings, KeyOmit::WhenNothing, KeptFreeValue>("last_ladder_settings"),
    state_key<&State::open_tabs>("open_tabs"),
    state_key<&State::active_tab>("active_tab"),
  }};
  return kKeys;
}

}  // namespace qv::app::detail

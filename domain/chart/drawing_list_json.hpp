// The drawing list document of a chart pane, {"items": [...], "next_id": n,
// "version": 1}, and the object of one drawing (sixteen keys, always all
// present; families a drawing does not carry are null). Read back by
// ChartDrawings::from_value (domain/config/chart_drawing.hpp).
#pragma once

#include <nlohmann/json.hpp>

#include "domain/config/chart_drawing.hpp"

namespace qv::domain {

nlohmann::json drawing_to_json(const ChartDrawing& drawing);

// Written for every chart pane with a drawing layer, an empty list included,
// so that deleting a pane's last drawing is saved too.
nlohmann::json drawing_list_to_json(const ChartDrawings& drawings);

}  // namespace qv::domain

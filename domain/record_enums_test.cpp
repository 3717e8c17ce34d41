#include <gtest/gtest.h>

#include "domain/backtest_enums.hpp"
#include "domain/config/script_line_style.hpp"
#include "domain/paper/paper_enums.hpp"
#include "testing/enum_texts.hpp"

namespace qv::domain {
namespace {

TEST(RecordEnums, PaperAndBacktestTexts) {
  testing::expect_enum_texts<PaperIncidentSeverity>({"info", "warning", "critical"});
  testing::expect_enum_texts<PaperIncidentStatus>({"open", "acknowledged", "resolved"});
  testing::expect_enum_texts<TableHeaderAlign>({"left", "center", "right"});
  testing::expect_enum_texts<TradeSide>({"buy", "sell"});
  testing::expect_enum_texts<EndPosition>({"liquidate_at_close", "mark_to_market"});
  testing::expect_enum_texts<BacktestOrderKind>({"market", "limit", "stop"});
  testing::expect_enum_texts<BacktestRunStatus>({"completed", "canceled", "failed"});
  testing::expect_enum_texts<IntrabarFillPolicy>({"worst_case"});
  testing::expect_fails<TradeSide>(R"("Buy")", "unknown variant `Buy`, expected `buy` or `sell`");
  testing::expect_fails<BacktestRunStatus>(
      R"("cancelled")", "unknown variant `cancelled`, expected one of `completed`, `canceled`, `failed`");
  testing::expect_fails<IntrabarFillPolicy>(R"("best_case")",
                                            "unknown variant `best_case`, expected `worst_case`");
}

TEST(RecordEnums, ScriptLineStyleIsLowerCase) {
  testing::expect_enum_texts<ScriptLineStyle>({"solid", "dashed", "dotted"});
  testing::expect_fails<ScriptLineStyle>(R"("Solid")",
                                         "unknown variant `Solid`, expected one of `solid`, `dashed`, `dotted`");
}

}  // namespace
}  // namespace qv::domain

#include "domain/paper/book_persist.hpp"

#include <nlohmann/json.hpp>

#include "base/json/equal.hpp"
#include "base/json/record_table.hpp"
#include "base/json/stored_impl.hpp"
#include "base/json/value.hpp"

QV_JSON_RECORD(::qv::domain::ExecutionCosts);
QV_JSON_RECORD(::qv::domain::PosPersist);
QV_JSON_RECORD(::qv::domain::OpenTradePersist);
QV_JSON_RECORD(::qv::domain::TicketPersist);
QV_JSON_RECORD(::qv::domain::ClosedPersist);
QV_JSON_RECORD(::qv::domain::BalancePersist);
QV_JSON_RECORD(::qv::domain::BookPersist);
QV_JSON_STORED(::qv::domain::BookPersist);

namespace qv::domain {

bool ExecutionCosts::operator==(const ExecutionCosts& o) const { return json::record_equal(*this, o); }
bool PosPersist::operator==(const PosPersist& o) const { return json::record_equal(*this, o); }
bool OpenTradePersist::operator==(const OpenTradePersist& o) const { return json::record_equal(*this, o); }
bool TicketPersist::operator==(const TicketPersist& o) const { return json::record_equal(*this, o); }
bool ClosedPersist::operator==(const ClosedPersist& o) const { return json::record_equal(*this, o); }
bool BalancePersist::operator==(const BalancePersist& o) const { return json::record_equal(*this, o); }
bool BookPersist::operator==(const BookPersist& o) const { return json::record_equal(*this, o); }

nlohmann::json book_to_value(const BookPersist& book) { return json::to_value(book); }

}  // namespace qv::domain

// Keeps live order-book samples on disk, so that the heatmap's recent history
// survives a restart.
#pragma once

#include "app/jobs/task.hpp"
#include "market/ticker.hpp"
#include "storage/hour_stores.hpp"
#include "storage/records.hpp"

#include <optional>
#include <vector>

namespace qv::app {

// Hands the samples to a blocking job that appends them to the local
// order-book store's hour files, and returns at once. Nothing is started for
// an empty list or while the store is not open (false). A failed write only
// logs a warning: the in-memory heatmap keeps the samples.
bool persist_live_order_book_samples(const RuntimeHandle& runtime, const std::optional<storage::ObStore>& store,
                                     const market::Ticker& ticker, std::vector<storage::StoredObSample> samples);

}  // namespace qv::app

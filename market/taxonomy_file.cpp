#include "market/taxonomy_file.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::market::TaxonomyFile);

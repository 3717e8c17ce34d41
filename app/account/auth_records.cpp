#include "app/account/auth_records.hpp"

#include "base/json/record_table.hpp"

// Record tables.
QV_JSON_RECORD(::qv::app::UserProfile);
QV_JSON_RECORD(::qv::app::PasswordLoginRequest);
QV_JSON_RECORD(::qv::app::TokenResponse);
QV_JSON_RECORD(::qv::app::UserSessionInfo);
QV_JSON_RECORD(::qv::app::AccessCodeInfo);

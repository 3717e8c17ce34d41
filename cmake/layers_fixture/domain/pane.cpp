#include "market/ticker.hpp"
// The machinery of market/ is not for domain/.
#include "market/rest/port.hpp"

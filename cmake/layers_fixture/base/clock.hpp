// A lower folder that reaches up.
#pragma once

#include "market/ticker.hpp"

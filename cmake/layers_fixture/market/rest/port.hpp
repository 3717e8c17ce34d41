#pragma once

#include "market/ticker.hpp"
#include "testing/fake_clock.hpp"

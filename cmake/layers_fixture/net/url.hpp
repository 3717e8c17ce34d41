#pragma once

#include "base/clock.hpp"

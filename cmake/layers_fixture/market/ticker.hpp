#pragma once

#include "base/clock.hpp"
#include "net/url.hpp"

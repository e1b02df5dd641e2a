// The other half of the cycle.
#pragma once
#include "First.h"

// Half of an include cycle, for the test that the cycle check finds one.
#pragma once
#include "text/Second.h"

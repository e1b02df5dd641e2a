// A test including an internal header of the stand-in host.
#include "standin/HostState.h"
#include "standin/StandInHost.h"

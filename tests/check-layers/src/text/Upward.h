// text/ reaching up to the plugin's tables, and into the stand-in host.
#pragma once

#include "plugin/PluginTables.h"
#include "standin/StandInHost.h"
#include "text/HostTextView.h"

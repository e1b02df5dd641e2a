// The hidden Boolean property Debugging, which switches the trace on and off; start-up hands it to the
// registration, which attaches it to every module it generates. Kept apart from the member tables, which it
// does not need.
#include "diagnostics/DebugLog.h"
#include "plugin/PluginTables.h"
#include "registration/FlagWords.h"

namespace {
AttributeDefinition DebuggingAttributes[] = {
    {"Hidden", ""},
};
}  // namespace

const PropertyDefinition kDebuggingProperty = {
    0,                        // reserved
    "Debugging",              // name
    "Boolean",                // type
    kDebuggingPropertyFlags,  // flags
    Entry(getDebugging),      // getter: DebugFlag as a host Boolean
    Entry(setDebugging),      // setter: DebugFlag on for any non-zero byte
    {},                       // reserved
    1,                        // attributeCount
    DebuggingAttributes,      // attributes
};

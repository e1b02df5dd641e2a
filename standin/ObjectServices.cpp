// New instances by class name, raised exceptions, FolderItem paths.
#include "HostClasses.h"
#include "HostState.h"
#include "ServiceEntryPoints.h"

namespace standin::services {

// Each entry point begins with BeginService and does nothing more when that yields no state.
// Object handles that come in are resolved by liveObject before their entries are used, and the
// object or string handed out carries a plugin hold. A null class name is turned away before
// classOffered, whose string_view cannot be built from null.
HostObject PluginNewInstance(const char* className) {
    HostState* state = BeginService(Service::NewInstance);
    if (!state || !className || !state->classOffered(className)) return nullptr;
    return state->newObject(*FindClass(className), "PluginNewInstance", Holder::Plugin).handle();
}

// The host keeps the instance alive after the plugin drops its reference.
void RuntimeRaiseException(HostObject exception) {
    HostState* state = BeginService(Service::RaiseException);
    if (!state) return;
    if (!exception) {
        state->error("RuntimeRaiseException: nil instance");
        return;
    }
    ObjectEntry* entry = state->liveObject(exception, "RuntimeRaiseException");
    if (!entry) return;
    RaisedException raised;
    raised.instance = exception;
    raised.className = std::string(entry->className);
    const PropertySlot* message = entry->properties.Find("Message");
    // Without a Message property, or with a nil string in it, the message stays as constructed.
    // The host's hold on a property's string keeps its entry findable here.
    if (message && message->string)
        raised.message = state->utf8Text(state->stringByHandle.at(message->string));
    if (const PropertySlot* errorNumber = entry->properties.Find("ErrorNumber"))
        raised.errorNumber = errorNumber->integer;
    // The record stores only the handle, so this hold is what keeps it valid: plugin 1 and host 0
    // become 1 and 1, and the plugin's later drop still leaves one.
    state->take(*entry, Holder::Host);
    state->raised.push_back(std::move(raised));
}

HostString REALpathFromFolderItem(HostObject folderItem) {
    HostState* state = BeginService(Service::PathFromFolderItem);
    if (!state) return nullptr;
    if (!folderItem) {
        state->error("REALpathFromFolderItem: asked for the path of nil");
        return nullptr;
    }
    ObjectEntry* entry = state->liveObject(folderItem, "REALpathFromFolderItem");
    if (!entry) return nullptr;
    if (entry->className != "FolderItem") {
        state->error("REALpathFromFolderItem: " + state->describe(*entry) + " is not a FolderItem");
        return nullptr;
    }
    ++entry->pathRequests;
    // Two requests for one item make two strings, each with its own plugin hold to drop.
    return state
        ->newString(entry->pathBytes, entry->pathEncoding, entry->pathShape, "REALpathFromFolderItem",
                    Holder::Plugin)
        .handle();
}

}  // namespace standin::services

// A library with the faults the table check is there to catch: an extra, stdcall-decorated export beside
// REALPluginMain, and an import from a DLL that Windows does not ship.
extern "C" __declspec(dllimport) int NonSystemDependency();

extern "C" __declspec(dllexport) void REALPluginMain(void*) {}

extern "C" __declspec(dllexport) int __stdcall ExtraEntry(int value) {
    return value + NonSystemDependency();
}

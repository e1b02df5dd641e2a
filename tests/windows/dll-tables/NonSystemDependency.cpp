// Stands for a runtime DLL (libstdc++-6.dll, say) that a library would need beside it on Windows.
extern "C" __declspec(dllexport) int NonSystemDependency() {
    return 1;
}

// A library linked with NO_SEH whose code walks the SEH handler chain anyway, as registering a handler by
// hand does: the flag is then false of it, and the check must say so.
extern "C" __declspec(dllexport) int REALPluginMain(void*) {
    void* chainHead = nullptr;
    asm volatile("movl %%fs:0, %0" : "=r"(chainHead));
    return chainHead != nullptr;
}

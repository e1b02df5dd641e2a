// Owns one ZeroedAlloc block and frees it when the scope ends, also when a failure unwinds it.
#pragma once

#include "platform/ZeroedAlloc.h"

class ZeroedBlockGuard {
  public:
    explicit ZeroedBlockGuard(void* block = nullptr) : block_(block) {}
    ZeroedBlockGuard(const ZeroedBlockGuard&) = delete;
    ZeroedBlockGuard& operator=(const ZeroedBlockGuard&) = delete;
    ~ZeroedBlockGuard() { Release(); }

    void* get() const { return block_; }
    // Gives up ownership without freeing.
    void* Detach() {
        void* block = block_;
        block_ = nullptr;
        return block;
    }
    void Release() {
        ZeroedFree(block_);
        block_ = nullptr;
    }

  private:
    void* block_;
};

// Owns one ZeroedAlloc block of T and frees it when the scope ends, also when a failure unwinds it.
#pragma once

#include "platform/ZeroedAlloc.h"

template <typename T>
class ZeroedBlock {
  public:
    explicit ZeroedBlock(T* block = nullptr) : block_(block) {}
    ZeroedBlock(const ZeroedBlock&) = delete;
    ZeroedBlock& operator=(const ZeroedBlock&) = delete;
    ~ZeroedBlock() { FreeNow(); }

    T* get() const { return block_; }
    // Gives up ownership without freeing.
    T* Detach() {
        T* block = block_;
        block_ = nullptr;
        return block;
    }
    // Frees the block held and takes another (or none).
    void Reset(T* block = nullptr) {
        ZeroedFree(block_);
        block_ = block;
    }
    // Frees the block before the scope ends; the holder is empty afterwards.
    void FreeNow() { Reset(); }

  private:
    T* block_;
};

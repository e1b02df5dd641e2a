// Gives back a host reference held in a caller's slot when the scope ends, also when a failure unwinds it.
// Release() does it early; the slot is then null and nothing is given back twice.
#pragma once

#include "hostapi/HostFunctions.h"

class HostRefGuard {
  public:
    explicit HostRefGuard(HostObject* objectSlot, HostString* stringSlot = nullptr)
        : objectSlot_(objectSlot), stringSlot_(stringSlot) {}
    explicit HostRefGuard(HostString* stringSlot) : objectSlot_(nullptr), stringSlot_(stringSlot) {}
    HostRefGuard(const HostRefGuard&) = delete;
    HostRefGuard& operator=(const HostRefGuard&) = delete;
    ~HostRefGuard() { Release(); }

    void Release() {
        if (objectSlot_) {
            if (*objectSlot_) REALUnlockObject(*objectSlot_);
            *objectSlot_ = nullptr;
            objectSlot_ = nullptr;
        }
        if (stringSlot_) {
            if (*stringSlot_) REALUnlockString(*stringSlot_);
            *stringSlot_ = nullptr;
            stringSlot_ = nullptr;
        }
    }

  private:
    HostObject* objectSlot_;
    HostString* stringSlot_;
};

// Host strings to native-order UTF-16. A HostTextView turns one host string into zero-terminated UTF-16
// units without a leading byte-order mark: pure-ASCII text it widens itself, everything else the host
// converts. The units belong to the view and stay valid until it is released.
#pragma once

#include <cstdint>

#include "hostapi/HostStringRecord.h"
#include "hostapi/HostTypes.h"
#include "platform/Win32.h"

// A host string's raw bytes, straight from its record, with the string locked while the view lives.
class HostBytesView {
  public:
    explicit HostBytesView(HostString string);
    HostBytesView(const HostBytesView&) = delete;
    HostBytesView& operator=(const HostBytesView&) = delete;
    ~HostBytesView() { Release(); }

    const unsigned char* bytes() const { return bytes_; }
    std::int32_t count() const { return count_; }
    void Release();

  private:
    HostString string_ = nullptr;
    bool locked_ = false;  // the view took a lock on the string and gives it back
    const unsigned char* bytes_ = nullptr;
    std::int32_t count_ = 0;
};

// True when the string has no byte above 0x7F: also for a null string and one without bytes.
bool IsAsciiOnly(HostString string);

class HostTextView {
  public:
    HostTextView() = default;
    HostTextView(const HostTextView&) = delete;
    HostTextView& operator=(const HostTextView&) = delete;
    ~HostTextView() { Release(); }

    // Binds the view to the string (a null string leaves it empty); what the view held before is given back.
    void Attach(HostString string);
    // The zero-terminated units and their number; computed on the first call of either.
    const WCHAR* UTF16Data();
    std::int32_t UTF16Length();
    // Gives back everything the view holds and leaves it empty.
    void Release();

  private:
    void Reset();
    void ComputeUTF16();
    void BecomeEmpty();

    HostString source_ = nullptr;
    bool sourceHeld_ = false;  // the view holds a reference to the source (its lock, or a rebuilt string)
    bool asciiOnly_ = false;
    const unsigned char* sourceBytes_ = nullptr;
    std::int32_t sourceCount_ = 0;

    // The UTF-16 target.
    std::int32_t length_ = 0;  // -1 while not computed
    const WCHAR* units_ = nullptr;
    void* ownedBlock_ = nullptr;
    HostString converted_ = nullptr;  // older hosts: the host's UTF-16 copy of the source
    StringDataRecord dataRecord_ = {};
    bool dataRecordHeld_ = false;  // dataRecord_ must be handed back
};

// A new ZeroedAlloc block with the string's UTF-16 units followed by at least four zero units (2n + 8 bytes
// for n units), owned by the caller; null for a null string or when no block can be had. The second form
// also tells n, which counts every unit the host gave, a zero unit among them too.
WCHAR* HostStringToUTF16(HostString string);
WCHAR* HostStringToUTF16(HostString string, std::int32_t& length);

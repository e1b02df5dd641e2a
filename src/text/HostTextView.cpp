#include "text/HostTextView.h"

#include <cstring>

#include "hostapi/HostFunctions.h"
#include "hostapi/HostVersions.h"
#include "hostapi/TextEncodings.h"
#include "platform/ZeroedAlloc.h"
#include "platform/ZeroedBlock.h"
#include "text/HighBytes.h"
#include "text/NativeTextToHostString.h"

namespace {

constexpr WCHAR kEmptyText[1] = {0};
constexpr WCHAR kByteOrderMark = 0xFEFF;
constexpr WCHAR kSwappedByteOrderMark = 0xFFFE;

// A block for `length` units and two zero units after them.
void* UnitBlock(std::int64_t length) {
    return ZeroedAlloc(2 * length + 4);
}

// Each byte as one unit of the same value. The block is the view's own, apart from the bytes, which lets the
// compiler widen many bytes at a time.
void Widen(const unsigned char* __restrict bytes, std::int32_t count, WCHAR* __restrict units) {
    for (std::int32_t i = 0; i < count; ++i) units[i] = static_cast<WCHAR>(bytes[i]);
}

}  // namespace

HostBytesView::HostBytesView(HostString string) {
    if (!string) return;
    locked_ = LockHostString(string);
    string_ = string;
    bytes_ = HostStringTextBytes(string);
    count_ = static_cast<std::int32_t>(HostStringByteLength(string));
}

void HostBytesView::Release() {
    if (string_ && locked_) REALUnlockString(string_);
    string_ = nullptr;
    locked_ = false;
    bytes_ = nullptr;
    count_ = 0;
}

bool IsAsciiOnly(HostString string) {
    const HostBytesView view(string);
    return !AnyByteAbove7F(view.bytes(), view.count());
}

void HostTextView::Reset() {
    source_ = nullptr;
    sourceHeld_ = false;
    asciiOnly_ = false;
    sourceBytes_ = nullptr;
    sourceCount_ = 0;
    length_ = 0;
    units_ = kEmptyText;
    ownedBlock_ = nullptr;
    converted_ = nullptr;
    dataRecord_ = {};
    dataRecordHeld_ = false;
}

void HostTextView::Release() {
    if (source_ && sourceHeld_) REALUnlockString(source_);
    if (converted_) REALUnlockString(converted_);
    if (dataRecordHeld_) PluginDisposeStringData(&dataRecord_);
    ZeroedFree(ownedBlock_);
    Reset();
}

void HostTextView::Attach(HostString string) {
    Release();
    if (!string) return;
    sourceHeld_ = LockHostString(string);
    source_ = string;
    length_ = -1;

    bool bindSourceBytes = false;
    switch (REALGetStringEncoding(string)) {
        case kTextEncodingMacRoman:
        case kTextEncodingISOLatin1:
        case kTextEncodingWindowsLatin1:
        case kTextEncodingASCII:
        case kTextEncodingUTF8:
            bindSourceBytes = IsAsciiOnly(string);
            break;
        case kTextEncodingUndeclared: {
            HostBytesView bytes(string);
            if (AnyByteAbove7F(bytes.bytes(), bytes.count())) {
                // Rebuilt as Windows Latin 1, which the host can convert. The old source is given back
                // whether or not the rebuild succeeds; the rebuilt string comes with the one reference the
                // view keeps.
                HostString rebuilt =
                    REALBuildUnicodeString(bytes.bytes(), bytes.count(), kTextEncodingWindowsLatin1);
                bytes.Release();
                if (sourceHeld_) REALUnlockString(source_);
                source_ = rebuilt;
                sourceHeld_ = rebuilt != nullptr;
            } else {
                bindSourceBytes = true;
            }
            break;
        }
        default:
            break;  // the host converts on first use
    }
    if (bindSourceBytes) {
        asciiOnly_ = true;
        sourceBytes_ = HostStringTextBytes(string);
        sourceCount_ = static_cast<std::int32_t>(HostStringByteLength(string));
    }
}

const WCHAR* HostTextView::UTF16Data() {
    if (length_ < 0) ComputeUTF16();
    return units_;
}

std::int32_t HostTextView::UTF16Length() {
    if (length_ < 0) ComputeUTF16();
    return length_;
}

void HostTextView::BecomeEmpty() {
    length_ = 0;
    units_ = kEmptyText;
}

void HostTextView::ComputeUTF16() {
    BecomeEmpty();
    if (!source_) return;

    if (asciiOnly_) {
        const std::int32_t count = sourceCount_;
        if (count <= 0) return;
        auto* block = static_cast<WCHAR*>(UnitBlock(count));
        if (!block) return;
        Widen(sourceBytes_, count, block);
        ownedBlock_ = block;
        units_ = block;
        length_ = count;
        return;
    }

    const WCHAR* units = nullptr;
    std::uint32_t byteLength = 0;
    if (HostVersion >= kHostVersionStringData) {
        if (PluginGetStringData(source_, kREALTextEncodingUTF16, &dataRecord_)) {
            dataRecordHeld_ = true;
            units = reinterpret_cast<const WCHAR*>(dataRecord_.data);
            byteLength = static_cast<std::uint32_t>(dataRecord_.length);
        }
    } else {
        converted_ = REALConvertString(source_, kREALTextEncodingUTF16);
        if (converted_) {
            units = reinterpret_cast<const WCHAR*>(HostStringTextBytes(converted_));
            byteLength = HostStringByteLength(converted_);
        }
    }
    if (!units) return;
    std::int32_t length = static_cast<std::int32_t>(byteLength / 2);  // an odd last byte is no unit

    // The units handed out are always terminated: unterminated host data are copied.
    if (units[length] != 0) {
        auto* block = static_cast<WCHAR*>(UnitBlock(length));
        if (!block) return;
        std::memcpy(block, units, 2 * static_cast<std::size_t>(length));
        ownedBlock_ = block;
        units = block;
    }

    // Text in the other byte order is exchanged into a new block; the block owned before is freed.
    if (length > 0 && units[0] == kSwappedByteOrderMark) {
        ZeroedBlock<void> previous(ownedBlock_);
        ownedBlock_ = nullptr;
        auto* block = static_cast<WCHAR*>(UnitBlock(length));
        if (!block) return;
        for (std::int32_t i = 0; i < length; ++i)
            block[i] = static_cast<WCHAR>(((units[i] & 0xFF) << 8) | ((units[i] >> 8) & 0xFF));
        ownedBlock_ = block;
        units = block;
    }

    if (length > 0 && units[0] == kByteOrderMark) {
        ++units;
        --length;
    }
    if (length > 0 && units[0] == kSwappedByteOrderMark) {
        ++units;
        --length;
    }
    units_ = units;
    length_ = length;
}

WCHAR* HostStringToUTF16(HostString string) {
    std::int32_t length = 0;
    return HostStringToUTF16(string, length);
}

WCHAR* HostStringToUTF16(HostString string, std::int32_t& length) {
    length = 0;
    if (!string) return nullptr;
    HostTextView view;  // released on every way out
    view.Attach(string);
    const WCHAR* units = view.UTF16Data();
    const std::int32_t count = view.UTF16Length();
    auto* block = static_cast<WCHAR*>(ZeroedAlloc(2 * static_cast<std::int64_t>(count) + 8));
    if (!block) return nullptr;
    std::memcpy(block, units, 2 * static_cast<std::size_t>(count));
    length = count;
    return block;
}

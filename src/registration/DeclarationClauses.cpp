#include "registration/DeclarationClauses.h"

#include <cstring>

#include "diagnostics/DebugLog.h"
#include "registration/FormatBounded.h"
#include "registration/HeapText.h"

namespace {

// The work buffer: the text up to `position` copied, the rest written by the caller with FormatBounded into
// the room left (the last byte stays zero).
struct DeclarationBuffer {
    char text[kDeclarationCapacity] = {};

    // False when the copied part leaves no room to write into.
    bool copyPrefix(const char* from, std::size_t position) {
        if (position >= kDeclarationCapacity - 1) return false;
        std::memcpy(text, from, position);
        return true;
    }
    std::size_t roomAt(std::size_t position) const { return kDeclarationCapacity - 1 - position; }
};

}  // namespace

char* AddExtendsClause(const char* declaration, const char* className) {
    DeclarationBuffer buffer;
    const std::size_t position = std::strcspn(declaration, "( ");
    int written = -1;
    if (declaration[position] == '\0') {
        written =
            FormatBounded(buffer.text, kDeclarationCapacity, "%s(extends ref as %s)", declaration, className);
    } else if (buffer.copyPrefix(declaration, position)) {
        char* at = buffer.text + position;
        if (declaration[position] == '(') {
            written = FormatBounded(at, buffer.roomAt(position), "(extends ref as %s, %s", className,
                                    declaration + position + 1);
        } else {
            written = FormatBounded(at, buffer.roomAt(position), "(extends ref as %s)%s", className,
                                    declaration + position);
        }
    }
    if (written < 0) return nullptr;
    return CopyHeapText(buffer.text);
}

char* AddAssignsClause(char* text) {
    if (!text) return nullptr;
    DeclarationBuffer buffer;
    int written = -1;
    if (const char* close = std::strchr(text, ')')) {
        const std::size_t position = static_cast<std::size_t>(close - text);
        if (buffer.copyPrefix(text, position))
            written = FormatBounded(buffer.text + position, buffer.roomAt(position), ", assigns value%s)",
                                    close + 1);
    } else if (const char* blank = std::strchr(text, ' ')) {
        const std::size_t position = static_cast<std::size_t>(blank - text);
        if (buffer.copyPrefix(text, position))
            written =
                FormatBounded(buffer.text + position, buffer.roomAt(position), "(assigns value%s)", blank);
    } else {
        // Kept letter for letter, in German, as tools that watch the trace know it.
        DebugLogText("Error: Keine Klammer in der Deklaration", text);
    }
    FreeHeapText(text);
    if (written < 0) return nullptr;
    return CopyHeapText(buffer.text);
}

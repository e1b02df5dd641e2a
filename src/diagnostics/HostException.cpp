#include "diagnostics/HostException.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "diagnostics/DebugLog.h"
#include "hostapi/HostFunctions.h"
#include "hostapi/HostStringBuilder.h"

namespace {

struct ExceptionRow {
    bool (*matches)(const std::exception& exception);
    const char* baseText;
    const char* hostClass;
};

template <typename T>
bool Is(const std::exception& exception) {
    return dynamic_cast<const T*>(&exception) != nullptr;
}

bool AnyException(const std::exception&) {
    return true;
}

// The first row whose type the exception is, or derives from, decides.
constexpr ExceptionRow kExceptionRows[] = {
    {&Is<std::bad_alloc>, "Failed to allocate memory", "OutOfMemoryException"},
    {&Is<std::range_error>, "C++ reports range error", "OutOfBoundsException"},
    {&Is<std::out_of_range>, "C++ reports range error", "OutOfBoundsException"},
    {&Is<std::overflow_error>, "C++ reports overflow error", "OutOfBoundsException"},
    {&Is<std::underflow_error>, "C++ reports underflow error", "OutOfBoundsException"},
    {&Is<std::bad_cast>, "C++ Illegal Cast Exception", "IllegalCastException"},
    {&AnyException, "C++ Exception", "RuntimeException"},
};

}  // namespace

void RaiseHostException(const char* className, const char* message) {
    // A message past the host's counts is raised without one, and traced as the text builders trace it.
    if (DebugFlag && message && static_cast<std::int64_t>(std::strlen(message)) > kMaxHostStringBytes)
        DebugLogMessage("Count too big for REALBuildUnicodeString.");
    HostString text = BuildUTF8HostString(message);
    HostObject exception = PluginNewInstance(className);
    if (!exception) exception = PluginNewInstance("RuntimeException");
    if (exception) {
        REALSetPropValueString(exception, "Message", text);
        REALSetPropValueInteger(exception, "ErrorNumber", 0);
        RuntimeRaiseException(exception);
        REALUnlockObject(exception);
    }
    if (text) REALUnlockString(text);
}

void TranslateCppException(const std::exception& exception) {
    const char* description = exception.what();
    const std::size_t descriptionLength = description ? std::strlen(description) : 0;

    const ExceptionRow* row = nullptr;
    for (const ExceptionRow& candidate : kExceptionRows) {
        if (candidate.matches(exception)) {
            row = &candidate;
            break;
        }
    }

    // Base text, then ": " and the description, or a full stop when there is none. The message is composed
    // on the C heap, since this runs while an exception is being handled and must not throw; without memory
    // for it the base text is raised alone.
    const std::size_t baseLength = std::strlen(row->baseText);
    const std::size_t size = baseLength + (descriptionLength > 0 ? 2 + descriptionLength : 1) + 1;
    char* message = static_cast<char*>(std::malloc(size));
    if (!message) {
        RaiseHostException(row->hostClass, row->baseText);
        return;
    }
    std::memcpy(message, row->baseText, baseLength);
    char* end = message + baseLength;
    if (descriptionLength > 0) {
        std::memcpy(end, ": ", 2);
        std::memcpy(end + 2, description, descriptionLength);
        end += 2 + descriptionLength;
    } else {
        *end++ = '.';
    }
    *end = '\0';
    RaiseHostException(row->hostClass, message);
    std::free(message);
}

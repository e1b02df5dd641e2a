// The bridge from failures inside the plugin to exceptions in the host program that called it.
#pragma once

#include <exception>

// Makes an instance of the named host exception class ("RuntimeException" when that class cannot be made),
// sets its "Message" (the UTF-8 message) and "ErrorNumber" (0), and hands it to the host, which raises it in
// the calling program once the plugin returns. Returns normally, holds nothing afterwards, never throws.
void RaiseHostException(const char* className, const char* message);

// Raises the host exception that fits a caught standard-library exception.
void TranslateCppException(const std::exception& exception);

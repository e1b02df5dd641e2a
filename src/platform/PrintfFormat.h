// Marks a function that takes printf conventions, so that the compiler checks each call's arguments against
// its format.
#pragma once

#if defined(__clang__)
// clang knows no gnu_printf; its printf checks the C library's conventions.
#define FILETIME_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#elif defined(__GNUC__)
#define FILETIME_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define FILETIME_PRINTF_FORMAT(f, a)
#endif

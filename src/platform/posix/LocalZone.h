// The C library's local zone brought up to date with TZ before a conversion, at the cost of a system call
// only when TZ may have changed.
#pragma once

// Calls tzset unless it can have nothing to do: with TZ set, always (the C library compares the text with
// the one it read last, which is cheap); with TZ unset, only when TZ was set at the last call or the zone
// the C library holds is no longer the one read then (another caller's tzset), since there tzset looks at
// /etc/localtime with a system call each time. Safe to call from several threads.
void RefreshLocalZone();

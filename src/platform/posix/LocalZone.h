// The C library's local zone brought up to date with TZ before a conversion, at the cost of a tzset only when
// TZ or the zone may have changed.
#pragma once

// Calls tzset unless it can have nothing to do, and looks at nothing but memory to tell: the environment
// still has the entries it had at the last call, TZ the same text (or none), and the C library holds the zone
// it held after that call (another caller's tzset to another zone changes it). With TZ unset tzset is also
// left out when TZ was unset at the last call too, since there it looks at /etc/localtime with a system call
// each time. Safe to call from several threads; it takes no lock of its own.
void RefreshLocalZone();

#pragma once

namespace platform {

// With TZ unset, the C library checks /etc/localtime again on every local-time conversion
// (a system call each time; an import converts a few dates per voucher). Naming that same
// file in TZ keeps the zone and spares the calls; a zone change on the machine is then seen
// by the next start. A TZ already set is left alone. Call it first thing in main.
void settleLocalTimeZone();

}  // namespace platform

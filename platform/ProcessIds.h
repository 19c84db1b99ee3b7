#pragma once
// Process ids as this system gives them.

#include <QtGlobal>

namespace ProcessIds {

// The highest process id this system gives (its pid_max); the kernel's
// ceiling when it cannot be read. A number past it names no process.
qint64 Highest();

} // namespace ProcessIds

// Outcomes compared and printed by the checks; beside Outcome, not in an
// anonymous namespace, for the checks' argument lookup to find them.
#pragma once
#include <ostream>

#include "install/outcome.h"

inline bool operator==(const Outcome& a, const Outcome& b) {
    return a.cause == b.cause && a.atTemporary == b.atTemporary && a.error == b.error;
}

inline std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "{cause " << (int)o.cause << (o.atTemporary ? ", at the temporary" : "") << ", error "
               << o.error << "}";
}

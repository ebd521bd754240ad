// The program's records are packed: a field may lie at any address, and the
// comparison macros of the tests take their arguments by reference, which
// must not be bound to such a field. Tests compare copies.
#pragma once

template <class T>
T copyOf(T value) {
    return value;
}

#pragma once
// The busy pointer over every window while the window thread works without handling events.

// Shows the busy pointer from construction to destruction; nests.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

#pragma once
// The hourglass during server calls. The core layers only say when a call is
// busy; the GUI installs what that looks like (an override cursor).
#include <functional>

class TBusyCursor {
public:
    // Shows the hourglass for the life of the object (nested objects are fine).
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

    // show(true) on the first busy object, show(false) when the last one ends.
    static void SetHandler(std::function<void(bool show)> handler);
    // Puts the default cursor back at once (network errors do this).
    static void RestoreDefault();
    static bool Busy();
};

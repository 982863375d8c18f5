/*
 * Counts the live busy objects and tells the installed handler when the count leaves zero or
 * returns to it.
 */
#include "uBusyCursor.h"

namespace {
int g_depth = 0;
std::function<void(bool)>& Handler() {
    static std::function<void(bool)> h;
    return h;
}
} // namespace

TBusyCursor::TBusyCursor() {
    if (g_depth++ == 0 && Handler())
        Handler()(true);
}

TBusyCursor::~TBusyCursor() {
    if (g_depth > 0 && --g_depth == 0 && Handler())
        Handler()(false);
}

void TBusyCursor::SetHandler(std::function<void(bool)> handler) {
    Handler() = std::move(handler);
}

void TBusyCursor::RestoreDefault() {
    // The depth stays unchanged, so Busy() can still be true after this.
    if (Handler())
        Handler()(false);
}

bool TBusyCursor::Busy() {
    return g_depth > 0;
}

#pragma once
// Lets one test executable hold several QtTest classes: each tst_*.cpp file
// registers its classes with TESSALINE_TEST(Class); the shared main runs them all.
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

struct TTestEntry {
    const char* Name;
    std::function<std::unique_ptr<QObject>()> Make;
};

std::vector<TTestEntry>& TestRegistry();

template <class T> struct TTestRegistrar {
    explicit TTestRegistrar(const char* name) {
        TestRegistry().push_back({name, [] { return std::unique_ptr<QObject>(new T); }});
    }
};

#define TESSALINE_TEST(Class) static TTestRegistrar<Class> s_registrar_##Class(#Class);

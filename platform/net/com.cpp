/*
 * Two atomic counters record each call to CoInitialize and CoUninitialize, and the two getters
 * read them back for tests.
 */
#include "platform/net/com.h"

#include <atomic>

namespace {

std::atomic<int> initializeCount{0};
std::atomic<int> uninitializeCount{0};

}  // namespace

void CoInitialize() { ++initializeCount; }

void CoUninitialize() { ++uninitializeCount; }

int ComInitializeCount() { return initializeCount; }

int ComUninitializeCount() { return uninitializeCount; }

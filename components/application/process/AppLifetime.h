#pragma once

#include <QCoreApplication>

#include <memory>

// The one object of type T in the process, made on first use and let go as the application object
// goes (qAddPostRoutine), not at static destruction: what these objects hold (the MIME database,
// icons and their pixmaps) must not outlive the application. Each caller names a type of its own.
template <typename T> T& appLifetimeObject() {
    static std::unique_ptr<T> object;
    if (!object) {
        object = std::make_unique<T>();
        qAddPostRoutine([] { object.reset(); });
    }
    return *object;
}

// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <utility>

namespace quarvel {

// A dialog nobody sees while the window comes up, built when it is first
// used, so that building it does not delay the window. The builder gives it
// a parent that owns it; the holder only keeps the pointer.
template <class T> class BuiltOnFirstUse {
public:
    explicit BuiltOnFirstUse(std::function<T*()> build) : build_(std::move(build)) {}
    BuiltOnFirstUse(const BuiltOnFirstUse&) = delete;
    BuiltOnFirstUse& operator=(const BuiltOnFirstUse&) = delete;

    T* get()
    {
        if (!built_)
            built_ = build_();
        return built_;
    }
    T* operator->() { return get(); }
    T& operator*() { return *get(); }
    // Whether it exists yet: what was never built was never shown either.
    bool built() const { return built_ != nullptr; }
    T* builtOrNull() const { return built_; }

private:
    std::function<T*()> build_;
    T* built_ = nullptr;
};

} // namespace quarvel

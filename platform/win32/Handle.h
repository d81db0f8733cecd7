// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "platform/win32/WindowsApi.h"

namespace platform::win32 {

// Closes a handle when it goes out of scope.
class Handle
{
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // The source is left empty, so its destructor closes nothing and the handle has one owner.
    Handle(Handle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = INVALID_HANDLE_VALUE; }
    Handle& operator=(Handle&&) = delete;
    HANDLE get() const { return m_handle; }
    // Empty means INVALID_HANDLE_VALUE, which CreateFileW returns on failure. A null handle tests
    // true here.
    explicit operator bool() const { return m_handle != INVALID_HANDLE_VALUE; }
    // The handle is forgotten even when CloseHandle fails, so it is never closed twice; a later
    // call finds nothing to close and returns true.
    bool Close()
    {
        const bool closed = m_handle == INVALID_HANDLE_VALUE || ::CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }
    void Reset(HANDLE handle)
    {
        Close();
        m_handle = handle;
    }

private:
    HANDLE m_handle;
};

} // namespace platform::win32

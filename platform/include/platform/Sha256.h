// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// The SHA-256 digest of a stream of bytes, from the system's own library:
// OpenSSL's libcrypto on POSIX, BCrypt on Windows.
class Sha256
{
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest of every byte given; the object starts over afterwards.
    Digest Finish();

    // `digest` in lower-case hexadecimal, as sha256sum writes it.
    static std::string Hex(const Digest& digest);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform

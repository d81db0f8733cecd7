// SPDX-License-Identifier: BSD-3-Clause
#include "platform/Sha256.h"
#include "platform/win32/WindowsApi.h"

#include <bcrypt.h>

#include <stdexcept>
#include <vector>

namespace platform {

// Computes SHA-256 digests through BCrypt from data given in pieces. Construction opens the
// provider and starts a hash, Update adds to it, and Finish takes the digest and starts the next
// one. One object can thus digest message after message, keeping its provider and work memory
// throughout.
struct Sha256::State
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::vector<unsigned char> hashObject;

    State()
    {
        DWORD objectBytes = 0;
        ULONG written = 0;
        if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
            !BCRYPT_SUCCESS(::BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectBytes),
                                                sizeof objectBytes, &written, 0)))
            throw std::runtime_error("SHA-256 is not available");
        // Sized before Start, which hands this memory to BCrypt; it keeps its size afterwards,
        // because the running hash lives in it.
        hashObject.resize(objectBytes);
        Start();
    }
    ~State()
    {
        if (hash)
            ::BCryptDestroyHash(hash);
        if (algorithm)
            ::BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void Start()
    {
        // The old hash is destroyed before its memory is given to a new one.
        if (hash)
            ::BCryptDestroyHash(hash);
        // Cleared so that, if the creation below fails and throws, the destructor does not destroy
        // the old hash again.
        hash = nullptr;
        if (!BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, hashObject.data(),
                                               static_cast<ULONG>(hashObject.size()), nullptr, 0, 0)))
            throw std::runtime_error("SHA-256 is not available");
    }
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size)
{
    // BCrypt takes at most 4 GiB at once.
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ULONG part = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        ::BCryptHashData(m_state->hash, const_cast<PUCHAR>(bytes), part, 0);
        bytes += part;
        size -= part;
    }
}

Sha256::Digest Sha256::Finish()
{
    Digest digest{};
    ::BCryptFinishHash(m_state->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    // A finished BCrypt hash takes no more data, so a new one is made for the next Update. With no
    // Update in between, the next Finish gives the digest of an empty message.
    m_state->Start();
    return digest;
}

} // namespace platform

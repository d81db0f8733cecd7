// SPDX-License-Identifier: BSD-3-Clause
#include "platform/Hmac.h"
#include "platform/win32/WindowsApi.h"

#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

// An HMAC-SHA-256 provider and one keyed hash from it, closed in reverse.
struct KeyedHash
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // Memory that BCrypt keeps the hash's state in, so it must outlive the hash. The destructor's
    // body runs before the members are destroyed, so the hash is gone by the time this is freed.
    // It must not be resized while the hash exists.
    std::vector<unsigned char> hashObject;

    KeyedHash() = default;
    ~KeyedHash()
    {
        if (hash)
            ::BCryptDestroyHash(hash);
        if (algorithm)
            ::BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    KeyedHash(const KeyedHash&) = delete;
    KeyedHash& operator=(const KeyedHash&) = delete;
};

} // namespace

Sha256::Digest HmacSha256(const void* key, std::size_t keySize, const void* data, std::size_t size)
{
    // A long key is hashed first, as HMAC does anyway: every key then fits
    // BCrypt's ULONG.
    Sha256::Digest shortKey{};
    // 64 bytes is the block size of SHA-256. A key of 64 bytes is used as it stands; one of 65 is
    // replaced by its 32-byte digest. shortKey is declared outside this block because key points
    // into it until BCryptCreateHash has run.
    if (keySize > 64) {
        Sha256 hash;
        hash.Update(key, keySize);
        shortKey = hash.Finish();
        key = shortKey.data();
        keySize = shortKey.size();
    }
    static unsigned char nothing = 0;
    KeyedHash keyed;
    DWORD objectBytes = 0;
    ULONG written = 0;
    // The HMAC flag is what makes hashes from this provider take a secret; without it the result
    // would not be an HMAC. When a step throws, the destructor of keyed releases whatever was
    // opened before it.
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&keyed.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                      BCRYPT_ALG_HANDLE_HMAC_FLAG)) ||
        !BCRYPT_SUCCESS(::BCryptGetProperty(keyed.algorithm, BCRYPT_OBJECT_LENGTH,
                                            reinterpret_cast<PUCHAR>(&objectBytes), sizeof objectBytes, &written, 0)))
        throw std::runtime_error("HMAC-SHA-256 is not available");
    keyed.hashObject.resize(objectBytes);
    // An empty key is valid, and key may then be null. BCrypt gets a real address with length 0
    // instead, and never writes through it.
    PUCHAR secret = keySize > 0 ? static_cast<PUCHAR>(const_cast<void*>(key)) : &nothing;
    if (!BCRYPT_SUCCESS(::BCryptCreateHash(keyed.algorithm, &keyed.hash, keyed.hashObject.data(),
                                           static_cast<ULONG>(keyed.hashObject.size()), secret,
                                           static_cast<ULONG>(keySize), 0)))
        throw std::runtime_error("HMAC-SHA-256 is not available");
    // BCrypt takes at most 4 GiB at once.
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // Parts of at most 1 GiB fit a ULONG: 2.5 GiB goes in as 1, 1 and 0.5. Empty data skips
        // the loop and gives the HMAC of an empty message.
        const ULONG part = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        ::BCryptHashData(keyed.hash, const_cast<PUCHAR>(bytes), part, 0);
        bytes += part;
        size -= part;
    }
    Sha256::Digest digest{};
    if (!BCRYPT_SUCCESS(::BCryptFinishHash(keyed.hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
        throw std::runtime_error("HMAC-SHA-256 is not available");
    return digest;
}

} // namespace platform

// SPDX-License-Identifier: BSD-3-Clause
#include "platform/Hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace platform {

Sha256::Digest HmacSha256(const void* key, std::size_t keySize, const void* data, std::size_t size)
{
    // A long key is hashed first, as HMAC does anyway: every key then fits
    // the library's int.
    Sha256::Digest shortKey{};
    if (keySize > 64) {
        Sha256 hash;
        hash.Update(key, keySize);
        shortKey = hash.Finish();
        key = shortKey.data();
        keySize = shortKey.size();
    }
    // OpenSSL 3 takes a null key as "no key yet", not as an empty one.
    static const unsigned char kNothing = 0;
    Sha256::Digest digest{};
    unsigned int length = 0;
    if (!::HMAC(EVP_sha256(), keySize > 0 ? key : &kNothing, static_cast<int>(keySize),
                size > 0 ? static_cast<const unsigned char*>(data) : &kNothing, size, digest.data(), &length) ||
        length != digest.size())
        throw std::runtime_error("HMAC-SHA-256 is not available");
    return digest;
}

} // namespace platform

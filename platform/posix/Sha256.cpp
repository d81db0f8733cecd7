// SPDX-License-Identifier: BSD-3-Clause
#include "platform/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace platform {

// Computes SHA-256 piece by piece in an OpenSSL digest context: the constructor starts it, Update
// feeds it, and Finish takes the digest.
struct Sha256::State
{
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context{EVP_MD_CTX_new(), EVP_MD_CTX_free};

    void Start()
    {
        // Only a library without SHA-256, or out of memory, fails here.
        if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
    }
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    m_state->Start();
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size)
{
    // An empty piece does not change the hash, so `data` may be null with it.
    if (size > 0)
        EVP_DigestUpdate(m_state->context.get(), data, size);
}

Sha256::Digest Sha256::Finish()
{
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context.get(), digest.data(), &length);
    // A finalized context takes no more data until it is initialized again; the next Update then
    // begins a new message.
    m_state->Start();
    return digest;
}

} // namespace platform

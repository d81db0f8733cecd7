// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "platform/Sha256.h"

#include <cstddef>

namespace platform {

// The HMAC-SHA-256 of `data` under `key` (RFC 2104), from the system's own
// library like Sha256. A key longer than SHA-256's 64-byte block is hashed
// first, as HMAC defines.
Sha256::Digest HmacSha256(const void* key, std::size_t keySize, const void* data, std::size_t size);

} // namespace platform

// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include "engine/RunPlan.h"

#include <cstddef>
#include <cstdio>
#include <string>

// What the dry run and the run say alike about a plan, on the error stream.

// Writes each source that is gone and each destination that is taken, then
// what keeps the run from starting and what would help. False when nothing
// does.
bool WriteBlocks(const engine::RunPlan& plan, const std::string& program, std::FILE* err);

// The note on images that an earlier run, which stopped, has transferred.
std::string DoneText(std::size_t done, std::size_t total);

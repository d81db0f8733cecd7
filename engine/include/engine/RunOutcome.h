// SPDX-License-Identifier: BSD-3-Clause
#pragma once

namespace engine {

// How a run ended.
enum class RunOutcome
{
    Completed,         // every image transferred (and, when asked, every source removed)
    NothingToTransfer, // the DICOMDIR named no image: nothing changed
    NotStarted,        // what would stop the run was found before its first transfer: nothing changed
    TransferStopped,   // an image could not be transferred; the run stopped there
    SourcesNotRemoved, // every image transferred, but some sources could not be removed
    SourceRefused,     // a source could not be read at all (an archive damaged or leading outside itself)
};

} // namespace engine

// SPDX-License-Identifier: BSD-3-Clause
#include "DicomDictionary.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/oflog/oflog.h>

// Thin wrappers over DCMTK's process-wide data dictionary and logger, holding no state themselves.
bool IsDicomDictionaryLoaded()
{
    return dcmDataDict.isDictionaryLoaded();
}

void ConfigureDicomLogging(bool verbose)
{
    // Errors pass at either level; `verbose` only adds warnings.
    OFLog::configure(verbose ? OFLogger::WARN_LOG_LEVEL : OFLogger::ERROR_LOG_LEVEL);
}

// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

// The settings of one run, copied by value into the job when the run starts.
struct RunSettings
{
    std::string m_sourceFolder;  // folder holding the file set; Referenced File IDs are relative to it
    std::string m_destFolder;    // folder that receives the renamed images
    std::string m_dicomDirPath;  // the DICOMDIR file the run reads (and, with m_deleteSource, deletes)
    bool m_useDate = false;      // put the series date into each output name
    bool m_deleteSource = false; // move instead of copy, then remove the sources
};

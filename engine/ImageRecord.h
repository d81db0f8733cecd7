// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One referenced image file of a run: where it is, what it is called, and
// where it goes. Plain data; a new record has empty texts and zero numbers.
class CImageRecord
{
public:
    std::string m_sourcePath;       // source folder + "/" + Referenced File ID
    std::string m_destPath;         // destination folder + "/" + output name, as the naming gave it
    std::string m_patientName;      // Patient's Name, cleaned
    std::string m_modality;         // Modality, cleaned
    std::string m_studyDescription; // Study Description, cleaned
    std::string m_seriesDate;       // Series Date as YYYY-MM-DD (only with the date option)
    std::int32_t m_seriesNumber = 0;
    std::int32_t m_instanceNumber = 0;
    // With a naming pattern: the value of each attribute it names, in the
    // order of NamePattern::Tags(), decoded to UTF-8 and unpadded, not yet
    // cleaned (a value of several: its first); empty where the header has none.
    std::vector<std::string> m_attributeValues;
    bool m_headReadWhole = false; // reading the header took in the whole file, which is now in memory
    std::uint32_t m_source = 0;   // which source folder of the run it comes from, in the settings' order

    // What an earlier run that stopped may have done with the image.
    bool m_sourceMissing = false; // nothing is at m_sourcePath
    // The record's Referenced SOP Instance UID in File for a missing source;
    // the file's own SOP Instance UID when a scan or the duplicate check read it.
    std::string m_instanceUid;
    bool m_done = false;      // an earlier run transferred it: m_destPath holds it, and this run skips it
    bool m_duplicate = false; // the same image is in the destination, or goes there first: m_destPath holds it
};

// The largest instance number seen in one series.
struct SeriesMax
{
    std::int32_t seriesNumber = 0;
    std::int32_t maxInstance = 0;
};

// The lists of a run, as plain values.
using ImageList = std::vector<CImageRecord>;
using SeriesMaxList = std::vector<SeriesMax>;
using SourceEntryList = std::vector<std::string>;

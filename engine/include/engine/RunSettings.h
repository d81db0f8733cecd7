// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>
#include <vector>

namespace engine {

// Where a run finds the images of a source folder.
enum class SourceMode
{
    DicomDir, // the images its DICOMDIR lists
    Scan,     // every DICOM file in the folder's tree; a DICOMDIR is left alone
    Auto,     // the DICOMDIR's, when it is readable and every file it lists is found; else a scan
};

// What a run does with a name that two images would share, or that a file
// in the destination already has.
enum class CollisionPolicy
{
    Stop,   // the run does not start
    Suffix, // duplicates are skipped; other images take a suffix made from their SOP Instance UID
};

// What stands for the patient in the names of a run.
enum class PatientToken
{
    None,     // the patient's name, as the header has it
    Hash,     // a keyed hash of the Patient ID, the same wherever the key is
    Sequence, // P001, P002, ... in walk order, kept in a mapping file
};

} // namespace engine

// The settings of one run, copied by value into the job when the run starts.
struct RunSettings
{
    std::string m_sourceFolder;  // folder holding the file set; Referenced File IDs are relative to it
    std::string m_destFolder;    // folder that receives the renamed images
    std::string m_dicomDirPath;  // the DICOMDIR file the run reads (and, with m_deleteSource, deletes)
    bool m_useDate = false;      // put the series date into each output name
    bool m_deleteSource = false; // move instead of copy, then remove the sources

    // What only the command line asks for; the dialog leaves each as it is.
    engine::SourceMode m_sourceMode = engine::SourceMode::DicomDir;
    // Compare the DICOMDIR with the folder: DICOM files it does not list,
    // records whose SOP Instance UID is not their file's. Warnings only.
    bool m_checkDicomDir = false;
    // Further source folders whose images join the run, each found as the
    // first one is; the destination is then none of them.
    std::vector<std::string> m_moreSources;
    // An image whose SOP Instance UID and data set are already in the
    // destination (or written by this run) is skipped, not a clash.
    bool m_skipIdentical = false;
    // What a taken name does; Suffix skips duplicates as m_skipIdentical does.
    engine::CollisionPolicy m_onCollision = engine::CollisionPolicy::Stop;
    // How each image is named and where, inside the destination; empty: the
    // default name. Checked before the run (RenameService::CheckNamePattern).
    std::string m_namePattern;
    // What stands for the patient's name; with a token, no name, ID or birth
    // date of a patient goes into a name, a folder or a message.
    engine::PatientToken m_patientToken = engine::PatientToken::None;
    std::string m_patientKeyFile; // the key of hash tokens; empty: the user's own, made on first use
    std::string m_patientMapFile; // the mapping of sequence tokens, read and extended
    // The record of the run, written as it goes, and what its header holds
    // besides the folders: the front end's options and version. Empty: none.
    std::string m_manifestFile;
    std::vector<std::string> m_manifestOptions;
    std::string m_programVersion;
};

// SPDX-License-Identifier: BSD-3-Clause
#include "ManifestWriter.h"

#include "platform/FileServices.h"
#include "platform/PrivateFiles.h"

#include <algorithm>

namespace engine {

bool ManifestWriter::Open(const std::string& path, const ManifestHeader& header, std::string& error)
{
    // It names the patients' files: readable by its owner only.
    if (!platform::CreatePrivateFile(path, ManifestHeaderLine(header) + '\n')) {
        error = "the manifest " + path + " cannot be made: " + platform::LastErrorText();
        return false;
    }
    m_path = path;
    return true;
}

void ManifestWriter::Add(std::string line, std::uint64_t flushes)
{
    if (IsOpen())
        m_waiting.emplace_back(flushes, std::move(line));
}

void ManifestWriter::AddImage(const ManifestImage& image, std::uint64_t flushes)
{
    if (!IsOpen())
        return;
    Add(ManifestImageLine(image), flushes);
    if (image.done != ManifestDone::Duplicate)
        m_sums += Sha256SumLine(image.sha256, image.to) + '\n';
}

bool ManifestWriter::Append(const std::string& text)
{
    std::string problem;
    if (text.empty() || platform::AppendPrivateFile(m_path, text, problem))
        return true;
    m_error = problem;
    return false;
}

bool ManifestWriter::Advance(std::uint64_t flushes)
{
    if (!IsOpen())
        return true;
    // A name made after flush n is durable once flush n + 1 is done.
    const auto durable = std::stable_partition(m_waiting.begin(), m_waiting.end(),
                                               [&](const auto& line) { return line.first < flushes; });
    std::string text;
    for (auto line = m_waiting.begin(); line != durable; ++line)
        text += line->second + '\n';
    m_waiting.erase(m_waiting.begin(), durable);
    return Append(text);
}

bool ManifestWriter::Finish(const std::string& how)
{
    if (!IsOpen())
        return true;
    std::string text;
    for (const auto& line : m_waiting)
        text += line.second + '\n';
    m_waiting.clear();
    if (!Append(text + ManifestEndLine(how) + '\n'))
        return false;
    // The checksums' file is made anew by each run that ends; one that is
    // there already (from a run with the same manifest name) stays.
    if (!platform::CreatePrivateFile(m_path + ".sha256", m_sums)) {
        m_error = "the checksums " + m_path + ".sha256 cannot be made: " + platform::LastErrorText();
        return false;
    }
    return true;
}

} // namespace engine
